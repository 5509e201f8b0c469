// The instance of the language's Movie class, as the movie services for
// plug-ins reach into it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"

struct MovieObject {
    RuntimeObject header;
    // The two values a plug-in builds a movie with (buildMovie).
    int32_t built[2];
    // Set when a plug-in marks the movie changed (markMovieDirty).
    uint8_t changed;
    uint8_t unused[15];
    // The toolkit's movie. No toolkit exists here to make or dispose of
    // one: a handle a plug-in stores stays the plug-in's.
    void* nativeMovie;
};
static_assert(sizeof(MovieObject) == 52 && offsetof(MovieObject, nativeMovie) == 48, "Movie layout");
static_assert(offsetof(MovieObject, built) == 24 && offsetof(MovieObject, changed) == 32, "Movie layout");
