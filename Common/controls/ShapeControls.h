// The language shape controls Line, Oval, Rectangle and RoundRectangle:
// their instance records (compiled images address their fields by offset,
// and the pane-mirrored accessors' selectors name them) and entry points.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/controls/ShapePanes.h"
#include "Common/kernel/RuntimeControl.h"

// The RuntimeControl comes first so that a RuntimeObject pointer can be cast straight to this
// record, as LineCreatePane and linePosSetter do.
struct LineControl {
    RuntimeControl control;
    // Both X values come before both Y values, unlike in EditLine, so the block can't be copied
    // whole. linePosSetter's range check relies on x1 being the first of the four and y2 the last.
    int32_t x1, x2, y1, y2;  // window coordinates
    int16_t borderWidth;
    // Fills the gap after the 16-bit width so that lineColor starts at 120.
    uint8_t unused[2];
    int32_t lineColor;
};
// These numbers are repeated as literals in LineClass(), so a failure here means the property
// table has to change as well.
static_assert(sizeof(LineControl) == 124 && offsetof(LineControl, x1) == 100 && offsetof(LineControl, x2) == 104 &&
                  offsetof(LineControl, y1) == 108 && offsetof(LineControl, y2) == 112 &&
                  offsetof(LineControl, borderWidth) == 116 && offsetof(LineControl, lineColor) == 120,
              "Line: X1, X2, Y1, Y2, BorderWidth, LineColor");

// The fields run in the same order as in EditOval, but 16 bytes earlier: fillColor is at 100 here
// and at 116 in the pane.
struct OvalControl {
    RuntimeControl control;
    int32_t fillColor;
    int32_t borderColor;
    int16_t borderWidth;
    // Rounds the record up to 112 bytes, a multiple of four.
    uint8_t unused[2];
};
static_assert(sizeof(OvalControl) == 112 && offsetof(OvalControl, fillColor) == 100 &&
                  offsetof(OvalControl, borderColor) == 104 && offsetof(OvalControl, borderWidth) == 108,
              "Oval: FillColor, BorderColor, BorderWidth");

// With three colours instead of two, the border width lands at 112 rather than at 108 as in the
// oval.
struct RectangleControl {
    RuntimeControl control;
    int32_t fillColor;
    int32_t topLeftColor;
    int32_t bottomRightColor;
    int16_t borderWidth;
    uint8_t unused[2];
};
static_assert(sizeof(RectangleControl) == 116 && offsetof(RectangleControl, fillColor) == 100 &&
                  offsetof(RectangleControl, topLeftColor) == 104 &&
                  offsetof(RectangleControl, bottomRightColor) == 108 && offsetof(RectangleControl, borderWidth) == 112,
              "Rectangle: FillColor, TopLeftColor, BottomRightColor, BorderWidth");

// Three 16-bit sizes follow the colours without gaps, and the two unused bytes bring the record to
// 116.
struct RoundRectControl {
    RuntimeControl control;
    int32_t fillColor;
    int32_t borderColor;
    int16_t borderWidth;
    int16_t ovalWidth;
    int16_t ovalHeight;
    uint8_t unused[2];
};
static_assert(sizeof(RoundRectControl) == 116 && offsetof(RoundRectControl, fillColor) == 100 &&
                  offsetof(RoundRectControl, borderColor) == 104 && offsetof(RoundRectControl, borderWidth) == 108 &&
                  offsetof(RoundRectControl, ovalWidth) == 110 && offsetof(RoundRectControl, ovalHeight) == 112,
              "RoundRectangle: FillColor, BorderColor, BorderWidth, OvalWidth, OvalHeight");

extern "C" {
// These four are the createPane entries of the class definitions; given a null object, they return
// without making a pane.
void LineCreatePane(RuntimeObject* control);
void OvalCreatePane(RuntimeObject* control);
void RectangleCreatePane(RuntimeObject* control);
void RoundRectCreatePane(RuntimeObject* control);
// X1, X2, Y1 or Y2 (the selector is the field): the line's bounds follow.
void linePosSetter(RuntimeObject* control, int32_t selector, int32_t value);
}
