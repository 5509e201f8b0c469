#include "Universal/NumberText.h"
#include "Universal/VectorStuff.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "support/GeneratedLocale.h"

TEST(NumberText, Uatol)
{
    const struct { const char* text; long value; } cases[] = {
        {"  -12x", -12}, {"\t5", 0},   {"+7", 7},         {"- 5", 0},       {"", 0},
        {"abc", 0},      {"0042", 42}, {"2147483647", 2147483647},          {"-2147483648", (long)-2147483648LL},
        {"4294967296", 0},  // wraps in 32 bits
        {"2147483648", (long)-2147483648LL}, {"+-3", 0}, {"   ", 0}, {"12 34", 12},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value, uatol(c.text)) << "'" << c.text << "'";
    EXPECT_EQ(0, uatol(nullptr));
}

TEST(NumberText, UatolWithLength)
{
    const struct { const char* text; long length; long value; } cases[] = {
        {"12345", 3, 123}, {"  -9", 3, 0}, {"  -9", 4, -9}, {"77", 0, 0}, {"5\0" "6", 3, 5},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value, uatol(c.text, c.length)) << c.text << "/" << c.length;
}

// What uatol reads, without the wrap: a number a 32-bit integer cannot hold
// is told apart, and one beyond 64 bits is held at the limit.
TEST(NumberText, UatollReadsAsUatolWithoutWrapping)
{
    const struct { const char* text; int64_t value; } cases[] = {
        {"  -12x", -12},  {"+7", 7},  {"", 0},  {"abc", 0},  {"2147483647", 2147483647LL},
        {"2147483648", 2147483648LL},  {"-3000000000", -3000000000LL},  {"4294967296", 4294967296LL},
        {"9223372036854775807", INT64_MAX},  {"9223372036854775808", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},  {"-9223372036854775809", INT64_MIN},
        {"123456789012345678901234567890", INT64_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value, uatoll(c.text)) << "'" << c.text << "'";
    EXPECT_EQ(0, uatoll(nullptr));
    // A number beyond 64 bits still wraps as before where uatol reads it.
    EXPECT_EQ(uatol("18446744073709551621"), 5);
}

TEST(NumberText, UatodUsesTheCConventionsWhateverTheLocale)
{
    const struct { const char* text; double value; } cases[] = {
        {"1.5", 1.5}, {"-2.25e3", -2250.0}, {"  3.75xyz", 3.75}, {"abc", 0.0}, {"1,5", 1.0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value, uatod(c.text)) << c.text;
    EXPECT_EQ(0.0, uatod(nullptr));
    // Numbers, however they are read, give what strtod gives: the sign of a
    // zero included, and digits past what a double holds exactly.
    for (const char* whole : {"0", "-0", "+7", "613", "-2147483648", "999999999999999", "9999999999999999",
                              "12345678901234567890", "-", "+", "007", "1 ", " 1", "500.5", "-0.0", "0.25",
                              "1000000.000244140625", "0.1", "2.5e3", ".5", "5.", "1.2.3", "99999999999999.5",
                              "0.000000000000005", "123456789012.375", "7.0000000000000001"}) {
        const double expected = strtod(whole, nullptr);
        EXPECT_EQ(expected, uatod(whole)) << whole;
        EXPECT_EQ(signbit(expected), signbit(uatod(whole))) << whole;
    }
    // Digits with a point somewhere among them, many of them exact doubles.
    unsigned seed = 65;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245u + 12345u;
        char text[40];
        const unsigned long long number = (unsigned long long)(seed >> 4) * (i % 3 == 0 ? 5 * 5 * 5 : 1);
        const int decimals = (int)(seed % 7);
        int n = snprintf(text, sizeof text, "%s%llu", seed & 0x8000 ? "-" : "", number);
        if (decimals > 0 && decimals < n) {
            memmove(text + n - decimals + 1, text + n - decimals, (size_t)decimals + 1);
            text[n - decimals] = '.';
        }
        const double expected = strtod(text, nullptr), got = uatod(text);
        ASSERT_EQ(0, memcmp(&expected, &got, sizeof got)) << text;
    }

    // Under a locale with a decimal comma, the point still separates.
    const char* german = GeneratedLocale("de_DE");
    ASSERT_NE(nullptr, german);
    const std::string saved = setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(nullptr, setlocale(LC_NUMERIC, german));
    ASSERT_STREQ(",", localeconv()->decimal_point);
    EXPECT_EQ(1.5, uatod("1.5"));
    EXPECT_EQ(1.0, uatod("1,5"));
    setlocale(LC_NUMERIC, saved.c_str());
}

TEST(VectorStuff, ContainsOnlyLowBytes)
{
    VectorStuffImp* vector = VectorStuff();
    ASSERT_NE(nullptr, vector);
    EXPECT_EQ(vector, VectorStuff());  // one instance
    const struct { const char* bytes; long length; bool low; } cases[] = {
        {"plain ASCII\x7F", 12, true}, {"caf\xC3\xA9", 5, false}, {"\x80", 1, false},
        {"", 0, true}, {"ok\xFF", 2, true},  // only the range counts
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.low, vector->ContainsOnlyLowBytes(reinterpret_cast<const unsigned char*>(c.bytes),
                                                       c.length))
            << c.bytes;
    }
}
