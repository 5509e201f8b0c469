#include "Universal/Handles.h"

#include <stdlib.h>
#include <string.h>

#include "Universal/ByteStrings.h"
#include "Universal/MemoryAllocator.h"

namespace QZ {

Ptr NewPtr(long size) { return size < 0 ? nullptr : static_cast<Ptr>(malloc((size_t)size)); }

Ptr NewPtrClear(long size)
{
    Ptr block = NewPtr(size);
    if (block) memset(block, 0, (size_t)size);
    return block;
}

void DisposePtr(Ptr block) { free(block); }

void BlockMoveData(const void* source, void* destination, long length)
{
    umemmove(destination, source, length);
}

static Handle MakeHandle(Ptr data, long size)
{
    auto* record = static_cast<HandleRecord*>(OSalloclen(sizeof(HandleRecord), kMemFullFatal));
    record->data = data;
    // A data block that could not be had holds nothing: the size says so,
    // so that nobody writes through a nil data pointer.
    record->size = (data || size == 0) ? size : 0;
    return &record->data;
}

static HandleRecord* RecordOf(Handle handle) { return reinterpret_cast<HandleRecord*>(handle); }

Handle NewHandle(long size) { return MakeHandle(NewPtr(size), size); }

Handle NewHandleClear(long size) { return MakeHandle(NewPtrClear(size), size); }

Handle TempNewHandle(long size, short* /*error*/) { return NewHandle(size); }

long GetHandleSize(Handle handle) { return handle ? RecordOf(handle)->size : 0; }

void SetHandleSize(Handle handle, long newSize)
{
    if (!handle) return;
    HandleRecord* record = RecordOf(handle);
    if (record->size == newSize) return;
    Ptr data = NewPtr(newSize);
    // Without a new block the handle keeps its old data and size.
    if (!data && newSize > 0) return;
    long kept = record->size < newSize ? record->size : newSize;
    if (kept > 0) memcpy(data, record->data, (size_t)kept);
    free(record->data);
    record->data = data;
    record->size = newSize;
}

unsigned char HandToHand(Handle* handle)
{
    long size = GetHandleSize(*handle);
    if (size <= 0) return 0;
    Handle copy = NewHandle(size);
    // Without room for the copy the caller keeps its handle.
    if (GetHandleSize(copy) != size) {
        DisposeHandle(copy);
        return 0;
    }
    memcpy(*copy, **handle, (size_t)size);
    *handle = copy;
    return 1;
}

void DisposeHandle(Handle handle)
{
    if (!handle) return;
    free(RecordOf(handle)->data);
    OSfreelen(RecordOf(handle), sizeof(HandleRecord));
}

void HLock(Handle) {}

void HUnlock(Handle) {}

}  // namespace QZ
