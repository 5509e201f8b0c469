// The searches behind InStr and InStrB, for other runtime code. InStrCore
// ignores case and works character by character in UTF-8 and UTF-16 text;
// the exact byte search switches to Boyer-Moore for longer patterns.
#pragma once

#include <stdint.h>

#include "Universal/QZString.h"

// 1-based: the position of `find` in `source` from `start` on, ignoring
// case, 0 when absent; an empty find gives `start` back. Positions count
// characters (UTF-8), 16-bit units (UTF-16) or bytes; with `byteOffsets`,
// start and result count bytes in UTF-8 text too.
int32_t InStrCore(int32_t start, const string& source, const string& find, bool byteOffsets);

// InStrCore for texts already in one encoding (or whose bytes are to be
// taken as they are): no conversion, no copies.
int32_t InStrSameEncoding(int32_t start, const string& source, const string& find, bool byteOffsets);

// The 0-based offset of the first match at or after `from` of a pattern of
// m > 0 bytes in a text of `length` bytes, each byte compared through the
// upper-case map of the character tables; -1 when there is none.
long FindBytesFolded(const unsigned char* text, long length, const unsigned char* find, long m, long from);

// 0-based forms: -1 when absent, the start itself for an empty find.
int32_t InStr(int32_t start, const string& source, const string& find, bool byteOffsets);
int32_t InStrB(int32_t start, const string& source, const string& find);
// 1-based InStrCore with byte offsets.
int32_t InStrByteOffsets(int32_t start, const string& source, const string& find);
// 1-based byte search in upper-cased copies of both texts. In UTF-16 text
// only whole 16-bit units match.
int32_t InStrUpperBytes(int32_t start, const string& source, const string& find);
int32_t InStrUpperBytes0(int32_t start, const string& source, const string& find);

// Boyer-Moore (bad character) search of a pattern of m bytes in a text of
// n bytes: the 0-based start of the first match, or n when there is none.
// initskip fills the process-wide skip table for the pattern.
void initskip(const unsigned char* pattern, long m);
long bmsearch(const unsigned char* pattern, long m, const unsigned char* text, long n);
