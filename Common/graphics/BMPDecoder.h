// Decoding of BMP data (outside input: picture resources, files, the
// clipboard) into plain RGB pixels, apart from any surface so that it can be
// checked and fuzzed without a display.
//
// The information headers read are those programs write: the 12-byte core
// header (and its 3-byte palette entries), the 40-byte header and its
// longer forms of 52, 56, 108 and 124 bytes, and the 64-byte header of the
// second OS/2 format. Rows are 1, 4, 8, 16, 24 or 32 bits a pixel, stored
// bottom-up or (a negative height, not with the core header) top-down;
// 16 and 32 bits may carry their own channel masks (bit fields); 8- and
// 4-bit pictures may be run-length encoded. Anything else is refused:
// never a picture of bytes that were not read as the format says.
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
    // Too short, empty, too large, a depth or compression that is not
    // read, or the pixels cannot be held.
    kBMPRefused = 1,
    // An information header of a size no BMP format has.
    kBMPUnsupportedHeader = 2,
};

// The largest width or height taken: a surface's bounds are 16-bit.
enum { kBMPMaxSide = kPictureMaxSide };

// The compression field's values that are read.
enum BMPCompression : uint32_t {
    kBMPUncompressed = 0,
    kBMPRunLength8 = 1,
    kBMPRunLength4 = 2,
    kBMPBitFields = 3,
};

// What the headers at the start of BMP data declare: the picture's size and
// depth, how its rows are stored, where they start, how long each stored
// row is, and the most bytes of the data the headers, the palette and the
// rows can take together (for run-length data, the most a stream that
// draws every pixel takes).
struct BMPLayout {
    int32_t width;
    int32_t height;        // positive, whichever way the rows are stored
    uint32_t bitsPerPixel;
    uint32_t headerSize;   // of the information header
    uint32_t compression;  // a BMPCompression
    bool topDown;          // the first row stored is the top row
    uint32_t pixelOffset;  // where the rows start
    uint64_t rowBytes;     // of an uncompressed row
    uint64_t length;
};

// Reads the headers among the first `length` bytes of BMP data (26 bytes
// for the core header, 54 for any other); the rest of the data need not be
// there. Refused: too short, a depth or compression that is not read, or a
// picture that does not fit a surface (FitsSurface: a width or height
// outside 1 to kBMPMaxSide, or pixels over kPictureMostBytes).
BMPDecodeStatus ReadBMPLayout(const void* data, unsigned long length, BMPLayout* layout);

// How the bits of a 1-bit picture become colours. Data that other programs
// write says it with its palette (two entries; without them a set bit is
// black). The application image's own BMP resources are read as this
// runtime has always read them: a set bit black, a clear bit white,
// whatever the palette says.
enum BMPMonochrome { kBMPMonochromeByPalette, kBMPMonochromeSetIsBlack };

// Decodes `length` bytes of BMP data; nothing outside them is read. Every
// row of uncompressed data must be there; run-length data must be long
// enough to draw every pixel in runs of 255 and reach its end (or the last
// row) within them, and the pixels it skips are white. A
// palette index beyond the entries present reads as black; an alpha
// channel is not read. On success `pixels` holds the picture; otherwise it
// is left empty.
BMPDecodeStatus DecodeBMP(const void* data, unsigned long length, BMPPixels* pixels,
                          BMPMonochrome monochrome = kBMPMonochromeByPalette);
void FreeBMPPixels(BMPPixels* pixels);
