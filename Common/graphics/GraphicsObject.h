// The instance record of the language Graphics class: one drawing context,
// owned, which lives exactly as long as its object.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"

class Graphics;

struct RuntimeGraphics {
    RuntimeObject header;
    Graphics* mGraphics;  // released with the object
    int32_t mCopies;      // of a print job; 0 otherwise
    int32_t mFirstPage;
    int32_t mLastPage;

    // The origin of the object's coordinates in its context: the target
    // pane's left and top, (0, 0) without a target pane.
    void GetOffset(int& x, int& y) const;
};
static_assert(sizeof(RuntimeGraphics) == 40, "a Graphics instance is 40 bytes");
static_assert(offsetof(RuntimeGraphics, mGraphics) == 24 && offsetof(RuntimeGraphics, mCopies) == 28,
              "the context follows the header, then the print fields");

// A new Graphics object owning `context`, with one reference for the
// caller; none (and the context released) when there is no context.
RuntimeObject* NewGraphicsObject(Graphics* context);

extern "C" {
// DrawPicture(image, x, y, w1, h1, sx, sy, w2, h2): w1 by h1 drawn from the
// w2 by h2 part of the picture at sx, sy; -10000 as a size stands for the
// picture's own (w1, h1) or the size drawn (w2, h2).
void RuntimeGraphicsDrawPicture(RuntimeObject* graphics, RuntimeObject* image, int32_t x, int32_t y, int32_t w1,
                                int32_t h1, int32_t sx, int32_t sy, int32_t w2, int32_t h2);
}
