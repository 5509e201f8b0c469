// What the three file stream classes share.
#include "Common/files/FileStreams.h"

#include <errno.h>
#include <string.h>

#include "Common/builtins/TextEncodingClass.h"
#include "Universal/FileIO/FullOffsets.h"

const char kFileAccessSource[] = "Common/runFileAccess";

void CloseStreamHandle(RandomAccessMechanism*& handle, int32_t& savedError)
{
    if (!handle) return;
    handle->Close();
    savedError = handle->lastError;
    delete handle;
    handle = nullptr;
}

namespace {

// Counts up to this size are read into a string of that size at once;
// larger ones are first held to what the file still has.
const long kReadWithoutSizing = 64 * 1024;

// Reads up to `count` bytes (the first `have` of them in hand at `first`)
// from a stream that reports no length, into a text that grows with what
// comes, until the count or the stream's end. A stream may have no end
// (/dev/zero): a read that would hold more than kMostUnsizedReadBytes is
// refused with EFBIG, one byte past the bound telling such a stream from
// one that ends there.
stringStorage* ReadUnsized(RandomAccessMechanism* handle, const uint8_t* first, long have, long count,
                           RuntimeObject* encoding)
{
    const long most = count > kMostUnsizedReadBytes ? kMostUnsizedReadBytes + 1 : count;
    long room = have + kReadWithoutSizing < most ? have + kReadWithoutSizing : most;
    stringStorage* text = stringStorage::Allocate(room);
    if (!text) {
        handle->lastError = ENOMEM;
        return nullptr;
    }
    if (have > 0) memcpy(text->buffer + 1, first, (size_t)have);
    long total = have;
    while (total < most) {
        if (total == room) {
            room = room < most / 2 ? 2 * room : most;
            if (!stringStorage::Resize(text, room)) {
                handle->lastError = ENOMEM;
                return nullptr;
            }
        }
        const int wanted = (int)(room - total);
        int got = 0;
        handle->ReadData(text->buffer + 1 + total, wanted, &got);
        if (got > 0) total += got;
        // A stream's read waits until it has all it was asked for: fewer
        // bytes mean the end (or a failure, in the handle's last error).
        if (got < wanted) break;
    }
    if (total > kMostUnsizedReadBytes) {
        stringStorage::RemoveReference(text);
        handle->lastError = EFBIG;
        return nullptr;
    }
    if (total == 0) {
        stringStorage::RemoveReference(text);
        return nullptr;
    }
    if (total < room && !stringStorage::Resize(text, total)) {
        handle->lastError = ENOMEM;
        return nullptr;
    }
    text->encoding = GetEncodingFromTEObject(encoding);
    return text;
}

}  // namespace

stringStorage* ReadString(RandomAccessMechanism* handle, const uint8_t* first, long have, long count,
                          RuntimeObject* encoding)
{
    if (count > kReadWithoutSizing) {
        // A FIFO, a device or a file of /proc reports no length (nor does
        // an empty file, which reads the same): it is read until it ends.
        // A file past 2 GiB is held to what it has like any other.
        const long long length = StreamLength(handle);
        if (length <= 0) return ReadUnsized(handle, first, have, count, encoding);
        const long long position = StreamPosition(handle);
        const long long left = position >= 0 ? length - position : length;
        const long long available = have + (left > 0 ? left : 0);
        if (available < count) count = (long)available;
    }
    if (count <= 0) return nullptr;
    stringStorage* text = stringStorage::Allocate(count);
    if (!text) {
        handle->lastError = ENOMEM;
        return nullptr;
    }
    if (have > 0) memcpy(text->buffer + 1, first, (size_t)have);
    int got = 0;
    if (count > have) handle->ReadData(text->buffer + 1 + have, (int)(count - have), &got);
    const long total = have + (got > 0 ? got : 0);
    if (total == count) {
        text->encoding = GetEncodingFromTEObject(encoding);
        return text;
    }
    // A short read: the bytes that came, in a record of their size.
    stringStorage* fitted = TaggedBytes(text->buffer + 1, total, encoding, handle);
    stringStorage::RemoveReference(text);
    return fitted;
}

stringStorage* BytesTagged(const void* bytes, long length, uint32_t encoding, RandomAccessMechanism* handle)
{
    if (length <= 0) return nullptr;
    stringStorage* text = stringStorage::Allocate(length);
    if (!text) {
        if (handle) handle->lastError = ENOMEM;
        return nullptr;
    }
    memcpy(text->buffer + 1, bytes, (size_t)length);
    text->encoding = encoding;
    return text;
}

stringStorage* TaggedBytes(const void* bytes, long length, RuntimeObject* encoding, RandomAccessMechanism* handle)
{
    return BytesTagged(bytes, length, GetEncodingFromTEObject(encoding), handle);
}
