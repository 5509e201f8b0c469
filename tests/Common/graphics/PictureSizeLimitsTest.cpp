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

}  // namespace
