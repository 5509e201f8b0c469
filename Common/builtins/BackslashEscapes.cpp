/*
 * Converts text to and from backslash escapes and splits separated text into keys and values. Both
 * conversions run twice over the bytes: the first pass computes the exact result size, the second
 * writes through a raw pointer into a buffer of that size. The passes must therefore judge each
 * byte alike, which they do by sharing EscapeName and Printable for encoding and EscapeLength for
 * decoding. The pair extraction relies on the field functions instead and hands its arrays to the
 * caller.
 */
#include "Common/builtins/BackslashEscapes.h"

#include "Common/builtins/StringConversions.h"
#include "Common/builtins/StringFields.h"
#include "Universal/TextEncodings.h"

namespace {

const unsigned char kBackslash = 0x5C;

// The bytes with an escape of their own, and the escape's second byte.
struct NamedEscape {
    unsigned char byte;
    unsigned char name;
};
// Read in both directions, so bytes and names must each be unique. 'x' must not become a name,
// because it introduces the hexadecimal form.
const NamedEscape kNamedEscapes[] = {
    {0x07, 'a'},  {0x08, 'b'},  {0x09, 't'},  {0x0A, 'n'},  {0x0B, 'v'},  {0x0C, 'f'},
    {0x0D, 'r'},  {0x22, 0x22}, {0x27, 0x27}, {0x3F, 0x3F}, {0x5C, 0x5C},
};

// The escape name of a byte, or 0 when it has none.
unsigned char EscapeName(unsigned char byte)
{
    for (const NamedEscape& e : kNamedEscapes)
        if (e.byte == byte) return e.name;
    return 0;
}

// The byte an escape name stands for; a byte that names no escape stands
// for itself.
unsigned char EscapedByte(unsigned char name)
{
    for (const NamedEscape& e : kNamedEscapes)
        if (e.name == name) return e.byte;
    return name;
}

bool Printable(unsigned char byte)
{
    return byte >= 0x20 && byte <= 0x7E;
}

// The number of text bytes the escape at `i` covers (1 for a plain byte),
// never past the end.
long EscapeLength(const unsigned char* bytes, long length, long i)
{
    if (bytes[i] != kBackslash) return 1;
    // A hexadecimal escape wants four bytes, any other two, cut to what is left: \x4 at the end of
    // the text covers 3 and a lone final backslash 1.
    const long wanted = i + 1 < length && bytes[i + 1] == 'x' ? 4 : 2;
    return wanted < length - i ? wanted : length - i;
}

}  // namespace

extern "C" string EncodeBackslashEscape(string text)
{
    const long length = text.Length();
    if (length == 0) return string();
    const unsigned char* bytes = text.PString() + 1;
    long size = 0;
    for (long i = 0; i < length; ++i) size += EscapeName(bytes[i]) ? 2 : Printable(bytes[i]) ? 1 : 4;
    string result;
    result.AllocateBuffer(size);
    // An empty result here means the buffer was not obtained, since a text that is not empty needs
    // at least one byte.
    if (result.IsEmpty()) return result;
    unsigned char* out = result.MutableChar(0);
    static const char kDigits[] = "0123456789ABCDEF";
    for (long i = 0; i < length; ++i) {
        const unsigned char b = bytes[i];
        if (const unsigned char name = EscapeName(b)) {
            *out++ = kBackslash;
            *out++ = name;
        } else if (Printable(b)) {
            *out++ = b;
        } else {
            *out++ = kBackslash;
            *out++ = 'x';
            *out++ = (unsigned char)kDigits[b >> 4];
            *out++ = (unsigned char)kDigits[b & 0x0F];
        }
    }
    result.SetEncoding(kEncodingASCII);
    return result;
}

extern "C" string DecodeBackslashEscape(string text)
{
    const long length = text.Length();
    if (length == 0) return string();
    const unsigned char* bytes = text.PString() + 1;
    long size = 0;
    // Each step yields one output byte: the five bytes a\x41 are stepped over as 1 and 4, giving
    // size 2.
    for (long i = 0; i < length; i += EscapeLength(bytes, length, i)) ++size;
    string result;
    result.AllocateBuffer(size);
    if (result.IsEmpty()) return result;
    unsigned char* out = result.MutableChar(0);
    for (long i = 0; i < length;) {
        const long covered = EscapeLength(bytes, length, i);
        if (bytes[i] != kBackslash) {
            *out++ = bytes[i];
        } else if (covered == 1) {
            *out++ = kBackslash;  // the last byte of the text
        } else if (bytes[i + 1] == 'x') {
            *out++ = (unsigned char)HexVal(bytes + i + 2, covered - 2, nullptr);
        } else {
            *out++ = EscapedByte(bytes[i + 1]);
        }
        i += covered;
    }
    result.SetEncoding(kEncodingUTF8);
    return result;
}

extern "C" int32_t ExtractKeyValuePairs(string text, string keyValueSeparator, string pairSeparator, string** keys,
                                        string** values)
{
    const int pieces = countFields(text, pairSeparator);
    if (pieces < 2) return 0;
    // One slot per piece is enough, as a piece yields at most one pair.
    string* keyArray = new string[pieces];
    string* valueArray = new string[pieces];
    *keys = keyArray;
    *values = valueArray;
    int32_t pairs = 0;
    for (int k = 1; k <= pieces; ++k) {
        const string field = nthField(text, pairSeparator, k);
        // Pieces without the separator are skipped and leave no gap, because `pairs` advances only
        // for a stored pair. A piece a=b=c split at = gives key a and value b.
        if (countFields(field, keyValueSeparator) < 2) continue;
        keyArray[pairs] = nthField(field, keyValueSeparator, 1);
        valueArray[pairs] = nthField(field, keyValueSeparator, 2);
        ++pairs;
    }
    return pairs;
}
