#include "Common/graphics/BMPDecoder.h"

#include <stdlib.h>
#include <string.h>

namespace {

uint32_t U16(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8;
}

uint32_t U32(const uint8_t* p)
{
    return U16(p) | U16(p + 2) << 16;
}

struct Palette {
    uint8_t rgb[256][3];  // entries not present stay black
};

void ReadPalette(const uint8_t* bytes, uint32_t start, uint32_t end, uint32_t entrySize, Palette* palette)
{
    memset(palette, 0, sizeof *palette);
    if (end <= start) return;
    uint32_t count = (end - start) / entrySize;
    if (count > 256) count = 256;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = bytes + start + i * entrySize;
        palette->rgb[i][0] = entry[2];
        palette->rgb[i][1] = entry[1];
        palette->rgb[i][2] = entry[0];
    }
}

void Put(uint8_t* out, uint8_t red, uint8_t green, uint8_t blue)
{
    out[0] = red;
    out[1] = green;
    out[2] = blue;
}

void DecodeRow(const uint8_t* row, int32_t width, uint32_t bits, const Palette& palette, uint8_t* out)
{
    for (int32_t x = 0; x < width; ++x, out += 3) {
        switch (bits) {
        case 1: {
            const bool set = row[x >> 3] & (0x80 >> (x & 7));
            const uint8_t v = set ? 0 : 255;
            Put(out, v, v, v);
            break;
        }
        case 4: {
            const uint8_t b = row[x >> 1];
            const uint8_t* c = palette.rgb[(x & 1) ? (b & 0x0F) : (b >> 4)];
            Put(out, c[0], c[1], c[2]);
            break;
        }
        case 8: {
            const uint8_t* c = palette.rgb[row[x]];
            Put(out, c[0], c[1], c[2]);
            break;
        }
        case 24: Put(out, row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
        case 32: Put(out, row[4 * x + 2], row[4 * x + 1], row[4 * x]); break;
        }
    }
}

}  // namespace

void FreeBMPPixels(BMPPixels* pixels)
{
    free(pixels->rgb);
    memset(pixels, 0, sizeof *pixels);
}

BMPDecodeStatus ReadBMPLayout(const void* data, unsigned long length, BMPLayout* layout)
{
    memset(layout, 0, sizeof *layout);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (!bytes || length < 18) return kBMPRefused;
    const uint32_t headerSize = U32(bytes + 14);
    int32_t width, height;
    uint32_t bits;
    if (headerSize == 12) {
        if (length < 14 + 12) return kBMPRefused;
        width = (int16_t)U16(bytes + 18);
        height = (int16_t)U16(bytes + 20);
        bits = U16(bytes + 24);
    } else if (headerSize == 40) {
        if (length < 14 + 40) return kBMPRefused;
        width = (int32_t)U32(bytes + 18);
        height = (int32_t)U32(bytes + 22);
        bits = U16(bytes + 28);
    } else {
        return kBMPUnsupportedHeader;
    }
    // Whoever made the data (a file, a resource, another program), its
    // picture is held to the sizes any picture made of outside input is.
    if (!FitsSurface(width, height)) return kBMPRefused;
    layout->width = width;
    layout->height = height;
    layout->bitsPerPixel = bits;
    layout->headerSize = headerSize;
    layout->pixelOffset = U32(bytes + 10);
    // Rows hold whole 32-bit words (32-bit pixels fill them exactly).
    const uint64_t rowBits = (uint64_t)width * (bits ? bits : 1);
    layout->rowBytes = (rowBits + 31) / 32 * 4;
    const uint64_t rowsEnd = layout->pixelOffset + layout->rowBytes * (uint64_t)height;
    layout->length = rowsEnd > 14 + headerSize ? rowsEnd : 14 + headerSize;
    return kBMPDecoded;
}

BMPDecodeStatus DecodeBMP(const void* data, unsigned long length, BMPPixels* pixels)
{
    memset(pixels, 0, sizeof *pixels);
    BMPLayout layout;
    const BMPDecodeStatus read = ReadBMPLayout(data, length, &layout);
    if (read != kBMPDecoded) return read;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const int32_t width = layout.width, height = layout.height;
    const uint32_t bits = layout.bitsPerPixel, headerSize = layout.headerSize, pixelOffset = layout.pixelOffset;
    const uint64_t rowBytes = layout.rowBytes;

    // Every row must be present, decoded or not, so that a few bytes can
    // never make a large picture.
    if (pixelOffset > length || rowBytes * (uint64_t)height > length - pixelOffset) return kBMPRefused;

    Palette palette;
    const uint32_t paletteStart = 14 + headerSize;
    ReadPalette(bytes, paletteStart, bits < 24 ? pixelOffset : 0, headerSize == 40 ? 4 : 3, &palette);

    const uint64_t size = (uint64_t)width * (uint64_t)height * 3;
    if (size > 0x7FFFFFFF) return kBMPRefused;
    uint8_t* rgb = static_cast<uint8_t*>(malloc((size_t)size));
    if (!rgb) return kBMPRefused;
    memset(rgb, 255, (size_t)size);
    if (bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32) {
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* row = bytes + pixelOffset + (uint64_t)y * rowBytes;
            // The first row stored is the bottom row of the picture.
            DecodeRow(row, width, bits, palette, rgb + (uint64_t)(height - 1 - y) * width * 3);
        }
    }
    pixels->width = width;
    pixels->height = height;
    pixels->bitsPerPixel = (int32_t)bits;
    pixels->rgb = rgb;
    return kBMPDecoded;
}
