// Numbers as text: `doubleStr`, the plain conversion behind the language's
// Str of a number, and `FormatNumber`, the language's Format, which lays a
// number out by a format of digit placeholders, separators, signs and
// literal characters. Digits are always printed with the "C" conventions;
// only FormatNumber shows the user's locale, through its separators.
#pragma once

#include "Universal/QZString.h"

// Fills each pointer that is not nil: the locale's thousands separator (","
// when it has none) and decimal separator ("." when it has none), "/" and
// ":"; all tagged UTF-8.
void GetDigitSeparators(string* thousands, string* decimal, string* date, string* time);

// Mode 1: fixed notation, 0: exponent notation, -1: fixed for 0 and for
// 1e-5 <= |value| <= 1e6, exponent otherwise. `digits` counts significant
// digits; fixed notation drops trailing zeros of the fraction and a bare
// point. The point is always '.'. Tagged ASCII.
string doubleStr(double value, long mode, long digits);

// The number laid out by a format of up to three sections
// (positive;negative;zero) or "Scientific". The result carries the
// format's encoding (ASCII for an empty one).
string FormatNumber(double value, const string& spec);

// The shared printf step: "%.<precision>f" when `fixed`, else
// "%.<precision - 1>e", printed with the "C" conventions; a one-digit
// positive exponent loses its leading zero ("1.5e+5"), a last '.' is dropped
// and a negative number that rounds to zero loses its sign. Tagged ASCII.
string FormatDoubleFixedOrExp(double value, bool fixed, long precision);

// The section of a format for a sign of 1, 0 or -1.
string SelectFormatSection(long sign, const string& spec);

// Index of the first `byte` at or after `start` (a negative start counts as
// 0), or -1.
long FindByteFrom(long start, const string& text, unsigned char byte);
