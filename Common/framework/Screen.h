// The Screen class: what the language's ScreenCount and Screen(i) report
// about the display, and what window placement reads to centre and
// constrain windows. There is one screen on this platform.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/Rectangles.h"

// Compiled code reads the Available* fields through intGetter at these
// offsets.
struct ScreenObject {
    RuntimeObject header;
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t availableLeft;
    int32_t availableTop;
    int32_t availableWidth;
    int32_t availableHeight;
};
static_assert(sizeof(ScreenObject) == 60, "a Screen instance is 60 bytes");
static_assert(offsetof(ScreenObject, left) == 24 && offsetof(ScreenObject, top) == 28 &&
                  offsetof(ScreenObject, width) == 32 && offsetof(ScreenObject, height) == 36 &&
                  offsetof(ScreenObject, depth) == 40 && offsetof(ScreenObject, availableLeft) == 44 &&
                  offsetof(ScreenObject, availableTop) == 48 && offsetof(ScreenObject, availableWidth) == 52 &&
                  offsetof(ScreenObject, availableHeight) == 56,
              "Screen field offsets");

// The whole rectangle and the available rectangle of screen `index`;
// false (and both empty) when there is no such screen.
bool GetScreenRects(long index, QZ::Rect* bounds, QZ::Rect* available);

extern "C" {
// 1.
int32_t getScreenCount();
// A new Screen object (one reference for the caller) for index 0; nil for
// any other index.
RuntimeObject* getScreen(int32_t index);
int32_t screenLeftGetter(RuntimeObject* screen, int32_t parameter);
int32_t screenTopGetter(RuntimeObject* screen, int32_t parameter);
int32_t screenWidthGetter(RuntimeObject* screen, int32_t parameter);
int32_t screenHeightGetter(RuntimeObject* screen, int32_t parameter);
int32_t screenDepthGetter(RuntimeObject* screen, int32_t parameter);
}
