// Left, Right, Mid, Len and Asc. The character forms turn their character
// arguments into byte arguments and run the byte forms, so every cut happens
// in the string core's left, right and mid.
#include <stdint.h>

#include "Common/builtins/StringFunctions.h"
#include "Universal/TextEncodings.h"
#include "Universal/Unicode.h"

namespace {

const unsigned char* TextOf(const stringStorage* s) { return s->buffer + 1; }

// Character counts turned into UTF-16 byte counts saturate instead of
// wrapping around, so a huge count still means "as far as there is text".
int32_t UnitsToBytes(int64_t units)
{
    int64_t bytes = 2 * units;
    if (bytes > INT32_MAX) return INT32_MAX;
    if (bytes < INT32_MIN) return INT32_MIN;
    return (int32_t)bytes;
}

// Bytes covered by advancing n UTF-8 characters from byte `from`.
long UTF8BytesFor(const stringStorage* s, long from, long n)
{
    const unsigned char* begin = TextOf(s) + from;
    const unsigned char* cursor = begin;
    AdvanceUTF8(cursor, TextOf(s) + s->length, n);
    return cursor - begin;
}

}  // namespace

stringStorage* StringLeft(stringStorage* s, int32_t count)
{
    return ReturnedString(left(string(s), count));
}

stringStorage* StringRight(stringStorage* s, int32_t count)
{
    return ReturnedString(right(string(s), count));
}

stringStorage* StringMid2(stringStorage* s, int32_t start)
{
    return ReturnedString(mid(string(s), (long)((int64_t)start - 1 < 0 ? 0 : start - 1)));
}

stringStorage* StringMid3(stringStorage* s, int32_t start, int32_t length)
{
    // Positions before the first byte count against the length.
    int64_t first = (int64_t)start - 1, count = length;
    if (first < 0) {
        count += first;
        first = 0;
    }
    if (count <= 0) return nullptr;
    return ReturnedString(mid(string(s), (long)first, (long)count));
}

int32_t StringLen(stringStorage* s)
{
    return s ? s->length : 0;
}

int32_t StringAsc(stringStorage* s)
{
    return s && s->length > 0 ? TextOf(s)[0] : 0;
}

stringStorage* StringDBCSLeft(stringStorage* s, int32_t count)
{
    if (!s || count <= 0) return nullptr;
    if (s->encoding == kEncodingUTF8) return StringLeft(s, (int32_t)UTF8BytesFor(s, 0, count));
    if (s->encoding == kEncodingUTF16) return StringLeft(s, UnitsToBytes(count));
    return StringLeft(s, count);
}

stringStorage* StringDBCSRight(stringStorage* s, int32_t count)
{
    if (!s || count <= 0) return nullptr;
    if (s->encoding == kEncodingUTF8) {
        const unsigned char* end = TextOf(s) + s->length;
        const unsigned char* cursor = end;
        BackupUTF8(cursor, TextOf(s), count);
        return StringRight(s, (int32_t)(end - cursor));
    }
    if (s->encoding == kEncodingUTF16) return StringRight(s, UnitsToBytes(count));
    return StringRight(s, count);
}

stringStorage* StringDBCSMid2(stringStorage* s, int32_t start)
{
    if (!s) return nullptr;
    if (s->encoding == kEncodingUTF8) {
        int32_t byteStart = start > 0 ? (int32_t)UTF8BytesFor(s, 0, start - 1) + 1 : 1;
        return StringMid2(s, byteStart);
    }
    if (s->encoding == kEncodingUTF16) return StringMid2(s, UnitsToBytes(start) > 0 ? UnitsToBytes(start) - 1 : 0);
    return StringMid2(s, start);
}

stringStorage* StringDBCSMid3(stringStorage* s, int32_t start, int32_t length)
{
    if (!s || length <= 0) return nullptr;
    int64_t first = start, count = length;
    if (first <= 0) {
        // Characters before the first one count against the length.
        count += first - 1;
        first = 1;
        if (count <= 0) return nullptr;
    }
    if (s->encoding == kEncodingUTF8) {
        long skipped = UTF8BytesFor(s, 0, (long)(first - 1));
        long covered = UTF8BytesFor(s, skipped, (long)count);
        return StringMid3(s, (int32_t)skipped + 1, (int32_t)covered);
    }
    if (s->encoding == kEncodingUTF16)
        return StringMid3(s, UnitsToBytes(first) - 1, UnitsToBytes(count));
    return StringMid3(s, (int32_t)first, (int32_t)count);
}

int32_t StringDBCSLen(stringStorage* s)
{
    if (!s) return 0;
    if (s->encoding == kEncodingUTF8) {
        // A stray continuation byte adds nothing.
        int32_t characters = 0;
        const unsigned char* text = TextOf(s);
        for (int32_t i = 0; i < s->length; ++i)
            if ((text[i] & 0xC0) != 0x80) ++characters;
        return characters;
    }
    if (s->encoding == kEncodingUTF16) return s->length / 2;
    return s->length;
}

int32_t StringDBCSAsc(stringStorage* s)
{
    if (!s || s->length <= 0) return 0;
    const unsigned char* text = TextOf(s);
    if (s->encoding == kEncodingUTF8) return (int32_t)UTF8Decode(text, text + s->length);
    if (s->encoding == kEncodingUTF16) {
        // The first unit in host order; a surrogate pair gives its high half.
        uint16_t unit = text[0];
        if (s->length >= 2) unit |= (uint16_t)(text[1] << 8);
        return unit;
    }
    return text[0];
}
