// Uppercase, Lowercase, Titlecase and StrComp. UTF-8 and UTF-16 texts are
// mapped and compared character by character through the Unicode helpers;
// every other encoding byte by byte.
#include <ctype.h>

#include "Common/builtins/StringFunctions.h"
#include "Universal/ByteStrings.h"
#include "Universal/TextEncodingConversion.h"
#include "Universal/Unicode.h"

namespace {

typedef void (*UTF8Mapper)(const unsigned char*, long, unsigned char**, long*);
typedef unsigned short* (*UCS2Mapper)(const unsigned short*, long);

const unsigned char* TextOf(const stringStorage* s) { return s->buffer + 1; }

stringStorage* MapUTF8(stringStorage* s, UTF8Mapper map)
{
    unsigned char* mapped = nullptr;
    long length = 0;
    map(TextOf(s), s->length, &mapped, &length);
    stringStorage* result = ReturnedString(StringFromBytes(mapped, length, kEncodingUTF8));
    delete[] mapped;
    return result;
}

// `byteLength` bytes: the mapped units, then (for an odd length) the
// source's last byte as it is.
stringStorage* MapUTF16(stringStorage* s, UCS2Mapper map, long byteLength)
{
    unsigned short* units = map((const unsigned short*)TextOf(s), s->length);
    string result = StringFromBytes(units, byteLength, kEncodingUTF16);
    if (byteLength > 0 && (byteLength & 1) && s->length == byteLength)
        *result.MutableChar(byteLength - 1) = TextOf(s)[byteLength - 1];
    delete[] units;
    return ReturnedString(result);
}

stringStorage* MapBytes(stringStorage* s, int (*map)(int))
{
    string result = StringFromBytes(TextOf(s), s->length, s->encoding);
    for (long i = 0; i < result.Length(); ++i) {
        unsigned char* byte = result.MutableChar(i);
        *byte = (unsigned char)map(*byte);
    }
    return ReturnedString(result);
}

stringStorage* MapCase(stringStorage* s, UTF8Mapper utf8, UCS2Mapper ucs2, int (*bytes)(int))
{
    if (!s) return nullptr;
    if (s->encoding == kEncodingUTF8) return MapUTF8(s, utf8);
    // As many units as the source has.
    if (s->encoding == kEncodingUTF16) return MapUTF16(s, ucs2, s->length & ~1L);
    return MapBytes(s, bytes);
}

// Nil sorts before every other string; the same record equals itself.
bool OrderedByIdentity(const stringStorage* a, const stringStorage* b, int32_t& order)
{
    if (a == b) order = 0;
    else if (!a) order = -1;
    else if (!b) order = 1;
    else return false;
    return true;
}

}  // namespace

stringStorage* StringUCase(stringStorage* s)
{
    return MapCase(s, UTF8ToUpper, UCS2ToUpper, toupper);
}

stringStorage* StringLCase(stringStorage* s)
{
    return MapCase(s, UTF8ToLower, UCS2ToLower, tolower);
}

stringStorage* StringTitleCase(stringStorage* s)
{
    if (!s) return nullptr;
    if (s->encoding == kEncodingUTF8) return MapUTF8(s, UTF8Capitalize);
    if (s->encoding == kEncodingUTF16) return MapUTF16(s, UCS2Capitalize, s->length);
    stringStorage::AddReference(s);
    return s;
}

int32_t StringStrCompare(stringStorage* a, stringStorage* b, int32_t mode)
{
    int32_t order;
    if (OrderedByIdentity(a, b, order)) return order;
    if (mode == 0) return ustrcmp((const char*)TextOf(a), a->length, (const char*)TextOf(b), b->length);
    string ca(a), cb(b);
    unsigned long common = ConvertToSameEncoding(&ca, &cb);
    const unsigned char* ta = ca.PString() + 1;
    const unsigned char* tb = cb.PString() + 1;
    if (common == kEncodingUTF8) return UTF8StringCompare(ta, ca.Length(), tb, cb.Length(), false);
    if (common == kEncodingUTF16)
        return UCS2StringCompare((const unsigned short*)ta, ca.Length(), (const unsigned short*)tb, cb.Length(),
                                 false);
    // The texts as passed in, up to their first NUL.
    return ustrcmp(stringStorage::CString(a), stringStorage::CString(b));
}
