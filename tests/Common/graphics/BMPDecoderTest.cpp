// The BMP decoder on files made here with known pixels: every information
// header size, depth and row order, channel masks, run-length data, the two
// readings of 1-bit pictures, damaged or hostile data; and on small files
// another program (ImageMagick) wrote.
#include "Common/graphics/BMPDecoder.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

void Put16(Bytes& b, size_t at, uint32_t v)
{
    b[at] = (uint8_t)v;
    b[at + 1] = (uint8_t)(v >> 8);
}

void Put32(Bytes& b, size_t at, uint32_t v)
{
    Put16(b, at, v);
    Put16(b, at + 2, v >> 16);
}

// How a file is made: its information header's size (12, or 40 and more,
// whose fields start as the 40-byte header's), depth, compression, and for
// bit fields the red, green and blue masks (inside the header when it has
// room for them, after it otherwise).
struct Form {
    uint32_t headerSize;
    uint32_t bits;
    uint32_t compression;
    std::vector<uint32_t> masks;
};

// A BMP file of that form: headers, the palette entries as given, then the
// pixel data. A negative height says the rows are stored top-down.
Bytes MakeBMP(const Form& form, int32_t width, int32_t height, const Bytes& palette, const Bytes& pixels)
{
    Bytes b(14 + form.headerSize, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 14, form.headerSize);
    if (form.headerSize == 12) {
        Put16(b, 18, (uint32_t)width);
        Put16(b, 20, (uint32_t)height);
        Put16(b, 22, 1);
        Put16(b, 24, form.bits);
    } else {
        Put32(b, 18, (uint32_t)width);
        Put32(b, 22, (uint32_t)height);
        Put16(b, 26, 1);
        Put16(b, 28, form.bits);
        Put32(b, 30, form.compression);
        Put32(b, 34, (uint32_t)pixels.size());
        if (!form.masks.empty()) {
            if (form.headerSize < 52) b.resize(b.size() + 4 * form.masks.size(), 0);
            for (size_t i = 0; i < form.masks.size(); ++i) Put32(b, 54 + 4 * i, form.masks[i]);
        }
    }
    b.insert(b.end(), palette.begin(), palette.end());
    Put32(b, 10, (uint32_t)b.size());
    b.insert(b.end(), pixels.begin(), pixels.end());
    Put32(b, 2, (uint32_t)b.size());
    return b;
}

Bytes MakeBMP(uint32_t headerSize, int32_t width, int32_t height, uint32_t bits, const Bytes& palette,
              const Bytes& rows)
{
    return MakeBMP(Form{headerSize, bits, 0, {}}, width, height, palette, rows);
}

// The decoded pixels as "RRGGBB" groups, rows top to bottom separated by "/".
std::string Hex(const BMPPixels& p)
{
    std::string s;
    char buf[8];
    for (int y = 0; y < p.height; ++y) {
        if (y) s += "/";
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* c = p.rgb + (y * p.width + x) * 3;
            snprintf(buf, sizeof buf, "%s%02X%02X%02X", x ? " " : "", c[0], c[1], c[2]);
            s += buf;
        }
    }
    return s;
}

// Decodes the file: its pixels as Hex, or "refused" / "unsupported header".
std::string Decoded(const Bytes& file, BMPMonochrome monochrome = kBMPMonochromeByPalette)
{
    BMPPixels p;
    const BMPDecodeStatus status = DecodeBMP(file.data(), file.size(), &p, monochrome);
    if (status != kBMPDecoded) {
        const bool left = p.rgb != nullptr;
        return left ? "pixels left behind" : status == kBMPRefused ? "refused" : "unsupported header";
    }
    const std::string hex = Hex(p);
    FreeBMPPixels(&p);
    return hex;
}

// Palette of the 40-byte header: blue, green, red, unused.
const Bytes kPalette4 = {0x00, 0x00, 0xFF, 0, 0x00, 0xFF, 0x00, 0, 0xFF, 0x00, 0x00, 0};

// A picture of 5 x 3 pixels, given as indexes into eight colours, top row
// first.
const uint32_t kColours[8] = {0xFF0000, 0x00FF00, 0x0000FF, 0x102030, 0xFFFFFF, 0x000000, 0x808080, 0xC0FFEE};
const int kIndexes[3][5] = {{0, 1, 2, 3, 4}, {5, 6, 7, 0, 1}, {2, 2, 3, 3, 4}};

// The picture's stored rows at that depth (palette indexes for 1, 4 and 8
// bits, each index taken modulo 2 at 1 bit; the colours themselves for 24
// and 32, the unused byte set), padded to 32 bits, bottom-up or top-down.
Bytes Rows(uint32_t bits, bool topDown)
{
    Bytes all;
    for (int r = 0; r < 3; ++r) {
        const int y = topDown ? r : 2 - r;
        Bytes row;
        uint32_t acc = 0, accBits = 0;
        for (int x = 0; x < 5; ++x) {
            const uint32_t index = (uint32_t)kIndexes[y][x] % (bits == 1 ? 2 : 8), colour = kColours[kIndexes[y][x]];
            if (bits <= 8) {
                acc = acc << bits | index;
                accBits += bits;
                if (accBits == 8) row.push_back((uint8_t)acc), acc = 0, accBits = 0;
            } else {
                row.push_back((uint8_t)colour);
                row.push_back((uint8_t)(colour >> 8));
                row.push_back((uint8_t)(colour >> 16));
                if (bits == 32) row.push_back(0xAA);
            }
        }
        if (accBits) row.push_back((uint8_t)(acc << (8 - accBits)));
        while (row.size() % 4) row.push_back(0xEE);
        all.insert(all.end(), row.begin(), row.end());
    }
    return all;
}

// The palette of the eight colours, in entries of 3 or 4 bytes.
Bytes Palette(uint32_t entrySize, int count)
{
    Bytes palette;
    for (int i = 0; i < count; ++i) {
        palette.push_back((uint8_t)kColours[i]);
        palette.push_back((uint8_t)(kColours[i] >> 8));
        palette.push_back((uint8_t)(kColours[i] >> 16));
        if (entrySize == 4) palette.push_back(0);
    }
    return palette;
}

// What the picture decodes to at that depth.
std::string Expected(uint32_t bits)
{
    std::string s;
    char buf[8];
    for (int y = 0; y < 3; ++y) {
        if (y) s += "/";
        for (int x = 0; x < 5; ++x) {
            const uint32_t colour = kColours[bits == 1 ? kIndexes[y][x] % 2 : kIndexes[y][x]];
            snprintf(buf, sizeof buf, "%s%06X", x ? " " : "", colour);
            s += buf;
        }
    }
    return s;
}

}  // namespace

TEST(BMPDecoder, ReadsEveryHeaderSizeDepthAndRowOrder)
{
    for (uint32_t headerSize : {12u, 40u, 52u, 56u, 64u, 108u, 124u}) {
        for (uint32_t bits : {1u, 4u, 8u, 24u, 32u}) {
            for (bool topDown : {false, true}) {
                // The core header's sizes are unsigned: it stores rows
                // bottom-up only.
                if (topDown && headerSize == 12) continue;
                const Bytes palette = bits <= 8 ? Palette(headerSize == 12 ? 3 : 4, bits == 1 ? 2 : 8) : Bytes();
                const Bytes file = MakeBMP(headerSize, 5, topDown ? -3 : 3, bits, palette, Rows(bits, topDown));
                EXPECT_EQ(Decoded(file), Expected(bits))
                    << headerSize << "-byte header, " << bits << " bits, " << (topDown ? "top-down" : "bottom-up");
            }
        }
    }
}

TEST(BMPDecoder, DecodesRowLayoutsAndPalettes)
{
    const struct {
        const char* name;
        Bytes file;
        const char* expected;
    } cases[] = {
        // 3 x 2 at 24 bits: 9 bytes of pixels + 3 of padding per row; the
        // first stored row is the bottom one.
        {"24-bit", MakeBMP(40, 3, 2, 24, {},
                           {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0xEE, 0xEE, 0xEE,
                            0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0xEE, 0xEE, 0xEE}),
         "030201 060504 090807/FF0000 00FF00 0000FF"},
        // Width 9 at 1 bit: 2 bytes + 2 padding per row, read by the
        // palette (entry 0 a dark blue, entry 1 orange).
        {"1-bit width 9", MakeBMP(40, 9, 2, 1, {0x40, 0x00, 0x00, 0, 0x00, 0x80, 0xFF, 0},
                                  {0x80, 0x80, 0xEE, 0xEE, 0x7F, 0x00, 0xEE, 0xEE}),
         "000040 FF8000 FF8000 FF8000 FF8000 FF8000 FF8000 FF8000 000040/"
         "FF8000 000040 000040 000040 000040 000040 000040 000040 FF8000"},
        // Without a palette, a set bit is black.
        {"1-bit without a palette", MakeBMP(40, 3, 1, 1, {}, {0xA0, 0, 0, 0}), "000000 FFFFFF 000000"},
        // Width 3 at 4 bits: 2 bytes + 2 padding; high nibble first.
        {"4-bit width 3", MakeBMP(40, 3, 1, 4, kPalette4, {0x01, 0x2F, 0xEE, 0xEE}), "FF0000 00FF00 0000FF"},
        // 8 bits: an index beyond the three entries present reads as black.
        {"8-bit", MakeBMP(40, 3, 1, 8, kPalette4, {0x02, 0x00, 0xC8, 0xEE}), "0000FF FF0000 000000"},
        // 32 bits: blue, green, red, unused; no padding.
        {"32-bit", MakeBMP(40, 1, 2, 32, {}, {0x01, 0x02, 0x03, 0xAA, 0x04, 0x05, 0x06, 0xBB}), "060504/030201"},
        // The 12-byte header: 16-bit size fields and 3-byte palette entries.
        {"12-byte header", MakeBMP(12, 2, 1, 8, {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00}, {0x01, 0x00, 0xEE, 0xEE}),
         "00FF00 FF0000"},
    };
    for (const auto& c : cases) EXPECT_EQ(Decoded(c.file), c.expected) << c.name;
}

// The image's own resources read a 1-bit picture as this runtime always
// did: a set bit is black, a clear one white, whatever the palette says.
TEST(BMPDecoder, ResourcesReadOneBitPicturesAsSetBitsBlack)
{
    const Bytes file = MakeBMP(40, 3, 1, 1, {0x00, 0x00, 0x00, 0, 0xFF, 0xFF, 0xFF, 0}, {0xA0, 0, 0, 0});
    EXPECT_EQ(Decoded(file), "FFFFFF 000000 FFFFFF");
    EXPECT_EQ(Decoded(file, kBMPMonochromeSetIsBlack), "000000 FFFFFF 000000");
}

// 16 bits without masks are 5 bits each of red, green and blue; 16 and 32
// bits with masks (bit fields) take each channel from its mask and scale it
// to 8 bits (5 bits of 16 are 132, 6 bits of 32 are 130, 10 bits of 512 are
// 128). The masks follow the 40-byte header and lie inside the longer ones.
TEST(BMPDecoder, ReadsSixteenBitsAndChannelMasks)
{
    // 0x7FFF white, 0x7C00 red, 0x03E0 green, 0x001F blue, 0x4210 mid-grey.
    const Bytes rgb555 = {0xFF, 0x7F, 0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0x10, 0x42, 0xEE, 0xEE};
    // 5-6-5: 0xF800 red, 0x07E0 green, 0x001F blue, 0x8410 mid-grey.
    const Bytes rgb565 = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x10, 0x84, 0xFF, 0xFF, 0xEE, 0xEE};
    const std::vector<uint32_t> masks565 = {0xF800, 0x07E0, 0x001F};
    // Blue, green and red in the reverse order of the usual one, and 10
    // bits each with two left over.
    const Bytes bgrx = {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00};
    const Bytes ten = {0xFF, 0xFF, 0xFF, 0x3F, 0x00, 0x00, 0x08, 0x00};
    const struct {
        const char* name;
        Bytes file;
        const char* expected;
    } cases[] = {
        {"5-5-5", MakeBMP(Form{40, 16, 0, {}}, 5, 1, {}, rgb555), "FFFFFF FF0000 00FF00 0000FF 848484"},
        {"5-5-5, 124-byte header, masks given but not used", MakeBMP(Form{124, 16, 0, masks565}, 5, 1, {}, rgb555),
         "FFFFFF FF0000 00FF00 0000FF 848484"},
        {"5-6-5 after the 40-byte header", MakeBMP(Form{40, 16, 3, masks565}, 5, 1, {}, rgb565),
         "FF0000 00FF00 0000FF 848284 FFFFFF"},
        {"5-6-5 in the 52-byte header", MakeBMP(Form{52, 16, 3, masks565}, 5, 1, {}, rgb565),
         "FF0000 00FF00 0000FF 848284 FFFFFF"},
        {"5-6-5 in the 56-byte header, top-down", MakeBMP(Form{56, 16, 3, masks565}, 5, -1, {}, rgb565),
         "FF0000 00FF00 0000FF 848284 FFFFFF"},
        {"5-6-5 in the 108-byte header", MakeBMP(Form{108, 16, 3, masks565}, 5, 1, {}, rgb565),
         "FF0000 00FF00 0000FF 848284 FFFFFF"},
        {"red in the low byte", MakeBMP(Form{124, 32, 3, {0x0000FF, 0x00FF00, 0xFF0000}}, 2, 1, {}, bgrx),
         "FF0000 0000FF"},
        {"10 bits a channel", MakeBMP(Form{40, 32, 3, {0x3FF00000, 0x000FFC00, 0x000003FF}}, 2, 1, {}, ten),
         "FFFFFF 008000"},
        {"a channel without a mask", MakeBMP(Form{40, 16, 3, {0xF800, 0, 0x001F}}, 5, 1, {}, rgb565),
         "FF0000 000000 0000FF 840084 FF00FF"},
    };
    for (const auto& c : cases) EXPECT_EQ(Decoded(c.file), c.expected) << c.name;
}

// Run-length data: runs of a count and an index (two alternating ones at 4
// bits), and escapes: 00 00 ends a row, 00 01 the picture, 00 02 dx dy
// moves, 00 n stores n indexes as they are (padded to 16 bits). Pixels the
// data never reaches stay white; a run past a row's end is cut there.
TEST(BMPDecoder, ReadsRunLengthData)
{
    const Form rle8 = {40, 8, 1, {}}, rle4 = {40, 4, 2, {}};
    const struct {
        const char* name;
        Bytes file;
        const char* expected;
    } cases[] = {
        {"8 bits: runs and rows", MakeBMP(rle8, 4, 2, kPalette4, {0x04, 0x01, 0x00, 0x00, 0x02, 0x00, 0x02, 0x02, 0x00, 0x01}),
         "FF0000 FF0000 0000FF 0000FF/00FF00 00FF00 00FF00 00FF00"},
        {"8 bits: indexes as they are, padded", MakeBMP(rle8, 4, 1, kPalette4, {0x00, 0x03, 0x02, 0x01, 0x00, 0xEE, 0x01, 0x01, 0x00, 0x01}),
         "0000FF 00FF00 FF0000 00FF00"},
        {"8 bits: a move leaves white behind", MakeBMP(rle8, 3, 2, kPalette4, {0x00, 0x02, 0x01, 0x01, 0x02, 0x02, 0x00, 0x01}),
         "FFFFFF 0000FF 0000FF/FFFFFF FFFFFF FFFFFF"},
        {"8 bits: an early end leaves white", MakeBMP(rle8, 2, 2, kPalette4, {0x01, 0x02, 0x00, 0x01}),
         "FFFFFF FFFFFF/0000FF FFFFFF"},
        {"8 bits: a run past the row's end is cut", MakeBMP(rle8, 2, 2, kPalette4, {0xFF, 0x01, 0x00, 0x00, 0x01, 0x02, 0x00, 0x01}),
         "0000FF FFFFFF/00FF00 00FF00"},
        {"8 bits: no end after the last row", MakeBMP(rle8, 1, 1, kPalette4, {0x01, 0x02, 0x00, 0x00}), "0000FF"},
        // Above the bottom row, a pixel past the row's end would be the
        // first of the row below it.
        {"8 bits: a run past the row's end stays in its row", MakeBMP(rle8, 2, 2, kPalette4, {0x02, 0x01, 0x00, 0x00, 0x03, 0x02, 0x00, 0x01}),
         "0000FF 0000FF/00FF00 00FF00"},
        {"8 bits: indexes past the row's end stay in their row", MakeBMP(rle8, 2, 2, kPalette4, {0x02, 0x01, 0x00, 0x00, 0x00, 0x03, 0x02, 0x02, 0x02, 0xEE, 0x00, 0x01}),
         "0000FF 0000FF/00FF00 00FF00"},
        {"8 bits: a move to the row's end, then a run", MakeBMP(rle8, 2, 2, kPalette4, {0x02, 0x01, 0x00, 0x00, 0x00, 0x02, 0x02, 0x00, 0x01, 0x02, 0x00, 0x01}),
         "FFFFFF FFFFFF/00FF00 00FF00"},
        {"4 bits: a run past the row's end stays in its row", MakeBMP(rle4, 3, 2, kPalette4, {0x03, 0x11, 0x00, 0x00, 0x04, 0x22, 0x00, 0x01}),
         "0000FF 0000FF 0000FF/00FF00 00FF00 00FF00"},
        {"4 bits: alternating runs", MakeBMP(rle4, 5, 1, kPalette4, {0x05, 0x12, 0x00, 0x01}),
         "00FF00 0000FF 00FF00 0000FF 00FF00"},
        {"4 bits: indexes as they are, padded", MakeBMP(rle4, 5, 1, kPalette4, {0x00, 0x05, 0x01, 0x20, 0x10, 0xEE, 0x00, 0x01}),
         "FF0000 00FF00 0000FF FF0000 00FF00"},
    };
    for (const auto& c : cases) EXPECT_EQ(Decoded(c.file), c.expected) << c.name;

    // A few bytes never make a large picture: data too short to draw every
    // pixel in runs of 255 is refused, however early it ends.
    EXPECT_EQ(Decoded(MakeBMP(rle8, 511, 1, kPalette4, {0xFF, 0x01, 0x00, 0x01})), "refused");
    EXPECT_EQ(Decoded(MakeBMP(rle8, 255, 3, kPalette4, {0xFF, 0x01, 0x00, 0x01})), "refused");
    EXPECT_EQ(Decoded(MakeBMP(rle8, 12000, 8000, kPalette4, Bytes(64, 0))), "refused");
    EXPECT_NE(Decoded(MakeBMP(rle8, 255, 2, kPalette4, {0xFF, 0x01, 0x00, 0x00, 0x00, 0x01})), "refused");

    // Data that ends before the picture does is refused, wherever it ends.
    const Bytes whole = MakeBMP(rle8, 4, 2, kPalette4, {0x04, 0x01, 0x00, 0x00, 0x00, 0x03, 0x02, 0x02, 0x01, 0xEE, 0x00, 0x01});
    ASSERT_NE(Decoded(whole), "refused");
    for (size_t cut = whole.size() - 12; cut < whole.size() - 2; ++cut)
        EXPECT_EQ(Decoded(Bytes(whole.begin(), whole.begin() + (long)cut)), "refused") << cut;
}

TEST(BMPDecoder, RefusesDamagedAndHostileData)
{
    const Bytes good = MakeBMP(40, 3, 2, 24, {}, Bytes(24, 0x10));
    ASSERT_EQ(Decoded(good), "101010 101010 101010/101010 101010 101010");
    // Every cut of a good file is refused: headers, palette or rows missing.
    for (size_t n = 0; n < good.size(); ++n) EXPECT_EQ(Decoded(Bytes(good.begin(), good.begin() + (long)n)), "refused") << n;
    const Bytes paletted = MakeBMP(40, 3, 1, 8, kPalette4, {0, 1, 2, 0});
    for (size_t n = 0; n < paletted.size(); ++n)
        EXPECT_EQ(Decoded(Bytes(paletted.begin(), paletted.begin() + (long)n)), "refused") << n;
    const Bytes masked = MakeBMP(Form{40, 16, 3, {0xF800, 0x07E0, 0x001F}}, 1, 1, {}, {0, 0, 0, 0});
    for (size_t n = 0; n < masked.size(); ++n)
        EXPECT_EQ(Decoded(Bytes(masked.begin(), masked.begin() + (long)n)), "refused") << n;
    BMPPixels p;
    EXPECT_EQ(kBMPRefused, DecodeBMP(nullptr, 100, &p));

    const struct {
        const char* name;
        Bytes file;
    } refused[] = {
        {"zero width", MakeBMP(40, 0, 2, 24, {}, Bytes(24, 0))},
        {"the most negative height", MakeBMP(40, 3, INT32_MIN, 24, {}, Bytes(24, 0))},
        // Dimensions whose pixel buffer would overflow 32 bits, with few
        // bytes behind them.
        {"huge", MakeBMP(40, 0x7FFFFFFF, 0x7FFFFFFF, 1, {}, Bytes(64, 0))},
        {"huge, 16 bits", MakeBMP(40, 30000, 30000, 16, {}, Bytes(64, 0))},
        {"wider than a surface", MakeBMP(40, 40000, 1, 1, {}, Bytes(5000, 0))},
        {"12-byte header, negative width", MakeBMP(12, -3, 1, 24, {}, Bytes(12, 0))},
        {"12-byte header, negative height", MakeBMP(12, 3, -1, 24, {}, Bytes(12, 0))},
        // Depths that are not read: no picture of bytes read otherwise.
        {"0 bits (a JPEG inside)", MakeBMP(Form{40, 0, 4, {}}, 3, 2, {}, Bytes(64, 0))},
        {"0 bits (a PNG inside)", MakeBMP(Form{124, 0, 5, {}}, 3, 2, {}, Bytes(64, 0))},
        {"2 bits", MakeBMP(40, 3, 2, 2, {}, Bytes(8, 0))},
        {"64 bits", MakeBMP(40, 3, 2, 64, {}, Bytes(48, 0))},
        // Compressions that are not read, or do not go with the depth.
        {"run-length 8 at 4 bits", MakeBMP(Form{40, 4, 1, {}}, 2, 1, kPalette4, {0x02, 0x00, 0x00, 0x01})},
        {"run-length 4 at 8 bits", MakeBMP(Form{40, 8, 2, {}}, 2, 1, kPalette4, {0x02, 0x00, 0x00, 0x01})},
        {"run-length top-down", MakeBMP(Form{40, 8, 1, {}}, 2, -1, kPalette4, {0x02, 0x00, 0x00, 0x01})},
        {"bit fields at 24 bits", MakeBMP(Form{40, 24, 3, {0xFF0000, 0xFF00, 0xFF}}, 1, 1, {}, Bytes(4, 0))},
        {"3 in the OS/2 header (not bit fields)", MakeBMP(Form{64, 16, 3, {0xF800, 0x07E0, 0x001F}}, 1, 1, {}, Bytes(4, 0))},
        {"24-bit run-length (OS/2)", MakeBMP(Form{64, 24, 4, {}}, 1, 1, {}, Bytes(4, 0))},
        {"alpha bit fields", MakeBMP(Form{56, 32, 6, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}}, 1, 1, {}, Bytes(4, 0))},
        {"a mask in two pieces", MakeBMP(Form{40, 16, 3, {0xF00F, 0x07E0, 0x001F}}, 1, 1, {}, Bytes(4, 0))},
        {"a mask past 16 bits", MakeBMP(Form{40, 16, 3, {0x1F0000, 0x07E0, 0x001F}}, 1, 1, {}, Bytes(4, 0))},
    };
    for (const auto& c : refused) EXPECT_EQ(Decoded(c.file), "refused") << c.name;

    // A pixel offset beyond the data.
    Bytes far = good;
    Put32(far, 10, 0xFFFFFFF0);
    EXPECT_EQ(Decoded(far), "refused");

    // Information headers of sizes no BMP format has.
    for (uint32_t size : {0u, 16u, 41u, 100u, 200u, 0xFFFFFFFFu}) {
        Bytes odd = good;
        Put32(odd, 14, size);
        EXPECT_EQ(Decoded(odd), "unsupported header") << size;
    }
}

// BMP data is held to the budget of any picture made of outside input,
// whoever made it (a file, a resource of the image, another program): the
// headers alone are refused past it, and whole data too, before its pixels
// are made. One bit a pixel makes a picture over the budget of 13 MiB.
TEST(BMPDecoder, PicturesStayWithinThePictureBudget)
{
    const struct {
        int32_t width, height;
        bool fits;
    } sizes[] = {
        {12000, 8000, true}, {32767, 3072, true}, {32767, 3073, false}, {16000, 16000, false}, {3073, 32767, false},
        {3073, -32767, false}, {12000, -8000, true},
    };
    for (const auto& size : sizes) {
        const Bytes head = MakeBMP(40, size.width, size.height, 1, {}, {});
        BMPLayout layout;
        EXPECT_EQ(ReadBMPLayout(head.data(), head.size(), &layout), size.fits ? kBMPDecoded : kBMPRefused)
            << size.width << " x " << size.height;
    }
    const Bytes whole = MakeBMP(40, 32767, 3073, 1, Bytes(8, 0), Bytes((size_t)4096 * 3073, 0));
    BMPPixels p;
    EXPECT_EQ(DecodeBMP(whole.data(), whole.size(), &p), kBMPRefused);
    EXPECT_EQ(p.rgb, nullptr);
    FreeBMPPixels(&p);
}

// The layout read from the first bytes alone (what a reader of the file
// takes before the rest) says how far the data the picture needs reaches.
TEST(BMPDecoder, LayoutFromTheHeadersAlone)
{
    const struct {
        const char* name;
        Bytes file;
        int32_t height;
        bool topDown;
        uint64_t length;
    } cases[] = {
        // The masks and the 124-byte header are past the first 54 bytes.
        {"124-byte header, 24 bits", MakeBMP(124, 3, 2, 24, {}, Bytes(24, 0)), 2, false, 14 + 124 + 24},
        {"124-byte header, top-down", MakeBMP(124, 3, -2, 24, {}, Bytes(24, 0)), 2, true, 14 + 124 + 24},
        {"40-byte header and masks", MakeBMP(Form{40, 16, 3, {0xF800, 0x07E0, 0x001F}}, 2, 1, {}, Bytes(4, 0)), 1,
         false, 14 + 40 + 12 + 4},
        // Run-length data takes at most two bytes a pixel, two more a row
        // and two at the end.
        {"run-length, 8 bits", MakeBMP(Form{40, 8, 1, {}}, 3, 2, kPalette4, {0x00, 0x01}), 2, false,
         14 + 40 + 12 + 2 * (2 * 3 + 2) + 2},
    };
    for (const auto& c : cases) {
        BMPLayout layout;
        ASSERT_EQ(ReadBMPLayout(c.file.data(), 54, &layout), kBMPDecoded) << c.name;
        EXPECT_EQ(layout.height, c.height) << c.name;
        EXPECT_EQ(layout.topDown, c.topDown) << c.name;
        EXPECT_EQ(layout.length, c.length) << c.name;
    }
}

TEST(BMPDecoder, PaletteEndsAtThePixelOffset)
{
    // A pixel offset inside the header leaves no palette: every index is
    // black; one more than 256 entries present reads only 256.
    Bytes file = MakeBMP(40, 2, 1, 8, kPalette4, {0x00, 0x01, 0xEE, 0xEE});
    Bytes noPalette = file;
    noPalette.erase(noPalette.begin() + 54, noPalette.begin() + 54 + 12);
    Put32(noPalette, 10, 54);
    EXPECT_EQ(Decoded(noPalette), "000000 000000");

    Bytes big(257 * 4, 0);
    big[255 * 4 + 2] = 0xAB;  // entry 255: red AB
    big[256 * 4 + 2] = 0xCD;  // entry 256 is never read
    EXPECT_EQ(Decoded(MakeBMP(40, 1, 1, 8, big, {0xFF, 0, 0, 0})), "AB0000");
}

// Files ImageMagick wrote (tests/Common/graphics/fixtures): its default
// 124-byte header at 24 bits, with an alpha channel (32 bits, masks), at
// 5-6-5 (16 bits, masks), run-length at 8 bits, the 12-byte core header, a
// 1-bit picture in red and blue and a black and white one with the 108-byte
// header.
TEST(BMPDecoder, ReadsFilesAnotherProgramWrote)
{
    const char* const kEight = "FF0000 00FF00 0000FF FFFFFF/000000 FFFF00 00FFFF FF00FF";
    const struct {
        const char* name;
        const char* expected;
    } files[] = {
        {"eight.bmp", kEight},
        {"eight_alpha.bmp", kEight},
        {"eight_565.bmp", kEight},
        {"eight_rle8.bmp", kEight},
        {"eight_os2.bmp", kEight},
        {"two.bmp", "FF0000 0000FF 0000FF/0000FF FF0000 FF0000"},
        {"mono.bmp", "000000 FFFFFF 000000 FFFFFF 000000 FFFFFF 000000 FFFFFF 000000/"
                     "FFFFFF 000000 FFFFFF 000000 FFFFFF 000000 FFFFFF 000000 FFFFFF"},
    };
    for (const auto& f : files) {
        FILE* in = fopen((std::string(QZ_BMP_FIXTURES) + "/" + f.name).c_str(), "rb");
        ASSERT_NE(in, nullptr) << f.name;
        Bytes bytes(4096);
        bytes.resize(fread(bytes.data(), 1, bytes.size(), in));
        fclose(in);
        EXPECT_EQ(Decoded(bytes), f.expected) << f.name;
    }
}
