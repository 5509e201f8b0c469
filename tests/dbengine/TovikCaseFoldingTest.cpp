// Texts fold alike exactly when they differ in letter case only: by
// characters, whatever their encoding, never by bytes that a byte table
// would fold alike.
#include "dbengine/storage/TovikCaseFolding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbengine/ValueMaking.h"

namespace {

struct Text {
    std::string bytes;
    unsigned long encoding;
};

string Make(const Text& text)
{
    return StringFromBytes(text.bytes.data(), (long)text.bytes.size(), text.encoding);
}

std::string Folded(const Text& text)
{
    std::string folded;
    AppendCaseFolded(Make(text), folded);
    return folded;
}

const unsigned long kUTF8 = kEncodingUTF8;
const unsigned long kBytes = kEncodingUnknown;

// Each group: texts that differ in letter case only; a text of one group
// differs from every text of another in more than that.
const std::vector<std::vector<Text>> kGroups = {
    {{"a", kEncodingASCII}, {"A", kBytes}, {"a", kUTF8}},
    // A-umlaut in UTF-8, Mac Roman, ISO Latin-1 and UTF-16 (host order).
    {{"\xC3\x84", kUTF8}, {"\xC3\xA4", kEncodingASCII}, {"\x80", kEncodingMacRoman},
     {"\x8A", kEncodingMacRoman}, {"\xE4", kEncodingISOLatin1}, {std::string("\xC4\x00", 2), kEncodingUTF16}},
    // Cyrillic capitals whose UTF-8 forms differ in one continuation byte
    // (0x8A and 0x80, 0x8E and 0x83), each with its small letter.
    {{"\xD0\x8A", kUTF8}, {"\xD1\x9A", kUTF8}},
    {{"\xD0\x80", kUTF8}, {"\xD1\x90", kUTF8}},
    {{"\xD0\x8E", kBytes}, {"\xD1\x9E", kBytes}},
    {{"\xD0\x83", kUTF8}, {"\xD1\x93", kUTF8}},
    // K, k and the Kelvin sign share one fold.
    {{"K", kUTF8}, {"k", kUTF8}, {"\xE2\x84\xAA", kUTF8}},
    // No simple fold joins sharp s and ss.
    {{"\xC3\x9F", kUTF8}},
    {{"ss", kUTF8}, {"SS", kUTF8}, {"sS", kUTF8}},
    // Bytes that start no well-formed character are characters of their
    // own: a lone lead byte, an overlong A, a cut-off sequence, Latin-1
    // bytes in a text of no known encoding (Ä and ä there stay apart).
    {{"\xC3", kBytes}},
    {{"\xC3\x41", kBytes}, {"\xC3\x61", kBytes}},
    {{"\xC1\x81", kBytes}},
    {{"\xE0\x80\x81", kBytes}},
    {{"\xE2\x82", kBytes}},
    {{"\xC4", kBytes}},
    {{"\xE4", kBytes}},
    {{std::string("a\0b", 3), kBytes}, {std::string("A\0B", 3), kUTF8}},
    {{"", kUTF8}},
    {{"_", kUTF8}},
};

TEST(TovikCaseFolding, TextsFoldAlikeExactlyWhenTheyDifferInLetterCaseOnly)
{
    for (size_t g = 0; g < kGroups.size(); ++g) {
        for (size_t h = 0; h < kGroups.size(); ++h) {
            for (const Text& a : kGroups[g]) {
                for (const Text& b : kGroups[h]) {
                    SCOPED_TRACE("group " + std::to_string(g) + " and group " + std::to_string(h));
                    const bool alike = g == h;
                    EXPECT_EQ(alike, CaseFoldedEqual(Make(a), Make(b)));
                    EXPECT_EQ(alike, Folded(a) == Folded(b));
                    // DISTINCT and COUNT(DISTINCT) compare values so.
                    TovikValue va, vb;
                    va.SetText(Make(a), kTypeString);
                    vb.SetText(Make(b), kTypeString);
                    EXPECT_EQ(alike, va.Equals(vb));
                }
            }
        }
    }
}

// The folded form is written in upper case, so groups of ASCII texts keep
// the order they always sorted in.
TEST(TovikCaseFolding, TheFoldedFormIsUpperCase)
{
    EXPECT_EQ("ABC_[", Folded({"aBc_[", kEncodingASCII}));
    EXPECT_EQ("\xC3\x84\xD0\x8A", Folded({"\xC3\xA4\xD1\x9A", kUTF8}));
    EXPECT_EQ("K", Folded({"\xE2\x84\xAA", kUTF8}));
}

}  // namespace
