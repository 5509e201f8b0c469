// The BMP decoder on hand-made files: every depth, row padding, the stored
// row order, palettes, and damaged or hostile data.
#include "Common/graphics/BMPDecoder.h"

#include <gtest/gtest.h>

#include <stdint.h>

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

// A BMP file: headers of `headerSize` bytes (12 or 40, or any other size
// with the 40-byte fields), the palette entries as given, then the rows.
Bytes MakeBMP(uint32_t headerSize, int32_t width, int32_t height, uint32_t bits, const Bytes& palette,
              const Bytes& rows)
{
    Bytes b(14 + headerSize, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 10, (uint32_t)(14 + headerSize + palette.size()));
    Put32(b, 14, headerSize);
    if (headerSize == 12) {
        Put16(b, 18, (uint32_t)width);
        Put16(b, 20, (uint32_t)height);
        Put16(b, 22, 1);
        Put16(b, 24, bits);
    } else {
        Put32(b, 18, (uint32_t)width);
        Put32(b, 22, (uint32_t)height);
        Put16(b, 26, 1);
        Put16(b, 28, bits);
    }
    b.insert(b.end(), palette.begin(), palette.end());
    b.insert(b.end(), rows.begin(), rows.end());
    Put32(b, 2, (uint32_t)b.size());
    return b;
}

// The decoded pixels as "RRGGBB" groups, rows separated by "/".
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

struct DecodeCase {
    const char* name;
    Bytes file;
    const char* expected;  // null: refused
};

// Palette of the 40-byte header: blue, green, red, unused.
const Bytes kPalette4 = {0x00, 0x00, 0xFF, 0, 0x00, 0xFF, 0x00, 0, 0xFF, 0x00, 0x00, 0};

}  // namespace

TEST(BMPDecoder, DecodesEveryDepthWithItsRowLayout)
{
    const DecodeCase cases[] = {
        // 3 x 2 at 24 bits: 9 bytes of pixels + 3 of padding per row; the
        // first stored row is the bottom one.
        {"24-bit", MakeBMP(40, 3, 2, 24, {},
                           {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0xEE, 0xEE, 0xEE,
                            0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0xEE, 0xEE, 0xEE}),
         "030201 060504 090807/FF0000 00FF00 0000FF"},
        // Width 9 at 1 bit: 2 bytes + 2 padding per row; set bits are black
        // whatever the palette says.
        {"1-bit width 9", MakeBMP(40, 9, 2, 1, {0x11, 0x22, 0x33, 0, 0x44, 0x55, 0x66, 0},
                                  {0x80, 0x80, 0xEE, 0xEE, 0x7F, 0x00, 0xEE, 0xEE}),
         "FFFFFF 000000 000000 000000 000000 000000 000000 000000 FFFFFF/"
         "000000 FFFFFF FFFFFF FFFFFF FFFFFF FFFFFF FFFFFF FFFFFF 000000"},
        // Width 3 at 4 bits: 2 bytes + 2 padding; high nibble first.
        {"4-bit width 3", MakeBMP(40, 3, 1, 4, kPalette4, {0x01, 0x2F, 0xEE, 0xEE}),
         "FF0000 00FF00 0000FF"},
        // 8 bits: an index beyond the three entries present reads as black.
        {"8-bit", MakeBMP(40, 3, 1, 8, kPalette4, {0x02, 0x00, 0xC8, 0xEE}), "0000FF FF0000 000000"},
        // 32 bits: blue, green, red, unused; no padding.
        {"32-bit", MakeBMP(40, 1, 2, 32, {}, {0x01, 0x02, 0x03, 0xAA, 0x04, 0x05, 0x06, 0xBB}),
         "060504/030201"},
        // The 12-byte header: 16-bit size fields and 3-byte palette entries.
        {"12-byte header", MakeBMP(12, 2, 1, 8, {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00}, {0x01, 0x00, 0xEE, 0xEE}),
         "00FF00 FF0000"},
        // 16 bits are not decoded: white, at the right size.
        {"16-bit", MakeBMP(40, 2, 1, 16, {}, {0x12, 0x34, 0x56, 0x78}), "FFFFFF FFFFFF"},
    };
    for (const DecodeCase& c : cases) {
        BMPPixels p;
        ASSERT_EQ(kBMPDecoded, DecodeBMP(c.file.data(), c.file.size(), &p)) << c.name;
        EXPECT_EQ(c.expected, Hex(p)) << c.name;
        FreeBMPPixels(&p);
    }
}

TEST(BMPDecoder, RefusesDamagedAndHostileData)
{
    const Bytes good = MakeBMP(40, 3, 2, 24, {}, Bytes(24, 0x10));
    BMPPixels p;
    ASSERT_EQ(kBMPDecoded, DecodeBMP(good.data(), good.size(), &p));
    FreeBMPPixels(&p);

    // Every cut of a good file is refused: headers, palette or rows missing.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_EQ(kBMPRefused, DecodeBMP(good.data(), n, &p)) << n;
    const Bytes paletted = MakeBMP(40, 3, 1, 8, kPalette4, {0, 1, 2, 0});
    for (size_t n = 0; n < paletted.size(); ++n)
        EXPECT_EQ(kBMPRefused, DecodeBMP(paletted.data(), n, &p)) << n;
    EXPECT_EQ(kBMPRefused, DecodeBMP(nullptr, 100, &p));

    struct Case {
        const char* name;
        Bytes file;
    } refused[] = {
        {"zero width", MakeBMP(40, 0, 2, 24, {}, Bytes(24, 0))},
        {"negative height", MakeBMP(40, 3, -2, 24, {}, Bytes(24, 0))},
        // Dimensions whose pixel buffer would overflow 32 bits, with few
        // bytes behind them.
        {"huge", MakeBMP(40, 0x7FFFFFFF, 0x7FFFFFFF, 1, {}, Bytes(64, 0))},
        {"huge, 16 bits", MakeBMP(40, 30000, 30000, 16, {}, Bytes(64, 0))},
        {"wider than a surface", MakeBMP(40, 40000, 1, 1, {}, Bytes(5000, 0))},
        {"12-byte header, negative width", MakeBMP(12, -3, 1, 24, {}, Bytes(12, 0))},
    };
    for (const Case& c : refused) EXPECT_EQ(kBMPRefused, DecodeBMP(c.file.data(), c.file.size(), &p)) << c.name;

    // A pixel offset beyond the data.
    Bytes far = good;
    Put32(far, 10, 0xFFFFFFF0);
    EXPECT_EQ(kBMPRefused, DecodeBMP(far.data(), far.size(), &p));
    EXPECT_EQ(nullptr, p.rgb);

    // The 108- and 124-byte headers are not read.
    const Bytes v4 = MakeBMP(108, 3, 2, 24, {}, Bytes(24, 0));
    const Bytes v5 = MakeBMP(124, 3, 2, 24, {}, Bytes(24, 0));
    EXPECT_EQ(kBMPUnsupportedHeader, DecodeBMP(v4.data(), v4.size(), &p));
    EXPECT_EQ(kBMPUnsupportedHeader, DecodeBMP(v5.data(), v5.size(), &p));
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

TEST(BMPDecoder, PaletteEndsAtThePixelOffset)
{
    // A pixel offset inside the header leaves no palette: every index is
    // black; one more than 256 entries present reads only 256.
    Bytes file = MakeBMP(40, 2, 1, 8, kPalette4, {0x00, 0x01, 0xEE, 0xEE});
    Bytes noPalette = file;
    Put32(noPalette, 10, 20);
    noPalette.erase(noPalette.begin() + 54, noPalette.begin() + 54 + 12);
    Put32(noPalette, 10, 54);
    BMPPixels p;
    ASSERT_EQ(kBMPDecoded, DecodeBMP(noPalette.data(), noPalette.size(), &p));
    EXPECT_EQ("000000 000000", Hex(p));
    FreeBMPPixels(&p);

    Bytes big(257 * 4, 0);
    big[255 * 4 + 2] = 0xAB;  // entry 255: red AB
    big[256 * 4 + 2] = 0xCD;  // entry 256 is never read
    const Bytes full = MakeBMP(40, 1, 1, 8, big, {0xFF, 0, 0, 0});
    ASSERT_EQ(kBMPDecoded, DecodeBMP(full.data(), full.size(), &p));
    EXPECT_EQ("AB0000", Hex(p));
    FreeBMPPixels(&p);
}
