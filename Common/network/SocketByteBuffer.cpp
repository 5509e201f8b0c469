#include "Common/network/SocketByteBuffer.h"

#include <stdlib.h>
#include <string.h>

namespace {

// An emptied buffer keeps this much memory for the next bytes; more goes
// back, so that an idle connection holds no large block.
const long kKeptCapacity = 64 * 1024;
const long kLargestBuffer = 0x7FFFFFFF / 2;

}  // namespace

SocketByteBuffer::~SocketByteBuffer()
{
    free(mBytes);
}

bool SocketByteBuffer::Append(const void* bytes, long count)
{
    if (count <= 0) return true;
    const long length = Length();
    if (count > kLargestBuffer - length) return false;
    if (mEnd + count > mCapacity) {
        // Reclaim what left the front when that is at least as much as what
        // stays: each byte is moved at most once per doubling.
        if (mStart > 0 && mStart >= length) {
            memmove(mBytes, mBytes + mStart, (size_t)length);
            mStart = 0;
            mEnd = length;
        }
        if (mEnd + count > mCapacity) {
            long capacity = mCapacity > 0 ? mCapacity : 4096;
            while (capacity < mEnd + count) capacity = capacity > kLargestBuffer / 2 ? kLargestBuffer : 2 * capacity;
            unsigned char* grown = static_cast<unsigned char*>(realloc(mBytes, (size_t)capacity));
            if (!grown) return false;
            mBytes = grown;
            mCapacity = capacity;
        }
    }
    memcpy(mBytes + mEnd, bytes, (size_t)count);
    mEnd += count;
    return true;
}

void SocketByteBuffer::Consume(long count)
{
    if (count <= 0) return;
    if (count >= Length()) {
        mStart = mEnd = 0;
        if (mCapacity > kKeptCapacity) Clear();
        return;
    }
    mStart += count;
}

void SocketByteBuffer::Clear()
{
    free(mBytes);
    mBytes = nullptr;
    mStart = mEnd = mCapacity = 0;
}

string SocketByteBuffer::Front(long count, bool take)
{
    if (count > Length()) count = Length();
    if (count <= 0) return string();
    string front = StringFromBytes(Bytes(), count, kEncodingUnknown);
    // Bytes that found no room in a string stay here, where a later read
    // can still have them.
    if (take && front.Length() == count) Consume(count);
    return front;
}
