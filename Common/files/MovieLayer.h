// The movie layer as the pane framework and the movie player see it. No
// movie toolkit exists on this platform, so no movie is ever loaded or
// played: every question answers "not available", every request does
// nothing.
#pragma once

class SubPane;
struct RuntimeControl;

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
