#include "Common/builtins/StringFields.h"

#include <string.h>

#include "Common/builtins/CharTables.h"
#include "Common/builtins/StringFunctions.h"
#include "Common/builtins/StringSearch.h"
#include "Universal/MemoryAllocator.h"
#include "Universal/TextEncodingConversion.h"
#include "Universal/Unicode.h"

// A worker returning a class by value keeps its plain name for the plug-in.
#ifdef __clang__
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif

namespace {

const unsigned char* TextOf(const string& s) { return s.PString() + 1; }

bool IsUTF16(const string& s) { return s.GetEncoding() == kEncodingUTF16; }

// The end of a match of `matchLength` bytes at `at`, never beyond the source.
long MatchEnd(long at, long matchLength, long length)
{
    return at + matchLength < length ? at + matchLength : length;
}

// The source with every recorded match (byte offsets, in order, not
// overlapping) of `matchLength` bytes replaced, built in one allocation. The
// size is that of the cuts the copy makes, so a match cut short by the end
// of the source cannot make the copy outgrow the result.
string Rebuild(const string& source, const SimpleVector<long>& matches, long matchLength, const string& replacement)
{
    const long length = source.Length(), replacementLength = replacement.Length();
    int64_t total = length;
    for (unsigned long i = 0; i < matches.count; ++i)
        total += replacementLength - (MatchEnd(matches.items[i], matchLength, length) - matches.items[i]);
    if (total <= 0) return string();
    if (total > 0x7FFFFFF0) HandleMemoryFull(kMemFullFatal);
    stringStorage* result = stringStorage::Allocate((long)total, IsUTF16(source) ? 1 : 0);
    if (!result) HandleMemoryFull(kMemFullFatal);
    unsigned char* out = result->buffer + 1;
    const unsigned char* in = TextOf(source);
    long from = 0;
    for (unsigned long i = 0; i < matches.count; ++i) {
        long at = matches.items[i];
        memcpy(out, in + from, (size_t)(at - from));
        out += at - from;
        memcpy(out, TextOf(replacement), (size_t)replacementLength);
        out += replacementLength;
        // A case-insensitive match is taken to cover the search text's
        // bytes.
        from = MatchEnd(at, matchLength, length);
    }
    memcpy(out, in + from, (size_t)(length - from));
    result->encoding = source.GetEncoding();
    string built(result);
    stringStorage::RemoveReference(result);
    return built;
}

// The step from one match to the next search, in the unit the search
// counts: 16-bit units in UTF-16, bytes otherwise. It covers the whole
// match, a lone byte after the units of a UTF-16 search text included, so
// matches never overlap; at least one, so no search stays in place.
long StepOf(const string& source, const string& find)
{
    long step = IsUTF16(source) ? (find.Length() + 1) / 2 : find.Length();
    return step > 0 ? step : 1;
}

string ReplaceFirst(const string& source, const string& find, const string& replacement, bool exact)
{
    if (find.IsEmpty() || source.IsEmpty()) return source;
    string f = find, r = replacement;
    long position;
    if (exact) {
        position = InStrB(0, source, f);
    } else {
        f = ConvertEncoding(find, source.GetEncoding());
        r = ConvertEncoding(replacement, source.GetEncoding());
        position = InStr(0, source, f, true);
        if (position >= 0 && IsUTF16(source)) position *= 2;
    }
    if (position < 0) return source;
    SimpleVector<long> matches;
    matches.push_back(position);
    return Rebuild(source, matches, f.Length(), r);
}

string ReplaceEvery(const string& source, const string& find, const string& replacement, bool exact)
{
    if (find.IsEmpty() || source.IsEmpty()) return source;
    string f = find, r = replacement;
    SimpleVector<long> matches;
    if (exact) {
        for (int32_t p = InStrB(0, source, f); p >= 0; p = InStrB(p + f.Length(), source, f))
            matches.push_back(p);
    } else {
        f = ConvertEncoding(find, source.GetEncoding());
        r = ConvertEncoding(replacement, source.GetEncoding());
        const bool units = IsUTF16(source);
        const long step = StepOf(source, f);
        const unsigned long encoding = source.GetEncoding();
        if (f.GetEncoding() == encoding && encoding != kEncodingUTF8 && !units) {
            // Text of one byte per character: one scan over the bytes.
            for (long p = FindBytesFolded(TextOf(source), source.Length(), TextOf(f), f.Length(), 0); p >= 0;
                 p = FindBytesFolded(TextOf(source), source.Length(), TextOf(f), f.Length(), p + f.Length()))
                matches.push_back(p);
        } else {
            for (int32_t p = InStrCore(1, source, f, true) - 1; p >= 0; p = InStrCore(p + step + 1, source, f, true) - 1)
                matches.push_back(units ? 2L * p : p);
        }
    }
    if (matches.count == 0) return source;
    return Rebuild(source, matches, f.Length(), r);
}

// The search NthField and Split run for a delimiter already in the
// source's encoding: 0-based byte offsets, -1 when absent. The exact search
// serves delimiters without case; UTF-16 text is searched in upper-cased
// copies.
struct FieldSearch {
    enum Kind { kUpperBytes, kExact, kCaseless } kind;

    FieldSearch(const string& source, const string& delimiter)
    {
        if (IsUTF16(source)) kind = kUpperBytes;
        else kind = HasNoCase(source, delimiter) ? kExact : kCaseless;
    }

    static bool HasNoCase(const string& source, const string& delimiter)
    {
        if (source.GetEncoding() == kEncodingUTF8) return UTF8IsCaseless(TextOf(delimiter), delimiter.Length());
        EnsureCharTables();
        for (long i = 0; i < delimiter.Length(); ++i) {
            unsigned char b = TextOf(delimiter)[i];
            if (gUpperCaseTable[b] != gLowerCaseTable[b]) return false;
        }
        return true;
    }

    int32_t Find(int32_t from, const string& source, const string& delimiter) const
    {
        switch (kind) {
        // A delimiter shorter than one unit upper-cases to nothing, which
        // would match everywhere: like an empty delimiter, it is never found.
        case kUpperBytes: return delimiter.Length() < 2 ? -1 : InStrUpperBytes0(from, source, delimiter);
        case kExact: return InStrB(from, source, delimiter);
        default: return InStr(from, source, delimiter, true);
        }
    }
};

void AppendPiece(SimpleVector<stringStorage*>& pieces, const string& piece)
{
    pieces.push_back(ReturnedString(piece));
}

void EmptyPieces(SimpleVector<stringStorage*>& pieces)
{
    for (unsigned long i = 0; i < pieces.count; ++i) stringStorage::RemoveReference(pieces.items[i]);
    delete[] pieces.items;
    pieces.items = nullptr;
    pieces.count = pieces.capacity = 0;
}

}  // namespace

string replace(string source, string find, string replacement)
{
    return ReplaceFirst(source, find, replacement, false);
}

string replaceB(string source, string find, string replacement)
{
    return ReplaceFirst(source, find, replacement, true);
}

string replaceAll(string source, string find, string replacement)
{
    return ReplaceEvery(source, find, replacement, false);
}

string replaceAllB(string source, string find, string replacement)
{
    return ReplaceEvery(source, find, replacement, true);
}

int countFields(string source, string delimiter)
{
    if (source.IsEmpty()) return 0;
    if (delimiter.IsEmpty()) return 1;
    string d = ConvertEncoding(delimiter, source.GetEncoding());
    const long step = StepOf(source, d);
    int count = 1;
    for (int32_t p = InStr(0, source, d, true); p >= 0; p = InStr(p + step, source, d, true)) ++count;
    return count;
}

string nthField(string source, string delimiter, int n)
{
    if (source.IsEmpty() || n <= 0 || delimiter.IsEmpty()) return string();
    string d = ConvertEncoding(delimiter, source.GetEncoding());
    const FieldSearch search(source, d);
    int field = 1;
    long start = 0;
    int32_t q = search.Find(0, source, d);
    while (q >= 0 && field != n) {
        ++field;
        start = q + d.Length();
        q = search.Find(start, source, d);
    }
    if (field != n) return string();
    return q >= 0 ? mid(source, start, q - start) : mid(source, start);
}

void splitToVector(const string& source, const string& delimiter, SimpleVector<stringStorage*>& pieces)
{
    EmptyPieces(pieces);
    if (source.IsEmpty()) return;
    if (!delimiter.IsEmpty()) {
        string d = ConvertEncoding(delimiter, source.GetEncoding());
        const FieldSearch search(source, d);
        long start = 0;
        for (int32_t q = search.Find(0, source, d); q >= 0; q = search.Find(start, source, d)) {
            AppendPiece(pieces, mid(source, start, q - start));
            start = q + d.Length();
        }
        AppendPiece(pieces, mid(source, start));
        return;
    }
    // One piece per character.
    const unsigned char* begin = TextOf(source);
    const unsigned char* end = begin + source.Length();
    const unsigned char* cursor = begin;
    while (cursor < end) {
        const unsigned char* next = cursor;
        if (source.GetEncoding() == kEncodingUTF8) AdvanceUTF8(next, end, 1);
        else next += IsUTF16(source) && end - cursor >= 2 ? 2 : 1;
        AppendPiece(pieces, mid(source, cursor - begin, next - cursor));
        cursor = next;
    }
}

void split(string source, string delimiter, SimpleVector<string>& out)
{
    SimpleVector<stringStorage*> pieces;
    splitToVector(source, delimiter, pieces);
    for (unsigned long i = 0; i < pieces.count; ++i) {
        out.push_back(string(pieces.items[i]));
        stringStorage::RemoveReference(pieces.items[i]);
    }
    pieces.count = 0;
}

stringStorage* StringReplace(stringStorage* source, stringStorage* find, stringStorage* replacement)
{
    return ReturnedString(replace(source, find, replacement));
}

stringStorage* StringReplaceAll(stringStorage* source, stringStorage* find, stringStorage* replacement)
{
    return ReturnedString(replaceAll(source, find, replacement));
}

stringStorage* StringReplaceB(stringStorage* source, stringStorage* find, stringStorage* replacement)
{
    return ReturnedString(replaceB(source, find, replacement));
}

stringStorage* StringReplaceAllB(stringStorage* source, stringStorage* find, stringStorage* replacement)
{
    return ReturnedString(replaceAllB(source, find, replacement));
}

int32_t StringCountFields(stringStorage* source, stringStorage* separator)
{
    return countFields(source, separator);
}

stringStorage* StringNthField(stringStorage* source, stringStorage* separator, int32_t index)
{
    return ReturnedString(nthField(source, separator, index));
}
