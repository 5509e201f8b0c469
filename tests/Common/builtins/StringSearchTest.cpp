/*
 * Checks substring search, case mapping and comparison of strings, on raw records and on string
 * values. Text owns a record for its scope and lends it to the calls, while Returned takes over
 * records that come back. The entry points give 1-based positions with 0 for a miss, the runtime
 * forms InStr and InStrB 0-based ones with -1, and bmsearch a 0-based one with the text length for
 * a miss. Random texts are judged against std::string::find.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include "Common/builtins/StringFunctions.h"
#include "Common/builtins/StringSearch.h"
#include "StringTestRecords.h"
#include "Universal/StringEntryPoints.h"
#include "Universal/TextEncodings.h"

namespace {

// Each Text gives up exactly one reference in its destructor, so objects are built in place and
// not copied. The conversion operator lends the pointer without adding a reference, and an empty
// text lends null.
struct Text {
    stringStorage* record;
    Text(const std::string& bytes, unsigned long encoding = kEncodingASCII) : record(Record(bytes, encoding)) {}
    ~Text() { stringStorage::RemoveReference(record); }
    operator stringStorage*() const { return record; }
    string value() const { return string(record); }
};

const std::string kEA = "\xC3\xA9" "a";  // 'éa' in UTF-8

}  // namespace

TEST(StringSearch, InStrIgnoresCaseAndCountsCharacters)
{
    // inStr counts characters, inStrB bytes, and start is read in the same unit. Looking for é in
    // "aébé" from 3 gives character 4 but byte 5, as the first é takes two bytes. A start below 1
    // searches from the beginning.
    struct Case {
        int start;
        std::string source, find;
        unsigned long encoding;
        int inStr, inStrB;
    } const cases[] = {
        {1, "Hello", "LL", kEncodingASCII, 3, 0},
        {1, "Hello", "ll", kEncodingASCII, 3, 3},
        {0, "abc", "c", kEncodingASCII, 3, 3},
        {-5, "abc", "c", kEncodingASCII, 3, 3},
        {4, "abc", "c", kEncodingASCII, 0, 0},
        {1, "abcabc", "ABC", kEncodingMacRoman, 1, 0},
        {2, "abcabc", "bc", kEncodingASCII, 2, 2},
        {3, "abcabc", "bc", kEncodingASCII, 5, 5},
        {1, "abc", "abcd", kEncodingASCII, 0, 0},
        {1, kEA, "A", kEncodingUTF8, 2, 0},
        {2, kEA, "a", kEncodingUTF8, 2, 3},
        {1, kEA, "\xC3\x89", kEncodingUTF8, 1, 0},  // 'É' finds 'é'
        {1, "x\xC3\xA9\xC3\xA9y", "\xC3\x89Y", kEncodingUTF8, 3, 0},
        // A start past a character of several bytes counts characters.
        {3, "a\xC3\xA9" "b\xC3\xA9", "\xC3\xA9", kEncodingUTF8, 4, 5},
        {2, "\xE2\x82\xAC" "a\xE2\x82\xAC" "a", "A", kEncodingUTF8, 2, 0},
        {3, "\xE2\x82\xAC" "a\xE2\x82\xAC" "a", "A", kEncodingUTF8, 4, 0},
        {1, Units({'a', 'b', 0xE9}), Units({0xC9}), kEncodingUTF16, 3, 0},
        {1, Units({'a', 'b', 'a', 'B'}), Units({'A', 'b'}), kEncodingUTF16, 1, 0},
        {2, Units({'a', 'b', 'a', 'B'}), Units({'A', 'b'}), kEncodingUTF16, 3, 0},
    };
    for (const Case& c : cases) {
        Text source(c.source, c.encoding), find(c.find, c.encoding);
        EXPECT_EQ(c.inStr, StringInStr(c.start, source, find)) << c.source << " / " << c.find << " from " << c.start;
        EXPECT_EQ(c.inStr, StringExtendsInStr(source, c.start, find));
        EXPECT_EQ(c.inStr, StringDBCSInStr(c.start, source, find));
        EXPECT_EQ(c.inStrB, StringInStrB(c.start, source, find)) << c.source << " / " << c.find;
        EXPECT_EQ(c.inStrB, StringExtendsInStrB(source, c.start, find));
        EXPECT_EQ(1, source.record->refCount);
    }
    // The byte-offset core counts bytes in UTF-8 text.
    Text s(kEA, kEncodingUTF8);
    EXPECT_EQ(3, InStrByteOffsets(1, s.value(), string("A")));
    EXPECT_EQ(3, InStrByteOffsets(3, s.value(), string("a")));
    // Texts of different encodings meet in a common one.
    Text latin("caf\xE9", kEncodingISOLatin1);
    Text utf8("\xC3\x89", kEncodingUTF8);
    EXPECT_EQ(4, StringInStr(1, latin, utf8));
}

TEST(StringSearch, EmptyAndMissingTexts)
{
    Text abc("abc"), empty("");
    // A null search text gives back the start unchanged, even 7 in a text of three characters or
    // -2. A null source gives 0, and that rule wins when both are null.
    EXPECT_EQ(7, StringInStr(7, abc, nullptr));
    EXPECT_EQ(-2, StringInStr(-2, abc, nullptr));
    EXPECT_EQ(0, StringInStr(1, nullptr, nullptr));
    EXPECT_EQ(0, StringInStr(1, nullptr, abc));
    EXPECT_EQ(7, StringInStrB(7, abc, nullptr));
    EXPECT_EQ(0, StringInStrB(1, nullptr, abc));
    // keepEmpty makes a real record of length 0, which is not the same as null: StringInStr treats
    // it like a missing search text and returns the start, StringInStrB returns 0.
    stringStorage* zero = Record("", kEncodingASCII, true);
    EXPECT_EQ(0, StringInStrB(1, abc, zero)) << "a record of length 0 never matches";
    EXPECT_EQ(5, StringInStr(5, abc, zero));
    stringStorage::RemoveReference(zero);

    // The 0-based forms of runtime code.
    EXPECT_EQ(2, InStr(0, abc.value(), string("c"), false));
    // 0 is a valid position in these forms, so a miss has to be -1.
    EXPECT_EQ(-1, InStr(0, abc.value(), string("x"), false));
    EXPECT_EQ(4, InStr(4, abc.value(), string(), false));
    EXPECT_EQ(2, InStrB(0, abc.value(), string("c")));
    EXPECT_EQ(-1, InStrB(0, abc.value(), string("C")));
    EXPECT_EQ(4, InStrB(4, abc.value(), string()));
}

TEST(StringSearch, UpperBytesSearchMatchesWholeUnitsOfUTF16)
{
    Text ascii("a,B,c");
    EXPECT_EQ(3, InStrUpperBytes(1, ascii.value(), string("b")));
    EXPECT_EQ(2, InStrUpperBytes0(0, ascii.value(), string("b")));
    EXPECT_EQ(9, InStrUpperBytes(9, ascii.value(), string()));
    // Bytes 2C 00 straddle the units U+2C41 and U+0100: no comma there.
    Text units(Units({0x2C41, 0x0100, ','}), kEncodingUTF16);
    Text comma(Units({','}), kEncodingUTF16);
    // The bytes are 41 2C 00 01 2C 00. The false comma begins at byte 2 and the real one at byte
    // 5; starting at 2, right on the false one, must not change the answer.
    EXPECT_EQ(5, InStrUpperBytes(1, units.value(), comma.value()));
    EXPECT_EQ(5, InStrUpperBytes(2, units.value(), comma.value()));
}

TEST(StringSearch, BoyerMooreAgreesWithTheDirectSearch)
{
    // The paths switch at a pattern longer than 4 bytes with more than 80
    // candidates.
    std::string hundred(100, 'a');
    // The marker starts at offset 90, hence position 91. Five bytes in 100 leave 96 candidates and
    // take the long path, four bytes take the direct one, and the text of 85 + 5 bytes still
    // leaves 86 candidates.
    hundred.replace(90, 5, "bcdef");
    Text s100(hundred), s85(hundred.substr(0, 85) + "bcdef");
    Text five("bcdef"), four("bcde");
    EXPECT_EQ(91, StringInStrB(1, s100, five));
    EXPECT_EQ(91, StringInStrB(1, s100, four));
    EXPECT_EQ(86, StringInStrB(1, s85, five));
    EXPECT_EQ(0, StringInStrB(92, s100, five));

    srand(14);
    for (int round = 0; round < 2000; ++round) {
        // Two to four letters make partial and repeated matches frequent, which is where a wrong
        // shift would skip a match.
        const int n = rand() % 300, m = 1 + rand() % 8, alphabet = 2 + rand() % 3;
        std::string text(n, 'a'), pattern(m, 'a');
        for (char& c : text) c = (char)('a' + rand() % alphabet);
        for (char& c : pattern) c = (char)('a' + rand() % alphabet);
        // The test n > m keeps the divisor n - m above zero and the planted copy inside the text.
        if (n > m && rand() % 2) text.replace(rand() % (n - m), m, pattern);
        size_t naive = text.find(pattern);
        long fast = bmsearch((const unsigned char*)pattern.data(), m, (const unsigned char*)text.data(), n);
        ASSERT_EQ(naive == std::string::npos ? n : (long)naive, fast) << text << " / " << pattern;
        // The start runs up to n + 1, one past the last byte, where nothing can match and the
        // answer must be 0.
        const int start = 1 + rand() % (n + 1);
        size_t from = text.find(pattern, start - 1);
        Text source(text), find(pattern);
        ASSERT_EQ(from == std::string::npos ? 0 : (int)from + 1, StringInStrB(start, source, find))
            << text << " / " << pattern << " from " << start;
    }
    EXPECT_EQ(3, bmsearch((const unsigned char*)"abcd", 4, (const unsigned char*)"abc", 3))
        << "a pattern longer than the text is not found";
    EXPECT_EQ(0, bmsearch((const unsigned char*)"", 0, (const unsigned char*)"abc", 3));
}

TEST(StringSearch, BoyerMooreOnLongTextsFindsTheFirstMatchOfEitherHalf)
{
    // Long texts are searched in their two halves side by side: the first
    // match must win wherever the matches lie, across the middle too.
    srand(65);
    for (int round = 0; round < 3000; ++round) {
        const int n = 1024 + rand() % 3000, m = 1 + rand() % 24, alphabet = 2 + rand() % 4;
        std::string text(n, 'a'), pattern(m, 'a');
        for (char& c : text) c = (char)('a' + rand() % alphabet);
        // A byte the text lacks keeps most patterns from matching by chance.
        for (char& c : pattern) c = (char)('a' + rand() % (alphabet + 1));
        const int plants = rand() % 3;
        for (int k = 0; k < plants; ++k) {
            // About one plant in three lands near the middle: with n = 2000 and m = 10 it starts
            // between 990 and 1009, so it may end before the middle, cross it or begin after it.
            const int near = rand() % 3 == 0 ? n / 2 - m + rand() % (2 * m) : rand() % n;
            if (near >= 0 && near + m <= n) text.replace(near, m, pattern);
        }
        // The finished text is searched, since a second plant can overwrite part of the first and
        // a chance match may come earlier than both.
        const size_t naive = text.find(pattern);
        ASSERT_EQ(naive == std::string::npos ? n : (long)naive,
                  bmsearch((const unsigned char*)pattern.data(), m, (const unsigned char*)text.data(), n))
            << "n " << n << ", pattern " << pattern;
    }
    // A pattern nearly as long as the text leaves the second half no window.
    std::string text(1100, 'x'), pattern(1000, 'x');
    // Of the 101 windows only the last, at offset 100, lines up the pattern's final y with the one
    // at 1099. Putting a y first as well demands one at text offset 100, so that search misses and
    // gives 1100.
    text[1099] = 'y';
    pattern[999] = 'y';
    EXPECT_EQ(100, bmsearch((const unsigned char*)pattern.data(), 1000, (const unsigned char*)text.data(), 1100));
    pattern[0] = 'y';
    EXPECT_EQ(1100, bmsearch((const unsigned char*)pattern.data(), 1000, (const unsigned char*)text.data(), 1100));
}

TEST(StringCase, MappingInEachEncoding)
{
    // The title column changes only in the two Unicode encodings. The last row ends in a lone byte
    // after its one UTF-16 unit: upper and lower case drop that byte, title case keeps it.
    struct Case {
        std::string text;
        unsigned long encoding;
        std::string upper, lower, title;
    } const cases[] = {
        {"hello wORLD", kEncodingASCII, "HELLO WORLD", "hello world", "hello wORLD"},
        {"ab\x8E", kEncodingMacRoman, "AB\x8E", "ab\x8E", "ab\x8E"},
        {"\xC3\xA9t\xC3\xA9 x", kEncodingUTF8, "\xC3\x89T\xC3\x89 X", "\xC3\xA9t\xC3\xA9 x", "\xC3\x89t\xC3\xA9 X"},
        {Units({'a', 0xE9, ' ', 'B'}), kEncodingUTF16, Units({'A', 0xC9, ' ', 'B'}), Units({'a', 0xE9, ' ', 'b'}),
         Units({'A', 0xE9, ' ', 'B'})},
        {Units({'a'}) + "z", kEncodingUTF16, Units({'A'}), Units({'a'}), Units({'A'}) + "z"},
    };
    for (const Case& c : cases) {
        Text s(c.text, c.encoding);
        Returned upper(StringUCase(s)), lower(StringLCase(s)), title(StringTitleCase(s));
        EXPECT_EQ(c.upper, upper.bytes) << c.text;
        EXPECT_EQ(c.lower, lower.bytes) << c.text;
        EXPECT_EQ(c.title, title.bytes) << c.text;
        EXPECT_EQ(c.encoding, upper.encoding);
        EXPECT_EQ(c.encoding, title.encoding);
        EXPECT_EQ(1, s.record->refCount);
    }
    EXPECT_EQ(nullptr, StringLCase(nullptr));
    EXPECT_EQ(nullptr, StringUCase(nullptr));
    EXPECT_EQ(nullptr, StringTitleCase(nullptr));
    Text ascii("abc");
    stringStorage* same = StringTitleCase(ascii);
    EXPECT_EQ(ascii.record, same) << "Titlecase keeps non-Unicode text as it is";
    stringStorage::RemoveReference(same);
}

TEST(StringCompare, OperatorsIgnoreCaseAndStrCompHasTwoModes)
{
    Text abc("abc"), ABC("ABC"), abcd("abcd"), empty("");
    stringStorage* zero = Record("", kEncodingASCII, true);
    EXPECT_EQ(0, RuntimeStringCompare(abc, ABC));
    EXPECT_EQ(-1, RuntimeStringCompare(nullptr, zero)) << "nil sorts before a record of length 0";
    EXPECT_EQ(1, StringStrCompare(abc, ABC, 0)) << "'a' > 'A'";
    EXPECT_EQ(-1, StringStrCompare(abc, abcd, 0));
    EXPECT_EQ(1, StringStrCompare(abcd, abc, 0));
    EXPECT_EQ(0, StringStrCompare(abc, abc, 1));
    EXPECT_EQ(-1, StringStrCompare(nullptr, zero, 0));
    EXPECT_EQ(1, StringStrCompare(zero, nullptr, 1));
    EXPECT_EQ(0, StringStrCompare(nullptr, nullptr, 0));
    Text romanA("a\x8E", kEncodingMacRoman), romanB("A\x8E", kEncodingMacRoman);
    EXPECT_EQ(1, StringStrCompare(romanA, romanB, 1)) << "case-sensitive bytes";
    // Mode 1 on Unicode text orders code points without folding.
    Text e8("\xC3\xA9", kEncodingUTF8), E8("\xC3\x89", kEncodingUTF8);
    EXPECT_EQ(1, StringStrCompare(e8, E8, 1));
    EXPECT_EQ(0, RuntimeStringCompare(e8, E8));
    // This text is E9 00 in bytes, and E8 is C3 89. Mode 1 compares the code points E9 and C9,
    // mode 0 the first bytes E9 and C3; both give 1, but for different reasons.
    Text e16(Units({0xE9}), kEncodingUTF16);
    EXPECT_EQ(1, StringStrCompare(e16, E8, 1)) << "brought to a common encoding first";
    // Mode 0 compares the bytes as they are, whatever the encodings.
    EXPECT_EQ(1, StringStrCompare(e16, E8, 0));
    stringStorage::RemoveReference(zero);
}
