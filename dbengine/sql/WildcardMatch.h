// LIKE pattern matching: "%" stands for any run of characters, "_" for
// exactly one character, every other character for itself without regard
// to letter case, folded as GROUP BY folds texts (TovikCaseFolding.h): a
// text in UTF-8 (or another encoding) is matched by its characters, and a
// byte that starts no well-formed UTF-8 character is a character of its
// own. The escape character (a byte: an ASCII one is that character, one
// above 0x7F is read in the pattern's encoding; 0 for none) makes the
// character after it a plain one, even "%", "_" or the escape character
// itself; an escape character at the very end of the pattern is dropped.
#pragma once

#include "Universal/QZString.h"

bool WildcardMatch(const string& text, const string& pattern, unsigned char escapeChar);
