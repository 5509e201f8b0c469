/*
 * Lets plug-ins read, replace and wrap the toolkit movie held in a Movie object. Functions given
 * an object pass it through AsMovie first, so null or another class yields null or changes
 * nothing.
 */
#include "Common/plugins/PluginMovieServices.h"

#include "Common/controls/ControlClasses.h"
#include "Common/controls/MovieObject.h"
#include "Common/files/MovieLayer.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"

namespace {

// A plug-in may hand over any object: only a Movie's fields are touched.
MovieObject* AsMovie(RuntimeObject* object)
{
    if (!object || !RuntimeObjectIsa(object, LookupObjectDefinition(MovieClass()))) return nullptr;
    return reinterpret_cast<MovieObject*>(object);
}

}  // namespace

extern "C" {

void* getMovieMovie(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    MovieObject* movie = AsMovie(object);
    if (!movie) return nullptr;
    // Loading waits until the pointer is asked for; while the field stays null, each call tries
    // again and returns null.
    if (!movie->nativeMovie) LoadMovieObject(movie);
    return movie->nativeMovie;
}

void ZEFASetMovieMovie(RuntimeObject* object, void* nativeMovie)
{
    QZ_ENTRY_FRAME();
    // Storing null makes the next getMovieMovie call load again.
    if (MovieObject* movie = AsMovie(object)) movie->nativeMovie = nativeMovie;
}

RuntimeObject* buildMovie(void* nativeMovie, int32_t first, int32_t second)
{
    QZ_ENTRY_FRAME();
    RuntimeObject* object = CreateInstance(MovieClass());
    if (!object) return nullptr;
    // The cast needs no AsMovie check because the instance was just created from MovieClass().
    MovieObject* movie = reinterpret_cast<MovieObject*>(object);
    movie->nativeMovie = nativeMovie;
    movie->built[0] = first;
    movie->built[1] = second;
    return object;
}

void markMovieDirty(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (MovieObject* movie = AsMovie(object)) movie->changed = 1;
}

int32_t ZEFAenterMovies()
{
    QZ_ENTRY_FRAME();
    return IsQuicktimeLoaded() ? 1 : 0;
}

}  // extern "C"
