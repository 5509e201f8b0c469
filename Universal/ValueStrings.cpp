/*
 * Turns numbers and four-byte codes into tagged strings, and text back into codes. Each writer
 * fills a small stack buffer and passes its bytes to StringFromBytes with the encoding they are to
 * carry. Floating-point and hexadecimal text goes through FormatC, which shields it from the
 * locale; decimal integers are built by hand.
 */
#include "Universal/ValueStrings.h"

#include <locale.h>
#include <stdio.h>
#include <string.h>

#include "Universal/TextEncodingConversion.h"

namespace {

// printf with the "C" conventions for this call only.
template <class... Args>
string FormatC(const char* format, Args... args)
{
    static locale_t sCLocale = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    char text[64];
    // uselocale switches the calling thread alone, so other threads keep their own conventions
    // meanwhile.
    locale_t previous = uselocale(sCLocale);
    int n = snprintf(text, sizeof text, format, args...);
    uselocale(previous);
    if (n < 0)
        return string();
    // snprintf returns the length it wanted, not what it stored; at most 63 characters are in the
    // buffer.
    if (n >= (int)sizeof text)
        n = (int)sizeof text - 1;
    return StringFromBytes(text, n, kEncodingASCII);
}

}  // namespace

string ultoa(long value)
{
    // What "%ld" prints, without printf's cost: decimal numbers are made
    // for every value a database row or a control array names.
    char text[24];
    char* end = text + sizeof text;
    char* start = end;
    // Negating as unsigned keeps the most negative long well defined, as its magnitude does not
    // fit a long.
    unsigned long magnitude = value < 0 ? 0UL - (unsigned long)value : (unsigned long)value;
    // Digits come out last first: -120 stores 0, 2, 1, then the sign. Testing at the end makes 0
    // print one digit.
    do {
        *--start = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0) *--start = '-';
    return StringFromBytes(start, end - start, kEncodingASCII);
}

string udtoa(double value, bool scientific)
{
    if (value == 0)
        value = 0;  // minus zero prints as zero
    return FormatC(scientific ? "%e" : "%g", value);
}

string ultohexa(unsigned long value)
{
    // The mask holds the result to eight digits where long has 64 bits.
    return FormatC("%08lX", value & 0xFFFFFFFFUL);
}

string FourCharCodeToString(uint32_t code)
{
    unsigned char bytes[4];
    memcpy(bytes, &code, 4);
    return StringFromBytes(bytes, 4, kEncodingMacRoman);
}

uint32_t StringToFourCharCode(const string& text)
{
    string macRoman = ConvertEncoding(text, kEncodingMacRoman);
    if (macRoman.Length() != 4 || macRoman.GetEncoding() != kEncodingMacRoman)
        return 0x3F3F3F3F;
    uint32_t code;
    memcpy(&code, macRoman.PString() + 1, 4);
    return code;
}

string WriteShortAsBits(uint16_t value)
{
    unsigned char bytes[2] = {(unsigned char)(value & 0xFF), (unsigned char)(value >> 8)};
    return StringFromBytes(bytes, 2, kEncodingASCII);
}

string WriteLongAsBits(uint32_t value)
{
    unsigned char bytes[4] = {(unsigned char)(value >> 24), (unsigned char)(value >> 16),
                              (unsigned char)(value >> 8), (unsigned char)value};
    return StringFromBytes(bytes, 4, kEncodingASCII);
}
