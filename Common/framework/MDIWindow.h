// The MDIWindow class: the frame window that holds an application's
// document windows on other platforms. Here it only keeps its properties;
// it never shows anything and nothing fires its events.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/Rectangles.h"
#include "Universal/StringStorage.h"

// Compiled code reads and writes the size limits through shortGetter and
// shortSetter at these offsets.
struct MDIWindowObject {
    RuntimeObject header;
    QZ::Rect bounds;
    int16_t minWidth;
    int16_t minHeight;
    int16_t maxWidth;
    int16_t maxHeight;
    uint8_t visible;
    uint8_t reserved1[3];
    int32_t handle;
    int32_t reserved2[2];
};
static_assert(sizeof(MDIWindowObject) == 56, "an MDIWindow instance is 56 bytes");
static_assert(offsetof(MDIWindowObject, bounds) == 24 && offsetof(MDIWindowObject, minWidth) == 32 &&
                  offsetof(MDIWindowObject, minHeight) == 34 && offsetof(MDIWindowObject, maxWidth) == 36 &&
                  offsetof(MDIWindowObject, maxHeight) == 38 && offsetof(MDIWindowObject, visible) == 40 &&
                  offsetof(MDIWindowObject, handle) == 44,
              "MDIWindow field offsets");

extern "C" {
// Index 0 left, 1 top, 2 width, 3 height of the stored bounds. Setting the
// left or top moves the bounds; setting the width or height moves the
// right or bottom edge.
int32_t MDIWindowPosGetter(RuntimeObject* window, int32_t index);
void MDIWindowPosSetter(RuntimeObject* window, int32_t index, int32_t value);
// Always the empty string; setting it does nothing.
stringStorage* MDIWindowTitleGetter(RuntimeObject* window, int32_t parameter);
void MDIWindowTitleSetter(RuntimeObject* window, int32_t parameter, stringStorage* title);
int32_t MDIWindowVisibleGetter(RuntimeObject* window, int32_t parameter);
void MDIWindowVisibleSetter(RuntimeObject* window, int32_t parameter, int32_t visible);
int32_t MDIWindowHandleGetter(RuntimeObject* window, int32_t parameter);
void MDIWindowMaximize(RuntimeObject* window);
void MDIWindowMinimize(RuntimeObject* window);
void MDIWindowRestore(RuntimeObject* window);
}
