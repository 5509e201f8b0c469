#include "Universal/StringCompareKeys.h"

#include <gtest/gtest.h>

#include <string>

#include "Universal/QZString.h"
#include "Universal/StringEntryPoints.h"

namespace {

int Sign(int c) { return (c > 0) - (c < 0); }

}  // namespace

// Every pair of a table of texts orders as RuntimeStringCompare orders it:
// the prepared ones (UTF-8, 7-bit ASCII, nil) among themselves, and with
// those left to the general comparison (other encodings, ASCII-labelled
// bytes above 127).
TEST(StringCompareKeys, OrderAsStringCompare)
{
    struct Text {
        const char* bytes;
        long length;
        unsigned long encoding;
    } table[] = {
        {"abc", 3, kEncodingASCII},
        {"ABC", 3, kEncodingUTF8},
        {"abd", 3, kEncodingUTF8},
        {"ab", 2, kEncodingASCII},
        {"AB", 2, kEncodingASCII},
        {"", 0, kEncodingUTF8},
        {"", 0, kEncodingASCII},
        {"\xC3\x84pfel", 6, kEncodingUTF8},   // Äpfel
        {"\xC3\xA4pfel", 6, kEncodingUTF8},   // äpfel
        {"\xC3\xA4pfelx", 7, kEncodingUTF8},
        {"stra\xC3\x9F" "e", 7, kEncodingUTF8},
        {"\xF0\x9F\x98\x80", 4, kEncodingUTF8},  // beyond 16 bits
        {"a\xC3", 2, kEncodingUTF8},             // a sequence cut off
        {"a\x80z", 3, kEncodingUTF8},            // a stray continuation byte
        {"\x8A" "bc", 3, kEncodingASCII},        // high byte: folded as bytes
        {"\xE9t\xE9", 3, kEncodingASCII},
        {"a\0b\0", 4, kEncodingUTF16},
        {"A\0B\0C\0", 6, kEncodingUTF16},
        {"Zebra", 5, kEncodingUTF8},
        {"zebra", 5, kEncodingASCII},
    };
    const long n = sizeof table / sizeof table[0];
    string texts[n + 1];  // the last one nil
    for (long i = 0; i < n; ++i) {
        if (table[i].length > 0) {
            texts[i] = StringFromBytes(table[i].bytes, table[i].length, table[i].encoding);
        } else {
            // An empty record, as some operations leave, rather than nil.
            stringStorage* empty = stringStorage::Allocate(0);
            empty->encoding = (uint32_t)table[i].encoding;
            texts[i] = string(empty);
            stringStorage::RemoveReference(empty);
        }
    }
    // Each text twice, the second time shared, so equal records meet too.
    StringCompareKeys keys(2 * (n + 1));
    for (int round = 0; round < 2; ++round)
        for (long i = 0; i <= n; ++i) keys.Add(texts[i].GetStringStorage());
    for (long i = 0; i < 2 * (n + 1); ++i)
        for (long j = 0; j < 2 * (n + 1); ++j) {
            stringStorage* a = texts[i % (n + 1)].GetStringStorage();
            stringStorage* b = texts[j % (n + 1)].GetStringStorage();
            EXPECT_EQ(Sign(keys.Compare(i, j)), Sign(RuntimeStringCompare(a, b))) << i << " " << j;
        }
    // What the prepared comparison itself decides, so a table that agreed by
    // accident would not pass unseen.
    EXPECT_EQ(keys.Compare(0, 1), 0) << "abc = ABC";
    EXPECT_LT(keys.Compare(3, 0), 0) << "ab before abc";
    EXPECT_EQ(keys.Compare(7, 8), 0) << "case ignored beyond ASCII";
    EXPECT_LT(keys.Compare(n, 5), 0) << "nil before the empty record";
}
