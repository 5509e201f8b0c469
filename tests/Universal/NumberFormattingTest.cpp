/*
 * Compares number-to-text conversions with their exact expected bytes. Most tests run a table that
 * pairs a value and its format settings with a literal; one rebuilds the expected text from printf
 * over thousands of pseudorandom values instead. The plain converters must keep the decimal point
 * under a German locale, while FormatNumber takes its separators from LC_NUMERIC, so tests that
 * switch the locale do it through a guard object that puts the old one back. Many results also
 * have their encoding tag checked, since text and tag must agree.
 */
#include "Universal/NumberFormatting.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <math.h>
#include <stdio.h>

#include <random>
#include <string>
#include <vector>

#include "Universal/TextEncodingConversion.h"
#include "support/GeneratedLocale.h"

namespace {

// Copies by length rather than up to the first zero byte, so a result with a stray zero inside
// cannot pass for a shorter text.
std::string BytesOf(const string& s) { return std::string(s.CString(), s.Length()); }

string Ascii(const char* text) { return string(text); }

// Switches LC_NUMERIC to a generated locale for one test.
class NumericLocale {
public:
    // The name is copied into a std::string because a later setlocale call may overwrite the
    // buffer it returned. This happens before the body changes the locale.
    explicit NumericLocale(const char* name) : mSaved(setlocale(LC_NUMERIC, nullptr))
    {
        const char* generated = GeneratedLocale(name);
        // Stays false when the locale could not be generated or set, so a test must assert
        // active() before it expects foreign separators.
        mActive = generated && setlocale(LC_NUMERIC, generated);
    }
    // Runs also when a failed ASSERT leaves the test early, so later tests do not inherit the
    // foreign locale.
    ~NumericLocale() { setlocale(LC_NUMERIC, mSaved.c_str()); }
    bool active() const { return mActive; }

private:
    std::string mSaved;
    bool mActive;
};

}  // namespace

TEST(NumberFormatting, FormatDoubleFixedOrExp)
{
    // The precision counts decimals in fixed notation but significant digits in exponential
    // notation: -1234.5 with 3 gives "-1.23e+3". A positive exponent loses its padding zero
    // ("e+5"), a negative one keeps two digits ("e-05"). A null text marks the row whose
    // expectation is printed at run time.
    const struct { double value; bool fixed; long precision; const char* text; } cases[] = {
        {1.5, true, 2, "1.50"},
        {-0.0, true, 1, "0.0"},
        {-0.004, true, 2, "0.00"},  // rounds to zero: no sign
        {-0.006, true, 2, "-0.01"},
        {2.5, true, 0, "2"},        // printf rounds half to even
        {150000, false, 2, "1.5e+5"},
        {1, false, 1, "1e+0"},
        {0.000015, false, 2, "1.5e-05"},
        {1e100, false, 1, "1e+100"},
        {-1234.5, false, 3, "-1.23e+3"},
        {1e300, true, 0, nullptr},  // 301 digits: longer than any fixed buffer
        {INFINITY, true, 2, "inf"},
        {7, false, 0, "7e+0"},       // no digits asked: still one
        {7, true, -3, "7"},
    };
    for (const auto& c : cases) {
        string s = FormatDoubleFixedOrExp(c.value, c.fixed, c.precision);
        EXPECT_EQ(kEncodingASCII, s.GetEncoding());
        if (c.text) {
            EXPECT_EQ(c.text, BytesOf(s)) << c.value << " " << c.fixed << " " << c.precision;
        } else {
            // 1e300 prints as 301 digits, so 400 bytes hold it with its terminator.
            char expected[400];
            snprintf(expected, sizeof expected, "%.0f", c.value);
            EXPECT_EQ(expected, BytesOf(s));
        }
    }
}

TEST(NumberFormatting, DoubleStr)
{
    // Digits are significant digits: 1234.5678 with 7 has four before the point, which leaves
    // three decimals, "1234.568". Mode 0 asks for exponential notation and mode 1 for fixed; mode
    // -1 chooses by size, so 1000000 stays fixed and 10000000 becomes "1.000000e+7". Fixed
    // notation drops trailing zeros, exponential notation keeps them: 17 digits give one before
    // the point and 16 after.
    const struct { double value; long mode; long digits; const char* text; } cases[] = {
        {1234.5678, -1, 7, "1234.568"},
        {0.5, -1, 7, "0.5"},
        {10000000, -1, 7, "1.000000e+7"},
        {1000000, -1, 7, "1000000"},
        {0, -1, 7, "0"},
        {-0.0, -1, 7, "0"},
        {0.00001, -1, 7, "0.00001"},
        {0.000009, -1, 7, "9.000000e-06"},
        {-0.0000001, 1, 3, "0"},
        {-2.5, -1, 7, "-2.5"},
        {3.0, -1, 20, "3"},
        {0.25, -1, 20, "0.25"},
        {12345.5, 0, 17, "1.2345500000000000e+4"},
        {123, 1, 7, "123"},
        // More integer digits than significant digits: the integer stays
        // whole, its zeros included.
        {1000000, 1, 3, "1000000"},
        {123456789, 1, 3, "123456789"},
        // Infinities and NaN have no digits to count.
        {INFINITY, 1, 7, "inf"},
        {-INFINITY, -1, 7, "-inf"},
        {NAN, 1, 7, "nan"},
    };
    for (const auto& c : cases) {
        string s = doubleStr(c.value, c.mode, c.digits);
        EXPECT_EQ(c.text, BytesOf(s)) << c.value << " mode " << c.mode << " digits " << c.digits;
        EXPECT_EQ(kEncodingASCII, s.GetEncoding());
    }
}

TEST(NumberFormatting, DoubleStrInFixedNotationIsPrintfsTextWithoutTrailingZeros)
{
    // printf's "%.*f" with as many decimals as the digits leave, its
    // trailing zeros and point dropped: the text every fixed-notation
    // value must get, whichever way it is made.
    auto printed = [](double value, long digits) {
        long integerDigits = 0;
        // Counts the digits before the point: 123456.75 takes six divisions to fall below 1, and a
        // value under 1 counts none. Values tested are at most 1000000, seven digits, so the
        // precision passed to printf cannot go below zero even when 7 digits are asked.
        for (double q = fabs(value); q >= 1; q /= 10) ++integerDigits;
        char text[64];
        snprintf(text, sizeof text, "%.*f", (int)(digits - integerDigits), value);
        std::string s = text;
        // Without this check a whole number printed with no decimals, such as "1000000", would
        // lose its own zeros.
        if (s.find('.') != std::string::npos) {
            while (s.back() == '0') s.pop_back();
            if (s.back() == '.') s.pop_back();
        }
        return s == "-0" ? std::string("0") : s;
    };
    std::vector<double> values = {0.5, -0.5, 1000000, -1000000, 999999.999755859375, 0.000244140625, 0.0001220703125,
                                  1.0 / 3, 0.1, 2.5, 123456.75, 4095.0 / 4096, 1e-5, 0.00048828125};
    // The fixed seed yields the same values on each run, so a failure can be repeated.
    std::mt19937 random(65);
    for (int i = 0; i < 20000; ++i) {
        // Whole numbers of 2^-j, the last few beyond what is written exactly.
        const double k = (double)(long)(random() % 2000000001) - 1000000000;
        values.push_back(ldexp(k, -(int)(random() % 16)));
        values.push_back(ldexp((double)(random() % 1000001), -(int)(random() % 16)));
        // The divisor may be zero; the infinity or NaN that results is passed over by the range
        // check below.
        values.push_back((double)random() / (double)random() * (random() % 2 ? 1 : -1));
    }
    for (double value : values) {
        // Keeps to the range that mode -1 writes in fixed notation. The condition is a negated
        // "inside" test because comparisons with NaN are false, so NaN is skipped as well.
        if (!(fabs(value) >= 0.00001 && fabs(value) <= 1000000)) continue;
        for (long digits : {7L, 15L, 17L, 20L})
            ASSERT_EQ(printed(value, digits), BytesOf(doubleStr(value, -1, digits)))
                << std::hexfloat << value << " digits " << digits;
    }
}

TEST(NumberFormatting, FormatNumberLaysOutSections)
{
    // A sign shows only if the section asks for it: -5 with "#" is "5", with "-#" it is "-5", and
    // "+" also marks positive numbers but not zero. "%" scales by 100, so 0.256 becomes 25.6 and
    // rounds to "26%". After "E", "+" always writes the exponent's sign and "-" only a negative
    // one; extra exponent zeros do not pad a positive exponent. Optional decimals vanish but their
    // point stays, as in "3.".
    const struct { double value; const char* spec; const char* text; } cases[] = {
        {1234.5, "#,##0.00", "1,234.50"},
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {123, "#,##0", "123"},
        {0, "#,##0.00", "0.00"},
        {0.5, "#.##", "0.5"},
        {-5, "#", "5"},
        {-5, "-#", "-5"},
        {5, "+#", "+5"},
        {-5, "+#", "-5"},
        {0, "+#", "0"},
        {-5, "#;(#)", "(5)"},
        {5, "#;(#)", "5"},
        {0, "#;(#)", "0"},
        {0, "#;(#);\\z\\e\\r\\o", "zero"},
        {-3, "#;(#);zero", "(3)"},
        {0.256, "#%", "26%"},
        {12345, "0.00E+00", "1.23E+4"},
        {12345, "Scientific", "1.234500E+4"},
        {12345, "SCIENTIFIC", "1.234500E+4"},
        {0.00012345, "0.00e-00", "1.23e-04"},
        {12345, "0.0e-0", "1.2e4"},
        {12345, "0.0E", "1.2E+4"},
        {12345, "#.##E+0", "1.23E+4"},
        {10000, "0.00E+0", "1.00E+4"},
        {5, "\\$#", "$5"},
        {5, "$#", "5"},
        {5, "#\\;#", ";5"},  // the escaped ";" separates nothing and is shown
        {7, "000", "007"},
        {5, "000,000", "000,005"},
        {1234567, "#", "1234567"},
        {1234567, "#,#", "1,234,567"},
        {1234567, ",0", "1,234,567"},  // "," anywhere groups
        {999.999, "0.00", "1000.00"},
        {12.5, ".00", ".50"},  // no integer placeholders: no integer digits
        {3, "0.###", "3."},
        {3, "", ""},
        {2.5, "0", "2"},
        {INFINITY, "0", "inf"},
        {3.14159, "(0.0)", "(3.1)"},
    };
    for (const auto& c : cases) {
        string s = FormatNumber(c.value, Ascii(c.spec));
        EXPECT_EQ(c.text, BytesOf(s)) << c.value << " '" << c.spec << "'";
        EXPECT_EQ(kEncodingASCII, s.GetEncoding());
    }
    // The second section, negative numbers, reaches up to the third.
    EXPECT_EQ("(4)", BytesOf(FormatNumber(-4, Ascii("#;(#);z"))));
    EXPECT_EQ("4", BytesOf(FormatNumber(NAN, Ascii("#;-#;\\4"))));  // NaN takes the zero section
}

TEST(NumberFormatting, FormatNumberKeepsTheFormatsEncoding)
{
    // The length counts bytes: one backslash, three for the euro sign and eight for "#,##0.00".
    // The backslash has to cover the whole three-byte character, not just its first byte.
    string utf8 = StringFromBytes("\\\xE2\x82\xAC#,##0.00", 12, kEncodingUTF8);  // escaped euro sign
    string s = FormatNumber(1234.5, utf8);
    // The literal is split because a hex escape takes in all hex digits that follow; unsplit, the
    // "1" would become part of the last escape.
    EXPECT_EQ("\xE2\x82\xAC" "1,234.50", BytesOf(s));
    EXPECT_EQ(kEncodingUTF8, s.GetEncoding());

    // Unescaped non-ASCII characters show nothing.
    EXPECT_EQ("12", BytesOf(FormatNumber(12, StringFromBytes("\xC3\xA9#", 3, kEncodingUTF8))));

    string macRoman = StringFromBytes("\\\xA3#", 3, kEncodingMacRoman);  // pound sign
    s = FormatNumber(3, macRoman);
    EXPECT_EQ("\xA3" "3", BytesOf(s));
    EXPECT_EQ(kEncodingMacRoman, s.GetEncoding());

    // UTF-16 sections are laid out as text, not as bytes.
    string wide = ConvertEncoding(Ascii("#,##0.0"), kEncodingUTF16);
    // Stops here if the format did not become UTF-16, since the checks below would then prove
    // nothing about wide text.
    ASSERT_EQ(kEncodingUTF16, wide.GetEncoding());
    s = FormatNumber(1234.56, wide);
    EXPECT_EQ(kEncodingUTF16, s.GetEncoding());
    // Converted back to UTF-8 so that the result can be compared with a plain literal; 1234.56
    // rounds to one decimal.
    EXPECT_EQ("1,234.6", BytesOf(ConvertEncoding(s, kEncodingUTF8)));

    EXPECT_EQ(kEncodingASCII, FormatNumber(1, string()).GetEncoding());
}

TEST(NumberFormatting, SelectFormatSection)
{
    // Zero falls back to the first section when there are only two. The third section runs to the
    // end, so "a;b;c;d" gives "c;d" for zero. An escaped ";" does not separate, and an empty
    // section is returned empty rather than replaced by another.
    const struct { long sign; const char* spec; const char* section; } cases[] = {
        {1, "a", "a"},    {-1, "a", "a"},     {0, "a", "a"},
        {1, "a;b", "a"},  {-1, "a;b", "b"},   {0, "a;b", "a"},
        {1, "a;b;c", "a"}, {-1, "a;b;c", "b"}, {0, "a;b;c", "c"},
        {0, "a;b;c;d", "c;d"},
        {-1, "a\\;x;b", "b"},
        {1, ";b", ""},
        {1, "scientific", "-#.000000E+"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.section, BytesOf(SelectFormatSection(c.sign, Ascii(c.spec))))
            << c.sign << " '" << c.spec << "'";
}

TEST(NumberFormatting, FindByteFrom)
{
    string text("a.b.c");
    // The start is zero-based and itself searched: from 1 the point at 1 is found, from 2 the one
    // at 3. A negative start counts as 0, and one at or past the length, 5 here, finds nothing.
    const struct { long start; unsigned char byte; long index; } cases[] = {
        {0, '.', 1}, {1, '.', 1}, {2, '.', 3}, {4, '.', -1}, {-5, 'a', 0}, {5, 'c', -1}, {9, 'a', -1},
        {0, 'z', -1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.index, FindByteFrom(c.start, text, c.byte)) << c.start;
    EXPECT_EQ(-1, FindByteFrom(0, string(), 'a'));
}

TEST(NumberFormatting, SeparatorsInTheCLocale)
{
    string thousands, decimal, date, time;
    GetDigitSeparators(&thousands, &decimal, &date, &time);
    EXPECT_EQ(",", BytesOf(thousands));  // "C" has none: the default
    EXPECT_EQ(".", BytesOf(decimal));
    EXPECT_EQ("/", BytesOf(date));
    EXPECT_EQ(":", BytesOf(time));
    // The separators carry the UTF-8 tag even when they are plain ASCII bytes.
    EXPECT_EQ(kEncodingUTF8, thousands.GetEncoding());
    EXPECT_EQ(kEncodingUTF8, time.GetEncoding());
    GetDigitSeparators(nullptr, &decimal, nullptr, nullptr);  // nil pointers are skipped
}

TEST(NumberFormatting, DecimalCommaLocaleShowsInFormatNumberOnly)
{
    NumericLocale german("de_DE");
    ASSERT_TRUE(german.active());
    // Confirms that the generated locale really has a decimal comma; with a point the expectations
    // below would not tell the two kinds of function apart.
    ASSERT_STREQ(",", localeconv()->decimal_point);
    EXPECT_EQ("2.5", BytesOf(doubleStr(2.5, -1, 7)));
    EXPECT_EQ("1.5e+5", BytesOf(FormatDoubleFixedOrExp(150000, false, 2)));
    EXPECT_EQ("2,5", BytesOf(FormatNumber(2.5, Ascii("0.0"))));
    // In the format "," and "." keep their fixed roles as grouping mark and decimal point; only
    // the output swaps them.
    EXPECT_EQ("1.234.567,89", BytesOf(FormatNumber(1234567.891, Ascii("#,##0.00"))));
    string thousands, decimal;
    GetDigitSeparators(&thousands, &decimal, nullptr, nullptr);
    EXPECT_EQ(".", BytesOf(thousands));
    EXPECT_EQ(",", BytesOf(decimal));
}

TEST(NumberFormatting, SeparatorsOutsideAsciiMakeAnAsciiResultUtf8)
{
    // French groups digits with a narrow no-break space (U+202F), which a
    // result tagged ASCII cannot carry.
    NumericLocale french("fr_FR");
    ASSERT_TRUE(french.active());
    ASSERT_STREQ("\xE2\x80\xAF", localeconv()->thousands_sep);
    string s = FormatNumber(1234567.5, Ascii("#,##0.0"));
    // Split after each separator so that the digits that follow are not read as part of the hex
    // escape.
    EXPECT_EQ("1\xE2\x80\xAF" "234\xE2\x80\xAF" "567,5", BytesOf(s));
    EXPECT_EQ(kEncodingUTF8, s.GetEncoding());
    // Without such a separator in the result the tag stays ASCII.
    EXPECT_EQ(kEncodingASCII, FormatNumber(12, Ascii("0")).GetEncoding());
    // A format in another encoding gets the separator converted to
    // it (Latin-1 has no such space: whatever the conversion makes of it).
    string latin1 = StringFromBytes("#,##0", 5, kEncodingISOLatin1);
    s = FormatNumber(1234, latin1);
    EXPECT_EQ(kEncodingISOLatin1, s.GetEncoding());
    // The expected separator comes from the same conversion, so the check holds whatever bytes
    // stand in for the missing character.
    string separator = ConvertEncoding(StringFromBytes("\xE2\x80\xAF", 3, kEncodingUTF8), kEncodingISOLatin1);
    EXPECT_EQ("1" + BytesOf(separator) + "234", BytesOf(s));
}
