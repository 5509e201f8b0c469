/*
 * Creates, resizes and frees the reference-counted text records and keeps the table of immortal
 * memory ranges. A record starts with one reference, and the drop that reaches zero frees its
 * buffer and then the record. Counting asks the range table first, so records inside a registered
 * range keep their count.
 */
#include "Universal/StringStorage.h"

#include "Universal/MemoryAllocator.h"
#include "Universal/TextEncodings.h"

const unsigned char kNullPString[256] = {0};
const wchar_t kNullWString[1] = {0};

ImmortalStringArea gImmortalStringAreas[kMaxImmortalStringAreas];
int gImmortalStringAreaCount = 0;
GrownText gGrownText;

stringStorage* stringStorage::Allocate(long length, long extra)
{
    // Keeps the size within 32 bits: with no extra bytes the longest text is 2147483645.
    if (length < 0 || extra < 0 || length > 0x7FFFFFFF - 2 - extra)
        return nullptr;
    long size = length + 2 + extra;
    // A text that does not fit leaves the string empty instead of ending
    // the program; the small record itself is never expected to fail.
    unsigned char* buffer = (unsigned char*)OSalloclen(size, kMemFullReturnNil);
    if (!buffer)
        return nullptr;
    stringStorage* s = (stringStorage*)OSalloclen(sizeof(stringStorage), kMemFullFatal);
    s->refCount = 1;
    s->buffer = buffer;
    s->bufferSize = (int32_t)size;
    s->length = (int32_t)length;
    s->encoding = kEncodingUnknown;
    // Text fills bytes 1 to length, so this starts at its last byte: length 3 gives size 5 and
    // clears bytes 3 and 4.
    for (long i = length; i < size; ++i)
        buffer[i] = 0;
    buffer[0] = StringLengthByte(length);
    return s;
}

bool stringStorage::Resize(stringStorage*& s, long length)
{
    unsigned char* buffer = length >= 0 && length <= 0x7FFFFFFF - 2
                                ? (unsigned char*)OSrealloclen(s->buffer, s->bufferSize, length + 2, kMemFullReturnNil)
                                : nullptr;
    // The record still holds its old buffer and size here, which RemoveReference needs to free it.
    if (!buffer) {
        RemoveReference(s);
        s = nullptr;
        return false;
    }
    // The room remembered for it no longer holds.
    if (s == gGrownText.record)
        gGrownText.record = nullptr;
    s->buffer = buffer;
    s->bufferSize = (int32_t)(length + 2);
    s->length = (int32_t)length;
    buffer[0] = StringLengthByte(length);
    buffer[length + 1] = 0;
    return true;
}

void stringStorage::AddReference(stringStorage* s)
{
    if (s && !IsImmortalString(s))
        ++s->refCount;
}

void stringStorage::RemoveReference(stringStorage* s)
{
    if (!s || IsImmortalString(s))
        return;
    if (--s->refCount == 0) {
        // A new record could get this address and be mistaken for the one with spare room.
        if (s == gGrownText.record)
            gGrownText.record = nullptr;
        OSfreelen(s->buffer, s->bufferSize);
        OSfreelen(s, sizeof(stringStorage));
    }
}

bool RegisterImmortalStringArea(const void* start, unsigned long size)
{
    if (gImmortalStringAreaCount >= kMaxImmortalStringAreas)
        return false;
    gImmortalStringAreas[gImmortalStringAreaCount].start = (uintptr_t)start;
    gImmortalStringAreas[gImmortalStringAreaCount].size = size;
    ++gImmortalStringAreaCount;
    return true;
}

void UnregisterImmortalStringArea(const void* start)
{
    for (int i = 0; i < gImmortalStringAreaCount; ++i) {
        if (gImmortalStringAreas[i].start == (uintptr_t)start) {
            // The last entry fills the gap, so order is not kept: removing entry 0 of 3 moves
            // entry 2 there.
            gImmortalStringAreas[i] = gImmortalStringAreas[--gImmortalStringAreaCount];
            return;
        }
    }
}
