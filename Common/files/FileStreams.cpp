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

stringStorage* TaggedBytes(const void* bytes, long length, RuntimeObject* encoding, RandomAccessMechanism* handle)
{
    if (length <= 0) return nullptr;
    stringStorage* text = stringStorage::Allocate(length);
    if (!text) {
        if (handle) handle->lastError = ENOMEM;
        return nullptr;
    }
    memcpy(text->buffer + 1, bytes, (size_t)length);
    text->encoding = GetEncodingFromTEObject(encoding);
    return text;
}
