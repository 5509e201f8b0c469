// The movie layer as the pane framework and the movie player see it. No
// movie toolkit exists on this platform, so no movie is ever loaded or
// played: every question answers "not available", every request does
// nothing.
#pragma once

class SubPane;
struct RuntimeControl;
struct MovieObject;

// Whether the movie toolkit is installed; `version` receives its version
// when it is. Never here.
bool IsQuicktimeInstalled(unsigned char, long* version);
// Whether the toolkit is installed and loaded: asked of
// IsQuicktimeInstalled until it says yes, which is then remembered.
bool IsQuicktimeLoaded();
// Loads the toolkit's movie of a Movie object that has none: there is no
// toolkit to load it with.
void LoadMovieObject(MovieObject* movie);

// Stops the movies playing in the pane: none ever does here.
void KillMovie(SubPane* pane);
// Registers the movie player's movie with the toolkit: nothing is kept.
void AddMovie(RuntimeControl* control, SubPane* pane);
// The toolkit's controller of the player's movie: none (0).
void* getMoviePlayerController(RuntimeControl* control);
void UpdateMoviePosition(SubPane* pane);
void ShowMovie(SubPane* pane);
void HideMovie(SubPane* pane);
void PlayMovie(SubPane* pane);
void StopMovie(SubPane* pane);
void MovieRedraw(SubPane* pane);
