/*
 * Checks the byte-string helpers: case folding by a 256-entry Mac Roman table, comparisons,
 * copying, filling, moving, searching and wide texts. The folding comparisons depend on that
 * table, so it is verified entry by entry, and a slow walk through it then serves as the reference
 * for the faster comparison. Many cases sit at the edges, such as null strings, zero or negative
 * counts, overlapping blocks and bytes above 0x7F. Calls that take a temporary block are also
 * checked against the global allocation total.
 */
#include "Universal/ByteStrings.h"

#include <gtest/gtest.h>

#include <ctype.h>
#include <string.h>

#include "Universal/MemoryAllocator.h"
#include "support/AlertRecorder.h"

TEST(MacRomanUpperCase, IdentityExceptLowerCaseLetters)
{
    // Built from rules instead of being copied: identity first, then the 26 ASCII letters moved
    // down by 0x20, then the accented pairs.
    unsigned char expected[256];
    for (int i = 0; i < 256; ++i) expected[i] = (unsigned char)i;
    for (int c = 'a'; c <= 'z'; ++c) expected[c] = (unsigned char)(c - 0x20);
    const unsigned char accented[][2] = {
        {0x87, 0xE7}, {0x88, 0xCB}, {0x89, 0xE5}, {0x8A, 0x80}, {0x8B, 0xCC}, {0x8C, 0x81},
        {0x8D, 0x82}, {0x8E, 0x83}, {0x8F, 0xE9}, {0x90, 0xE6}, {0x91, 0xE8}, {0x92, 0xEA},
        {0x93, 0xED}, {0x94, 0xEB}, {0x95, 0xEC}, {0x96, 0x84}, {0x97, 0xEE}, {0x98, 0xF1},
        {0x99, 0xEF}, {0x9A, 0x85}, {0x9B, 0xCD}, {0x9C, 0xF2}, {0x9D, 0xF4}, {0x9E, 0xF3},
        {0x9F, 0x86}, {0xBE, 0xAE}, {0xBF, 0xAF}, {0xCF, 0xCE}, {0xD8, 0xD9}, {0xF5, 0x49}};
    for (const auto& pair : accented) expected[pair[0]] = pair[1];
    int changed = 0;
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(expected[i], gMacRomanUpperCase[i]) << "byte " << i;
        if (gMacRomanUpperCase[i] != i) ++changed;
        EXPECT_EQ(gMacRomanUpperCase[i], utoupper((unsigned char)i));
    }
    // 26 letters and 30 pairs. A pair entered twice or lost from the list above would show here.
    EXPECT_EQ(56, changed);
}

TEST(ByteStrings, Comparisons)
{
    // The results are exactly -1, 0 or 1. Null sorts below even the empty string and equals only
    // null. "Zebra" comes before "apple" by bytes, 0x5A against 0x61, but after it once both are
    // folded.
    const struct { const char* a; const char* b; int exact; int folded; } cases[] = {
        {"abc", "ABC", 1, 0},
        {"a", "ab", -1, -1},
        {"ab", "a", 1, 1},
        {"", "", 0, 0},
        {nullptr, "", -1, -1},
        {"", nullptr, 1, 1},
        {nullptr, nullptr, 0, 0},
        {"\x8E", "\x83", 1, 0},   // e acute and E acute
        {"\xF5", "I", 1, 0},
        {"\xF5", "i", 1, 0},
        {"\x80", "a", 1, 1},      // unsigned bytes: 0x80 is above 'A'
        {"Zebra", "apple", -1, 1},
    };
    for (const auto& c : cases) {
        // A null pointer must not be streamed as a C string, hence the "nil" text.
        EXPECT_EQ(c.exact, ustrcmp(c.a, c.b)) << (c.a ? c.a : "nil") << " / " << (c.b ? c.b : "nil");
        EXPECT_EQ(c.folded, ustrcmpi(c.a, c.b)) << (c.a ? c.a : "nil") << " / " << (c.b ? c.b : "nil");
    }
}

TEST(ByteStrings, RangeComparisons)
{
    // Lengths bound the comparison: X and Y in the first case lie outside it. With equal bytes the
    // shorter range is the smaller, but an earlier difference decides first, so "b" is above
    // "abc".
    const struct { const char* a; long la; const char* b; long lb; int exact; int folded; } cases[] = {
        {"abcX", 3, "ABCY", 3, 1, 0},
        {"abc", 2, "abc", 3, -1, -1},
        {"a\0b", 3, "a\0c", 3, -1, -1},  // NULs inside a range are bytes like any other
        {"xyz", 0, "", 0, 0, 0},
        {"\x8E\x8E", 2, "\x83\x83", 2, 1, 0},
        {"b", 1, "abc", 3, 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.exact, ustrcmp(c.a, c.la, c.b, c.lb));
        EXPECT_EQ(c.folded, ustrcmpi(c.a, c.la, c.b, c.lb));
    }
}

TEST(ByteStrings, FoldedRangeComparisonAgreesWithTheTableAtEveryPosition)
{
    // Several bytes are compared at a time where they are ASCII: check
    // against a plain walk through the table, with the difference and the
    // non-ASCII byte at every position and the ranges at every length.
    auto reference = [](const unsigned char* a, long la, const unsigned char* b, long lb) {
        for (long i = 0; i < la && i < lb; ++i) {
            int ca = gMacRomanUpperCase[a[i]], cb = gMacRomanUpperCase[b[i]];
            if (ca != cb) return ca < cb ? -1 : 1;
        }
        return la < lb ? -1 : (la > lb ? 1 : 0);
    };
    // Some pairs, such as ` and @ or { and [, differ by 0x20 just as letters do but are not
    // letters, so clearing that bit would wrongly make them equal. Others mix ASCII with bytes
    // above 0x7F, where only the table knows the answer: 0xE9 and 0x8F both fold to 0xE9.
    const unsigned char swaps[][2] = {{'a', 'A'}, {'z', 'Z'}, {'`', '@'}, {'{', '['},
                                      {'a', 'B'}, {0x8E, 0x83}, {0x8E, 'E'}, {'~', 0x7F},
                                      {0xE9, 0x8F}, {'m', 'M'}};
    const char base[] = "The Quick Brown Fox_jumps{over}";
    const long n = (long)sizeof base - 1;
    for (long at = 0; at < n; ++at) {
        for (const auto& swap : swaps) {
            unsigned char a[64], b[64];
            memcpy(a, base, n);
            // Alternates the case, so that the bytes around the tested position are equal only
            // after folding.
            for (long i = 0; i < n; ++i) b[i] = (unsigned char)(i % 2 ? tolower(base[i]) : toupper(base[i]));
            a[at] = swap[0];
            b[at] = swap[1];
            // Starts at a length that ends just before the swapped byte and so must not see it;
            // the later lengths include it. The inner loop pairs each length with an equal one and
            // with the full one.
            for (long la = at; la <= n; la += 5) {
                for (long lb : {la, n}) {
                    ASSERT_EQ(reference(a, la, b, lb), ustrcmpi((const char*)a, la, (const char*)b, lb))
                        << "at " << at << " bytes " << (int)swap[0] << "/" << (int)swap[1];
                    // Exchanging the arguments must turn the sign around.
                    ASSERT_EQ(reference(b, lb, a, la), ustrcmpi((const char*)b, lb, (const char*)a, la));
                }
            }
        }
    }
}

TEST(ByteStrings, LengthOfNilIsReportedAndCountsZero)
{
    EXPECT_EQ(5, ustrlen("hello"));
    EXPECT_EQ(0, ustrlen(""));
    AlertRecorder alerts;
    EXPECT_EQ(0, ustrlen(nullptr));
    // A null string gives length 0 and raises one alert, which carries the condition but no
    // message.
    EXPECT_TRUE(alerts.firedOnce("../Universal/utility", 399, "str"));
    EXPECT_FALSE(alerts.alerts()[0].hasMessage);
}

TEST(ByteStrings, CopyAppendAndDuplicate)
{
    char buffer[16];
    ustrcpy(buffer, "ab");
    char* p = buffer;
    // Takes the address of the pointer, so the result is read from the buffer and not through p.
    ustrcat(&p, "cd");
    EXPECT_STREQ("abcd", buffer);

    unsigned char pascal[8] = {0};
    const unsigned char source[] = {3, 'x', 'y', 'z', 'w'};
    // The leading byte is the length: three characters are copied and the w after them is not, so
    // the fifth byte keeps its zero.
    pstrcpy(pascal, source);
    EXPECT_EQ(0, memcmp(pascal, "\3xyz\0", 5));

    char* copy = OSstrdup("duplicate");
    EXPECT_STREQ("duplicate", copy);
    EXPECT_NE(nullptr, copy);
    // The copy belongs to the caller, who gives it back with OSfree.
    OSfree(copy);
}

TEST(ByteStrings, FillAndCopyMemory)
{
    char bytes[12];
    umemset(bytes, 'q', 12);
    umemzero(bytes + 2, 3);
    // A count of zero or less writes nothing.
    umemset(bytes, 'n', 0);
    umemset(bytes, 'n', -3);
    EXPECT_EQ(0, memcmp(bytes, "qq\0\0\0qqqqqqq", 12));

    char text[] = "0123456789";
    // A plain upward byte copy would read bytes it had already overwritten and give "0101010789".
    umemcpy(text + 2, text, 5);  // overlapping upward
    EXPECT_STREQ("0101234789", text);
    umemcpy(text, text + 1, -1);
    EXPECT_STREQ("0101234789", text);
}

TEST(ByteStrings, MoveThroughATemporaryBlock)
{
    const struct { long count; } sizes[] = {{9}, {252}, {600}};
    for (const auto& c : sizes) {
        char up[700], down[700];
        // Neighbouring bytes differ, and the pattern repeats only after 256 bytes, so a move that
        // is off by a few bytes shows.
        for (int i = 0; i < 700; ++i) up[i] = down[i] = (char)(i * 7);
        char expectUp[700], expectDown[700];
        memcpy(expectUp, up, 700);
        memcpy(expectDown, down, 700);
        // The C library's memmove on copies gives the expected result for overlapping moves by
        // three bytes in both directions.
        memmove(expectUp + 3, expectUp, (size_t)c.count);
        memmove(expectDown, expectDown + 3, (size_t)c.count);
        const int32_t before = gTotalAllocLen;
        EXPECT_EQ(up + 3, umemmove(up + 3, up, c.count));
        EXPECT_EQ(down, umemmove(down, down + 3, c.count));
        EXPECT_EQ(before, gTotalAllocLen);  // the temporary block is given back
        EXPECT_EQ(0, memcmp(expectUp, up, 700)) << c.count;
        EXPECT_EQ(0, memcmp(expectDown, down, 700)) << c.count;
    }
    char same[] = "abc";
    // With a count of zero the destination is still returned, and the source is not copied.
    EXPECT_EQ(same, umemmove(same, "xyz", 0));
    EXPECT_STREQ("abc", same);
}

TEST(ByteStrings, PatternSearch)
{
    // In "aaab" the pattern "aab" matches two bytes at 0 and then fails, so the search has to
    // start again at 1. An empty pattern counts as not found.
    const struct { const char* data; const char* pattern; long expected; } cases[] = {
        {"aaab", "aab", 1}, {"xab", "ab", 1}, {"ab", "abc", -1}, {"abc", "", -1},
        {"abcabc", "cab", 2}, {"abc", "abc", 0}, {"abc", "d", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, umemcmp(c.data, c.pattern, (long)strlen(c.pattern), (long)strlen(c.data)))
            << c.data << " / " << c.pattern;
    }
    // The match would end at the fourth byte, but the length given stops after "xxa".
    EXPECT_EQ(-1, umemcmp("xxab", "ab", 2, 3));  // only the first dataLength bytes count
}

TEST(ByteStrings, WideTexts)
{
    const wchar_t odd[] = L"abc";
    const wchar_t even[] = L"abcd";
    EXPECT_EQ(3, uwstrlen(odd));  // the terminator may lie at an odd index
    EXPECT_EQ(4, uwstrlen(even));
    EXPECT_EQ(0, uwstrlen(L""));

    unsigned char wide[8];
    // The filler shows how far the conversion writes: two units of two bytes, low byte first, and
    // no terminator.
    memset(wide, 0xEE, sizeof wide);
    ANSICharToWideChar("Hi", reinterpret_cast<unsigned short*>(wide));
    const unsigned char expected[] = {0x48, 0x00, 0x69, 0x00, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(0, memcmp(expected, wide, 8));
}
