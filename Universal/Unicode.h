// Helpers for text in UTF-8 and in UCS-2 (16-bit code units): walking a UTF-8
// buffer by characters, encoding and decoding one code point, one-character
// case mapping from the built-in case table, and case conversion and
// comparison of whole buffers.
//
// Decoding does not validate: malformed UTF-8 is decoded by its lead byte's
// pattern alone. Every decoding function is bounded by the end of the text,
// so a sequence cut off by the end never makes it read past that end; the
// missing continuation bytes count as zero bits.
#pragma once

// Writes the UTF-8 form of `codepoint` (1 byte below 0x80, 2 below 0x800, 3 up
// to 0xFFFF, 4 up to 0x1FFFFF) and a NUL after it into `out`, which has room
// for 5 bytes; returns the byte count without the NUL. A code point above
// 0x1FFFFF writes only the NUL and returns 0.
unsigned long UTF8Encode(unsigned long codepoint, unsigned char* out);

// The code point starting at `p`, chosen by the lead byte: below 0x80 the
// byte itself; 110xxxxx two bytes; 1110xxxx three bytes; any other byte with
// the high bit set four bytes. Bytes at or beyond `end` are not read. 0 when
// `p` is at or beyond `end`.
unsigned long UTF8Decode(const unsigned char* p, const unsigned char* end);

// UTF8Decode at the cursor, then moves the cursor past the 1, 2, 3 or 4 bytes
// so read (never beyond `end`).
unsigned long UTF8DecodeAndAdvance(const unsigned char*& cursor, const unsigned char* end);

// Moves the cursor forward n characters: each step moves one byte, then over
// every following continuation byte (10xxxxxx) while before `end`. No step
// starts at or past `end`.
void AdvanceUTF8(const unsigned char*& cursor, const unsigned char* end, long n);

// Moves the cursor back n characters: each step moves back one byte, then
// further back while the byte under the cursor is a continuation byte and the
// cursor is after `begin`. No step starts at or before `begin`.
void BackupUTF8(const unsigned char*& cursor, const unsigned char* begin, long n);

// One-character case mapping through the case table; a code point that is
// not in the relevant column (and every code point above 0xFFFF) maps to
// itself. Where several code points of a column share one partner, the
// pair with the smallest upper code point wins (so U+03BC upper-cases to
// U+00B5 and U+006B to U+004B).
unsigned long UnicodeCharToUpper(unsigned long c);
unsigned long UnicodeCharToLower(unsigned long c);

// 0 when a equals b; otherwise, when `caseless`, both are first upper-cased;
// then -1, 0 or 1 by unsigned order.
int UnicodeCharCompare(unsigned long a, unsigned long b, bool caseless);

// Case-map the UTF-8 text [src, src + len) into a new buffer of len + 5 bytes
// (array new; the caller releases it with delete[]), stored through `out`,
// and the bytes written through `outLength`. With neither pointer given
// nothing happens; with only `outLength` the buffer is released again. The
// result is cut at the first character that would start more than `len`
// bytes in, so it is at most 4 bytes longer than the source.
// UTF8Capitalize upper-cases the first character and every character after
// a code point below 33 (space and control characters), and lower-cases all
// others.
void UTF8ToUpper(const unsigned char* src, long len, unsigned char** out, long* outLength);
void UTF8ToLower(const unsigned char* src, long len, unsigned char** out, long* outLength);
void UTF8Capitalize(const unsigned char* src, long len, unsigned char** out, long* outLength);

// True when no character of the buffer occurs in either column of the case
// table (true for an empty buffer).
bool UTF8IsCaseless(const unsigned char* buf, long len);

// Character by character with UnicodeCharCompare; when all characters of the
// shorter run compare equal, the smaller byte length sorts first.
int UTF8StringCompare(const unsigned char* a, long lenA, const unsigned char* b, long lenB,
                      bool caseless);

// The UCS-2 functions read their input units bytewise, so they take the
// (unaligned) text of a UTF-16 string directly.
//
// Lengths in bytes: the 16-bit units of the common count compared with
// UnicodeCharCompare, then the shorter sorts first.
int UCS2StringCompare(const unsigned short* a, long lenA, const unsigned short* b, long lenB,
                      bool caseless);

// A new array (release with delete[]) of byteLength / 2 mapped units; the
// input is unchanged. UCS2Capitalize upper-cases the first unit and every
// unit after a source unit of 32 or less, and lower-cases the others.
unsigned short* UCS2ToUpper(const unsigned short* units, long byteLength);
unsigned short* UCS2ToLower(const unsigned short* units, long byteLength);
unsigned short* UCS2Capitalize(const unsigned short* units, long byteLength);
