// Lines of a file's text are counted where the text widget breaks them:
// the count and the longest line agree with Pango's paragraphs (which the
// widget's lines are) on every kind of line end, and an empty end after
// the last line is no line. Past a bound, the text is refused with the
// bound's own error.
#include "Common/controls/FileTextBounds.h"
#include "PangoParagraphs.h"

#include <gtest/gtest.h>

#include <errno.h>

#include <algorithm>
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

// Each bound refuses with the error the folder item reports, one step past
// it and not at it; a line with no place to wrap (an encoded block, a long
// URL) is held to the bound of any line, in a field that wraps or not. A
// single-line field takes no more bytes than its entry holds, however
// short the lines.
TEST(FileTextBounds, EachBoundRefusesWithItsOwnError)
{
    const size_t most = (size_t)kMostFileLineBytes, entry = (size_t)kMostSingleLineBytes;
    const struct {
        const char* name;
        size_t length;
        FileTextShape shape;
        int multiLine, singleLine;  // the error in each kind of field
    } cases[] = {
        {"nothing", 0, {0, 0}, 0, 0},
        {"every bound", (size_t)kMostFileTextBytes, {(size_t)kMostFileTextLines, most}, 0, EFBIG},
        {"a byte more", (size_t)kMostFileTextBytes + 1, {1, 1}, EFBIG, EFBIG},
        {"a line more", 2 << 20, {(size_t)kMostFileTextLines + 1, 1}, EFBIG, EFBIG},
        {"a longer line", most + 1, {1, most + 1}, EOVERFLOW, EOVERFLOW},
        {"a byte more and a longer line", (size_t)kMostFileTextBytes + 1, {1, most + 1}, EFBIG, EFBIG},
        {"what an entry holds", entry, {1, entry}, 0, 0},
        {"a byte more than an entry holds", entry + 1, {1, entry + 1}, 0, EFBIG},
        {"a line and its end", entry + 2, {1, entry + 1}, 0, EFBIG},
        {"short lines", 93000, {3000, 30}, 0, EFBIG},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileTextBoundsError(c.length, c.shape, false), c.multiLine) << c.name;
        EXPECT_EQ(FileTextBoundsError(c.length, c.shape, true), c.singleLine) << c.name << ", single-line";
    }

    std::string run(most, 'x');
    run[most / 2] = '/';
    const std::string texts[] = {run, run + "\n" + run};
    for (const std::string& text : texts) {
        const FileTextShape shape = MeasureFileText(text.data(), text.size());
        EXPECT_EQ(shape.longestLine, std::min(text.size(), most)) << text.size();
        EXPECT_EQ(FileTextBoundsError(text.size(), shape, false), 0) << text.size();
    }
    const std::string longer = run + "y";
    EXPECT_EQ(FileTextBoundsError(longer.size(), MeasureFileText(longer.data(), longer.size()), false), EOVERFLOW);
}

}  // namespace
