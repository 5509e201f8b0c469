#include "Universal/TextEncodingConversion.h"
#include "Universal/StringEntryPoints.h"

#include <gtest/gtest.h>

#include <iconv.h>
#include <link.h>
#include <string.h>

#include "support/AlertRecorder.h"

namespace {

string Tagged(const std::string& bytes, unsigned long encoding)
{
    return StringFromBytes(bytes.data(), (long)bytes.size(), encoding);
}

std::string BytesOf(const string& s)
{
    return std::string(s.CString(), s.Length());
}

string Converted(const std::string& bytes, unsigned long from, unsigned long to)
{
    string source = Tagged(bytes, from);
    stringStorage* r = ConvertTextUnix(source.GetStringStorage(), from, to);
    string result(r);
    stringStorage::RemoveReference(r);
    return result;
}

}  // namespace

TEST(TextEncodingConversion, EveryNamedEncodingOpensBothWays)
{
    const unsigned long codes[] = {
        0x0000, 0x0007, 0x001D, 0x0100, 0x0201, 0x0202, 0x0203, 0x0204, 0x0205, 0x0206,
        0x0207, 0x0208, 0x0209, 0x020F, 0x0400, 0x0405, 0x0406, 0x0410, 0x0411, 0x0412,
        0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C,
        0x041D, 0x0420, 0x0A01, 0x0421, 0x0631, 0x0422, 0x0423, 0x0500, 0x0501, 0x0502,
        0x0503, 0x0504, 0x0505, 0x0506, 0x0507, 0x0508, 0x0510, 0x0600, 0x0820, 0x0920,
        0x0C01, 0x0C02, 0x08000100, 0xFFFF};
    for (unsigned long code : codes) {
        const char* name = IconvNameForEncoding(code);
        ASSERT_NE(nullptr, name) << std::hex << code;
        for (bool toName : {true, false}) {
            iconv_t cd = toName ? iconv_open(name, "UTF8") : iconv_open("UTF8", name);
            EXPECT_NE((iconv_t)-1, cd) << name;
            if (cd != (iconv_t)-1)
                iconv_close(cd);
        }
    }
    EXPECT_STREQ("ISO_8859-1", IconvNameForEncoding(kEncodingUnknown));
    EXPECT_STREQ("ISO_8859-15:1998", IconvNameForEncoding(0x020F));
    EXPECT_STREQ("CP864", IconvNameForEncoding(0x0419));
    EXPECT_STREQ("CP1258", IconvNameForEncoding(0x0508));
    EXPECT_EQ(nullptr, IconvNameForEncoding(1));
    EXPECT_EQ(nullptr, IconvNameForEncoding(0x020A));
}

TEST(TextEncodingConversion, ConvertsThroughIconv)
{
    const struct { std::string in; unsigned long from, to; std::string out; } cases[] = {
        {"\xC3\xA9", kEncodingUTF8, kEncodingISOLatin1, "\xE9"},
        {"\x8E" "a", kEncodingMacRoman, kEncodingUTF16, std::string("\xE9\0a\0", 4)},
        {"\xE9", kEncodingUnknown, kEncodingUTF8, "\xC3\xA9"},
        {"\xE2\x82\xAC", kEncodingUTF8, 0x020F, "\xA4"},
        {"\xE2\x82\xAC", kEncodingUTF8, 0x0500, "\x80"},
        {"\xD0\x96", kEncodingUTF8, 0x0007, "\x86"},
        // Invalid and incomplete input becomes "?" one byte at a time.
        {"abc\xC3", kEncodingUTF8, kEncodingISOLatin1, "abc?"},
        {"a\xFF\xFE" "b", kEncodingUTF8, kEncodingISOLatin1, "a??b"},
        {"\xE2\x82\xAC", kEncodingUTF8, kEncodingISOLatin1, "???"},
        // In the target's own "?": two bytes in UTF-16, 0x6F in EBCDIC.
        {"a\xFF" "b", kEncodingUTF8, kEncodingUTF16, std::string("a\0?\0b\0", 6)},
        {"a\xFF", kEncodingUTF8, 0x0C01, "\x81\x6F"},
        // A UTF-16 source is skipped by whole units: a lone surrogate is one "?".
        {std::string("a\0\0\xD8" "b\0", 6), kEncodingUTF16, kEncodingUTF8, "a?b"},
        {std::string("a\0b", 3), kEncodingUTF16, kEncodingUTF8, "a?"},
        // A stateful target ends in its initial state, also around a "?".
        {"\xE3\x81\x82", kEncodingUTF8, 0x0820, "\x1B$B$\"\x1B(B"},
        {"\xE3\x81\x82\xFF", kEncodingUTF8, 0x0820, "\x1B$B$\"\x1B(B?"},
    };
    for (const auto& c : cases) {
        string out = Converted(c.in, c.from, c.to);
        EXPECT_EQ(c.out, BytesOf(out)) << c.in;
        EXPECT_EQ(c.to, out.GetEncoding()) << c.in;
        const unsigned char* b = out.PString();
        EXPECT_EQ(StringLengthByte(out.Length()), b[0]);
        EXPECT_EQ(0, b[1 + out.Length()]);
        EXPECT_EQ(0, b[2 + out.Length()]);  // a UTF-16 text ends with a 16-bit zero
    }
}

TEST(TextEncodingConversion, WhatCannotBeConvertedKeepsItsOwnTag)
{
    // No iconv name for code 1: the same record comes back, with its own tag.
    string source = Tagged("\xE9", kEncodingMacRoman);
    stringStorage* r = ConvertTextUnix(source.GetStringStorage(), kEncodingMacRoman, 1);
    EXPECT_EQ(source.GetStringStorage(), r);
    EXPECT_EQ(2, r->refCount);
    EXPECT_EQ(kEncodingMacRoman, r->encoding);
    stringStorage::RemoveReference(r);
    EXPECT_EQ(nullptr, ConvertTextUnix(nullptr, kEncodingMacRoman, kEncodingUTF8));

    string converted = ConvertEncoding(Tagged("\xE9", kEncodingMacRoman), 1);
    EXPECT_EQ(kEncodingMacRoman, converted.GetEncoding());
    // Pure 7-bit text is only re-tagged.
    EXPECT_EQ(1u, ConvertEncoding(Tagged("abc", kEncodingMacRoman), 1).GetEncoding());

    // Joining such a text with UTF-8 cannot claim UTF-8 for its bytes.
    string a = Tagged("\xE9", 1);
    string b = Tagged("\xC3\xA9", kEncodingUTF8);
    string ca = a, cb = b;
    EXPECT_EQ(kEncodingUnknown, ConvertToSameEncoding(&ca, &cb));
    string joined = a + b;
    EXPECT_EQ("\xE9\xC3\xA9", BytesOf(joined));
    EXPECT_EQ(kEncodingUnknown, joined.GetEncoding());

    // When the second side cannot be converted, the first is not left
    // converted either: the pair stays as it was, whichever side comes first.
    string latin = Tagged("\xE9t\xE9", kEncodingISOLatin1);
    string cl = latin, ca2 = a;
    EXPECT_EQ(kEncodingUnknown, ConvertToSameEncoding(&cl, &ca2));
    EXPECT_EQ("\xE9t\xE9", BytesOf(cl));
    EXPECT_EQ(kEncodingISOLatin1, cl.GetEncoding());
    EXPECT_EQ("\xE9", BytesOf(ca2));
    EXPECT_EQ("\xE9t\xE9\xE9", BytesOf(latin + a));
    const int order = RuntimeStringCompare(latin.GetStringStorage(), a.GetStringStorage());
    EXPECT_EQ(order, -RuntimeStringCompare(a.GetStringStorage(), latin.GetStringStorage()));
}

TEST(TextEncodingConversion, ConvertEncodingRetagsSevenBitTextAndCaches)
{
    // ASCII-tagged text is copied unchanged and re-tagged, whatever its bytes.
    string ascii = Tagged("a\xE9", kEncodingASCII);
    string mac = ConvertEncoding(ascii, kEncodingMacRoman);
    EXPECT_EQ("a\xE9", BytesOf(mac));
    EXPECT_EQ(kEncodingMacRoman, mac.GetEncoding());
    EXPECT_NE(ascii.GetStringStorage(), mac.GetStringStorage());

    // UTF-16 targets always go through iconv.
    string wide = ConvertEncoding(string("ab"), kEncodingUTF16);
    EXPECT_EQ(std::string("a\0b\0", 4), BytesOf(wide));

    // Same record, same target: the same result record.
    string s = Tagged("\xC3\xA9", kEncodingUTF8);
    string first = ConvertEncoding(s, kEncodingISOLatin1);
    string second = ConvertEncoding(s, kEncodingISOLatin1);
    EXPECT_EQ(first.GetStringStorage(), second.GetStringStorage());
    EXPECT_NE(first.GetStringStorage(), ConvertEncoding(s, kEncodingMacRoman).GetStringStorage());

    // Nothing to do: the string itself.
    EXPECT_EQ(s.GetStringStorage(), ConvertEncoding(s, kEncodingUnknown).GetStringStorage());
    EXPECT_EQ(s.GetStringStorage(), ConvertEncoding(s, kEncodingUTF8).GetStringStorage());
    EXPECT_EQ(nullptr, ConvertEncoding(string(), kEncodingUTF8).GetStringStorage());
}

// How many objects the dynamic loader has loaded into the process so far.
unsigned long long LoadedObjects()
{
    unsigned long long adds = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            *static_cast<unsigned long long*>(data) = info->dlpi_adds;
            return 1;
        },
        &adds);
    return adds;
}

// Converting text whose encodings keep changing loads the system's
// conversion modules once: a converter closed after each use lets a module
// no conversion holds be unloaded, and the next conversion loads it again.
// Invalid bytes are converted too: the "?" put in their place has a
// conversion of its own.
TEST(TextEncodingConversion, ConversionModulesAreLoadedOnce)
{
    const unsigned long codes[] = {kEncodingISOLatin1, kEncodingUTF16, 0x020F, kEncodingMacRoman, 0x0420,
                                   0x0500,             0x0400,         0x0C01, 0x0920,            kEncodingUTF8};
    const std::string text = "caf\xE9 \x80\xA4\xFF\xC3";
    auto convertEveryPair = [&] {
        for (unsigned long from : codes)
            for (unsigned long to : codes)
                if (from != to) Converted(text, from, to);
    };
    convertEveryPair();
    const unsigned long long loaded = LoadedObjects();
    for (int round = 0; round < 3; ++round) convertEveryPair();
    EXPECT_EQ(LoadedObjects(), loaded);
}

TEST(TextEncodingConversion, CommonEncoding)
{
    const struct { unsigned long a, b; bool fallback; unsigned long common; } cases[] = {
        {0x0600, 0x0201, false, 0x0201},         {0x0201, 0x0600, false, 0x0201},
        {0x0201, 0x0000, false, 0xFFFF},         {0x0201, 0x0000, true, 0x08000100},
        {0x0100, 0x0201, true, 0x0100},          {0x0100, 0x08000100, true, 0x08000100},
        {0x0600, 0x08000100, false, 0x08000100}, {0x0600, 0x0100, false, 0xFFFF},
        {0x0600, 0x0103, true, 0x08000100},      {0x0201, 0x0201, false, 0x0201},
        {0x0600, 0xFFFF, false, 0xFFFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.common, CommonEncoding(c.a, c.b, c.fallback)) << std::hex << c.a << " " << c.b;
}

TEST(TextEncodingConversion, ConvertToSameEncoding)
{
    string empty;
    string latin = Tagged("\xE9", kEncodingISOLatin1);
    string other = empty;
    EXPECT_EQ(kEncodingASCII, ConvertToSameEncoding(&empty, &other));
    EXPECT_EQ(kEncodingISOLatin1, ConvertToSameEncoding(&empty, &latin));
    EXPECT_EQ(kEncodingISOLatin1, ConvertToSameEncoding(&latin, &empty));

    string unknown = Tagged("\xE9", kEncodingUnknown);
    string mac = Tagged("\x8E", kEncodingMacRoman);
    EXPECT_EQ(kEncodingUnknown, ConvertToSameEncoding(&unknown, &mac));
    EXPECT_EQ(kEncodingMacRoman, mac.GetEncoding());

    string ascii("a");
    EXPECT_EQ(kEncodingMacRoman, ConvertToSameEncoding(&ascii, &mac));
    EXPECT_EQ(kEncodingASCII, ascii.GetEncoding());  // nothing converted

    EXPECT_EQ(kEncodingUTF8, ConvertToSameEncoding(&latin, &mac));
    EXPECT_EQ("\xC3\xA9", BytesOf(latin));
    EXPECT_EQ("\xC3\xA9", BytesOf(mac));

    string wide = ConvertEncoding(string("x"), kEncodingUTF16);
    string latin2 = Tagged("\xE9", kEncodingISOLatin1);
    EXPECT_EQ(kEncodingUTF16, ConvertToSameEncoding(&latin2, &wide));
    EXPECT_EQ(std::string("\xE9\0", 2), BytesOf(latin2));

    AlertRecorder alerts;
    EXPECT_EQ(kEncodingUnknown, ConvertToSameEncoding(&latin, nullptr));
    EXPECT_TRUE(alerts.firedOnce("../Universal/TextEncodingUtil", 1256, "s1 and s2"));
}

TEST(TextEncodingConversion, SystemAndFontEncodings)
{
    EXPECT_EQ(kEncodingISOLatin1, GetSystemEncoding());
    EXPECT_EQ(kEncodingISOLatin1, GetEncodingFromFont(string("Sans")));
    EXPECT_EQ(kEncodingISOLatin1, GetEncodingFromFont(string()));
    string s("x");
    EXPECT_EQ(s.GetStringStorage(), ConvertToSystemEncoding(s).GetStringStorage());

    unsigned long base, variant, format;
    GetEncodingAttributes(kEncodingUTF8, &base, &variant, &format);
    EXPECT_EQ(0x0100u, base);
    EXPECT_EQ(0u, variant);
    EXPECT_EQ(2u, format);
    GetEncodingAttributes(0x0201, &base, &variant, &format);
    EXPECT_EQ(0x0201u, base);
    EXPECT_EQ(0u, format);
}
