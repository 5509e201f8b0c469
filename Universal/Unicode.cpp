/*
 * Encodes, decodes, steps through, compares and changes the case of UTF-8 text and 16-bit units.
 * Case work rests on one table of upper and lower pairs, reached through two index maps that the
 * first lookup fills and later ones share. The text routines take one character at a time, pass it
 * through the single-character functions and, when mapping, write it to a newly allocated buffer.
 * UTF-8 lengths are byte counts, and so are the lengths given for 16-bit text. Decoding does not
 * validate its input, but it stays within the given end.
 */
#include "Universal/Unicode.h"

#include <string.h>

#include "Universal/IntMap.h"

#include "Universal/UnicodeCaseTable.inc"

namespace {

// Index of the case pair of every code point of the upper and of the lower
// column. They exist for the whole run of the program and are filled on the
// first case lookup.
IntMap<unsigned short> sUpperIndex;
IntMap<unsigned short> sLowerIndex;
bool sCaseIndexFilled = false;

void FillCaseIndex()
{
    // From the last pair to the first: a later AddEntry of a key replaces
    // its index, so where a code point occurs several times in a column the
    // pair with the smallest index wins.
    for (int i = kUnicodeCasePairCount - 1; i >= 0; --i) {
        // The index is stored in 16 bits, so the table must not grow beyond 65536 pairs.
        sUpperIndex.AddEntry(kUnicodeCaseUpper[i], (unsigned short)i);
        sLowerIndex.AddEntry(kUnicodeCaseLower[i], (unsigned short)i);
    }
    sCaseIndexFilled = true;
}

// The pair index of c in the given column, or -1.
int CasePairOf(IntMap<unsigned short>& column, unsigned long c)
{
    // Larger code points are never looked up, so they keep their case in every mapping and count
    // as caseless.
    if (c > 0xFFFF)
        return -1;
    if (!sCaseIndexFilled)
        FillCaseIndex();
    unsigned short index;
    if (!column.GetEntry((int)c, index))
        return -1;
    return index;
}

// UTF-16 text lies from byte 1 of a string's buffer, so its units are not
// aligned: read them bytewise.
inline unsigned short LoadUnit(const unsigned short* units, long i)
{
    unsigned short unit;
    memcpy(&unit, (const unsigned char*)units + 2 * i, 2);
    return unit;
}

inline bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The byte count the lead byte announces.
inline int SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    // Every lead byte not matched above gets 4, including a continuation byte standing where a
    // lead is expected.
    return 4;
}

enum CaseMapping { kMapUpper, kMapLower, kMapCapitalize };

// Shared body of the three UTF-8 case functions. The caller receives a NUL-terminated new[] array
// through out and must delete[] it; the length leaves out the NUL. With a null out only the length
// is delivered and the buffer is freed here.
void UTF8MapCase(const unsigned char* src, long len, unsigned char** out, long* outLength,
                 CaseMapping mapping)
{
    if (!out && !outLength)
        return;
    if (len < 0)
        len = 0;
    unsigned char* result = new unsigned char[len + 5];
    // An empty text never enters the loop, so its terminator has to be set here.
    result[0] = 0;
    long written = 0;
    const unsigned char* cursor = src;
    const unsigned char* end = src + len;
    bool startOfWord = true;
    while (cursor < end) {
        unsigned long c = UTF8Decode(cursor, end);
        unsigned long mapped;
        switch (mapping) {
        case kMapUpper:
            mapped = UnicodeCharToUpper(c);
            break;
        case kMapLower:
            mapped = UnicodeCharToLower(c);
            break;
        default:
            mapped = startOfWord ? UnicodeCharToUpper(c) : UnicodeCharToLower(c);
            // A space or control character starts a new word, punctuation does not: "a-b c"
            // becomes "A-b C".
            startOfWord = mapped < 33;
            break;
        }
        // At most 4 bytes and a NUL are written from a position of at most
        // len, which the len + 5 bytes hold.
        if (written > len)
            break;
        written += (long)UTF8Encode(mapped, result + written);
        // Steps over the continuation bytes really present, not the length the lead announces:
        // after C3 41 the cursor stands on 41, which is then mapped as a character of its own.
        AdvanceUTF8(cursor, end, 1);
    }
    if (out)
        *out = result;
    else
        delete[] result;
    if (outLength)
        *outLength = written;
}

// Maps each 16-bit unit by itself, without joining surrogate pairs. The caller must delete[] the
// result, even for length zero; no terminating zero is written, so the length has to be kept
// alongside.
unsigned short* UCS2MapCase(const unsigned short* units, long byteLength, CaseMapping mapping)
{
    if (byteLength < 0)
        byteLength = 0;
    unsigned short* result = new unsigned short[byteLength];
    // An odd last byte is no whole unit and is not mapped.
    long count = byteLength / 2;
    bool startOfWord = true;
    for (long i = 0; i < count; ++i) {
        unsigned short c = LoadUnit(units, i);
        switch (mapping) {
        case kMapUpper:
            result[i] = (unsigned short)UnicodeCharToUpper(c);
            break;
        case kMapLower:
            result[i] = (unsigned short)UnicodeCharToLower(c);
            break;
        default:
            result[i] = (unsigned short)(startOfWord ? UnicodeCharToUpper(c)
                                                     : UnicodeCharToLower(c));
            startOfWord = c <= 32;
            break;
        }
    }
    return result;
}

}  // namespace

// Writes up to four bytes and a NUL that the returned count leaves out, so out needs room for
// five. U+20AC becomes E2 82 AC. Surrogate values are encoded like any others; above 0x1FFFFF only
// the NUL is written and 0 returned.
unsigned long UTF8Encode(unsigned long c, unsigned char* out)
{
    unsigned long n;
    if (c < 0x80) {
        out[0] = (unsigned char)c;
        n = 1;
    } else if (c < 0x800) {
        out[0] = (unsigned char)(0xC0 | (c >> 6));
        out[1] = (unsigned char)(0x80 | (c & 0x3F));
        n = 2;
    } else if (c <= 0xFFFF) {
        out[0] = (unsigned char)(0xE0 | (c >> 12));
        out[1] = (unsigned char)(0x80 | ((c >> 6) & 0x3F));
        out[2] = (unsigned char)(0x80 | (c & 0x3F));
        n = 3;
    } else if (c <= 0x1FFFFF) {
        out[0] = (unsigned char)(0xF0 | (c >> 18));
        out[1] = (unsigned char)(0x80 | ((c >> 12) & 0x3F));
        out[2] = (unsigned char)(0x80 | ((c >> 6) & 0x3F));
        out[3] = (unsigned char)(0x80 | (c & 0x3F));
        n = 4;
    } else {
        n = 0;
    }
    out[n] = 0;
    return n;
}

// Reads one character without moving. The 0 for an empty range looks the same as a decoded NUL, so
// callers test for the end themselves. E2 82 AC gives 0x2000 + 0x80 + 0x2C = 0x20AC; cut off after
// E2 82 it gives 0x2080.
unsigned long UTF8Decode(const unsigned char* p, const unsigned char* end)
{
    if (p >= end)
        return 0;
    unsigned char lead = p[0];
    int length = SequenceLength(lead);
    // A sequence cut off by the end of the text: the missing bytes count as
    // zero bits instead of being read from beyond the text.
    unsigned long b[4] = {lead, 0, 0, 0};
    for (int i = 1; i < length && p + i < end; ++i)
        b[i] = p[i];
    switch (length) {
    case 1:
        return lead;
    case 2:
        return ((b[0] & 0x1F) << 6) + (b[1] & 0x3F);
    case 3:
        return ((b[0] & 0x0F) << 12) + ((b[1] & 0x3F) << 6) + (b[2] & 0x3F);
    default:
        return ((b[0] & 0x07) << 18) + ((b[1] & 0x3F) << 12) + ((b[2] & 0x3F) << 6) +
               (b[3] & 0x3F);
    }
}

unsigned long UTF8DecodeAndAdvance(const unsigned char*& cursor, const unsigned char* end)
{
    if (cursor >= end)
        return 0;
    unsigned long c = UTF8Decode(cursor, end);
    long length = SequenceLength(*cursor);
    // A sequence cut off by the end must not carry the cursor past it. The length is at least 1,
    // so loops over the text always progress.
    if (length > end - cursor)
        length = end - cursor;
    cursor += length;
    return c;
}

// Moves n characters forward by skipping continuation bytes, stopping at end; a cursor inside a
// sequence first moves to the next lead byte.
void AdvanceUTF8(const unsigned char*& cursor, const unsigned char* end, long n)
{
    for (long i = 0; i < n && cursor < end; ++i) {
        ++cursor;
        while (cursor < end && IsContinuation(*cursor))
            ++cursor;
    }
}

// The cursor may start at the end of the text, since a byte is read only after stepping back. From
// the end of "a" E2 82 AC, one step passes AC and 82 and stops on E2.
void BackupUTF8(const unsigned char*& cursor, const unsigned char* begin, long n)
{
    for (long i = 0; i < n && cursor > begin; ++i) {
        --cursor;
        while (cursor > begin && IsContinuation(*cursor))
            --cursor;
    }
}

unsigned long UnicodeCharToUpper(unsigned long c)
{
    // The search goes through the opposite column: c is sought among the lower-case forms, and the
    // upper-case form of that pair is the answer.
    int pair = CasePairOf(sLowerIndex, c);
    return pair < 0 ? c : kUnicodeCaseUpper[pair];
}

unsigned long UnicodeCharToLower(unsigned long c)
{
    int pair = CasePairOf(sUpperIndex, c);
    return pair < 0 ? c : kUnicodeCaseLower[pair];
}

int UnicodeCharCompare(unsigned long a, unsigned long b, bool caseless)
{
    if (a == b)
        return 0;
    if (caseless) {
        // Folding to upper case also decides the order: with "a" paired to "A", "a" sorts before
        // "_" (0x41 < 0x5F), though after it when case counts (0x61 > 0x5F).
        a = UnicodeCharToUpper(a);
        b = UnicodeCharToUpper(b);
    }
    if (a < b)
        return -1;
    return a > b ? 1 : 0;
}

void UTF8ToUpper(const unsigned char* src, long len, unsigned char** out, long* outLength)
{
    UTF8MapCase(src, len, out, outLength, kMapUpper);
}

void UTF8ToLower(const unsigned char* src, long len, unsigned char** out, long* outLength)
{
    UTF8MapCase(src, len, out, outLength, kMapLower);
}

void UTF8Capitalize(const unsigned char* src, long len, unsigned char** out, long* outLength)
{
    UTF8MapCase(src, len, out, outLength, kMapCapitalize);
}

// True when no character stands in either case column, which holds for an empty text too.
bool UTF8IsCaseless(const unsigned char* buf, long len)
{
    const unsigned char* cursor = buf;
    const unsigned char* end = buf + (len > 0 ? len : 0);
    while (cursor < end) {
        unsigned long c = UTF8DecodeAndAdvance(cursor, end);
        if (CasePairOf(sUpperIndex, c) >= 0 || CasePairOf(sLowerIndex, c) >= 0)
            return false;
    }
    return true;
}

int UTF8StringCompare(const unsigned char* a, long lenA, const unsigned char* b, long lenB,
                      bool caseless)
{
    if (lenA < 0)
        lenA = 0;
    if (lenB < 0)
        lenB = 0;
    const unsigned char* endA = a + lenA;
    const unsigned char* endB = b + lenB;
    while (a < endA && b < endB) {
        unsigned long ca = UTF8DecodeAndAdvance(a, endA);
        unsigned long cb = UTF8DecodeAndAdvance(b, endB);
        int order = UnicodeCharCompare(ca, cb, caseless);
        if (order != 0)
            return order;
    }
    // When one text is the beginning of the other, the shorter comes first.
    if (lenA < lenB)
        return -1;
    return lenA > lenB ? 1 : 0;
}

// Compares unit by unit, so a character stored as a surrogate pair sorts by its first unit:
// U+1F600 (0xD83D) comes before U+FF21 here but after it in UTF8StringCompare.
int UCS2StringCompare(const unsigned short* a, long lenA, const unsigned short* b, long lenB,
                      bool caseless)
{
    long common = (lenA < lenB ? lenA : lenB) / 2;
    for (long i = 0; i < common; ++i) {
        int order = UnicodeCharCompare(LoadUnit(a, i), LoadUnit(b, i), caseless);
        if (order != 0)
            return order;
    }
    if (lenA < lenB)
        return -1;
    return lenA > lenB ? 1 : 0;
}

unsigned short* UCS2ToUpper(const unsigned short* units, long byteLength)
{
    return UCS2MapCase(units, byteLength, kMapUpper);
}

unsigned short* UCS2ToLower(const unsigned short* units, long byteLength)
{
    return UCS2MapCase(units, byteLength, kMapLower);
}

unsigned short* UCS2Capitalize(const unsigned short* units, long byteLength)
{
    return UCS2MapCase(units, byteLength, kMapCapitalize);
}
