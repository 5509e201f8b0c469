// Runs the language's string functions on texts of mixed encodings:
// Replace, ReplaceAll and their byte forms, CountFields, NthField, Split,
// InStr, InStrB, case mapping and the two orders. Besides crashes and
// sanitizer reports it checks what holds for any input: replacing every
// exact match by itself changes nothing, InStrB finds the very bytes,
// positions lie inside the text, NthField gives Split's fields, results keep
// the source's encoding, byte-wise case mapping keeps the length, and the
// orders are antisymmetric. A failed internal check is a finding too.
//
// Input: three bytes choosing the encodings of the source, the search text
// (also the delimiter) and the replacement (low four bits each) and a start
// position (the third byte's high bits), then the search text's length and
// the replacement's, then the bytes of the three texts (search text,
// replacement, source) one after the other.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "Common/builtins/StringFields.h"
#include "Common/builtins/StringFunctions.h"
#include "Common/builtins/StringSearch.h"
#include "Universal/FailedAssertion.h"
#include "Universal/StringEntryPoints.h"
#include "Universal/TextEncodings.h"

namespace {

void AbortOnAlert(short, const char*, long, const char*, const char*)
{
    abort();
}

[[noreturn]] void Finding(const char* what)
{
    fprintf(stderr, "string functions: %s\n", what);
    abort();
}

void Check(bool holds, const char* what)
{
    if (!holds) Finding(what);
}

// Unicode, single-byte and multi-byte encodings with a converter, and codes
// without one (Mac Japanese, KOI8-R, a UTF-16 variant), unknown and ASCII.
const unsigned long kEncodings[16] = {
    kEncodingASCII, kEncodingUTF8, kEncodingUTF16, kEncodingUnknown, kEncodingISOLatin1, kEncodingMacRoman,
    1,              0x0A02,        0x0103,         0x0A01,           0x0500,             7,
    0x0820,         0x0920,        0x0400,         0x020F,
};

bool SameBytes(const string& a, const string& b)
{
    return a.Length() == b.Length() && memcmp(a.CString(), b.CString(), (size_t)a.Length()) == 0;
}

int Sign(int value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

void Replaces(const string& source, const string& find, const string& with)
{
    const string all = replaceAll(source, find, with);
    if (!all.IsEmpty()) Check(all.GetEncoding() == source.GetEncoding(), "ReplaceAll keeps the source's encoding");
    replace(source, find, with);
    replaceB(source, find, with);
    replaceAllB(source, find, with);
    Check(SameBytes(replaceAllB(source, find, find), source), "ReplaceAllB of each match by itself changes nothing");
}

void Searches(const string& source, const string& find, int32_t start)
{
    const int32_t at = InStrCore(start, source, find, false);
    if (!find.IsEmpty() && !source.IsEmpty())
        Check(at == 0 || (at >= 1 && at <= source.Length()), "InStr gives a position inside the text");
    InStrCore(start, source, find, true);
    const int32_t byte = StringInStrB(start, source.GetStringStorage(), find.GetStringStorage());
    if (byte > 0 && find.Length() > 0) {
        Check(byte + find.Length() - 1 <= source.Length(), "InStrB's match lies inside the text");
        Check(memcmp(source.CString() + byte - 1, find.CString(), (size_t)find.Length()) == 0,
              "InStrB finds the very bytes");
    }
    InStrUpperBytes(start, source, find);
}

void Fields(const string& source, const string& delimiter, int32_t n)
{
    SimpleVector<string> pieces;
    split(source, delimiter, pieces);
    countFields(source, delimiter);
    if (!delimiter.IsEmpty()) {
        // Only a few fields are compared: a long text of delimiters has many.
        for (unsigned long i = 0; i < pieces.count && i < 8; ++i)
            Check(SameBytes(nthField(source, delimiter, (int)i + 1), pieces.items[i]),
                  "NthField gives Split's fields");
        Check(nthField(source, delimiter, (int)pieces.count + 1).IsEmpty(), "no field after the last");
    }
    for (unsigned long i = 0; i < pieces.count; ++i)
        if (!pieces.items[i].IsEmpty())
            Check(pieces.items[i].GetEncoding() == source.GetEncoding(), "Split's fields keep the source's encoding");
    nthField(source, delimiter, n);
}

void Cases(const string& text)
{
    stringStorage* record = text.GetStringStorage();
    for (stringStorage* (*map)(stringStorage*) : {StringUCase, StringLCase, StringTitleCase}) {
        stringStorage* mapped = map(record);
        const unsigned long encoding = text.GetEncoding();
        if (record && encoding != kEncodingUTF8 && map != StringTitleCase) {
            const long expected = encoding == kEncodingUTF16 ? record->length & ~1L : record->length;
            Check((mapped ? mapped->length : 0) == expected, "byte-wise case mapping keeps the length");
        }
        stringStorage::RemoveReference(mapped);
    }
}

void Orders(const string& a, const string& b)
{
    stringStorage* ra = a.GetStringStorage();
    stringStorage* rb = b.GetStringStorage();
    Check(Sign(RuntimeStringCompare(ra, rb)) == -Sign(RuntimeStringCompare(rb, ra)), "the order is antisymmetric");
    for (int32_t mode : {0, 1})
        Check(Sign(StringStrCompare(ra, rb, mode)) == -Sign(StringStrCompare(rb, ra, mode)),
              "StrComp is antisymmetric");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gFailedAssertionSeam = AbortOnAlert;
    if (size < 5) return 0;
    const unsigned long sourceEncoding = kEncodings[data[0] & 15];
    const unsigned long findEncoding = kEncodings[data[1] & 15];
    const unsigned long withEncoding = kEncodings[data[2] & 15];
    const int32_t start = (int32_t)(data[2] >> 4) - 2;  // -2 to 13
    const uint8_t* rest = data + 5;
    size_t left = size - 5;
    const size_t findLength = data[3] < left ? data[3] : left;
    left -= findLength;
    const size_t withLength = data[4] < left ? data[4] : left;
    left -= withLength;
    const string find = StringFromBytes(rest, (long)findLength, findEncoding);
    const string with = StringFromBytes(rest + findLength, (long)withLength, withEncoding);
    const string source = StringFromBytes(rest + findLength + withLength, (long)left, sourceEncoding);

    Replaces(source, find, with);
    Searches(source, find, start);
    Fields(source, find, start);
    Cases(source);
    Cases(find);
    Orders(source, find);
    Orders(find, with);
    return 0;
}
