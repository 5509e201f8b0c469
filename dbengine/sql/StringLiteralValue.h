// Undoes the quoting of an SQL string literal as the tokenizer read it.
#pragma once

#include "Universal/QZString.h"

// The literal's text without its enclosing quotes, a doubled quote read as
// one, and an escape character (0 for none) dropped before the byte it
// escapes. A lone quote and an escape character at the very end are kept.
// A word, which has no quotes, passes through unchanged apart from escapes.
// The result keeps the literal's encoding.
string StringLiteralValue(const string& text, unsigned char escapeChar);
