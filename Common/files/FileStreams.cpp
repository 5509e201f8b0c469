// What the three file stream classes share.
#include "Common/files/FileStreams.h"

#include <errno.h>
#include <string.h>

#include "Common/builtins/TextEncodingClass.h"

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

}  // namespace

stringStorage* ReadString(RandomAccessMechanism* handle, const uint8_t* first, long have, long count,
                          RuntimeObject* encoding)
{
    if (count > kReadWithoutSizing) {
        const long length = handle->GetLength();
        if (length >= 0) {
            const long left = length - handle->GetPosition();
            const long available = have + (left > 0 ? left : 0);
            if (available < count) count = available;
        }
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
