// The movie functions a plug-in reaches by linking against the executable,
// which exports them without entry-point rows. They answer as the movie
// layer does without a movie toolkit: no toolkit is loaded, and a Movie
// object keeps the toolkit movie, the two values and the changed mark a
// plug-in gives it.
#pragma once

#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"

extern "C" {
// The Movie object's toolkit movie, loaded first when it has none; none
// for no object or one of another class.
void* getMovieMovie(RuntimeObject* movie);
// Replaces the Movie object's toolkit movie (and its entry in the list of
// loaded movies, which stays empty here).
void ZEFASetMovieMovie(RuntimeObject* movie, void* nativeMovie);
// A new Movie object (one reference for the caller) around a toolkit movie
// and two values.
RuntimeObject* buildMovie(void* nativeMovie, int32_t first, int32_t second);
// Marks the Movie object changed.
void markMovieDirty(RuntimeObject* movie);
// Whether the movie toolkit is loaded: 0 here.
int32_t ZEFAenterMovies();
}
