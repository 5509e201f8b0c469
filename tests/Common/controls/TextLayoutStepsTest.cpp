// A line's cost in the steps that measure a field's lines counts its
// longest run with no place to wrap: spaces, tabs, line ends and characters
// of three or four bytes end a run; a character of two bytes is part of
// one.
#include "Common/Linux/TextLayoutSteps.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextLayoutSteps, RunsWithNoPlaceToWrapEndWhereTheViewWraps)
{
    const size_t most = 2048;
    const std::string ideograph = "\xE4\xB8\x80";  // U+4E00
    const struct {
        std::string text;
        size_t run;
    } cases[] = {
        {"", 0},
        {"ab cd\tefg", 3},
        {std::string(most, 'x'), most},
        {std::string(most, 'x') + " " + std::string(most + 1, 'y'), most + 1},
        {std::string(most, 'x') + "\n" + std::string(most, 'y'), most},
        {std::string(most, 'x') + "\r" + std::string(most - 1, 'y'), most},
        {std::string(most / 2, 'x') + "\xC3\xA9" + std::string(most / 2, 'y'), most + 2},
        {std::string(most, 'x') + ideograph + std::string(most, 'y'), most},
        {ideograph + ideograph + "ab", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(LongestUnbrokenRun(c.text.data(), c.text.size()), c.run) << c.text.size();
}

}  // namespace
