// The text record behind every `string`. Compiled images and plug-ins hold
// strings as pointers to this record and read its fields directly, so its
// layout is a contract: do not reorder, resize or add fields.
//
// The buffer holds a length byte (the text length, or 255 for longer text),
// the text, and a NUL: a length-prefixed view from byte 0 and a NUL-terminated
// view from byte 1. The text may itself contain NUL bytes; `length` counts.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

struct stringStorage {
    int32_t refCount;      // plain counter, no locking (one OS thread)
    unsigned char* buffer;
    int32_t bufferSize;    // bytes allocated for `buffer`
    int32_t length;        // text bytes
    uint32_t encoding;     // encoding code (Universal/TextEncodings.h)

    // Nil-safe reference handling. RemoveReference frees buffer and record
    // when the count reaches zero. Records of an application image's data
    // section are immortal: neither changes them.
    static void AddReference(stringStorage* s);
    static void RemoveReference(stringStorage* s);

    // 0 for nil.
    static long Length(const stringStorage* s) { return s ? s->length : 0; }
    // The length-prefixed view; the empty one (kNullPString) for nil.
    static inline const unsigned char* PString(const stringStorage* s);
    // The NUL-terminated view; an empty text for nil.
    static inline const char* CString(const stringStorage* s);

    // A new mortal record with one reference and a buffer for `length` text
    // bytes plus `extra` bytes after the NUL (a UTF-16 text needs a 16-bit
    // zero): length byte set, the NUL and the extra bytes zero, the text not
    // cleared, encoding unknown. Nil when the buffer cannot be allocated;
    // the record itself is allocated with the fatal handling.
    static stringStorage* Allocate(long length, long extra = 0);
    // Gives a private record made by Allocate (no extra bytes) room for
    // `length` text bytes exactly: its block grows or shrinks where it can,
    // the first bytes are kept, and the length, the length byte and the NUL
    // say the new length. For a text filled as it arrives: give it room,
    // fill it, then give it the size of what came. False, with the record
    // released and `s` nil, when memory runs out.
    static bool Resize(stringStorage*& s, long length);
};

static_assert(sizeof(stringStorage) == 20, "string record is 20 bytes");
static_assert(offsetof(stringStorage, refCount) == 0, "reference count first");
static_assert(offsetof(stringStorage, buffer) == 4, "buffer pointer at 4");
static_assert(offsetof(stringStorage, bufferSize) == 8, "buffer size at 8");
static_assert(offsetof(stringStorage, length) == 12, "length at 12");
static_assert(offsetof(stringStorage, encoding) == 16, "encoding code at 16");

// The length byte of a text of `length` bytes.
inline unsigned char StringLengthByte(long length)
{
    return (unsigned char)(length > 255 ? 255 : length);
}

// Length-prefixed view of the empty string: 256 zero bytes.
extern const unsigned char kNullPString[256];
// Wide view of the empty string: one 32-bit zero.
extern const wchar_t kNullWString[1];

// Inline: every text access goes through these two.
inline const unsigned char* stringStorage::PString(const stringStorage* s)
{
    return s ? s->buffer : kNullPString;
}

inline const char* stringStorage::CString(const stringStorage* s)
{
    return s ? (const char*)s->buffer + 1 : "";
}

// ---------------------------------------------------------------------------
// Immortal records. String literals of an application image are records in
// the image's data section; they must never be freed or changed in place,
// whatever their reference count says. The loader registers the data
// section here; every place that frees or changes a record in place asks
// IsImmortalString first.

struct ImmortalStringArea {
    uintptr_t start;
    uintptr_t size;
};
const int kMaxImmortalStringAreas = 8;
extern ImmortalStringArea gImmortalStringAreas[kMaxImmortalStringAreas];
extern int gImmortalStringAreaCount;

// Records lying in [start, start + size) are immortal from now on. False when
// the registry is full (nothing registered).
bool RegisterImmortalStringArea(const void* start, unsigned long size);
// Forgets an area registered with this start (when its memory goes away).
void UnregisterImmortalStringArea(const void* start);

inline bool IsImmortalString(const stringStorage* s)
{
    uintptr_t p = (uintptr_t)s;
    for (int i = 0; i < gImmortalStringAreaCount; ++i) {
        if (p - gImmortalStringAreas[i].start < gImmortalStringAreas[i].size)
            return true;
    }
    return false;
}

// True when the holder of one reference may change the record in place:
// nobody else holds it and it is not immortal.
inline bool IsPrivateString(const stringStorage* s)
{
    return s && s->refCount == 1 && !IsImmortalString(s);
}

// The text grown in place last: its record, its buffer then, and the bytes
// its block holds, so that a text built piece by piece does not ask the
// allocator at every piece. The record is forgotten when it is freed.
struct GrownText {
    const stringStorage* record;
    const unsigned char* buffer;
    long room;
};
extern GrownText gGrownText;

// True when `s` is the text grown last, still private, and its block has
// room for n more bytes.
inline bool HasRoomInPlace(const stringStorage* s, long n)
{
    return s && s == gGrownText.record && s->refCount == 1 && s->buffer == gGrownText.buffer &&
           n <= gGrownText.room - s->bufferSize;
}

// Writes n bytes after the text of `s`, whose block `buffer` has room for
// them (and is not where the bytes are), and makes the record say so.
inline void AppendIntoRoom(stringStorage* s, unsigned char* buffer, const unsigned char* bytes, long n)
{
    long oldLength = s->length;
    long newSize = s->bufferSize + n;  // keeps a UTF-16 text's extra zero
    unsigned char* end = buffer + 1 + oldLength;
    if (n >= 4 && n <= 16) {
        // Short pieces are the common case: two word copies that may
        // overlap cost less than a call or a byte loop.
        if (n >= 8) {
            memcpy(end, bytes, 8);
            memcpy(end + n - 8, bytes + n - 8, 8);
        } else {
            memcpy(end, bytes, 4);
            memcpy(end + n - 4, bytes + n - 4, 4);
        }
    } else if (n < 4) {
        for (long i = 0; i < n; ++i) end[i] = bytes[i];
    } else {
        memcpy(end, bytes, (size_t)n);
    }
    // The NUL, and the second zero byte that ends a UTF-16 text.
    end[n] = 0;
    if (newSize - (1 + oldLength + n) > 1)
        end[n + 1] = 0;
    buffer[0] = StringLengthByte(oldLength + n);
    s->buffer = buffer;
    s->bufferSize = (int32_t)newSize;
    s->length = (int32_t)(oldLength + n);
}
