// The one place where the database classes turn data into SQL text (the
// INSERT of a DatabaseRecord, the UPDATE statements of a RecordSet): values
// are quoted with every "'" doubled, numbers stand bare only when they read
// as numbers, and names that the text cannot carry are refused rather than
// written so that they would change the statement.
#pragma once

#include <stdint.h>

#include "Universal/QZString.h"

// 'value' with each ' doubled.
string SQLQuotedValue(const string& value);
// The value as it stands when the whole text is a decimal number (sign,
// digits, point, exponent), else quoted.
string SQLNumberOrQuoted(const string& value);
// True when the name may stand unquoted: a letter, "_" or a byte of 0x81 or
// more, then letters, digits, "_", "#" or such bytes.
bool SQLPlainIdentifier(const string& name);
// [name]; false for an empty name and one holding "]" or a NUL byte.
bool SQLBracketedIdentifier(const string& name, string& bracketed);
// True for a condition that can stand after WHERE as it is: not empty, not
// only blanks, and without a NUL byte that would end it early.
bool SQLUsableCondition(const string& condition);
