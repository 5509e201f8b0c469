// The language windows as compiled code sees them all at once.
#pragma once

#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"

extern "C" {
// The number of windows bound to language Window objects.
int32_t getWindowCount();
// The index-th of those windows, front to back (0 the frontmost), with one
// reference for the caller; nil when there are not that many.
RuntimeObject* getWindow(int32_t index);
// Marks for redrawing every window, and every Canvas of a window, whose
// backdrop picture's surface changed since it was last drawn.
void InvalidateChangedBackdrops();
}
