// Rectangles, points and colours in the style of the classic toolbox.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace QZ {

// The right and bottom edges are exclusive; all zeros is the empty rectangle.
struct Rect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};
static_assert(sizeof(Rect) == 8, "Rect is four 16-bit edges");
static_assert(offsetof(Rect, top) == 0 && offsetof(Rect, left) == 2 &&
                  offsetof(Rect, bottom) == 4 && offsetof(Rect, right) == 6,
              "Rect edges are top, left, bottom, right");

struct Point {
    int32_t v;
    int32_t h;
};
static_assert(sizeof(Point) == 8, "Point is two 32-bit coordinates");
static_assert(offsetof(Point, v) == 0 && offsetof(Point, h) == 4, "Point is v, then h");

// 16-bit channels: an 8-bit value c is kept as c * 257.
struct RGBColor {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
};
static_assert(sizeof(RGBColor) == 6, "RGBColor is three 16-bit channels");
static_assert(offsetof(RGBColor, red) == 0 && offsetof(RGBColor, green) == 2 &&
                  offsetof(RGBColor, blue) == 4,
              "RGBColor channels are red, green, blue");

// Note the argument order: left, top, right, bottom.
void SetRect(Rect* rect, short left, short top, short right, short bottom);
void OffsetRect(Rect* rect, short dh, short dv);
// Shrinks by dh on the left and right and dv on the top and bottom; a
// rectangle turned inside out becomes the empty rectangle.
void InsetRect(Rect* rect, short dh, short dv);
// The overlap of `a` and `b` in `out` (which may be one of them); false and
// the empty rectangle when they do not overlap.
bool SectRect(const Rect* a, const Rect* b, Rect* out);
bool EqualRect(const Rect* a, const Rect* b);
bool PtInRect(Point point, const Rect* rect);

}  // namespace QZ

// True when `a` lies within `b` (edges may touch).
bool InRect(const QZ::Rect& a, const QZ::Rect& b);
// True when `a` is both narrower and shorter than `b`.
bool SmallerRect(const QZ::Rect& a, const QZ::Rect& b);
