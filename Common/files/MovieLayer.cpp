#include "Common/files/MovieLayer.h"

void KillMovie(SubPane*) {}
