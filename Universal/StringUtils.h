// Strings made from characters: one-character strings from code points, and
// splitting a text into fields at a separator character.
#pragma once

#include "Universal/QZString.h"
#include "Universal/SimpleVector.h"

// A one-character string: the UTF-8 bytes for kEncodingUTF8; the UTF-16
// code unit (a surrogate pair above U+FFFF) for kEncodingUTF16; the UTF-8
// bytes tagged unknown for kEncodingUnknown; for any other encoding the UTF-8
// form converted to it (keeping UTF-8 when it cannot be converted).
string UnicodeChar(unsigned long codepoint, unsigned long encoding);

// Splits the UTF-8 form of `s` at every `separator` character into fields
// tagged UTF-8, which replace the contents of `fields`. A separator at the
// very end ends the last field without opening an empty one: "a,b," gives
// "a" and "b"; "a,,b" gives "a", "" and "b"; "," gives one empty field; an
// empty text none. A separator above 255 is reported, and splitting goes on.
void SplitString(const string& s, unsigned long separator, SimpleVector<string>& fields);
