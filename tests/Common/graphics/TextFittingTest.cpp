// Line breaks and constrained text with a measure of our own: every
// character is 10 pixels wide ("i" 2, "W" 20), counted in characters of
// the text's encoding.
#include "Common/graphics/TextFitting.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

namespace {

class FakeMeasure : public ConstrainedTextTarget {
public:
    long Width(const string& text) override
    {
        ++calls;
        const unsigned char* b = reinterpret_cast<const unsigned char*>(text.CString());
        const long n = text.Length();
        long w = 0;
        if (text.GetEncoding() == kEncodingUTF16) {
            EXPECT_EQ(0, n % 2) << "a UTF-16 text cut at an odd byte count";
            for (long i = 0; i + 1 < n; i += 2) w += CharWidth(b[i] | b[i + 1] << 8);
        } else {
            for (long i = 0; i < n; ++i) {
                if (text.GetEncoding() == kEncodingUTF8 && (b[i] & 0xC0) == 0x80) continue;
                if (text.GetEncoding() == kEncodingUTF8 && b[i] >= 0xC0) {
                    // A lead byte must have all its continuation bytes.
                    const long need = b[i] >= 0xF0 ? 3 : b[i] >= 0xE0 ? 2 : 1;
                    EXPECT_LT(i + need, n) << "a UTF-8 character cut";
                }
                w += CharWidth(b[i]);
            }
        }
        if (Face() & kFaceCondense) w = w * 8 / 10;
        return w;
    }
    static long CharWidth(unsigned c) { return c == 'i' ? 2 : c == 'W' ? 20 : 10; }
    uint8_t Face() override { return face; }
    void SetFace(uint8_t f) override { face = f; }
    void Draw(const string& text, int x, int y) override
    {
        drawn.push_back(std::string(text.CString(), (size_t)text.Length()) + "@" + std::to_string(x) + "," +
                        std::to_string(y) + (face & kFaceCondense ? " condensed" : ""));
    }

    uint8_t face = 0;
    long calls = 0;
    std::vector<std::string> drawn;
};

string Tagged(const char* bytes, unsigned long encoding)
{
    return StringFromBytes(bytes, (long)strlen(bytes), encoding);
}

string UTF16(const char* ascii)
{
    std::vector<unsigned char> b;
    for (const char* p = ascii; *p; ++p) {
        b.push_back((unsigned char)*p);
        b.push_back(0);
    }
    return StringFromBytes(b.data(), (long)b.size(), kEncodingUTF16);
}

}  // namespace

TEST(TextFitting, SoftLineBreaks)
{
    struct Case {
        const char* name;
        string text;
        long width;
        bool skipSpaces;
        long expected;
    } cases[] = {
        {"fits", Tagged("hello", kEncodingASCII), 51, false, 5},
        // Equal width does not fit.
        {"equal width", Tagged("hello", kEncodingASCII), 50, false, 4},
        {"nothing fits", Tagged("hello", kEncodingASCII), 10, false, 0},
        {"zero width", Tagged("hello", kEncodingASCII), 0, true, 0},
        // Two five-letter words, 8 bytes fit but not 9: the break falls
        // after the space.
        {"after the space", Tagged("hello world", kEncodingASCII), 85, true, 6},
        {"without skipping", Tagged("hello world", kEncodingASCII), 85, false, 8},
        // Spaces and tabs after the last word go with the line.
        {"spaces follow", Tagged("ab \t cd", kEncodingASCII), 35, true, 5},
        // A word longer than the width breaks where it stops fitting.
        {"long word", Tagged("abcdefghij", kEncodingASCII), 45, true, 4},
        // Narrow letters: far more fit than the "a" guess says.
        {"narrow", Tagged("iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiW", kEncodingASCII), 50, false, 24},
        // Wide letters: far fewer.
        {"wide", Tagged("WWWWWWWWWW", kEncodingASCII), 45, false, 2},
        // UTF-8: "é" is 2 bytes, "€" 3; breaks fall between characters.
        {"UTF-8", Tagged("a\xC3\xA9\xE2\x82\xAC" "b\xE2\x82\xAC\xE2\x82\xAC", kEncodingUTF8), 35, false, 6},
        {"UTF-8 one", Tagged("\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", kEncodingUTF8), 15, false, 3},
        {"UTF-16", UTF16("abcdefgh"), 55, false, 10},
        {"UTF-16 spaces", UTF16("abc defgh"), 75, true, 8},
        {"Latin-1", Tagged("abc\xE9" "defgh", kEncodingISOLatin1), 55, false, 5},
    };
    for (Case& c : cases) {
        FakeMeasure m;
        EXPECT_EQ(c.expected, FindSoftLineBreak(m, c.text, c.width, c.skipSpaces)) << c.name;
        EXPECT_LT(m.calls, 40) << c.name;
    }
}

TEST(TextFitting, EveryWidthGivesTheLongestFittingPrefix)
{
    const string texts[] = {Tagged("The quick brown fox iiii WWW jumps", kEncodingASCII),
                            Tagged("d\xC3\xA9j\xC3\xA0 \xE2\x82\xAC\xF0\x9F\x98\x80 vu", kEncodingUTF8),
                            UTF16("two words WiWi")};
    for (const string& text : texts) {
        for (long width = 0; width < 400; width += 3) {
            FakeMeasure m;
            const long n = FindSoftLineBreak(m, text, width, false);
            ASSERT_GE(n, 0);
            ASSERT_LE(n, text.Length());
            // The prefix fits, and the next character would not.
            if (n > 0) {
                EXPECT_LT(m.Width(left(text, n)), width) << width;
            }
            long next = n + 1;
            while (next < text.Length() && text.GetEncoding() == kEncodingUTF16 && next % 2) ++next;
            while (next < text.Length() && text.GetEncoding() == kEncodingUTF8 &&
                   (text.CString()[next] & 0xC0) == 0x80)
                ++next;
            if (n < text.Length()) {
                EXPECT_GE(m.Width(left(text, next)), width) << width;
            }
        }
    }
}

TEST(TextFitting, ConstrainedStrings)
{
    const string ellipsis = Tagged("...", kEncodingASCII);
    {
        // Fits as it is.
        FakeMeasure m;
        DrawConstrainedText(m, Tagged("abc", kEncodingASCII), 5, 20, 31, ellipsis);
        EXPECT_EQ(std::vector<std::string>{"abc@5,20"}, m.drawn);
    }
    {
        // Fits condensed (50 * 0.8 = 40): the whole text condensed, no
        // ellipsis, the face given back.
        FakeMeasure m;
        m.face = 1;
        DrawConstrainedText(m, Tagged("abcde", kEncodingASCII), 0, 9, 45, ellipsis);
        EXPECT_EQ(std::vector<std::string>{"abcde@0,9 condensed"}, m.drawn);
        EXPECT_EQ(1, m.face);
    }
    {
        // Cut and followed by the ellipsis right after the drawn text
        // (condensed: 8 pixels a letter, the ellipsis 24).
        FakeMeasure m;
        DrawConstrainedText(m, Tagged("abcdefghij", kEncodingASCII), 10, 30, 50, ellipsis);
        EXPECT_EQ((std::vector<std::string>{"abc@10,30 condensed", "...@34,30 condensed"}), m.drawn);
        EXPECT_EQ(0, m.face);
    }
    {
        // An ellipsis as wide as the box: nothing at all.
        FakeMeasure m;
        DrawConstrainedText(m, Tagged("abcdefghij", kEncodingASCII), 0, 0, 24, ellipsis);
        EXPECT_TRUE(m.drawn.empty());
        EXPECT_EQ(0, m.face);
    }
}
