/*
 * Measures, copies, searches and compares raw bytes and NUL-terminated text. Comparisons of
 * terminated texts share CompareTexts, with or without a fold table; those with given lengths use
 * CompareRanges or the inline CompareBytesFolded. The filling and copying helpers that take a
 * count do nothing when it is zero or negative.
 */
#include "Universal/ByteStrings.h"

#include <stdint.h>
#include <string.h>

#include "Universal/FailedAssertion.h"
#include "Universal/MemoryAllocator.h"

long ustrlen(const char* text)
{
    if (!text) {
        DisplayRuntimeError(4, "../Universal/utility", 399, "str", nullptr);
        return 0;
    }
    return (long)strlen(text);
}

void ustrcpy(char* destination, const char* source) { strcpy(destination, source); }

void ustrcat(char** destination, const char* source) { strcat(*destination, source); }

char* OSstrdup(const char* text)
{
    // For nil the reported length is 0, so the copy becomes an empty text and the source is not
    // read.
    long length = ustrlen(text);
    char* copy = static_cast<char*>(OSalloc(length + 1, kMemFullFatal));
    umemcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

void pstrcpy(unsigned char* destination, const unsigned char* source)
{
    // The prefix is one byte, so at most 256 bytes are moved, and the destination needs room for
    // the prefix too.
    memmove(destination, source, (size_t)source[0] + 1);
}

unsigned char utoupper(unsigned char byte) { return gMacRomanUpperCase[byte]; }

namespace {

inline int Sign(int difference) { return difference < 0 ? -1 : (difference > 0 ? 1 : 0); }

// Compares byte ranges as they are.
int CompareRanges(const unsigned char* a, long lengthA, const unsigned char* b, long lengthB)
{
    long shorter = lengthA < lengthB ? lengthA : lengthB;
    if (shorter > 0) {
        int c = memcmp(a, b, (size_t)shorter);
        // memcmp promises only a sign, so its result is reduced to -1 or 1.
        if (c != 0) return c < 0 ? -1 : 1;
    }
    // The common part is equal, so the length decides: "ab" against "abc" gives -1.
    return Sign((lengthA > lengthB) - (lengthA < lengthB));
}

int CompareTexts(const char* a, const char* b, const unsigned char* fold)
{
    // Two nil texts are equal; a single nil gives -1 when it is a and 1 when it is b.
    if (!a || !b) return Sign((a != nullptr) - (b != nullptr));
    auto* pa = reinterpret_cast<const unsigned char*>(a);
    auto* pb = reinterpret_cast<const unsigned char*>(b);
    for (;; ++pa, ++pb) {
        int ca = fold ? fold[*pa] : *pa;
        int cb = fold ? fold[*pb] : *pb;
        if (ca != cb) return Sign(ca - cb);
        // Reached only when the two bytes compared equal, so testing the end of one text is
        // enough.
        if (*pa == 0) return 0;
    }
}

}  // namespace

int ustrcmp(const char* a, const char* b) { return CompareTexts(a, b, nullptr); }

int ustrcmp(const char* a, long lengthA, const char* b, long lengthB)
{
    return CompareRanges(reinterpret_cast<const unsigned char*>(a), lengthA,
                         reinterpret_cast<const unsigned char*>(b), lengthB);
}

int ustrcmpi(const char* a, const char* b) { return CompareTexts(a, b, gMacRomanUpperCase); }

int ustrcmpi(const char* a, long lengthA, const char* b, long lengthB)
{
    return CompareBytesFolded(reinterpret_cast<const unsigned char*>(a), lengthA,
                              reinterpret_cast<const unsigned char*>(b), lengthB);
}

void umemzero(void* destination, long count)
{
    // The test also keeps a negative count from turning into a huge size_t.
    if (count > 0) memset(destination, 0, (size_t)count);
}

void umemset(void* destination, int byte, long count)
{
    if (count > 0) memset(destination, byte, (size_t)count);
}

void umemcpy(void* destination, const void* source, long count)
{
    if (count > 0) memmove(destination, source, (size_t)count);
}

void* umemmove(void* destination, const void* source, long count)
{
    if (count <= 0) return destination;
    // The whole source is saved before the destination is written, which makes plain memcpy
    // sufficient for overlapping areas.
    void* temporary = OSalloclen(count, kMemFullFatal);
    memcpy(temporary, source, (size_t)count);
    memcpy(destination, temporary, (size_t)count);
    OSfreelen(temporary, count);
    return destination;
}

long umemcmp(const void* data, const void* pattern, long patternLength, long dataLength)
{
    if (patternLength <= 0 || patternLength > dataLength) return -1;
    auto* d = static_cast<const unsigned char*>(data);
    // The last offset tried is dataLength - patternLength, so no comparison reads past the data: 5
    // bytes and a pattern of 2 give offsets 0 to 3.
    for (long offset = 0; offset + patternLength <= dataLength; ++offset) {
        if (memcmp(d + offset, pattern, (size_t)patternLength) == 0) return offset;
    }
    return -1;
}

long uwstrlen(const wchar_t* text)
{
    long length = 0;
    while (text[length] != 0) ++length;
    return length;
}

void ANSICharToWideChar(const char* text, unsigned short* wide)
{
    // Written byte by byte, "Az" becomes 41 00 7A 00 (hex). The caller provides two bytes for each
    // character and adds any terminator itself.
    auto* out = reinterpret_cast<unsigned char*>(wide);
    for (const char* p = text; *p; ++p) {
        *out++ = (unsigned char)*p;
        *out++ = 0;
    }
}
