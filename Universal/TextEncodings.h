// Encoding codes carried by every string: the Mac OS text-encoding numbers.
#pragma once

const unsigned long kEncodingMacRoman = 0;
const unsigned long kEncodingUTF16 = 0x0100;  // 16-bit units in host order
const unsigned long kEncodingISOLatin1 = 0x0201;
const unsigned long kEncodingASCII = 0x0600;  // text built from literals and numbers
const unsigned long kEncodingUTF8 = 0x08000100;
const unsigned long kEncodingUnknown = 0xFFFF;  // text built from raw bytes

// Codes 0x0100 to 0x01FF count as the UTF-16 family.
inline bool IsUTF16Encoding(unsigned long code) { return code >= 0x0100 && code <= 0x01FF; }
