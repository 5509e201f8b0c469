/*
 * Turns rows of 8-bit RGB or RGBA pixels into a complete BMP file image in a buffer the caller
 * supplies. BMPFileSize gives the size that buffer needs and should be asked first; EncodeBMP
 * works out the same size itself and writes nothing when it is 0.
 */
#include "Common/graphics/BMPEncoder.h"

#include <string.h>

namespace {

const uint32_t kHeaderSize = 54;

void Put16(uint8_t* at, uint32_t value)
{
    at[0] = (uint8_t)value;
    at[1] = (uint8_t)(value >> 8);
}

void Put32(uint8_t* at, uint32_t value)
{
    Put16(at, value & 0xFFFF);
    Put16(at + 2, value >> 16);
}

// Rounds up to whole 4-byte words: a width of 5 has 15 bytes of pixels and gives (15 + 3) / 4 * 4
// = 16.
uint64_t RowSize(int32_t width)
{
    return ((uint64_t)width * 3 + 3) / 4 * 4;
}

}  // namespace

uint32_t BMPFileSize(int32_t width, int32_t height)
{
    if (width < 1 || height < 1) return 0;
    const uint64_t size = kHeaderSize + RowSize(width) * (uint64_t)height;
    return size > 0x7FFFFFFF ? 0 : (uint32_t)size;
}

void EncodeBMP(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride, int32_t channels,
               uint8_t* out)
{
    const uint32_t size = BMPFileSize(width, height);
    if (!size) return;
    // Header fields not set below, compression among them, rely on this zero fill.
    memset(out, 0, size);
    out[0] = 'B';
    out[1] = 'M';
    Put32(out + 2, size);
    Put32(out + 10, kHeaderSize);
    Put32(out + 14, 40);
    Put32(out + 18, (uint32_t)width);
    Put32(out + 22, (uint32_t)height);
    Put16(out + 26, 1);
    Put16(out + 28, 24);
    Put32(out + 38, 96);
    Put32(out + 42, 96);
    const uint64_t rowSize = RowSize(width);
    for (int32_t y = 0; y < height; ++y) {
        // The first row stored is the bottom one; the pad bytes stay zero.
        const uint8_t* in = pixels + (uint64_t)(height - 1 - y) * (uint32_t)stride;
        uint8_t* row = out + kHeaderSize + (uint64_t)y * rowSize;
        for (int32_t x = 0; x < width; ++x, in += channels, row += 3) {
            row[0] = in[2];
            row[1] = in[1];
            row[2] = in[0];
        }
    }
}
