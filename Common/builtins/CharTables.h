// The character tables of the single-byte script: upper- and lower-case
// maps, blank classes, collation order and the lead bytes of double-byte
// scripts. The case-insensitive byte search, the field functions and Trim
// read them through the current-table pointers, after EnsureCharTables.
#pragma once

#include <stdint.h>

#include "Universal/IntMap.h"

// One block, allocated once and never freed; the tables in this order.
struct CharTables {
    unsigned char leadByte[256];          // non-zero: first byte of a two-byte character
    unsigned char upperCase[256];         // byte -> its upper-case byte
    unsigned char lowerCase[256];         // byte -> its lower-case byte
    unsigned char inverseCollation[256];  // position -> byte
    unsigned char collation[256];         // byte -> position
    unsigned char charClass[256];         // bit 0: blank
    unsigned char doubleByte;             // non-zero for a double-byte system script

    // Publishes this block as the current tables.
    void Apply();
};
static_assert(sizeof(CharTables) == 6 * 256 + 1, "six tables and the double-byte flag");

const unsigned char kBlankClass = 0x01;

// The current tables (null until EnsureCharTables first runs).
extern const unsigned char* gLeadByteTable;
extern const unsigned char* gUpperCaseTable;
extern const unsigned char* gLowerCaseTable;
extern const unsigned char* gInverseCollationTable;
extern const unsigned char* gCollationTable;
extern const unsigned char* gCharClassTable;
extern unsigned char gDoubleByteScript;

// Builds the tables on the first call (case maps from the C library's
// toupper/tolower in the locale of that moment, space and tab blank) and
// answers the double-byte flag on every call.
bool EnsureCharTables();

// Exchanges the collation positions of bytes a and b (the inverse table is
// left as it is).
void SwapCollationOrder(unsigned char a, unsigned char b);

// A process-wide scratch block of at least `size` bytes, shared by every
// caller and never released; it grows to size + 256, keeping its old
// contents when `keep` is set.
void* GetScratchBuffer(unsigned long size, bool keep);

// A cache of tables per script that nothing fills.
extern IntMap<CharTables*> sCharTableCache;

// True only when the system script is double-byte and `byte` leads a
// two-byte character; with the tables as built, never. The encoding is not
// looked at.
bool IsCharDBCS(unsigned char byte);
bool IsCharDBCS(unsigned char byte, unsigned long encoding);
