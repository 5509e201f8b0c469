#include "Universal/Unicode.h"

#include <gtest/gtest.h>

#include <string.h>
#include <vector>

// The generated table, to check every pair against the lookups.
#include "Universal/UnicodeCaseTable.inc"

namespace {

std::vector<unsigned char> Bytes(const char* text)
{
    return std::vector<unsigned char>(text, text + strlen(text));
}

// A heap block of exactly the text's size, so a read past its end is caught
// by the sanitizer build.
struct ExactBuffer {
    explicit ExactBuffer(std::vector<unsigned char> bytes) : size(bytes.size())
    {
        data = new unsigned char[size ? size : 1];
        memcpy(data, bytes.data(), size);
    }
    ~ExactBuffer() { delete[] data; }
    const unsigned char* begin() const { return data; }
    const unsigned char* end() const { return data + size; }
    unsigned char* data;
    size_t size;
};

std::string Mapped(void (*map)(const unsigned char*, long, unsigned char**, long*),
                   const char* text)
{
    unsigned char* out = nullptr;
    long length = -1;
    map((const unsigned char*)text, (long)strlen(text), &out, &length);
    std::string result((const char*)out, length);
    delete[] out;
    return result;
}

}  // namespace

TEST(Unicode, CaseTableHasTheUnicode32SimpleFoldings)
{
    ASSERT_EQ(724, kUnicodeCasePairCount);
    EXPECT_EQ(0x0041, kUnicodeCaseUpper[0]);
    EXPECT_EQ(0xFF3A, kUnicodeCaseUpper[kUnicodeCasePairCount - 1]);
    for (int i = 0; i < kUnicodeCasePairCount; ++i) {
        if (i > 0) {
            EXPECT_LT(kUnicodeCaseUpper[i - 1], kUnicodeCaseUpper[i]) << i;
        }
        // Every upper code point occurs once, so lower-casing it finds its pair.
        EXPECT_EQ(kUnicodeCaseLower[i], UnicodeCharToLower(kUnicodeCaseUpper[i])) << i;
    }
    const struct { unsigned long upper, lower; } rows[] = {
        {0x00B5, 0x03BC}, {0x017F, 0x0073}, {0x0345, 0x03B9}, {0x1F88, 0x1F80},
        {0x212A, 0x006B}, {0x0399, 0x03B9}, {0x1FBE, 0x03B9}, {0x03F2, 0x03C3}};
    for (const auto& row : rows)
        EXPECT_EQ(row.lower, UnicodeCharToLower(row.upper)) << std::hex << row.upper;
}

TEST(Unicode, CaseLookupsPreferTheSmallestPair)
{
    const struct { unsigned long (*map)(unsigned long); unsigned long in, out; } cases[] = {
        {UnicodeCharToUpper, 0x00E9, 0x00C9},   {UnicodeCharToLower, 0x212A, 0x006B},
        {UnicodeCharToUpper, 0x006B, 0x004B},   {UnicodeCharToUpper, 0x03BC, 0x00B5},
        {UnicodeCharToUpper, 0x03B9, 0x0345},   {UnicodeCharToUpper, 0x10428, 0x10428},
        {UnicodeCharToLower, 0x10400, 0x10400}, {UnicodeCharToUpper, 0x212A, 0x212A},
        {UnicodeCharToLower, 0x0061, 0x0061},   {UnicodeCharToUpper, 0x0031, 0x0031},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.out, c.map(c.in)) << std::hex << c.in;

    EXPECT_EQ(-1, UnicodeCharCompare('a', 'B', true));
    EXPECT_EQ(1, UnicodeCharCompare('a', 'B', false));
    EXPECT_EQ(0, UnicodeCharCompare(0x00E9, 0x00C9, true));
    EXPECT_EQ(0, UnicodeCharCompare(0x10428, 0x10428, false));
}

TEST(Unicode, EncodeWritesTheFormAndANul)
{
    const struct { unsigned long cp; std::vector<unsigned char> bytes; } cases[] = {
        {0x41, {0x41}},
        {0x7FF, {0xDF, 0xBF}},
        {0x20AC, {0xE2, 0x82, 0xAC}},
        {0xFFFF, {0xEF, 0xBF, 0xBF}},
        {0x10000, {0xF0, 0x90, 0x80, 0x80}},
        {0x1FFFFF, {0xF7, 0xBF, 0xBF, 0xBF}},
        {0x200000, {}},
    };
    for (const auto& c : cases) {
        unsigned char out[6];
        memset(out, 0xAA, sizeof out);
        ASSERT_EQ(c.bytes.size(), UTF8Encode(c.cp, out)) << std::hex << c.cp;
        EXPECT_EQ(c.bytes, std::vector<unsigned char>(out, out + c.bytes.size()));
        EXPECT_EQ(0, out[c.bytes.size()]);
        // Decoding gives the code point back.
        if (!c.bytes.empty()) {
            EXPECT_EQ(c.cp, UTF8Decode(out, out + c.bytes.size()));
        }
    }
}

TEST(Unicode, DecodingFollowsTheLeadByteAndStopsAtTheEnd)
{
    // Continuation bytes are taken as they come; a stray continuation byte
    // leads a four-byte read.
    {
        ExactBuffer b({0xC3, 0x41});
        EXPECT_EQ(0xC1u, UTF8Decode(b.begin(), b.end()));
    }
    {
        ExactBuffer b({0x80, 0x80, 0x80, 0x41, 0x42});
        const unsigned char* cursor = b.begin();
        EXPECT_EQ(0x01u, UTF8DecodeAndAdvance(cursor, b.end()));
        EXPECT_EQ(b.begin() + 4, cursor);
    }
    // Sequences cut off by the end of the text: nothing beyond it is read,
    // the missing bits are zero and the cursor stops at the end.
    const struct { std::vector<unsigned char> bytes; unsigned long cp; } cut[] = {
        {{0xE2, 0x82}, 0x2080},
        {{0xC3}, 0xC0},
        {{0xF0}, 0},
        {{0xF0, 0x90, 0x80}, 0x10000},
    };
    for (const auto& c : cut) {
        ExactBuffer b(c.bytes);
        const unsigned char* cursor = b.begin();
        EXPECT_EQ(c.cp, UTF8DecodeAndAdvance(cursor, b.end()));
        EXPECT_EQ(b.end(), cursor);
        EXPECT_EQ(0u, UTF8DecodeAndAdvance(cursor, b.end()));
        EXPECT_EQ(b.end(), cursor);
    }
}

TEST(Unicode, AdvanceAndBackupWalkWholeCharacters)
{
    ExactBuffer b(Bytes("a\xC3\xA9\xE2\x82\xAC"));  // a, e acute, euro: 3 characters
    const unsigned char* cursor = b.begin();
    AdvanceUTF8(cursor, b.end(), 2);
    EXPECT_EQ(b.begin() + 3, cursor);
    AdvanceUTF8(cursor, b.end(), 5);
    EXPECT_EQ(b.end(), cursor);
    BackupUTF8(cursor, b.begin(), 1);
    EXPECT_EQ(b.begin() + 3, cursor);
    BackupUTF8(cursor, b.begin(), 5);
    EXPECT_EQ(b.begin(), cursor);
}

TEST(Unicode, CaseMappingOfUTF8Buffers)
{
    EXPECT_EQ("Hello World", Mapped(UTF8Capitalize, "hello wORLD"));
    EXPECT_EQ("A\tB\nC", Mapped(UTF8Capitalize, "a\tb\nc"));
    EXPECT_EQ("\xC3\x89T\xC3\x89", Mapped(UTF8ToUpper, "\xC3\xA9t\xC3\xA9"));
    // Kelvin sign (3 bytes) lower-cases to k (1 byte); long s to s.
    EXPECT_EQ("k s", Mapped(UTF8ToLower, "\xE2\x84\xAA \xC5\xBF"));
    EXPECT_EQ("", Mapped(UTF8ToUpper, ""));

    // With only the length pointer the bytes are counted and the buffer
    // released.
    long length = 0;
    UTF8ToUpper((const unsigned char*)"abc", 3, nullptr, &length);
    EXPECT_EQ(3, length);
    // With neither pointer nothing happens.
    UTF8ToLower((const unsigned char*)"abc", 3, nullptr, nullptr);

    // A sequence cut off at the end of the source is mapped without reading
    // past it.
    ExactBuffer cut({'a', 0xE2, 0x82});
    unsigned char* out = nullptr;
    UTF8ToUpper(cut.begin(), (long)cut.size, &out, &length);
    EXPECT_EQ(4, length);
    EXPECT_EQ('A', out[0]);
    delete[] out;
}

TEST(Unicode, CaselessTestAndComparison)
{
    EXPECT_TRUE(UTF8IsCaseless((const unsigned char*)"123 !", 5));
    EXPECT_FALSE(UTF8IsCaseless((const unsigned char*)"a1", 2));
    EXPECT_TRUE(UTF8IsCaseless((const unsigned char*)"", 0));
    EXPECT_FALSE(UTF8IsCaseless((const unsigned char*)"\xE2\x84\xAA", 3));

    const struct { const char* a; const char* b; bool caseless; int order; } cases[] = {
        {"abc", "ABCD", true, -1},
        {"abc", "ABC", true, 0},
        {"abc", "ABC", false, 1},
        {"k", "\xE2\x84\xAA", true, -1},  // Kelvin sign upper-cases to itself
        {"\xC3\xA9", "\xC3\x89", true, 0},
        {"b", "a\xC3\xA9", true, 1},
        {"", "", true, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.order, UTF8StringCompare((const unsigned char*)c.a, (long)strlen(c.a),
                                             (const unsigned char*)c.b, (long)strlen(c.b),
                                             c.caseless))
            << c.a << " / " << c.b;
    }
}

TEST(Unicode, UCS2FunctionsTakeUnalignedUnits)
{
    // "hi wORLD" as UTF-16 from an odd address, as in a string's buffer.
    const char* text = "hi wORLD";
    std::vector<unsigned char> raw(1 + 2 * strlen(text));
    for (size_t i = 0; i < strlen(text); ++i) {
        raw[1 + 2 * i] = (unsigned char)text[i];
        raw[2 + 2 * i] = 0;
    }
    const unsigned short* units = (const unsigned short*)(raw.data() + 1);
    long byteLength = (long)(2 * strlen(text));

    unsigned short* title = UCS2Capitalize(units, byteLength);
    unsigned short* upper = UCS2ToUpper(units, byteLength);
    unsigned short* lower = UCS2ToLower(units, byteLength);
    std::string t, u, l;
    for (long i = 0; i < byteLength / 2; ++i) {
        t += (char)title[i];
        u += (char)upper[i];
        l += (char)lower[i];
    }
    EXPECT_EQ("Hi World", t);
    EXPECT_EQ("HI WORLD", u);
    EXPECT_EQ("hi world", l);
    EXPECT_EQ(0, UCS2StringCompare(units, byteLength, upper, byteLength, true));
    EXPECT_EQ(1, UCS2StringCompare(units, byteLength, upper, byteLength, false));
    EXPECT_EQ(-1, UCS2StringCompare(upper, byteLength - 2, units, byteLength, true));
    delete[] title;
    delete[] upper;
    delete[] lower;
}
