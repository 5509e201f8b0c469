/*
 * Converts text to Mac Roman and lays up to four of its bytes over a space-filled buffer read as
 * one integer.
 */
#include "Common/files/MacType.h"

#include <string.h>

#include "Universal/TextEncodingConversion.h"

uint32_t StringToMacType(const string& text)
{
    if (text.IsEmpty()) return 0x3F3F3F3F;
    const string macRoman = ConvertEncoding(text, kEncodingMacRoman);
    unsigned char bytes[4] = {' ', ' ', ' ', ' '};
    const long length = macRoman.Length();
    // The + 1 steps over the Pascal string's length byte.
    memcpy(bytes, macRoman.PString() + 1, length < 4 ? (size_t)length : 4);
    uint32_t code;
    memcpy(&code, bytes, 4);
    return code;
}
