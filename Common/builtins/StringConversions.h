// Conversions between numbers and text for compiled code (Val, CDbl, Str,
// Format, Chr, ChrB, Trim), the radix readers behind Val's &h, &o and &b
// prefixes, and the number test behind IsNumeric.
#pragma once

#include <stdint.h>

#include "Universal/QZString.h"

// The number a text reads as. With `error` given, *error becomes 1 when the
// whole text is not a number, else 0.
double StringValHelper(stringStorage* text, int32_t* error);
// The digits of one radix in `length` bytes, as a wrapping 32-bit value;
// other bytes are skipped and set *error (when given) to 1.
int32_t HexVal(const unsigned char* text, long length, int32_t* error);
int32_t OctVal(const unsigned char* text, long length, int32_t* error);
int32_t BinVal(const unsigned char* text, long length, int32_t* error);
// Str of the value with the decimal point of the current locale.
string CStrFromDouble(double value);
// The text in the encoding of the process-wide font language.
string ConvertToFontScript(const string& text);

extern "C" {
extern int32_t gLanguage;

stringStorage* StringChr(int32_t value);
stringStorage* StringDBCSChr(int32_t value);
double StringVal(stringStorage* text);
double runCDbl(stringStorage* text);
stringStorage* StringStr(double value);
stringStorage* StringFormat(double value, stringStorage* format);
stringStorage* runTrim(stringStorage* text);
stringStorage* runLTrim(stringStorage* text);
stringStorage* runRTrim(stringStorage* text);
}
