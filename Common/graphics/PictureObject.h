// The instance record of the language Picture class, as the controls that
// show pictures (a Canvas's Backdrop) read it: a pixel surface, or none
// for a vector picture.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"

class Drawable;

struct PictureObject {
    RuntimeObject header;
    int32_t transparent;  // 1: white pixels are not drawn
    Drawable* drawable;   // one reference; none for a vector picture
    RuntimeObject* graphics;  // counted; made on first use
    RuntimeObject* mask;      // counted; made on first use
    int32_t width;
    int32_t height;
    RuntimeObject* objects;  // counted; the shapes of a vector picture
};
static_assert(offsetof(PictureObject, transparent) == 24 && offsetof(PictureObject, drawable) == 28 &&
                  offsetof(PictureObject, objects) == 48,
              "a Picture: Transparent, its surface, Graphics, mask, size, shapes");
