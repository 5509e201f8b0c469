/*
 * Checks the conversions of numbers, four-character codes and raw integers to strings, and of
 * codes back again. Results are compared byte for byte, and in many cases by encoding too. One
 * test switches the process-wide numeric locale and has to restore it for the tests that follow.
 */
#include "Universal/ValueStrings.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <string.h>

#include "support/GeneratedLocale.h"

namespace {

std::string BytesOf(const string& s)
{
    // The explicit length keeps zero bytes, which the bit strings contain.
    return std::string(s.CString(), s.Length());
}

}  // namespace

TEST(ValueStrings, NumbersInDecimalAndHexadecimal)
{
    const struct { string s; const char* text; } cases[] = {
        {ultoa(-5), "-5"},
        {ultoa(0), "0"},
        {ultoa(2147483647L), "2147483647"},
        {ultoa(-2147483647L - 1), "-2147483648"},
        {ultohexa(255), "000000FF"},
        {ultohexa(0xDEADBEEFUL), "DEADBEEF"},
        {udtoa(1.5, false), "1.5"},
        {udtoa(1.5, true), "1.500000e+00"},
        {udtoa(-0.0, false), "0"},
        {udtoa(1e20, false), "1e+20"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, BytesOf(c.s));
        EXPECT_EQ(kEncodingASCII, c.s.GetEncoding());
    }
}

TEST(ValueStrings, NumbersUseTheCConventionsInAnyLocale)
{
    const char* german = GeneratedLocale("de_DE");
    ASSERT_NE(nullptr, german);
    // Copied into a std::string because a later setlocale call may overwrite the text its pointer
    // refers to.
    const std::string saved = setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(nullptr, setlocale(LC_NUMERIC, german));
    ASSERT_STREQ(",", localeconv()->decimal_point);
    EXPECT_EQ("1.5", BytesOf(udtoa(1.5, false)));
    EXPECT_EQ("2.500000e-01", BytesOf(udtoa(0.25, true)));
    setlocale(LC_NUMERIC, saved.c_str());
}

TEST(ValueStrings, FourCharCodes)
{
    string text = FourCharCodeToString(0x54584554);
    EXPECT_EQ("TEXT", BytesOf(text));
    EXPECT_EQ(kEncodingMacRoman, text.GetEncoding());
    EXPECT_EQ(0x54584554u, StringToFourCharCode(text));
    EXPECT_EQ(0x54584554u, StringToFourCharCode(string("TEXT")));
    // Converted to Mac Roman first: UTF-8 e acute is one Mac Roman byte.
    string utf8 = StringFromBytes("ab\xC3\xA9" "c", 5, kEncodingUTF8);
    // The first character lands in the lowest byte: 61, 62, 8E, 63 read upwards give 0x638E6261.
    // Five UTF-8 bytes pass because the length of four is judged after conversion.
    EXPECT_EQ(0x638E6261u, StringToFourCharCode(utf8));
    EXPECT_EQ(0x3F3F3F3Fu, StringToFourCharCode(string("abc")));
    EXPECT_EQ(0x3F3F3F3Fu, StringToFourCharCode(string("abcde")));
    EXPECT_EQ(0x3F3F3F3Fu, StringToFourCharCode(string()));
}

TEST(ValueStrings, BitStrings)
{
    // The two writers differ in order: the short puts its low byte first, the long its high byte.
    string s = WriteShortAsBits(0x0102);
    EXPECT_EQ(std::string("\x02\x01", 2), BytesOf(s));
    EXPECT_EQ(kEncodingASCII, s.GetEncoding());
    string l = WriteLongAsBits(0x01020304);
    EXPECT_EQ(std::string("\x01\x02\x03\x04", 4), BytesOf(l));
    string high = WriteLongAsBits(0xFF0080FE);
    EXPECT_EQ(std::string("\xFF\x00\x80\xFE", 4), BytesOf(high));
    EXPECT_EQ(kEncodingASCII, high.GetEncoding());
}
