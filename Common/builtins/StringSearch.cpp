// InStr, InStrB and their forms for runtime code.
#include "Common/builtins/StringSearch.h"

#include <string.h>

#include "Common/builtins/CharTables.h"
#include "Common/builtins/StringFunctions.h"
#include "Universal/TextEncodingConversion.h"
#include "Universal/Unicode.h"

namespace {

int32_t sSkip[256];

const unsigned char* TextOf(const string& s) { return s.PString() + 1; }

// UTF-16 text is unaligned behind its length byte.
unsigned long UnitAt(const unsigned char* text, long index)
{
    return (unsigned long)text[2 * index] | ((unsigned long)text[2 * index + 1] << 8);
}

// The bytes before `start` (1-based, below 1 counting as 1).
int64_t SkippedBefore(int32_t start)
{
    return start > 1 ? (int64_t)start - 1 : 0;
}

int32_t SearchUTF16(const string& source, const string& find, int64_t d)
{
    const unsigned char* s = TextOf(source);
    const unsigned char* f = TextOf(find);
    long findUnits = find.Length() / 2;
    // A lone byte is no unit of text: it matches nowhere.
    if (findUnits == 0) return 0;
    // A match is cut out with all of the search text's bytes, a lone byte
    // after its units included, so all of them lie inside the source.
    const long room = source.Length() - find.Length();
    if (room < 0) return 0;
    const long last = room / 2;
    for (long candidate = (long)d; candidate <= last; ++candidate) {
        long i = 0;
        while (i < findUnits && UnicodeCharCompare(UnitAt(s, candidate + i), UnitAt(f, i), true) == 0) ++i;
        if (i == findUnits) return (int32_t)(candidate + 1);
    }
    return 0;
}

int32_t SearchUTF8(const string& source, const string& find, int64_t d, bool byteOffsets)
{
    const unsigned char* begin = TextOf(source);
    const unsigned char* end = begin + source.Length();
    const unsigned char* findBegin = TextOf(find);
    const unsigned char* findEnd = findBegin + find.Length();
    const unsigned char* cursor = begin;
    if (byteOffsets)
        cursor += d;
    else
        AdvanceUTF8(cursor, end, (long)d);
    const unsigned char* last = end - find.Length();
    const unsigned char* f = findBegin;
    unsigned long firstFind = UnicodeCharToUpper(UTF8DecodeAndAdvance(f, findEnd));
    const unsigned char* findRest = f;
    for (; cursor <= last && cursor < end; AdvanceUTF8(cursor, end, 1)) {
        const unsigned char* s = cursor;
        if (UnicodeCharToUpper(UTF8DecodeAndAdvance(s, end)) != firstFind) continue;
        f = findRest;
        bool matched = true;
        while (f < findEnd) {
            if (s >= end || UnicodeCharToUpper(UTF8DecodeAndAdvance(s, end)) !=
                                UnicodeCharToUpper(UTF8DecodeAndAdvance(f, findEnd))) {
                matched = false;
                break;
            }
        }
        if (!matched) continue;
        if (byteOffsets) return (int32_t)(cursor - begin + 1);
        int32_t characters = 0;
        for (const unsigned char* p = begin; p <= cursor; ++p)
            if ((*p & 0xC0) != 0x80) ++characters;
        return characters;
    }
    return 0;
}

int32_t SearchBytesFolded(const string& source, const string& find, int64_t d)
{
    return (int32_t)(FindBytesFolded(TextOf(source), source.Length(), TextOf(find), find.Length(), (long)d) + 1);
}

string Borrowed(stringStorage* s) { return string(s); }

}  // namespace

long FindBytesFolded(const unsigned char* text, long length, const unsigned char* find, long m, long from)
{
    if (m <= 0 || from < 0 || m > length - from) return -1;
    EnsureCharTables();
    const unsigned char* upper = gUpperCaseTable;
    const unsigned char first = upper[find[0]];
    const unsigned char* last = text + length - m;
    for (const unsigned char* p = text + from; p <= last; ++p) {
        if (upper[*p] != first) continue;
        long i = 1;
        while (i < m && upper[p[i]] == upper[find[i]]) ++i;
        if (i == m) return p - text;
    }
    return -1;
}

int32_t InStrCore(int32_t start, const string& sourceIn, const string& findIn, bool byteOffsets)
{
    if (sourceIn.IsEmpty()) return 0;
    if (!findIn.GetStringStorage() || findIn.GetEncoding() == sourceIn.GetEncoding())
        return InStrSameEncoding(start, sourceIn, findIn, byteOffsets);
    string source = sourceIn, find = findIn;
    // Without a common encoding both copies stay as they were, and their
    // bytes are searched as they are.
    ConvertToSameEncoding(&source, &find);
    // A byte offset cuts the source itself, so it is never taken from a
    // converted copy: the search text comes to the source's encoding instead.
    if (byteOffsets && source.GetStringStorage() != sourceIn.GetStringStorage())
        return InStrSameEncoding(start, sourceIn, ConvertEncoding(findIn, sourceIn.GetEncoding()), byteOffsets);
    return InStrSameEncoding(start, source, find, byteOffsets);
}

int32_t InStrSameEncoding(int32_t start, const string& source, const string& find, bool byteOffsets)
{
    if (source.IsEmpty()) return 0;
    if (find.IsEmpty()) return start;
    int64_t d = SkippedBefore(start);
    if (d >= source.Length() || source.Length() - d - find.Length() < 0) return 0;
    unsigned long encoding = source.GetEncoding();
    if (encoding == kEncodingUTF16) return SearchUTF16(source, find, d);
    if (encoding == kEncodingUTF8) return SearchUTF8(source, find, d, byteOffsets);
    return SearchBytesFolded(source, find, d);
}

int32_t InStr(int32_t start, const string& source, const string& find, bool byteOffsets)
{
    return InStrCore(start + 1, source, find, byteOffsets) - 1;
}

int32_t InStrB(int32_t start, const string& source, const string& find)
{
    return StringInStrB(start + 1, source.GetStringStorage(), find.GetStringStorage()) - 1;
}

int32_t InStrByteOffsets(int32_t start, const string& source, const string& find)
{
    return InStrCore(start, source, find, true);
}

int32_t InStrUpperBytes(int32_t start, const string& sourceIn, const string& findIn)
{
    if (sourceIn.IsEmpty()) return 0;
    if (findIn.IsEmpty()) return start;
    string source, find;
    {
        stringStorage* upper = StringUCase(sourceIn.GetStringStorage());
        source = string(upper);
        stringStorage::RemoveReference(upper);
        upper = StringUCase(findIn.GetStringStorage());
        find = string(upper);
        stringStorage::RemoveReference(upper);
    }
    if (source.IsEmpty()) return 0;
    if (find.IsEmpty()) return start;
    int64_t d = SkippedBefore(start);
    long m = find.Length(), last = source.Length() - m;
    if (d >= source.Length() || last - d < 0) return 0;
    // A match in UTF-16 text starts on a unit: a byte pair straddling two
    // units is no occurrence of the text searched for.
    long step = 1;
    if (source.GetEncoding() == kEncodingUTF16) {
        step = 2;
        d += d & 1;
    }
    const unsigned char* s = TextOf(source);
    const unsigned char* f = TextOf(find);
    for (long candidate = (long)d; candidate <= last; candidate += step)
        if (memcmp(s + candidate, f, (size_t)m) == 0) return (int32_t)(candidate + 1);
    return 0;
}

int32_t InStrUpperBytes0(int32_t start, const string& source, const string& find)
{
    return InStrUpperBytes(start + 1, source, find) - 1;
}

void initskip(const unsigned char* pattern, long m)
{
    for (int c = 0; c < 256; ++c) sSkip[c] = (int32_t)m;
    for (long i = 0; i < m; ++i) sSkip[pattern[i]] = (int32_t)(m - 1 - i);
}

namespace {

// A text at least this long is searched in two halves at once (below).
const long kTwoWindowsFrom = 1024;

// The window ending at text[end] ends with the pattern's last byte: compares
// the rest from the right. On a match, `end` becomes the window's start and
// the answer is true; otherwise `end` moves to the next window the skip
// table allows (the larger of the mismatched byte's skip and the bytes
// already matched).
inline bool MatchOrSkip(const unsigned char* pattern, long m, const unsigned char* text, long& end)
{
    long j = m - 2, at = end - 1;
    while (j >= 0 && text[at] == pattern[j]) {
        --j;
        --at;
    }
    if (j < 0) {
        end = at + 1;
        return true;
    }
    const long skip = sSkip[text[at]];
    end = at + (skip > m - j ? skip : m - j);
    return false;
}

// Windows ending from text[end] up to (not including) text[stop]: the start
// of the first match, or -1.
long SearchWindows(const unsigned char* pattern, long m, const unsigned char* text, long end, long stop)
{
    while (end < stop) {
        // Most windows end with a byte that sends the search on at once;
        // only the pattern's last byte has a skip of 0.
        const long skip = sSkip[text[end]];
        if (skip) {
            end += skip;
            continue;
        }
        if (MatchOrSkip(pattern, m, text, end)) return end;
    }
    return -1;
}

}  // namespace

long bmsearch(const unsigned char* pattern, long m, const unsigned char* text, long n)
{
    if (m <= 0) return 0;
    // A pattern longer than the text cannot match; the first comparison
    // would read past the text.
    if (m > n) return n;
    initskip(pattern, m);
    if (n < kTwoWindowsFrom) {
        const long at = SearchWindows(pattern, m, text, m - 1, n);
        return at < 0 ? n : at;
    }
    // Each step of one search waits for the byte it lands on and then for
    // that byte's skip: the processor idles between steps. So the matches
    // starting in the first half and those starting in the second are
    // looked for side by side, one window each per step; the first half's
    // answer, when it has one, comes first.
    const long half = n / 2, firstStop = half + m - 1 < n ? half + m - 1 : n;
    long first = m - 1, second = firstStop, secondMatch = -1;
    while (first < firstStop && second < n) {
        const long skipFirst = sSkip[text[first]], skipSecond = sSkip[text[second]];
        if (skipFirst && skipSecond) {
            first += skipFirst;
            second += skipSecond;
            continue;
        }
        if (!skipFirst && MatchOrSkip(pattern, m, text, first)) return first;
        if (!skipSecond && MatchOrSkip(pattern, m, text, second)) {
            secondMatch = second;
            break;
        }
    }
    long at = SearchWindows(pattern, m, text, first, firstStop);
    if (at < 0) at = secondMatch >= 0 ? secondMatch : SearchWindows(pattern, m, text, second, n);
    return at < 0 ? n : at;
}

int32_t StringInStr(int32_t start, stringStorage* source, stringStorage* find)
{
    return InStrCore(start, Borrowed(source), Borrowed(find), false);
}

int32_t StringExtendsInStr(stringStorage* source, int32_t start, stringStorage* find)
{
    return StringInStr(start, source, find);
}

int32_t StringDBCSInStr(int32_t start, stringStorage* source, stringStorage* find)
{
    return StringInStr(start, source, find);
}

int32_t StringInStrB(int32_t start, stringStorage* source, stringStorage* find)
{
    if (!source) return 0;
    if (!find) return start;
    int64_t d = SkippedBefore(start);
    long length = source->length, m = find->length;
    if (d >= length) return 0;
    int64_t n = length - d - m;
    if (n < 0) return 0;
    const unsigned char* s = source->buffer + 1;
    const unsigned char* f = find->buffer + 1;
    if (m > 4 && n > 80) {
        long p = bmsearch(f, m, s + d, (long)(length - d));
        return d + p >= length ? 0 : (int32_t)(d + p + 1);
    }
    if (m == 0) return 0;  // an empty record never matches
    const long first = (long)d, last = (long)(d + n);  // both within the text
    for (long candidate = first; candidate <= last; ++candidate) {
        if (s[candidate] != f[0]) continue;
        long i = 1;
        while (i < m && s[candidate + i] == f[i]) ++i;
        if (i == m) return (int32_t)(candidate + 1);
    }
    return 0;
}

int32_t StringExtendsInStrB(stringStorage* source, int32_t start, stringStorage* find)
{
    return StringInStrB(start, source, find);
}
