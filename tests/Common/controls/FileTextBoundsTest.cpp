// Lines of a file's text are counted where the text widget breaks them:
// the count and the longest line agree with Pango's paragraphs (which the
// widget's lines are) on every kind of line end, and an empty end after
// the last line is no line.
#include "Common/controls/FileTextBounds.h"
#include "PangoParagraphs.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

TEST(FileTextBounds, LinesAreTheTextWidgetsParagraphs)
{
    const struct {
        std::string text;
        size_t lines, longest;
    } cases[] = {
        {"", 0, 0},
        {"abc", 1, 3},
        {"abc\n", 1, 3},
        {"abc\n\n", 2, 3},
        {"\n", 1, 0},
        {"a\r\nbc\rdef\n", 3, 3},
        {"a\r\r\nb", 3, 1},
        {"\r", 1, 0},
        // U+2029 ends a paragraph; U+2028 breaks a line within one.
        {"ab\xE2\x80\xA9" "cde", 2, 3},
        {"ab\xE2\x80\xA8" "cde", 1, 8},
        {"\xC3\xA9t\xC3\xA9", 1, 5},
    };
    for (const auto& c : cases) {
        const FileTextShape shape = MeasureFileText(c.text.data(), c.text.size());
        EXPECT_EQ(shape.lines, c.lines) << c.text;
        EXPECT_EQ(shape.longestLine, c.longest) << c.text;
        const FileTextShape pango = PangoParagraphs(c.text);
        EXPECT_EQ(pango.lines, c.lines) << c.text;
        EXPECT_EQ(pango.longestLine, c.longest) << c.text;
    }
    // Texts made at random of line ends and other characters.
    static const char* const kPieces[] = {"a", "\xC3\xA9", "\n", "\r", "\r\n", "\xE2\x80\xA9", "\xE2\x80\xA8", " "};
    std::mt19937 random(81);
    for (int i = 0; i < 2000; ++i) {
        std::string text;
        const int pieces = (int)(random() % 40);
        for (int p = 0; p < pieces; ++p) text += kPieces[random() % 8];
        const FileTextShape shape = MeasureFileText(text.data(), text.size());
        const FileTextShape pango = PangoParagraphs(text);
        ASSERT_EQ(shape.lines, pango.lines) << text;
        ASSERT_EQ(shape.longestLine, pango.longestLine) << text;
    }
}

// A field that wraps takes no run of more than kMostUnbrokenRunBytes with
// no place to wrap; spaces, tabs, line ends and characters of three or four
// bytes end a run.
TEST(FileTextBounds, RunsWithNoPlaceToWrapAreBoundedWhereTheFieldWraps)
{
    const size_t most = (size_t)kMostUnbrokenRunBytes;
    const std::string ideograph = "\xE4\xB8\x80";  // U+4E00
    const struct {
        std::string text;
        size_t run;
        bool wraps;  // taken by a field that wraps
    } cases[] = {
        {"", 0, true},
        {"ab cd\tefg", 3, true},
        {std::string(most, 'x'), most, true},
        {std::string(most + 1, 'x'), most + 1, false},
        {std::string(most, 'x') + " " + std::string(most, 'y'), most, true},
        {std::string(most, 'x') + "\n" + std::string(most, 'y'), most, true},
        {std::string(most / 2, 'x') + "\xC3\xA9" + std::string(most / 2, 'y'), most + 2, false},
        {std::string(most, 'x') + ideograph + std::string(most, 'y'), most, true},
    };
    for (const auto& c : cases) {
        const FileTextShape shape = MeasureFileText(c.text.data(), c.text.size());
        EXPECT_EQ(shape.longestRun, c.run) << c.text.size();
        EXPECT_EQ(LongestUnbrokenRun(c.text.data(), c.text.size()), c.run) << c.text.size();
        EXPECT_EQ(WithinFileTextBounds(c.text.size(), shape, true), c.wraps) << c.text.size();
    }
    // A field that does not wrap bounds its lines only.
    const std::string unwrapped(kMostUnwrappedLineBytes, 'x');
    EXPECT_TRUE(WithinFileTextBounds(unwrapped.size(), MeasureFileText(unwrapped.data(), unwrapped.size()), false));
}

}  // namespace
