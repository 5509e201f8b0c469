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

}  // namespace
