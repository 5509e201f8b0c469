// Pictures written as 24-bit BMP file images, byte for byte, and read back
// by the BMP decoder.
#include "Common/graphics/BMPDecoder.h"
#include "Common/graphics/BMPEncoder.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <vector>

namespace {

TEST(BMPEncoder, AThreeByTwoPictureIsSeventyEightBytes)
{
    // Rows from the top, red first, 4 bytes a pixel with one unused byte
    // (its value must not reach the file), rows 16 bytes apart.
    const uint8_t top[] = {0xFF, 0x00, 0x00, 0xAA, 0x00, 0xFF, 0x00, 0xAA, 0x00, 0x00, 0xFF, 0xAA, 0xEE, 0xEE, 0xEE, 0xEE};
    const uint8_t bottom[] = {0x10, 0x20, 0x30, 0xAA, 0x40, 0x50, 0x60, 0xAA, 0x70, 0x80, 0x90, 0xAA, 0xEE, 0xEE, 0xEE, 0xEE};
    std::vector<uint8_t> pixels(top, top + 16);
    pixels.insert(pixels.end(), bottom, bottom + 16);
    ASSERT_EQ(BMPFileSize(3, 2), 78u);
    std::vector<uint8_t> file(78, 0xCC);
    EncodeBMP(pixels.data(), 3, 2, 16, 4, file.data());
    const uint8_t expected[78] = {
        'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
        40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 96, 0, 0, 0, 96, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0,  // information header
        0x30, 0x20, 0x10, 0x60, 0x50, 0x40, 0x90, 0x80, 0x70, 0, 0, 0,  // the bottom row first, blue first
        0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0, 0, 0,  // padded with zeros
    };
    EXPECT_EQ(file, std::vector<uint8_t>(expected, expected + 78));
}

TEST(BMPEncoder, EveryWidthPadsItsRowsAndReadsBack)
{
    for (int32_t width = 1; width <= 9; ++width) {
        const int32_t height = 3;
        std::vector<uint8_t> pixels((size_t)width * height * 3);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = (uint8_t)(i * 37 + width);
        const uint32_t size = BMPFileSize(width, height);
        const uint32_t row = ((uint32_t)width * 3 + 3) / 4 * 4;
        ASSERT_EQ(size, 54 + row * height) << width;
        std::vector<uint8_t> file(size, 0xCC);
        EncodeBMP(pixels.data(), width, height, width * 3, 3, file.data());
        for (int32_t y = 0; y < height; ++y)
            for (uint32_t pad = (uint32_t)width * 3; pad < row; ++pad) EXPECT_EQ(file[54 + y * row + pad], 0) << width;
        BMPPixels decoded;
        ASSERT_EQ(DecodeBMP(file.data(), file.size(), &decoded), kBMPDecoded) << width;
        EXPECT_EQ(std::vector<uint8_t>(decoded.rgb, decoded.rgb + pixels.size()), pixels) << width;
        FreeBMPPixels(&decoded);
    }
    EXPECT_EQ(BMPFileSize(0, 5), 0u);
    EXPECT_EQ(BMPFileSize(5, -1), 0u);
    EXPECT_EQ(BMPFileSize(32767, 32767), 0u) << "beyond what a file size holds";
}

}  // namespace
