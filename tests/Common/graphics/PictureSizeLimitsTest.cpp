// Which sizes of picture are made of outside input.
#include "Common/graphics/PictureSizeLimits.h"

#include <gtest/gtest.h>

namespace {

// A picture fits a surface when both sides do and its pixels stay within
// the budget in bytes: every picture an application ordinarily shows (a
// 12,000 x 8,000 photograph) does, pictures of many times that do not.
TEST(PictureSizeLimits, SurfacesHoldTheLargestSideWithinTheBudget)
{
    const struct {
        long long width, height;
        bool fits;
    } cases[] = {
        {12000, 8000, true}, {8000, 12000, true}, {10000, 10000, true}, {32767, 1, true},   {1, 32767, true},
        {32767, 3072, true}, {32767, 3073, false}, {16000, 16000, false}, {20000, 20000, false}, {32768, 1, false},
        {0, 5, false},       {5, -1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitsSurface(c.width, c.height), c.fits) << c.width << " x " << c.height;
    EXPECT_EQ(kPictureMostBytes, 384ull << 20);
}

// A GdkPixbuf's rows are padded to 4 bytes: at 3 bytes a pixel, a row of 5
// pixels takes 16.
TEST(PictureSizeLimits, PixbufRowsArePaddedToFourBytes)
{
    const struct {
        long long width, height;
        int channels;
        uint64_t bytes;
    } cases[] = {
        {5, 1, 3, 16}, {5, 3, 3, 48}, {5, 2, 4, 40}, {4, 2, 3, 24}, {1, 1, 1, 4}, {0, 5, 3, 0}, {5, 0, 3, 0},
        {32767, 32767, 4, 32767ull * 4 * 32767},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PixbufBytes(c.width, c.height, c.channels), c.bytes)
            << c.width << " x " << c.height << " at " << c.channels;
}

}  // namespace
