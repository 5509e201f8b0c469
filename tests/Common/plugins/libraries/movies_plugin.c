/* A plug-in that links against the movie functions the runtime exports,
 * as plug-ins built for movies do, instead of resolving them by name: each
 * binds to the runtime executable when first called. It builds a movie,
 * replaces and reads its toolkit movie, marks it changed and lets it go. */
#include <stdint.h>
#include <stdio.h>

#include "plugin_api.h"

void* getMovieMovie(void* movie);
void ZEFASetMovieMovie(void* movie, void* nativeMovie);
void* buildMovie(void* nativeMovie, int32_t first, int32_t second);
void markMovieDirty(void* movie);
int32_t ZEFAenterMovies(void);

void ZEFAPluginMain(Resolver resolve) {
  void (*unlock)(void*) = resolve("RuntimeUnlockObject");
  void* movie;
  printf("movies entered: %d\n", (int)ZEFAenterMovies());
  movie = buildMovie((void*)0x1234, 7, 9);
  printf("built movie holds %lx\n", (unsigned long)(uintptr_t)getMovieMovie(movie));
  ZEFASetMovieMovie(movie, (void*)0x5678);
  printf("replaced, holds %lx\n", (unsigned long)(uintptr_t)getMovieMovie(movie));
  markMovieDirty(movie);
  printf("no movie holds %lx\n", (unsigned long)(uintptr_t)getMovieMovie((void*)0));
  unlock(movie);
}
