// Conversions between numbers and text, with the "C" conventions whatever
// the user's locale.
#pragma once

#include <stdint.h>

// Skips leading spaces (the space character only), takes one optional sign,
// then decimal digits up to the first other byte; wraps in 32 bits. No
// digits (or nil) give 0.
long uatol(const char* text);
// The same, reading no further than `length` bytes.
long uatol(const char* text, long length);
// Reads as uatol does, without wrapping: the value in 64 bits, held at the
// 64-bit limits beyond them, so that a caller can tell a number that a
// 32-bit integer cannot hold.
int64_t uatoll(const char* text);
// strtod of the text with the "C" conventions; nil gives 0.
double uatod(const char* text);
