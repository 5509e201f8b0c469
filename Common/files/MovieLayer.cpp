/*
 * Answers each query about the movie toolkit with false or null and lets each request pass without
 * effect.
 */
#include "Common/files/MovieLayer.h"

// The long is never written, so IsQuicktimeLoaded can pass nullptr.
bool IsQuicktimeInstalled(unsigned char, long*)
{
    return false;
}

bool IsQuicktimeLoaded()
{
    static bool sLoaded;
    if (!sLoaded) sLoaded = IsQuicktimeInstalled(0, nullptr);
    return sLoaded;
}

void LoadMovieObject(MovieObject*) {}

void KillMovie(SubPane*) {}
void AddMovie(RuntimeControl*, SubPane*) {}
void* getMoviePlayerController(RuntimeControl*)
{
    return nullptr;
}
void UpdateMoviePosition(SubPane*) {}
void ShowMovie(SubPane*) {}
void HideMovie(SubPane*) {}
void PlayMovie(SubPane*) {}
void StopMovie(SubPane*) {}
void MovieRedraw(SubPane*) {}
