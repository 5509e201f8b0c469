// Captions without their mnemonic marks: "&&" stands for one "&", a lone
// "&" marks the next character as the mnemonic and goes.
#pragma once

#include "Universal/QZString.h"

// In place; *mnemonic (when given) becomes the character after the last
// lone "&" (its code point in UTF-8 text), or 0.
void StripAmpersand(string* s, unsigned long* mnemonic);
// The same on a copy, which it returns.
string StripAmpersand(const string& s, unsigned long* mnemonic);
