// Conversion of a string's bytes between encodings through the system's
// iconv, the choice of a common encoding for two strings that are joined or
// compared, and the system encoding.
#pragma once

#include "Universal/QZString.h"

// The iconv name of an encoding code, or nil for a code that is never
// converted. kEncodingUnknown takes the system encoding's name.
const char* IconvNameForEncoding(unsigned long code);

// Splits a code into base, variant and format: UTF-8 is base 0x0100,
// variant 0, format 2; every other code is itself, variant 0, format 0.
void GetEncodingAttributes(unsigned long code, unsigned long* base, unsigned long* variant,
                           unsigned long* format);

// The text of `record` converted from `from` to `to`, with one reference for
// the caller. Input that is invalid in `from` becomes "?" one unit at a time.
// When nothing can be converted (a code without an iconv name, a pair iconv
// cannot open, a failure other than invalid input, no memory) the result is
// `record` itself with one more reference, still tagged with its own
// encoding: a failed conversion never carries the target's tag.
stringStorage* ConvertTextUnix(stringStorage* record, unsigned long from, unsigned long to);

// `s` in the target encoding: itself when the target is unknown, s is empty
// or already so; pure 7-bit text is only re-tagged. Remembers the last source
// record and result, so asking again for the same record and target gives
// the same result record. When the conversion fails the result keeps the
// source's encoding.
string ConvertEncoding(const string& s, unsigned long target);

// The encoding in which texts of codes a and b can be joined, or
// kEncodingUnknown. With `unicodeFallback` a pair without one gives UTF-16
// (when one side is exactly UTF-16 and neither is UTF-8) or else UTF-8.
unsigned long CommonEncoding(unsigned long a, unsigned long b, bool unicodeFallback);

// Brings *s1 and *s2 to one encoding (replacing what must be converted) and
// returns it; kEncodingUnknown when either is unknown or a side could not be
// converted, in which case their bytes are to be taken as they are.
unsigned long ConvertToSameEncoding(string* s1, string* s2);

// ISO Latin-1: the encoding of the font "System", asked once.
unsigned long GetSystemEncoding();
// ISO Latin-1 for every named font; for the empty name the previous answer
// (ASCII before any named font was asked).
unsigned long GetEncodingFromFont(const string& fontName);
// Text is kept as it is.
string ConvertToSystemEncoding(const string& s);
