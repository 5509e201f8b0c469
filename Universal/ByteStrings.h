// Byte-string and memory helpers, and the case folding through which every
// byte-wise case-insensitive comparison of the system goes.
#pragma once

#include <stdint.h>
#include <string.h>

// Maps every byte to its upper-case form in the Mac Roman character set.
// Every case-insensitive comparison of names folds through it, whatever the
// encoding of the bytes.
extern const unsigned char gMacRomanUpperCase[256];

// Length of a NUL-terminated text; nil is reported and counts 0.
long ustrlen(const char* text);
void ustrcpy(char* destination, const char* source);
// Appends `source` to the text *destination (whose buffer must be big enough).
void ustrcat(char** destination, const char* source);
// A copy in an OSalloc block (release with OSfree); ends the program when
// memory runs out.
char* OSstrdup(const char* text);
// Copies a length-prefixed text: the length byte and that many bytes.
void pstrcpy(unsigned char* destination, const unsigned char* source);
unsigned char utoupper(unsigned char byte);

// -1, 0 or 1, comparing unsigned bytes; a proper prefix sorts first and nil
// sorts before any text.
int ustrcmp(const char* a, const char* b);
int ustrcmp(const char* a, long lengthA, const char* b, long lengthB);
// The same after folding each byte through gMacRomanUpperCase.
int ustrcmpi(const char* a, const char* b);
int ustrcmpi(const char* a, long lengthA, const char* b, long lengthB);

// ustrcmpi of two ranges, inline for the comparisons that run most often
// (string::Compare).
inline int CompareBytesFolded(const unsigned char* a, long lengthA, const unsigned char* b, long lengthB);

void umemzero(void* destination, long count);
void umemset(void* destination, int byte, long count);
// Copies `count` bytes; the areas may overlap; nothing for count <= 0.
void umemcpy(void* destination, const void* source, long count);
// Copies `count` bytes through a temporary block, so the areas may overlap;
// ends the program when memory runs out. Returns `destination`.
void* umemmove(void* destination, const void* source, long count);
// A search: the offset of the first occurrence of the pattern within the
// first `dataLength` bytes of `data`, or -1 (also for an empty pattern).
long umemcmp(const void* data, const void* pattern, long patternLength, long dataLength);

// The number of wide characters before the terminating zero.
long uwstrlen(const wchar_t* text);
// Writes every byte of `text` as a 16-bit unit (the byte, then a zero byte)
// from the start of `wide`, without a terminator.
void ANSICharToWideChar(const char* text, unsigned short* wide);

// Four ASCII bytes (high bits clear) with a-z made upper case: what the fold
// table does to them. A byte gets its high bit from byte + 0x1F when it is at
// least 'a', and from byte + 0x05 when it is above 'z'; neither sum carries
// into the next byte.
inline uint32_t UpperCaseAsciiWord(uint32_t w)
{
    uint32_t lower = (w + 0x1F1F1F1Fu) & ~(w + 0x05050505u) & 0x80808080u;
    return w - (lower >> 2);
}

inline int CompareBytesFolded(const unsigned char* a, long lengthA, const unsigned char* b, long lengthB)
{
    long shorter = lengthA < lengthB ? lengthA : lengthB;
    long i = 0;
    // Four bytes at a time while they are ASCII and fold equally; the byte
    // loop below takes over from the first word that differs or is not
    // ASCII.
    for (; i + 4 <= shorter; i += 4) {
        uint32_t wa, wb;
        memcpy(&wa, a + i, 4);
        memcpy(&wb, b + i, 4);
        if (wa == wb)
            continue;
        if (((wa | wb) & 0x80808080u) != 0 || UpperCaseAsciiWord(wa) != UpperCaseAsciiWord(wb))
            break;
    }
    for (; i < shorter; ++i) {
        // Equal bytes fold equally: the table is read only where they differ.
        if (a[i] == b[i]) continue;
        int ca = gMacRomanUpperCase[a[i]], cb = gMacRomanUpperCase[b[i]];
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return (lengthA > lengthB) - (lengthA < lengthB);
}
