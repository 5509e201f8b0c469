// String entry points for compiled code and plug-ins, bound by name through
// the entry-point tables. Plain cdecl. Arguments are borrowed (nil is the
// empty string); a returned record carries one reference for the caller
// (nil for an empty result).
#pragma once

#include "Universal/StringStorage.h"

extern "C" {

// Adds a reference (nil: nothing); returns s.
stringStorage* RuntimeLockString(stringStorage* s);
// Drops a reference, freeing the record at zero (nil: nothing).
void RuntimeUnlockString(stringStorage* s);
// The assignment of a string variable: when the two differ, locks the new
// value, then unlocks the old one.
void RuntimeLockUnlockStrings(stringStorage* newValue, stringStorage* oldValue);
// a + b.
stringStorage* RuntimeAddString(stringStorage* a, stringStorage* b);
// The comparison operators of compiled code: -1, 0 or 1 without regard to
// case, after bringing both to a common encoding (UTF-8 and UTF-16 text
// character by character, other text byte by byte). Nil sorts before every
// other string, also before a record of length 0.
int RuntimeStringCompare(stringStorage* a, stringStorage* b);

}
