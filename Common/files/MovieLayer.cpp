#include "Common/files/MovieLayer.h"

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
