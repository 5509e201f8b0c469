// Byte-string and memory helpers, and the case folding through which every
// byte-wise case-insensitive comparison of the system goes.
#pragma once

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
