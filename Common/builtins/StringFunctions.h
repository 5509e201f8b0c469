// The language's string functions as compiled code reaches them: plain
// cdecl entry points bound by name. String arguments are borrowed (nil is
// the empty string); a string result carries one reference for the caller,
// nil for the empty string. Positions count from 1, 0 meaning not found.
//
// Each extraction function has a byte form (counts bytes whatever the text)
// and a character form (counts UTF-8 characters, UTF-16 code units, and
// bytes in every other encoding).
#pragma once

#include <stdint.h>

#include "Universal/QZString.h"
#include "Universal/StringStorage.h"

extern "C" {
// Extraction and measuring.
stringStorage* StringLeft(stringStorage* s, int32_t count);
stringStorage* StringDBCSLeft(stringStorage* s, int32_t count);
stringStorage* StringRight(stringStorage* s, int32_t count);
stringStorage* StringDBCSRight(stringStorage* s, int32_t count);
stringStorage* StringMid2(stringStorage* s, int32_t start);
stringStorage* StringDBCSMid2(stringStorage* s, int32_t start);
stringStorage* StringMid3(stringStorage* s, int32_t start, int32_t length);
stringStorage* StringDBCSMid3(stringStorage* s, int32_t start, int32_t length);
int32_t StringLen(stringStorage* s);
int32_t StringDBCSLen(stringStorage* s);
int32_t StringAsc(stringStorage* s);
int32_t StringDBCSAsc(stringStorage* s);

// Case mapping.
stringStorage* StringUCase(stringStorage* s);
stringStorage* StringLCase(stringStorage* s);
stringStorage* StringTitleCase(stringStorage* s);

// StrComp: mode 0 compares bytes exactly, any other mode case-sensitively
// in a common encoding. -1, 0 or 1; nil sorts first.
int32_t StringStrCompare(stringStorage* a, stringStorage* b, int32_t mode);

// InStr ignores case and counts characters; InStrB compares bytes exactly
// and counts bytes. An empty find gives `start` back.
int32_t StringInStr(int32_t start, stringStorage* source, stringStorage* find);
int32_t StringExtendsInStr(stringStorage* source, int32_t start, stringStorage* find);
int32_t StringDBCSInStr(int32_t start, stringStorage* source, stringStorage* find);
int32_t StringInStrB(int32_t start, stringStorage* source, stringStorage* find);
int32_t StringExtendsInStrB(stringStorage* source, int32_t start, stringStorage* find);
}

// The record a string entry point hands its caller: one reference, nil for
// the empty string.
inline stringStorage* ReturnedString(const string& s)
{
    return s.IsEmpty() ? nullptr : s.ExtractStringStorage();
}
