// Decoding of BMP data (outside input: picture resources, files, the
// clipboard) into plain RGB pixels, apart from any surface so that it can be
// checked and fuzzed without a display.
#pragma once

#include <stdint.h>

#include "Common/graphics/PictureSizeLimits.h"

// The pixels of a decoded picture: rows top to bottom, 3 bytes (red, green,
// blue) per pixel, no padding. `rgb` is malloc'ed; FreeBMPPixels gives it
// back.
struct BMPPixels {
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel;
    uint8_t* rgb;
};

enum BMPDecodeStatus {
    kBMPDecoded = 0,
    // Too short, empty, too large, or the pixels cannot be held.
    kBMPRefused = 1,
    // An information header of a size other than 12 or 40 bytes.
    kBMPUnsupportedHeader = 2,
};

// The largest width or height taken: a surface's bounds are 16-bit.
enum { kBMPMaxSide = kPictureMaxSide };

// What the headers at the start of BMP data declare: the picture's size and
// depth, where its rows start, how long each stored row is, and how many
// bytes of the data the headers, the palette and every row take together.
struct BMPLayout {
    int32_t width;
    int32_t height;
    uint32_t bitsPerPixel;
    uint32_t headerSize;   // of the information header: 12 or 40
    uint32_t pixelOffset;  // where the rows start
    uint64_t rowBytes;
    uint64_t length;
};

// Reads the headers among the first `length` bytes of BMP data (26 bytes
// for the short information header, 54 for the usual one); the rest of the
// data need not be there. Refused: too short, or a picture that does not fit
// a surface (FitsSurface: a width or height outside 1 to kBMPMaxSide, or
// pixels over kPictureMostBytes).
BMPDecodeStatus ReadBMPLayout(const void* data, unsigned long length, BMPLayout* layout);

// Decodes `length` bytes of a BMP file image; nothing outside them is read.
// 1, 4, 8, 24 and 32 bits per pixel are decoded; other depths give a white
// picture of the stated size. A palette index beyond the entries present
// reads as black. On success `pixels` holds the picture; otherwise it is
// left empty.
BMPDecodeStatus DecodeBMP(const void* data, unsigned long length, BMPPixels* pixels);
void FreeBMPPixels(BMPPixels* pixels);
