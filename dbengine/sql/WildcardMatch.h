// LIKE pattern matching: "%" stands for any run of bytes, "_" for exactly
// one byte (also in UTF-8 and UTF-16 text), every other byte for itself
// without regard to case. The escape character (0 for none) makes the byte
// after it a plain byte, even "%", "_" or the escape character itself; an
// escape character at the very end of the pattern is dropped.
#pragma once

#include "Universal/QZString.h"

bool WildcardMatch(const string& text, const string& pattern, unsigned char escapeChar);
