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

// Where the file header ends and the information header begins.
const uint32_t kInfoHeader = 14;
// The channel masks of bit-field data follow the first 40 bytes of the
// information header, inside the longer headers and after the 40-byte one.
const uint32_t kMasksAt = kInfoHeader + 40;

bool KnownHeaderSize(uint32_t size)
{
    return size == 12 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124;
}

// The depths and compressions read, and how they go together.
bool Readable(uint32_t headerSize, uint32_t bits, uint32_t compression, bool topDown)
{
    switch (compression) {
    case kBMPUncompressed:
        return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    // Run-length data is stored bottom-up only.
    case kBMPRunLength8: return bits == 8 && !topDown;
    case kBMPRunLength4: return bits == 4 && !topDown;
    // In the second OS/2 format, 3 names another compression.
    case kBMPBitFields: return (bits == 16 || bits == 32) && headerSize != 64;
    default: return false;
    }
}

struct Palette {
    uint8_t rgb[256][3];  // entries not present stay black
    uint32_t count;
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
    palette->count = count;
}

// One channel of a pixel held in a bit field: its place and its largest
// value, scaled to 8 bits.
struct Channel {
    uint32_t mask;
    uint32_t shift;
    uint32_t most;
};

// False for a mask whose bits are not one run, or that reaches past the
// pixel's bits: such a channel has no value to read.
bool MakeChannel(uint32_t mask, uint32_t bits, Channel* channel)
{
    channel->mask = mask;
    channel->shift = 0;
    channel->most = 0;
    if (!mask) return true;
    if (bits < 32 && (mask >> bits)) return false;
    while (!(mask & 1)) {
        mask >>= 1;
        ++channel->shift;
    }
    if (mask & (mask + 1)) return false;
    channel->most = mask;
    return true;
}

uint8_t ChannelValue(const Channel& channel, uint32_t pixel)
{
    if (!channel.most) return 0;
    const uint64_t value = (pixel & channel.mask) >> channel.shift;
    return (uint8_t)((value * 255 + channel.most / 2) / channel.most);
}

// What turns a stored row into pixels.
struct RowReader {
    uint32_t bits;
    Palette palette;
    bool setIsBlack;  // 1 bit: the palette is not consulted
    Channel channels[3];  // 16 and 32 bits: red, green, blue
};

void Put(uint8_t* out, const uint8_t* rgb)
{
    out[0] = rgb[0];
    out[1] = rgb[1];
    out[2] = rgb[2];
}

void PutMasked(uint8_t* out, const RowReader& reader, uint32_t pixel)
{
    out[0] = ChannelValue(reader.channels[0], pixel);
    out[1] = ChannelValue(reader.channels[1], pixel);
    out[2] = ChannelValue(reader.channels[2], pixel);
}

// Index i of a row of 4-bit indexes, the high half of each byte first.
uint8_t Nibble(uint8_t byte, uint32_t i)
{
    return (i & 1) ? (byte & 0x0F) : (byte >> 4);
}

const uint8_t kBlack[3] = {0, 0, 0};
const uint8_t kWhite[3] = {255, 255, 255};

void DecodeRow(const uint8_t* row, int32_t width, const RowReader& reader, uint8_t* out)
{
    for (int32_t x = 0; x < width; ++x, out += 3) {
        switch (reader.bits) {
        case 1: {
            const int bit = (row[x >> 3] >> (7 - (x & 7))) & 1;
            if (reader.setIsBlack)
                Put(out, bit ? kBlack : kWhite);
            else
                Put(out, reader.palette.rgb[bit]);
            break;
        }
        case 4: Put(out, reader.palette.rgb[Nibble(row[x >> 1], (uint32_t)x)]); break;
        case 8: Put(out, reader.palette.rgb[row[x]]); break;
        case 16: PutMasked(out, reader, U16(row + 2 * x)); break;
        case 24: {
            const uint8_t rgb[3] = {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
            Put(out, rgb);
            break;
        }
        case 32: PutMasked(out, reader, U32(row + 4 * x)); break;
        }
    }
}

// Run-length data: pairs of a count and a value (a run of one palette
// index, or for 4 bits of two alternating ones), or a zero count and an
// escape: 0 ends the row, 1 the picture, 2 moves right and up by the next
// two bytes, and any other number is that many indexes stored as they
// are, padded to a 16-bit boundary. Rows go bottom-up; pixels past a
// row's end are dropped. False when the data ends before the picture.
bool DecodeRunLength(const uint8_t* data, uint64_t size, int32_t width, int32_t height, const RowReader& reader,
                     uint8_t* rgb)
{
    const bool four = reader.bits == 4;
    uint64_t at = 0;
    int64_t x = 0, y = 0;
    // Indexes i = 0 .. n - 1 from the row's place x on; past the row's end
    // nothing shows, and the rest of the run is passed over at once.
    auto put = [&](uint32_t n, auto index) {
        for (uint32_t i = 0; i < n; ++i, ++x) {
            if (x >= width) {
                x += n - i;
                return;
            }
            Put(rgb + ((uint64_t)(height - 1 - y) * width + (uint64_t)x) * 3, reader.palette.rgb[index(i)]);
        }
    };
    while (y < height) {
        if (size - at < 2) return false;
        const uint8_t count = data[at], value = data[at + 1];
        at += 2;
        if (count) {
            put(count, [&](uint32_t i) { return four ? Nibble(value, i) : value; });
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (size - at < 2) return false;
            x += data[at];
            y += data[at + 1];
            at += 2;
        } else {
            const uint64_t stored = four ? (value + 1u) / 2 : value;
            if (size - at < stored) return false;
            const uint8_t* run = data + at;
            put(value, [&](uint32_t i) { return four ? Nibble(run[i / 2], i) : run[i]; });
            at += stored + (stored & 1);
            if (at > size) at = size;
        }
    }
    return true;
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
    if (!KnownHeaderSize(headerSize)) return kBMPUnsupportedHeader;
    int64_t width, height;
    uint32_t bits, compression = kBMPUncompressed;
    if (headerSize == 12) {
        if (length < kInfoHeader + 12) return kBMPRefused;
        width = (int16_t)U16(bytes + 18);
        height = (int16_t)U16(bytes + 20);
        bits = U16(bytes + 24);
    } else {
        // Every longer header starts with the fields of the 40-byte one.
        if (length < kInfoHeader + 40) return kBMPRefused;
        width = (int32_t)U32(bytes + 18);
        height = (int32_t)U32(bytes + 22);
        bits = U16(bytes + 28);
        compression = U32(bytes + 30);
    }
    // A negative height stores the rows top-down, which the core header,
    // whose sizes are unsigned, cannot say.
    const bool topDown = headerSize != 12 && height < 0;
    if (topDown) height = -height;
    if (!Readable(headerSize, bits, compression, topDown)) return kBMPRefused;
    // Whoever made the data (a file, a resource, another program), its
    // picture is held to the sizes any picture made of outside input is.
    if (!FitsSurface(width, height)) return kBMPRefused;
    layout->width = (int32_t)width;
    layout->height = (int32_t)height;
    layout->bitsPerPixel = bits;
    layout->headerSize = headerSize;
    layout->compression = compression;
    layout->topDown = topDown;
    layout->pixelOffset = U32(bytes + 10);
    // Rows hold whole 32-bit words (32-bit pixels fill them exactly).
    layout->rowBytes = ((uint64_t)width * bits + 31) / 32 * 4;
    // A run-length stream that draws every pixel takes at most two bytes
    // a pixel (runs of one) and the end of each row and of the picture.
    const bool runLength = compression == kBMPRunLength8 || compression == kBMPRunLength4;
    const uint64_t rows = runLength ? (uint64_t)height * ((uint64_t)width * 2 + 2) + 2 : layout->rowBytes * (uint64_t)height;
    const uint64_t rowsEnd = layout->pixelOffset + rows;
    uint64_t headersEnd = kInfoHeader + headerSize;
    if (compression == kBMPBitFields && headersEnd < kMasksAt + 12) headersEnd = kMasksAt + 12;
    layout->length = rowsEnd > headersEnd ? rowsEnd : headersEnd;
    return kBMPDecoded;
}

BMPDecodeStatus DecodeBMP(const void* data, unsigned long length, BMPPixels* pixels, BMPMonochrome monochrome)
{
    memset(pixels, 0, sizeof *pixels);
    BMPLayout layout;
    const BMPDecodeStatus read = ReadBMPLayout(data, length, &layout);
    if (read != kBMPDecoded) return read;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const int32_t width = layout.width, height = layout.height;
    const uint32_t bits = layout.bitsPerPixel, headerSize = layout.headerSize, pixelOffset = layout.pixelOffset;
    const bool runLength = layout.compression == kBMPRunLength8 || layout.compression == kBMPRunLength4;

    // The whole information header (and the masks) must be there.
    if (length < kInfoHeader + headerSize) return kBMPRefused;
    if (pixelOffset > length) return kBMPRefused;
    // Every row must be present, decoded or not, so that a few bytes can
    // never make a large picture. A run-length stream is checked as it is
    // read; before that, it must be long enough to draw every pixel in the
    // longest runs it has (two bytes for up to 255 pixels), for the same
    // reason.
    if (runLength) {
        const uint64_t leastRuns = ((uint64_t)width + 254) / 255 * (uint64_t)height * 2;
        if (leastRuns > length - pixelOffset) return kBMPRefused;
    } else if (layout.rowBytes * (uint64_t)height > length - pixelOffset) {
        return kBMPRefused;
    }

    RowReader reader;
    memset(&reader, 0, sizeof reader);
    reader.bits = bits;
    if (bits <= 8)
        ReadPalette(bytes, kInfoHeader + headerSize, pixelOffset, headerSize == 12 ? 3 : 4, &reader.palette);
    // Without both entries, a palette says nothing of the bits.
    reader.setIsBlack = monochrome == kBMPMonochromeSetIsBlack || reader.palette.count < 2;
    if (bits == 16 || bits == 32) {
        uint32_t masks[3];
        if (layout.compression == kBMPBitFields) {
            if (length < kMasksAt + 12) return kBMPRefused;
            for (int i = 0; i < 3; ++i) masks[i] = U32(bytes + kMasksAt + 4 * i);
        } else if (bits == 16) {
            masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
        } else {
            masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
        }
        for (int i = 0; i < 3; ++i)
            if (!MakeChannel(masks[i], bits, &reader.channels[i])) return kBMPRefused;
    }

    const uint64_t size = (uint64_t)width * (uint64_t)height * 3;
    if (size > 0x7FFFFFFF) return kBMPRefused;
    uint8_t* rgb = static_cast<uint8_t*>(malloc((size_t)size));
    if (!rgb) return kBMPRefused;
    memset(rgb, 255, (size_t)size);
    if (runLength) {
        if (!DecodeRunLength(bytes + pixelOffset, length - pixelOffset, width, height, reader, rgb)) {
            free(rgb);
            return kBMPRefused;
        }
    } else {
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* row = bytes + pixelOffset + (uint64_t)y * layout.rowBytes;
            // Bottom-up, the first row stored is the bottom row.
            const int32_t at = layout.topDown ? y : height - 1 - y;
            DecodeRow(row, width, reader, rgb + (uint64_t)at * width * 3);
        }
    }
    pixels->width = width;
    pixels->height = height;
    pixels->bitsPerPixel = (int32_t)bits;
    pixels->rgb = rgb;
    return kBMPDecoded;
}
