// Strings written from values: numbers in decimal and hexadecimal,
// four-character codes, and the short bit strings of save-info records.
// Numbers use the "C" conventions whatever the user's locale.
#pragma once

#include <stdint.h>

#include "Universal/QZString.h"

// Signed decimal ("%ld"), tagged ASCII.
string ultoa(long value);
// "%e" when `scientific`, else "%g"; minus zero prints as zero; tagged ASCII.
string udtoa(double value, bool scientific);
// Exactly eight upper-case hexadecimal digits, tagged ASCII.
string ultohexa(unsigned long value);

// The code's four bytes in host memory order, tagged Mac Roman.
string FourCharCodeToString(uint32_t code);
// The text in Mac Roman; when exactly four bytes long, those bytes as a
// value in host order, else 0x3F3F3F3F ("????").
uint32_t StringToFourCharCode(const string& text);

// Two bytes, low byte first; tagged ASCII whatever the byte values.
string WriteShortAsBits(uint16_t value);
// Four bytes, most significant first; tagged ASCII whatever the byte values.
string WriteLongAsBits(uint32_t value);
