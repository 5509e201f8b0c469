// Writing a picture as a 24-bit BMP file image: the 54-byte header (file
// and information header, 96 pixels per metre, no compression), then the
// rows from the bottom row up, blue, green and red per pixel, each row
// padded with zero bytes to a multiple of 4.
#pragma once

#include <stdint.h>

// The size of the file image of a width x height picture; 0 when either
// side is below 1 or the file would not fit 32-bit sizes.
uint32_t BMPFileSize(int32_t width, int32_t height);

// Writes the file image (BMPFileSize bytes) into `out`. The pixels are rows
// from the top, `stride` bytes apart, `channels` bytes per pixel (3 or 4),
// red first.
void EncodeBMP(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride, int32_t channels,
               uint8_t* out);
