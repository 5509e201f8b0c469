// The language Canvas: its instance record (compiled images address its
// fields by offset) and its entry points.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/controls/RuntimeCanvas.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/RuntimeControl.h"

struct CanvasControl {
    RuntimeControl control;
    RuntimeObject* backdrop;  // a Picture, counted
    RuntimeObject* graphics;  // the Graphics property's object, counted; made on first use
    int32_t backdropGeneration;  // of the backdrop picture drawn last
    uint8_t acceptFocus;
    uint8_t acceptTabs;
    uint8_t useFocusRing;
    uint8_t unused;
};
static_assert(sizeof(CanvasControl) == 116, "a Canvas is 116 bytes");
static_assert(offsetof(CanvasControl, backdrop) == 100 && offsetof(CanvasControl, graphics) == 104 &&
                  offsetof(CanvasControl, backdropGeneration) == 108 && offsetof(CanvasControl, acceptFocus) == 112 &&
                  offsetof(CanvasControl, acceptTabs) == 113 && offsetof(CanvasControl, useFocusRing) == 114,
              "Canvas: Backdrop, Graphics, backdrop generation, AcceptFocus, AcceptTabs, UseFocusRing");

enum CanvasEvent {
    kCanvasPaint,
    kCanvasGotFocus,
    kCanvasLostFocus,
    kCanvasKeyDown,
    kCanvasMouseDown,
    kCanvasMouseDrag,
    kCanvasMouseUp,
    kCanvasEnableMenuItems,
};
extern ObjectHookTemplate CanvasHooks[8];

extern "C" {
void CanvasCreatePane(RuntimeObject* control);
void CanvasDestructor(RuntimeObject* control);
RuntimeObject* canvasGraphicsGetter(RuntimeObject* control, int32_t);
void canvasBackdropSetter(RuntimeObject* control, int32_t, RuntimeObject* picture);
void canvasScroll(RuntimeObject* control, int32_t dx, int32_t dy, int32_t x, int32_t y, int32_t width,
                  int32_t height, int32_t moveControls);
}
