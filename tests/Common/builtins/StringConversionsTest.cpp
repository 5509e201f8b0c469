// Numbers and text: Val and the IsNumeric test, the radix prefixes, CDbl in
// the user's locale, Str, Format, Chr, ChrB, the Trim family and the
// removal of mnemonic ampersands.
#include "Common/builtins/StringConversions.h"
#include "Common/builtins/StripAmpersand.h"
#include "Universal/StringEntryPoints.h"

#include "support/GeneratedLocale.h"

#include <gtest/gtest.h>

#include <locale.h>

#include <string>

namespace {

// The length is passed explicitly because UTF-16 text contains zero bytes, which would end a C
// string early.
string Text(const std::string& bytes, unsigned long encoding = kEncodingASCII)
{
    string text;
    text.ConstructFromBuffer(bytes.data(), (long)bytes.size());
    text.SetEncoding(encoding);
    return text;
}

// Built from the stored length for the same reason: comparisons cover zero bytes inside the text
// and at its end.
std::string Bytes(const string& text)
{
    return std::string(text.CString(), (size_t)text.Length());
}

// Reads the record a function returned and reports its encoding if asked. The record is handed to
// OwningString, and no caller releases it afterwards.
std::string Take(stringStorage* record, unsigned long* encoding = nullptr)
{
    const string text = OwningString(record);
    if (encoding) *encoding = text.GetEncoding();
    return Bytes(text);
}

TEST(StringConversionsTest, ValReadsDecimalAndRadixNumbers)
{
    // An error does not void the value: "12abc" gives 12 with error 1. A comma ends a plain number
    // without an error, so "1,234" gives 1, but "1.5,0" reports one. "&hFFFFFFFF" fills all 32
    // bits and reads as the signed value -1.
    const struct {
        const char* text;
        double value;
        int32_t error;
    } cases[] = {
        {"&hFF", 255, 0},     {"&h", 0, 0},          {"&o17", 15, 0},      {"&b101", 5, 0},
        {"&hFFFFFFFF", -1, 0}, {"&HfF", 255, 0},     {"&x1", 0, 1},        {"&h1G", 1, 1},
        {"&o8", 0, 1},        {"&b102", 2, 1},      {"12", 12, 0},        {" 12", 12, 0},
        {"1,234", 1, 0},      {"-.5", -0.5, 0},      {"5.", 5, 0},         {"1e", 1, 0},
        {"1e+", 1, 0},        {"1e+2 5", 100, 0},    {"1.5e3", 1500, 0},   {"1d5", 1, 0},
        {"12 ", 12, 1},       {"1.5e", 1.5, 1},      {"1.5,0", 1.5, 1},    {"-", 0, 1},
        {".", 0, 1},          {"", 0, 1},            {"  ", 0, 1},         {"12abc", 12, 1},
        {"+", 0, 1},          {"1.2.3", 1.2, 1},     {"\t7", 7, 0},        {"&", 0, 1},
    };
    for (const auto& c : cases) {
        const string text(c.text);
        // Starts at a value no case expects, so both 0 and 1 have to be written by the call.
        int32_t error = -1;
        EXPECT_EQ(StringValHelper(text.GetStringStorage(), &error), c.value) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        // The plain form returns the same value and has no way to report the error.
        EXPECT_EQ(StringVal(text.GetStringStorage()), c.value) << c.text;
    }
    int32_t error = -1;
    EXPECT_EQ(StringValHelper(nullptr, &error), 0.0);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(StringVal(nullptr), 0.0);

    // UTF-16 text is read in its UTF-8 form.
    const std::u16string wide = u"-2.5";
    // Four UTF-16 units take 8 bytes. The temporary string lives until the end of this statement,
    // which keeps the storage pointer valid during the call.
    EXPECT_EQ(StringVal(Text(std::string((const char*)wide.data(), 8), kEncodingUTF16).GetStringStorage()), -2.5);

    // The "C" point whatever the process locale.
    const char* german = GeneratedLocale("de_DE");
    // This part is left out where the German locale cannot be provided.
    if (german) {
        // Copied at once, because a later setlocale call may overwrite the text that the returned
        // pointer refers to.
        const std::string saved = setlocale(LC_NUMERIC, nullptr);
        ASSERT_TRUE(setlocale(LC_NUMERIC, german));
        // A reader that followed the locale would expect a decimal comma, stop at the point and
        // return 1.
        EXPECT_EQ(StringVal(string("1.5").GetStringStorage()), 1.5);
        setlocale(LC_NUMERIC, saved.c_str());
    }
}

TEST(StringConversionsTest, RadixReadersGoOnAfterBadDigits)
{
    const unsigned char text[] = "1z2";
    int32_t error = 0;
    // The 'z' sets the error but adds no digit and does not stop the reading: 1, then 1 * 16 + 2 =
    // 0x12.
    EXPECT_EQ(HexVal(text, 3, &error), 0x12);
    EXPECT_EQ(error, 1);
    // The error is still 1 from the previous call, so this also shows that success writes 0.
    EXPECT_EQ(OctVal((const unsigned char*)"777", 3, &error), 0777);
    EXPECT_EQ(error, 0);
    // The error pointer is optional.
    EXPECT_EQ(BinVal((const unsigned char*)"1111", 4, nullptr), 15);
    // Nine hex digits need 36 bits. The leading 1 is shifted out and the low 32 bits stay.
    EXPECT_EQ(HexVal((const unsigned char*)"123456789", 9, nullptr), (int32_t)0x23456789) << "wraps";
}

// Switches the whole process to a generated locale for the length of a scope. The old name is
// copied before the change and set again in the destructor, so a failed assertion that leaves the
// test early also restores it.
class Locale {
public:
    explicit Locale(const char* name) : mSaved(setlocale(LC_ALL, nullptr))
    {
        const char* generated = GeneratedLocale(name);
        // If no locale could be generated, setlocale is not called and the old one stays in force.
        // Users must test active() before relying on the separators.
        mActive = generated && setlocale(LC_ALL, generated);
    }
    ~Locale() { setlocale(LC_ALL, mSaved.c_str()); }
    bool active() const { return mActive; }

private:
    std::string mSaved;
    bool mActive;
};

TEST(StringConversionsTest, CDblAndCStrUseTheUsersSeparators)
{
    // Even in the C locale, which defines no thousands separator, the comma is skipped as one.
    EXPECT_EQ(runCDbl(string("1,234.5").GetStringStorage()), 1234.5) << "the C locale";
    EXPECT_EQ(runCDbl(nullptr), 0.0);
    EXPECT_EQ(Bytes(CStrFromDouble(2.5)), "2.5");
    {
        // The block ends this locale before the next one begins, so the two restore in the right
        // order.
        Locale english("en_US");
        ASSERT_TRUE(english.active());
        EXPECT_EQ(runCDbl(string("1,234.5").GetStringStorage()), 1234.5);
        EXPECT_EQ(Bytes(CStrFromDouble(2.5)), "2.5");
    }
    {
        Locale german("de_DE");
        ASSERT_TRUE(german.active());
        EXPECT_EQ(runCDbl(string("1.234,5").GetStringStorage()), 1234.5);
        EXPECT_EQ(runCDbl(string("-0,25").GetStringStorage()), -0.25);
        const string text = CStrFromDouble(1234.5);
        // CStr takes the decimal comma from the locale but inserts no thousands separator. Str,
        // checked below, ignores the locale.
        EXPECT_EQ(Bytes(text), "1234,5");
        EXPECT_EQ(text.GetEncoding(), kEncodingASCII);
        EXPECT_EQ(Take(StringStr(2.5)), "2.5") << "Str keeps the point";
    }
}

TEST(StringConversionsTest, StrFormatChrAndChrB)
{
    // Six significant digits are written plainly, but the seven of 1234567 bring the exponent
    // form, with no zero padding in the exponent.
    const struct {
        double value;
        const char* text;
    } numbers[] = {{2.5, "2.5"}, {-3, "-3"}, {1234567, "1.234567e+6"}, {0, "0"}};
    for (const auto& n : numbers) EXPECT_EQ(Take(StringStr(n.value)), n.text) << n.value;
    // The pattern asks for thousands groups and exactly two decimals, so a zero is added after the
    // 5.
    EXPECT_EQ(Take(StringFormat(1234.5, string("#,##0.00").GetStringStorage())), "1,234.50");

    unsigned long encoding = 0;
    EXPECT_EQ(Take(StringChr(65), &encoding), "A");
    EXPECT_EQ(encoding, kEncodingASCII);
    // A code above 127 gives one byte with no known encoding, since the byte alone does not tell
    // which character is meant.
    EXPECT_EQ(Take(StringChr(200), &encoding), "\xC8");
    EXPECT_EQ(encoding, kEncodingUnknown);
    // 0x141 is cut to 0x41, the letter A. The encoding remains unknown although that byte is
    // ASCII, so it follows from the code passed in and not from the byte produced.
    EXPECT_EQ(Take(StringChr(0x141), &encoding), "A") << "the low 8 bits";
    EXPECT_EQ(encoding, kEncodingUnknown);
    // A code above 255 becomes two bytes, high byte first. Larger codes keep their low 16 bits, so
    // 0x1234567 gives 0x45 0x67, and -1 gives a single 0xFF.
    EXPECT_EQ(Take(StringDBCSChr(0x20AC), &encoding), std::string("\x20\xAC"));
    EXPECT_EQ(encoding, kEncodingUnknown);
    EXPECT_EQ(Take(StringDBCSChr(0x1234567)), std::string("\x45\x67"));
    EXPECT_EQ(Take(StringDBCSChr(-1), &encoding), "\xFF");
    EXPECT_EQ(encoding, kEncodingUnknown);
    // Code 0 is a text of one zero byte, not an empty one. A plain "" literal could not express
    // that.
    EXPECT_EQ(Take(StringDBCSChr(0), &encoding), std::string(1, '\0'));
    EXPECT_EQ(encoding, kEncodingASCII);
}

TEST(StringConversionsTest, TrimRemovesSpacesAndTabsOnly)
{
    const struct {
        const char* text;
        const char *both, *leading, *trailing;
    } cases[] = {
        {"  a b  ", "a b", "a b  ", "  a b"},
        {" \t ", "", "", ""},
        {"\r\na\n", "\r\na\n", "\r\na\n", "\r\na\n"},
        {"x", "x", "x", "x"},
        {"\tx y\t", "x y", "x y\t", "\tx y"},
    };
    for (const auto& c : cases) {
        const string text = Text(c.text, kEncodingISOLatin1);
        unsigned long encoding = 0;
        EXPECT_EQ(Take(runTrim(text.GetStringStorage()), &encoding), c.both) << c.text;
        // A text of blanks alone trims to nil, which has no source encoding to keep, so the
        // encoding is compared only for other results.
        if (*c.both) {
            EXPECT_EQ(encoding, kEncodingISOLatin1);
        }
        EXPECT_EQ(Take(runLTrim(text.GetStringStorage())), c.leading) << c.text;
        EXPECT_EQ(Take(runRTrim(text.GetStringStorage())), c.trailing) << c.text;
    }
    EXPECT_EQ(runTrim(nullptr), nullptr);
    EXPECT_EQ(runTrim(string(" ").GetStringStorage()), nullptr);

    // Blanks are whole two-byte units here. Trimming by single bytes would split units and leave
    // stray zero bytes behind.
    const std::u16string wide = u" \u00e9t\u00e9\t";
    unsigned long encoding = 0;
    const std::string trimmed =
        Take(runTrim(Text(std::string((const char*)wide.data(), wide.size() * 2), kEncodingUTF16).GetStringStorage()),
             &encoding);
    const std::u16string expected = u"\u00e9t\u00e9";
    EXPECT_EQ(trimmed, std::string((const char*)expected.data(), expected.size() * 2));
    EXPECT_EQ(encoding, kEncodingUTF16);
}

TEST(StringConversionsTest, StripAmpersandReportsTheMnemonic)
{
    // A doubled ampersand stands for one literal ampersand and names no mnemonic. Where several
    // are marked the last wins: "&a&b" gives 'b'. "&&&x" is a pair followed by a marked x, and a
    // lone ampersand at the end is dropped.
    const struct {
        const char* text;
        const char* stripped;
        unsigned long mnemonic;
    } cases[] = {
        {"&File", "File", 'F'},  {"Save && Quit", "Save & Quit", 0}, {"a&", "a", 0},
        {"&a&b", "ab", 'b'},     {"&&&x", "&x", 'x'},                 {"none", "none", 0},
    };
    for (const auto& c : cases) {
        // Starts at 99 so that a result of 0 proves the function writes it when there is no
        // mnemonic.
        unsigned long mnemonic = 99;
        string text(c.text);
        StripAmpersand(&text, &mnemonic);
        EXPECT_EQ(Bytes(text), c.stripped) << c.text;
        EXPECT_EQ(mnemonic, c.mnemonic) << c.text;
        // The second form leaves its argument alone and returns the stripped text. It accepts a
        // null pointer for the mnemonic.
        EXPECT_EQ(Bytes(StripAmpersand(string(c.text), nullptr)), c.stripped);
    }
    unsigned long mnemonic = 0;
    EXPECT_EQ(Bytes(StripAmpersand(Text("&\xC3\xA9t\xC3\xA9", kEncodingUTF8), &mnemonic)), "\xC3\xA9t\xC3\xA9");
    // From the bytes C3 A9: 3 * 64 + 0x29 = 0xE9.
    EXPECT_EQ(mnemonic, 0xE9ul) << "the code point of the UTF-8 character";

    // The same rules apply to two-byte units: the first ampersand marks the accented letter, and
    // the closing pair becomes one.
    const std::u16string wide = u"&\u00c9x&&";
    const string stripped = StripAmpersand(Text(std::string((const char*)wide.data(), wide.size() * 2), kEncodingUTF16),
                                           &mnemonic);
    const std::u16string expected = u"\u00c9x&";
    EXPECT_EQ(Bytes(stripped), std::string((const char*)expected.data(), expected.size() * 2));
    EXPECT_EQ(mnemonic, 0xC9ul);
    EXPECT_EQ(stripped.GetEncoding(), kEncodingUTF16);
}

TEST(StringConversionsTest, FontScriptTextIsWindowsLatin1)
{
    // The conversion expected below is the one for language 0, so this precondition is checked
    // first.
    EXPECT_EQ(gLanguage, 0);
    const string text = ConvertToFontScript(Text("caf\xC3\xA9", kEncodingUTF8));
    // The two UTF-8 bytes of the accented letter become one byte, and the text shrinks from five
    // bytes to four.
    EXPECT_EQ(Bytes(text), "caf\xE9");
    EXPECT_EQ(text.GetEncoding(), 0x0500ul);
}

}  // namespace
