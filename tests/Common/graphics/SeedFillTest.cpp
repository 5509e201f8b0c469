// The flood fill of RGBSurface on plain pixel buffers: it fills exactly the
// pixels of the seed's colour that join the seed, through concave parts
// that leak on either side, whatever number of runs is pending at once.
#include "Common/graphics/RGBSurface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000;

// A picture drawn as text: '#' black, '.' white.
std::vector<uint32_t> Picture(const std::vector<std::string>& rows)
{
    std::vector<uint32_t> pixels;
    for (const std::string& row : rows)
        for (char c : row) pixels.push_back(c == '#' ? kBlack : kWhite);
    return pixels;
}

std::vector<std::string> Text(const std::vector<uint32_t>& pixels, int width)
{
    std::vector<std::string> rows;
    for (size_t i = 0; i < pixels.size(); i += width) {
        std::string row;
        for (int x = 0; x < width; ++x) row += pixels[i + x] == kBlack ? '#' : pixels[i + x] == kRed ? 'r' : '.';
        rows.push_back(row);
    }
    return rows;
}

TEST(SeedFill, FillsExactlyTheInsideOfAnOutlineWithConcaveParts)
{
    const std::vector<std::string> outline = {
        "..........",
        ".########.",
        ".#......#.",
        ".#.####.#.",
        ".#.#..#.#.",
        ".#.#..#.#.",
        ".#..###.#.",
        ".###....#.",
        "...######.",
        "..........",
    };
    std::vector<uint32_t> pixels = Picture(outline);
    int32_t changed[4] = {0, 0, 0, 0};
    // The seed inside, below the closed pocket: the fill climbs the right
    // side, crosses the top and comes down the left into a dead end.
    ASSERT_TRUE(SeedFill(pixels.data(), 10, 10, 4, 7, kRed, changed));
    EXPECT_EQ(Text(pixels, 10), (std::vector<std::string>{
                                    "..........",
                                    ".########.",
                                    ".#rrrrrr#.",
                                    ".#r####r#.",
                                    ".#r#..#r#.",
                                    ".#r#..#r#.",
                                    ".#rr###r#.",
                                    ".###rrrr#.",
                                    "...######.",
                                    "..........",
                                }))
        << "the pocket at the centre has no way in";
    EXPECT_EQ(changed[0], 2);
    EXPECT_EQ(changed[1], 2);
    EXPECT_EQ(changed[2], 7);
    EXPECT_EQ(changed[3], 7);

    // Nothing when the seed already has the colour or lies outside.
    std::vector<uint32_t> again = pixels;
    EXPECT_FALSE(SeedFill(again.data(), 10, 10, 2, 2, kRed, nullptr));
    EXPECT_FALSE(SeedFill(again.data(), 10, 10, 10, 0, kRed, nullptr));
    EXPECT_FALSE(SeedFill(again.data(), 10, 10, 0, -1, kRed, nullptr));
    EXPECT_EQ(again, pixels);
    // The outside joins all round the outline.
    ASSERT_TRUE(SeedFill(again.data(), 10, 10, 0, 0, kRed, nullptr));
    EXPECT_EQ(Text(again, 10)[9], "rrrrrrrrrr");
    EXPECT_EQ(Text(again, 10)[4], "r#r#..#r#r");
}

TEST(SeedFill, NoPendingRunIsDropped)
{
    // A comb: a bar along the top with 12,000 teeth hanging from it. The
    // row below the bar holds one run per tooth, all pending at once.
    const int teeth = 12000, width = 2 * teeth + 1, height = 4;
    std::vector<uint32_t> pixels((size_t)width * height, kWhite);
    for (int y = 1; y < height; ++y)
        for (int x = 0; x < width; x += 2) pixels[(size_t)y * width + x] = kBlack;
    ASSERT_TRUE(SeedFill(pixels.data(), width, height, 1, 0, kRed, nullptr));
    int whiteLeft = 0;
    for (uint32_t p : pixels) whiteLeft += p == kWhite;
    EXPECT_EQ(whiteLeft, 0) << "every tooth filled to its end";
}

}  // namespace
