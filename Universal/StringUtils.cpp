/*
 * Builds one-character strings from code points and cuts texts into fields, with UTF-8 as the
 * working form: encodings other than UTF-16 are reached by converting or re-tagging the finished
 * UTF-8 bytes.
 */
#include "Universal/StringUtils.h"

#include "Universal/FailedAssertion.h"
#include "Universal/TextEncodingConversion.h"
#include "Universal/Unicode.h"

string UnicodeChar(unsigned long codepoint, unsigned long encoding)
{
    if (encoding == kEncodingUTF16) {
        // Code points beyond the 16-bit range take a surrogate pair; cutting
        // them to their low 16 bits would give another character.
        unsigned short units[2] = {0, 0};
        long count = 1;
        if (codepoint >= 0x10000 && codepoint <= 0x10FFFF) {
            // For U+1F600, v is 0xF600: its upper ten bits, 0x3D, give the unit 0xD83D and its
            // lower ten bits, 0x200, give 0xDE00.
            unsigned long v = codepoint - 0x10000;
            units[0] = (unsigned short)(0xD800 + (v >> 10));
            units[1] = (unsigned short)(0xDC00 + (v & 0x3FF));
            count = 2;
        } else {
            units[0] = (unsigned short)(codepoint & 0xFFFF);
        }
        wchar_t wide[2] = {units[0], units[1]};
        string result;
        result.ConstructFromWString(wide, count);
        return result;
    }
    // Four bytes at most, plus the NUL that UTF8Encode adds; above 0x1FFFFF it encodes nothing and
    // n is 0.
    unsigned char bytes[5];
    long n = (long)UTF8Encode(codepoint, bytes);
    string utf8 = StringFromBytes(bytes, n, kEncodingUTF8);
    if (encoding == kEncodingUTF8)
        return utf8;
    if (encoding == kEncodingUnknown) {
        // Raw bytes make no claim: the UTF-8 bytes, tagged as asked.
        utf8.SetEncoding(kEncodingUnknown);
        return utf8;
    }
    return ConvertEncoding(utf8, encoding);
}

void SplitString(const string& s, unsigned long separator, SimpleVector<string>& fields)
{
    string text = s.GetUTF8String();
    fields.resize(0);
    if ((unsigned long)separator > 255)
        DisplayRuntimeError(4, "../Universal/StringUtils", 35, "(unsigned long)sepChar <= 255",
                            nullptr);
    const unsigned char* begin = text.PString() + 1;
    const unsigned char* end = begin + text.Length();
    const unsigned char* fieldStart = begin;
    const unsigned char* cursor = begin;
    while (cursor < end) {
        const unsigned char* characterStart = cursor;
        unsigned long c = UTF8DecodeAndAdvance(cursor, end);
        // Tested after the cursor has moved, so the final character closes the last field. In
        // "a,b," the second comma is both separator and last: it ends "b" in front of itself, and
        // the loop stops without an empty field.
        bool last = cursor >= end;
        if (c == separator || last) {
            const unsigned char* fieldEnd = (c == separator) ? characterStart : end;
            fields.push_back(StringFromBytes(fieldStart, fieldEnd - fieldStart, kEncodingUTF8));
            fieldStart = cursor;
        }
    }
}
