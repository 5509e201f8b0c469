/*
 * Turns text into numbers, numbers and character codes into text, and trims blanks.
 * StringValHelper does the reading: it brings the text to a form that can be scanned byte by byte,
 * then takes either the radix path for a leading & or the decimal path. StringVal calls it without
 * an error flag, and runCDbl first replaces the user's separators and then goes through StringVal.
 * The trim functions share one helper and differ only in the ends they name.
 */
#include "Common/builtins/StringConversions.h"

#include <locale.h>
#include <string.h>

#include "Common/builtins/StringFields.h"
#include "Universal/NumberFormatting.h"
#include "Universal/NumberText.h"
#include "Universal/TextEncodingConversion.h"

int32_t gLanguage = 0;

namespace {

string ByteText(const void* bytes, long length, unsigned long encoding)
{
    string text;
    text.ConstructFromBuffer(bytes, length);
    text.SetEncoding(encoding);
    return text;
}

// Text of the UTF-16 family (any code with bit 0x100 other than UTF-8) is
// read in its UTF-8 form.
string ReadableForm(stringStorage* record)
{
    string text(record);
    const unsigned long encoding = text.GetEncoding();
    // The scanners compare single bytes, and in UTF-16 each digit takes two.
    if ((encoding & 0x100) && encoding != kEncodingUTF8) text = ConvertEncoding(text, kEncodingUTF8);
    return text;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsExponentLetter(char c)
{
    return c == 'e' || c == 'E' || c == 'd' || c == 'D';
}

// Whether the whole text is a number in the language's sense: digits and
// commas, a fraction, an exponent with 'e' or 'd' that may hold blanks.
bool IsNumberText(const char* text, long length)
{
    long i = 0;
    while (i < length && IsBlank(text[i])) ++i;
    // Empty or blank text is no number.
    if (i == length) return false;
    enum { kInteger, kFraction, kExponent } part = kInteger;
    const char first = text[i];
    if (!IsDigit(first) && first != '+' && first != '-' && first != '.') return false;
    if (first == '+' || first == '-' || first == '.') {
        // A sign or a point standing alone is refused.
        if (i + 1 >= length) return false;
        if (first == '.') part = kFraction;
        ++i;
    }
    for (; i < length; ++i) {
        const char c = text[i];
        if (part == kInteger) {
            // Commas may stand anywhere in the whole part, but not in the fraction. A blank is
            // refused in both, so "12 " fails while "1e5 " passes.
            if (IsDigit(c) || c == ',') continue;
            if (c == '.') {
                part = kFraction;
                continue;
            }
            if (IsExponentLetter(c)) {
                part = kExponent;
                // A sign counts only directly after the exponent letter: "1e-5" passes, "1e5-"
                // does not.
                if (i + 1 < length && (text[i + 1] == '+' || text[i + 1] == '-')) ++i;
                continue;
            }
            return false;
        }
        if (part == kFraction) {
            if (IsDigit(c)) continue;
            if (IsExponentLetter(c)) {
                if (i + 1 >= length) return false;  // "1.5e" is no number, "1e" is
                part = kExponent;
                if (text[i + 1] == '+' || text[i + 1] == '-') ++i;
                continue;
            }
            return false;
        }
        if (!IsDigit(c) && !IsBlank(c)) return false;
    }
    return true;
}

int32_t RadixVal(const unsigned char* text, long length, int32_t* error, unsigned radix)
{
    if (error) *error = 0;
    uint32_t value = 0;
    for (long i = 0; i < length; ++i) {
        const unsigned char c = text[i];
        // 99 exceeds every radix used here, so characters that are no digit fail the same test as
        // digits too large for the radix.
        unsigned digit = 99;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        if (digit >= radix) {
            if (error) *error = 1;
            // A bad character is skipped and reading goes on: "1G2" in hexadecimal gives 18 with
            // the error set.
            continue;
        }
        // Unsigned arithmetic keeps the low 32 bits, so "FFFFFFFF" comes out as -1.
        value = value * radix + digit;
    }
    return (int32_t)value;
}

// Bit flags; runTrim combines both.
enum TrimEnds { kLeading = 1, kTrailing = 2 };

bool IsTrimBlank(unsigned char c)
{
    // Line endings are not trimmed, unlike the blanks IsNumberText skips.
    return c == ' ' || c == '\t';
}

string TrimText(const string& text, int ends)
{
    // The bytes are tested one at a time, so UTF-16 text is trimmed as UTF-8 and converted back.
    if (text.GetEncoding() == kEncodingUTF16) return TrimText(text.GetUTF8String(), ends).GetUTF16String();
    const unsigned char* bytes = text.PString() + 1;
    long first = 0, last = text.Length() - 1;
    if (ends & kLeading)
        while (first <= last && IsTrimBlank(bytes[first])) ++first;
    if (ends & kTrailing)
        while (last >= first && IsTrimBlank(bytes[last])) --last;
    // True for empty text and when everything was blank. For "  ab " first is 2 and last is 3, so
    // two characters are taken.
    if (last < first) return string();
    return mid(text, first, last - first + 1);
}

stringStorage* Trimmed(stringStorage* record, int ends)
{
    if (!record) return nullptr;
    return TrimText(string(record), ends).ExtractStringStorage();
}

}  // namespace

int32_t HexVal(const unsigned char* text, long length, int32_t* error)
{
    return RadixVal(text, length, error, 16);
}

int32_t OctVal(const unsigned char* text, long length, int32_t* error)
{
    return RadixVal(text, length, error, 8);
}

int32_t BinVal(const unsigned char* text, long length, int32_t* error)
{
    return RadixVal(text, length, error, 2);
}

double StringValHelper(stringStorage* record, int32_t* error)
{
    // Nil, and text whose conversion gives nothing, read as no number.
    const string text = record ? ReadableForm(record) : string();
    if (!record || (text.IsEmpty() && record->length > 0)) {
        if (error) *error = 1;
        return 0.0;
    }
    const unsigned char* bytes = text.PString() + 1;
    const long length = text.Length();
    // The & must be the very first byte: "&h1F" gives 31, but with a blank in front the text takes
    // the decimal path. "&h" with nothing after it gives 0 without an error.
    if (length >= 2 && bytes[0] == '&') {
        int32_t value;
        switch (bytes[1]) {
        case 'h': case 'H': value = HexVal(bytes + 2, length - 2, error); break;
        case 'o': case 'O': value = OctVal(bytes + 2, length - 2, error); break;
        case 'b': case 'B': value = BinVal(bytes + 2, length - 2, error); break;
        default:
            if (error) *error = 1;
            return 0.0;
        }
        return (double)value;
    }
    // The flag judges the whole text, while the value comes from uatod separately, so a value is
    // returned even when the error is set.
    if (error) *error = IsNumberText(text.CString(), length) ? 0 : 1;
    return uatod(text.CString());
}

extern "C" double StringVal(stringStorage* text)
{
    return StringValHelper(text, nullptr);
}

extern "C" double runCDbl(stringStorage* record)
{
    if (!record) return 0.0;
    string text = ReadableForm(record);
    string thousands, decimal;
    GetDigitSeparators(&thousands, &decimal, nullptr, nullptr);
    // Thousands separators must go first. With "." for thousands and "," for decimals, "1.234,5"
    // becomes "1234,5" and then "1234.5"; in the other order both points would be removed, leaving
    // "12345".
    text = replaceAll(text, thousands, string());
    text = replaceAll(text, decimal, string("."));
    return StringVal(text.GetStringStorage());
}

extern "C" stringStorage* StringChr(int32_t value)
{
    const unsigned char byte = (unsigned char)value;
    // The encoding follows the full value, not the byte kept: 321 yields byte 65 but is still
    // marked as unknown.
    return ByteText(&byte, 1, value >= 0 && value <= 127 ? kEncodingASCII : kEncodingUnknown).ExtractStringStorage();
}

extern "C" stringStorage* StringDBCSChr(int32_t value)
{
    if (value <= 255) return StringChr(value);
    // High byte first: 0x8140 gives 0x81 and 0x40. Bits above the lowest 16 are dropped.
    const unsigned char bytes[2] = {(unsigned char)(value >> 8), (unsigned char)value};
    return ByteText(bytes, 2, kEncodingUnknown).ExtractStringStorage();
}

extern "C" stringStorage* StringStr(double value)
{
    return doubleStr(value, -1, 7).ExtractStringStorage();
}

string CStrFromDouble(double value)
{
    string text = doubleStr(value, -1, 7);
    const char* point = localeconv()->decimal_point;
    // A missing or empty locale point falls back to a full stop.
    if (!point || !*point) point = ".";
    const char* dot = strchr(text.CString(), '.');
    if (dot) {
        // The offset is taken before text is reassigned, as dot points into its old characters. In
        // "1.5" it is 1, so "1" and "5" are joined around the locale's point.
        const long at = dot - text.CString();
        text = left(text, at) + string(point) + mid(text, at + 1);
    }
    text.SetEncoding(kEncodingASCII);
    return text;
}

extern "C" stringStorage* StringFormat(double value, stringStorage* format)
{
    return FormatNumber(value, string(format)).ExtractStringStorage();
}

extern "C" stringStorage* runTrim(stringStorage* text)
{
    return Trimmed(text, kLeading | kTrailing);
}

extern "C" stringStorage* runLTrim(stringStorage* text)
{
    return Trimmed(text, kLeading);
}

extern "C" stringStorage* runRTrim(stringStorage* text)
{
    return Trimmed(text, kTrailing);
}

string ConvertToFontScript(const string& text)
{
    // gLanguage starts at 0, which selects the last of the three targets.
    const unsigned long target = gLanguage == 13 ? 0x0A01 : gLanguage == 21 ? 0x0423 : 0x0500;
    return ConvertEncoding(text, target);
}
