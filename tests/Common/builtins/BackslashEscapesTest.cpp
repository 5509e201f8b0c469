// Backslash escapes both ways (a table of bytes and their escaped forms,
// escapes cut short, every byte round-tripping) and key/value pairs.
#include "Common/builtins/BackslashEscapes.h"
#include "Universal/TextEncodings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the escape functions and ExtractKeyValuePairs by running tables of inputs against literal
// results. Bytes turns a std::string into the library's string with a chosen encoding and Std
// turns it back; both go by explicit length, so zero bytes inside the data survive the trip. Pairs
// makes one extraction call when constructed and frees the returned arrays when it goes out of
// scope.
string Bytes(const std::string& bytes, unsigned long encoding = kEncodingUnknown)
{
    return StringFromBytes(bytes.data(), (long)bytes.size(), encoding);
}

std::string Std(const string& s)
{
    return std::string(s.CString(), (size_t)s.Length());
}

TEST(BackslashEscapes, EncodeAndDecodeTable)
{
    struct Case {
        std::string plain, escaped;
    };
    // Escaping works byte by byte: the two UTF-8 bytes of the accented letter become two \x
    // escapes. Space and ~ stay as they are, being the ends of the printable range, while 0x7F
    // just past it is escaped. The row that starts with a zero byte needs its length of 5, since a
    // plain literal would end there.
    const Case cases[] = {
        {"a\n\xFF", "a\\n\\xFF"},
        {"\"", "\\\""},
        {"\x7F", "\\x7F"},
        {" ~", " ~"},
        {"\a\b\t\n\v\f\r'?\\", "\\a\\b\\t\\n\\v\\f\\r\\'\\?\\\\"},
        {std::string("\x00\x06\x0E\x1F\x80", 5), "\\x00\\x06\\x0E\\x1F\\x80"},
        {"caf\xC3\xA9", "caf\\xC3\\xA9"},
    };
    for (const Case& c : cases) {
        const string encoded = EncodeBackslashEscape(Bytes(c.plain, kEncodingUTF8));
        EXPECT_EQ(c.escaped, Std(encoded)) << testing::PrintToString(c.plain);
        EXPECT_EQ(kEncodingASCII, encoded.GetEncoding());
        const string decoded = DecodeBackslashEscape(Bytes(c.escaped, kEncodingASCII));
        EXPECT_EQ(c.plain, Std(decoded)) << c.escaped;
        EXPECT_EQ(kEncodingUTF8, decoded.GetEncoding());
    }
    EXPECT_TRUE(EncodeBackslashEscape(string()).IsEmpty());
    EXPECT_TRUE(DecodeBackslashEscape(string()).IsEmpty());
}

TEST(BackslashEscapes, DecodeOnlyForms)
{
    struct Case {
        std::string escaped, plain;
    };
    // At most two digits are taken, so \x41BC gives A and then the plain text BC. With no digits
    // at all, \x still yields a zero byte, hence the explicit length 2 on the expected side.
    const Case cases[] = {
        {"\\x41", "A"},
        {"\\x41BC", "ABC"},
        {"\\xg1", "\x01"},   // a byte that is no digit is skipped
        {"\\xa9z", "\xA9z"}, // lower-case digits
        {"\\nA", "\nA"},
        {"\\qA", "qA"},      // no escape: the byte itself
        {"A\\", "A\\"},      // a backslash at the end
        {"A\\x4", "A\x04"},  // cut short: the digits there are
        {std::string("A\\x", 3), std::string("A\0", 2)},
    };
    for (const Case& c : cases) {
        // The input is tagged with the default unknown encoding here, yet the result must still be
        // marked UTF-8.
        const string decoded = DecodeBackslashEscape(Bytes(c.escaped));
        EXPECT_EQ(c.plain, Std(decoded)) << c.escaped;
        EXPECT_EQ(kEncodingUTF8, decoded.GetEncoding());
    }
}

TEST(BackslashEscapes, EveryByteRoundTrips)
{
    std::string all;
    for (int b = 0; b < 256; ++b) all += (char)b;
    // Adds a backslash, an x and a backslash, which come back only if each backslash is itself
    // escaped.
    all += "\\x\\";
    // The 259 bytes are tagged UTF-16 although their number is odd, so the encoder has to work on
    // bytes and not on two-byte units.
    const string encoded = EncodeBackslashEscape(Bytes(all, kEncodingUTF16));
    EXPECT_EQ(all, Std(DecodeBackslashEscape(encoded)));
}

struct Pairs {
    int32_t count = -1;
    string* keys = nullptr;
    string* values = nullptr;
    Pairs(const char* text, const char* keyValue, const char* pair)
    {
        count = ExtractKeyValuePairs(string(text), string(keyValue), string(pair), &keys, &values);
    }
    ~Pairs()
    {
        delete[] keys;
        delete[] values;
    }
    // The arrays carry no length, so n must not exceed the slots stored; count can be smaller, as
    // it leaves out pieces without a separator.
    std::vector<std::string> Keys(int n) const { return Take(keys, n); }
    std::vector<std::string> Values(int n) const { return Take(values, n); }
    static std::vector<std::string> Take(const string* array, int n)
    {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) out.push_back(Std(array[i]));
        return out;
    }
};

TEST(KeyValuePairs, PairsFillTheArraysFromTheStart)
{
    struct Case {
        const char* text;
        const char* keyValue;
        const char* pair;
        int32_t count;
        std::vector<std::string> keys, values;  // every slot, one per piece
    };
    // In the second row junk takes no slot, so b moves up to index 1 and the last slot stays
    // empty. A second = in a piece ends the value: a=1=2 gives 1. An empty key or an empty value
    // still counts as a pair.
    const Case cases[] = {
        {"a=1&b=2", "=", "&", 2, {"a", "b"}, {"1", "2"}},
        {"a=1&junk&b=2", "=", "&", 2, {"a", "b", ""}, {"1", "2", ""}},
        {"a=1=2&b", "=", "&", 1, {"a", ""}, {"1", ""}},
        {"A=1andB=2", "=", "AND", 2, {"A", "B"}, {"1", "2"}},  // separators ignore case
        {"k:&:v&x", ":", "&", 2, {"k", ""}, {"", "v"}},
    };
    for (const Case& c : cases) {
        const Pairs p(c.text, c.keyValue, c.pair);
        EXPECT_EQ(c.count, p.count) << c.text;
        // Stops here on null arrays, because Take would index into them.
        ASSERT_TRUE(p.keys && p.values) << c.text;
        EXPECT_EQ(c.keys, p.Keys((int)c.keys.size())) << c.text;
        EXPECT_EQ(c.values, p.Values((int)c.values.size())) << c.text;
    }
}

TEST(KeyValuePairs, FewerThanTwoPiecesStoreNothing)
{
    // Even a=1, a complete pair, stores nothing while no pair separator splits the text.
    for (const char* text : {"a=1", ""}) {
        const Pairs p(text, "=", "&");
        EXPECT_EQ(0, p.count);
        EXPECT_EQ(nullptr, p.keys);
        EXPECT_EQ(nullptr, p.values);
    }
}

}  // namespace
