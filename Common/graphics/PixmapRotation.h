// Turning the pixels of one surface into another, for rotated picture and
// text shapes.
#pragma once

#include <stdint.h>

class DrawablePane;

// Rotates `source` by `angle` radians (clockwise on the screen) about its
// centre into `destination`, about the destination's centre, nearest pixel
// first. Destination pixels that fall outside the source keep their value.
// When the source has a mask, the destination gets one (made if needed)
// holding the rotated mask, transparent where nothing of the source falls.
// Missing or identical surfaces are reported ("srcDP and dstDP and srcDP !=
// dstDP"), and the answer is true with the destination left alone. True
// when the pixels were rotated; false when a surface has no pixels to read
// or write. `mode` is not used.
long RotateDrawablePane(DrawablePane* source, DrawablePane* destination, double angle, long mode);

