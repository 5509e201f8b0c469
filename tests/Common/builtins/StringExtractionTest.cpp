/*
 * Checks how text is cut, measured and read in its byte and character forms, and the global
 * character tables and scratch buffer of the runtime. Most cutting cases are table rows: a row
 * becomes a record, a small dispatcher picks the function under test, and the result is compared
 * in bytes, encoding and nil-ness while the source must keep its reference count. UTF-16 cases
 * stand apart because their zero bytes do not fit the table's C strings. The character tables are
 * shared state, so a test that changes their order changes it back.
 */
#include <gtest/gtest.h>

#include "Common/builtins/CharTables.h"
#include "Common/builtins/StringFunctions.h"
#include "StringTestRecords.h"
#include "Universal/TextEncodings.h"

namespace {

enum Function { kLeft, kRight, kMid2, kMid3 };

struct Case {
    Function function;
    bool characters;  // the character form (else the byte form)
    const char* text;
    unsigned long encoding;
    // For Left and Right a is the count. For Mid it is the start, counted from 1, and b is the
    // length, which only kMid3 uses.
    int a, b;
    // Empty text here means that the function must return nil, not an empty record.
    const char* expected;
};

// Lends s to the selected function and passes on its result, which the caller then owns. The
// default branch is kMid3, the one form that takes a length.
stringStorage* Call(const Case& c, stringStorage* s)
{
    switch (c.function) {
    case kLeft: return c.characters ? StringDBCSLeft(s, c.a) : StringLeft(s, c.a);
    case kRight: return c.characters ? StringDBCSRight(s, c.a) : StringRight(s, c.a);
    case kMid2: return c.characters ? StringDBCSMid2(s, c.a) : StringMid2(s, c.a);
    default: return c.characters ? StringDBCSMid3(s, c.a, c.b) : StringMid3(s, c.a, c.b);
    }
}

const unsigned long kUTF8 = kEncodingUTF8, kASCII = kEncodingASCII, kRoman = kEncodingMacRoman;

}  // namespace

TEST(StringExtraction, ByteAndCharacterFormsCutAtTheRightPlaces)
{
    // The rows below keep pointers into this string, so it must outlive the table and stay
    // unchanged.
    const std::string eA = "\xC3\xA9" "a";  // 'é' and 'a' in UTF-8
    const char* const aEbEuroC = "a\xC3\xA9" "b\xE2\x82\xAC" "c";  // "aéb€c"
    // Four units in 8 bytes, the units beginning at bytes 0, 2, 4 and 6.
    const std::string utf16 = Units({'a', 0xE9, 'c', 0x4E2D});
    // A Mid range may begin before the text, and the positions there use up length: start 0 with
    // length 3 covers 0, 1 and 2 and gives "ab", while start -2 ends at 0 and gives nothing. In
    // "aéb€c" the characters begin at bytes 0, 1, 3, 4 and 7. The largest length must not be added
    // to the start in 32 bits, as the sum would overflow.
    const Case cases[] = {
        // ASCII: both forms agree.
        {kLeft, true, "abc", kASCII, 0, 0, ""},
        {kLeft, true, "abc", kASCII, -1, 0, ""},
        {kRight, true, "abc", kASCII, 0, 0, ""},
        {kLeft, true, "abc", kASCII, 5, 0, "abc"},
        {kRight, true, "abc", kASCII, 5, 0, "abc"},
        {kRight, false, "abc", kASCII, 2, 0, "bc"},
        {kMid2, true, "abc", kASCII, 0, 0, "abc"},
        {kMid2, true, "abc", kASCII, -3, 0, "abc"},
        {kMid2, true, "abc", kASCII, 4, 0, ""},
        {kMid2, true, "abc", kASCII, 2, 0, "bc"},
        {kMid2, false, "abc", kASCII, 2, 0, "bc"},
        {kMid2, false, "abc", kASCII, -2147483647 - 1, 0, "abc"},
        {kMid3, true, "abcdef", kASCII, 0, 3, "ab"},
        {kMid3, true, "abcdef", kASCII, -2, 3, ""},
        {kMid3, true, "abc", kASCII, 2, 10, "bc"},
        {kMid3, true, "abc", kASCII, 2, 0, ""},
        {kMid3, false, "abcdef", kASCII, 0, 3, "ab"},
        {kMid3, false, "abcdef", kASCII, -2, 3, ""},
        {kMid3, false, "abc", kASCII, 2, 10, "bc"},
        {kMid3, false, "abc", kASCII, 2, 0, ""},
        {kMid3, false, "abc", kASCII, -2147483647 - 1, 5, ""},
        {kMid3, true, "abc", kASCII, 2, 2147483647, "bc"},
        // UTF-8: characters against bytes.
        {kLeft, true, eA.c_str(), kUTF8, 1, 0, "\xC3\xA9"},
        {kLeft, false, eA.c_str(), kUTF8, 1, 0, "\xC3"},
        {kMid2, true, eA.c_str(), kUTF8, 2, 0, "a"},
        {kMid2, true, eA.c_str(), kUTF8, 3, 0, ""},
        {kRight, true, eA.c_str(), kUTF8, 1, 0, "a"},
        {kRight, true, eA.c_str(), kUTF8, 2, 0, eA.c_str()},
        {kMid3, true, eA.c_str(), kUTF8, 1, 1, "\xC3\xA9"},
        {kMid3, true, eA.c_str(), kUTF8, 0, 2, "\xC3\xA9"},
        {kMid3, true, eA.c_str(), kUTF8, 2, 5, "a"},
        // Characters of two, three and four bytes inside a range that starts
        // past the first: the length counts from the start.
        {kMid3, true, aEbEuroC, kUTF8, 2, 1, "\xC3\xA9"},
        {kMid3, true, aEbEuroC, kUTF8, 3, 2, "b\xE2\x82\xAC"},
        {kMid3, true, aEbEuroC, kUTF8, 4, 1, "\xE2\x82\xAC"},
        {kMid3, true, aEbEuroC, kUTF8, 2, 3, "\xC3\xA9" "b\xE2\x82\xAC"},
        {kMid3, true, "x\xF0\x9F\x98\x80y", kUTF8, 2, 1, "\xF0\x9F\x98\x80"},
        {kMid3, false, aEbEuroC, kUTF8, 2, 2, "\xC3\xA9"},
        {kMid2, true, aEbEuroC, kUTF8, 4, 0, "\xE2\x82\xAC" "c"},
        {kLeft, true, aEbEuroC, kUTF8, 4, 0, "a\xC3\xA9" "b\xE2\x82\xAC"},
        {kRight, true, aEbEuroC, kUTF8, 4, 0, "\xC3\xA9" "b\xE2\x82\xAC" "c"},
        // Mac Roman and unknown text: one byte per character.
        {kLeft, true, "\x8E" "a", kRoman, 1, 0, "\x8E"},
        {kMid3, true, "\x8E" "ab", kEncodingUnknown, 2, 1, "a"},
        {kRight, true, "\x8E" "ab", kEncodingISOLatin1, 2, 0, "ab"},
    };
    for (const Case& c : cases) {
        stringStorage* s = Record(c.text, c.encoding);
        Returned result(Call(c, s));
        EXPECT_EQ(c.expected, result.bytes) << "function " << c.function << (c.characters ? " (characters) " : " (bytes) ")
                                            << c.text << " " << c.a << " " << c.b;
        if (!result.nil) {
            EXPECT_EQ(c.encoding, result.encoding) << "results keep the source's encoding";
        }
        // Checked apart from the bytes, because nil and an empty record would both compare equal
        // to "".
        EXPECT_EQ(std::string(c.expected).empty(), result.nil) << "an empty result is nil";
        EXPECT_EQ(1, s->refCount) << "arguments are borrowed";
        stringStorage::RemoveReference(s);
    }

    // UTF-16: units of two bytes.
    stringStorage* s = Record(utf16, kEncodingUTF16);
    // Character 2 is the unit at bytes 2 and 3, so start and length are both doubled to get byte
    // positions.
    EXPECT_EQ(utf16.substr(2, 2), Returned(StringDBCSMid3(s, 2, 1)).bytes);
    EXPECT_EQ(utf16.substr(0, 4), Returned(StringDBCSLeft(s, 2)).bytes);
    EXPECT_EQ(utf16.substr(6), Returned(StringDBCSRight(s, 1)).bytes);
    EXPECT_EQ(utf16.substr(4), Returned(StringDBCSMid2(s, 3)).bytes);
    // The largest length would overflow when doubled, so it has to be limited to the units left
    // after the start.
    EXPECT_EQ(utf16.substr(2), Returned(StringDBCSMid3(s, 2, 2147483647)).bytes);
    EXPECT_EQ(utf16, Returned(StringDBCSMid2(s, 0)).bytes);
    EXPECT_EQ(kEncodingUTF16, Returned(StringDBCSMid3(s, 2, 1)).encoding);
    stringStorage::RemoveReference(s);
}

TEST(StringExtraction, TheWholeTextIsTheSourceRecordItself)
{
    stringStorage* s = Record("\xC3\xA9" "a", kEncodingUTF8);
    // The length is given in characters, 2 for these three bytes. As nothing is cut off, no copy
    // is made and the source gains a reference instead.
    stringStorage* same = StringDBCSLeft(s, StringDBCSLen(s));
    EXPECT_EQ(s, same);
    EXPECT_EQ(2, s->refCount) << "one reference for the caller";
    stringStorage::RemoveReference(same);
    // The byte form does the same when start 1 and length 3 cover all three bytes.
    same = StringMid3(s, 1, 3);
    EXPECT_EQ(s, same);
    stringStorage::RemoveReference(same);
    stringStorage::RemoveReference(s);
}

TEST(StringExtraction, LengthAndFirstCodeInEachEncoding)
{
    struct LenCase {
        // A std::string, unlike a C string, can carry the zero bytes of the UTF-16 rows.
        std::string text;
        unsigned long encoding;
        // Character and byte results side by side. A surrogate pair counts as two units, so that
        // row has length 3 and its first code is the high surrogate 0xD83D; its first byte is 0x3D
        // because the low byte comes first. An odd last byte counts in lenB but not in len.
        int len, lenB, asc, ascB;
    } const cases[] = {
        {"\xC3\xA9" "a", kEncodingUTF8, 2, 3, 233, 0xC3},
        {"a\x80" "b", kEncodingUTF8, 2, 3, 'a', 'a'},  // a stray continuation byte counts nothing
        {"\xE4\xB8\xAD", kEncodingUTF8, 1, 3, 0x4E2D, 0xE4},
        {Units({0xD83D, 0xDE00, 'x'}), kEncodingUTF16, 3, 6, 0xD83D, 0x3D},
        {Units({'x'}) + "y", kEncodingUTF16, 1, 3, 'x', 'x'},
        {"\x8E" "b", kEncodingMacRoman, 2, 2, 0x8E, 0x8E},
        {"\xFF", kEncodingUnknown, 1, 1, 255, 255},
        {"hello", kEncodingASCII, 5, 5, 'h', 'h'},
    };
    for (const LenCase& c : cases) {
        stringStorage* s = Record(c.text, c.encoding);
        EXPECT_EQ(c.len, StringDBCSLen(s)) << c.text;
        EXPECT_EQ(c.lenB, StringLen(s)) << c.text;
        EXPECT_EQ(c.asc, StringDBCSAsc(s)) << c.text;
        EXPECT_EQ(c.ascB, StringAsc(s)) << c.text;
        stringStorage::RemoveReference(s);
    }
    // A nil string measures 0 and has code 0, and an existing record without text gives the same
    // codes.
    EXPECT_EQ(0, StringLen(nullptr));
    EXPECT_EQ(0, StringDBCSLen(nullptr));
    EXPECT_EQ(0, StringAsc(nullptr));
    EXPECT_EQ(0, StringDBCSAsc(nullptr));
    stringStorage* empty = Record("", kEncodingUTF8, true);
    EXPECT_EQ(0, StringDBCSAsc(empty));
    EXPECT_EQ(0, StringAsc(empty));
    stringStorage::RemoveReference(empty);
    // Cutting nil gives nil, whatever the count or start.
    EXPECT_EQ(nullptr, StringDBCSLeft(nullptr, 3));
    EXPECT_EQ(nullptr, StringDBCSMid2(nullptr, 1));
    EXPECT_EQ(nullptr, StringMid3(nullptr, 1, 1));
}

TEST(CharTables, SingleByteTablesFromTheCLibrary)
{
    // Called before the tables are read, since it is what makes them available. The result is
    // false when no character takes two bytes.
    EXPECT_FALSE(EnsureCharTables()) << "the system script is single-byte";
    ASSERT_NE(nullptr, gUpperCaseTable);
    for (int c = 0; c < 256; ++c) {
        // The casts bring the C library's int results to the byte range of the table.
        EXPECT_EQ((unsigned char)toupper(c), gUpperCaseTable[c]) << c;
        EXPECT_EQ((unsigned char)tolower(c), gLowerCaseTable[c]) << c;
        // Just the blank bit is tested, as an entry may carry other class bits too.
        EXPECT_EQ(c == ' ' || c == '\t', (gCharClassTable[c] & kBlankClass) != 0) << c;
        EXPECT_EQ(0, gLeadByteTable[c]);
        // Going through the order and back must return each code, which also shows that no two
        // codes share a position.
        EXPECT_EQ(c, gInverseCollationTable[gCollationTable[c]]);
        EXPECT_FALSE(IsCharDBCS((unsigned char)c));
        // Even UTF-8 lead bytes such as 0xC3 are not double-byte characters in this sense.
        EXPECT_FALSE(IsCharDBCS((unsigned char)c, kEncodingUTF8));
    }
    SwapCollationOrder('a', 'b');
    EXPECT_EQ('b', gCollationTable['a']);
    EXPECT_EQ('a', gInverseCollationTable['a']) << "the inverse table is not updated";
    // The table is global, so the second swap restores the order for whatever runs next.
    SwapCollationOrder('a', 'b');
    EXPECT_EQ('a', gCollationTable['a']);
}

TEST(CharTables, ScratchBufferGrowsKeepingItsContents)
{
    unsigned char* first = static_cast<unsigned char*>(GetScratchBuffer(100, false));
    ASSERT_NE(nullptr, first);
    // A buffer has 256 bytes more than was asked for, so 356 can be written after a request for
    // 100.
    for (int i = 0; i < 356; ++i) first[i] = (unsigned char)i;  // 100 + 256 bytes
    // 300 bytes still fit in those 356, and the same buffer is returned.
    EXPECT_EQ(first, GetScratchBuffer(300, true));
    // 400 bytes do not fit. With true the old contents move to the larger buffer; the pointer in
    // first must not be used after this.
    unsigned char* grown = static_cast<unsigned char*>(GetScratchBuffer(400, true));
    ASSERT_NE(nullptr, grown);
    for (int i = 0; i < 356; ++i) ASSERT_EQ((unsigned char)i, grown[i]);
    // Writes the last byte of 400 + 256 = 656. A request for exactly that size then fits without
    // another growth.
    grown[655] = 1;  // 656 bytes
    EXPECT_EQ(grown, GetScratchBuffer(656, false));
}
