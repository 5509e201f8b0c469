// The language RGBSurface: pixel access to a pixel Picture (single pixels,
// a flood fill, colour transforms through lookup tables). It is had only
// from a Picture's RGBSurface property and keeps the picture alive.
// Colours are the language's 0xRRGGBB.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/builtins/RuntimeArray.h"
#include "Common/kernel/RuntimeObject.h"

struct RGBSurfaceObject {
    RuntimeObject header;
    RuntimeObject* picture;  // one reference
    int32_t width;           // the picture's size when the surface was made
    int32_t height;
    void* pixels;            // not used on this platform
    int32_t rowBytes;        // not used on this platform
    int32_t depth;           // 32
};
static_assert(sizeof(RGBSurfaceObject) == 48, "an RGBSurface is 48 bytes");
static_assert(offsetof(RGBSurfaceObject, picture) == 24 && offsetof(RGBSurfaceObject, width) == 28 &&
                  offsetof(RGBSurfaceObject, height) == 32 && offsetof(RGBSurfaceObject, pixels) == 36 &&
                  offsetof(RGBSurfaceObject, rowBytes) == 40 && offsetof(RGBSurfaceObject, depth) == 44,
              "RGBSurface field offsets");

// A new surface object for the picture (which it holds), with one reference
// for the caller.
RuntimeObject* NewRGBSurface(RuntimeObject* picture, int32_t width, int32_t height, int32_t depth);

// The surface's pixels, width x height of it as made, row by row from the
// top, as 0xRRGGBB values (what the Pixel getter reads); false when its
// picture has no pixels to read.
bool ReadSurfacePixels(RuntimeObject* surface, uint32_t* pixels);

// The seed fill of the surface's pixels (0xRRGGBB, row by row) from (x, y),
// over 4-connected pixels of the seed's colour; the pending segments are on
// a stack of its own that grows as the shape needs, so every reachable
// pixel is filled. True when pixels changed; `changed` (may be null) then
// receives the left, top, right and bottom of those that did (inclusive).
// Nothing when the seed lies outside or has the colour already.
bool SeedFill(uint32_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y, uint32_t colour,
              int32_t* changed);

extern "C" {
// Outside the surface: 0.
int32_t rgbSurfaceGetPixel(RuntimeObject* surface, int32_t x, int32_t y);
// Outside the surface: nothing.
void rgbSurfaceSetPixel(RuntimeObject* surface, int32_t x, int32_t y, int32_t colour);
// A seed outside the surface raises OutOfBoundsException.
void rgbSurfaceSeedFill(RuntimeObject* surface, int32_t x, int32_t y, int32_t colour);
void rgbSurfaceTransform(RuntimeObject* surface, RuntimeArray* map);
// Each map an Integer array of upper bound 255, else UnsupportedFormatException.
void rgbSurfaceTransformRGB(RuntimeObject* surface, RuntimeArray* redMap, RuntimeArray* greenMap,
                            RuntimeArray* blueMap);
}
