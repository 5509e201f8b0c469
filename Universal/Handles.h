// Pointers and handles in the style of the classic toolbox. Blocks never
// move: a handle is a record {data pointer, size} whose data comes from
// malloc, and locking one does nothing.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace QZ {

typedef char* Ptr;
typedef Ptr* Handle;

// What a Handle points to.
struct HandleRecord {
    Ptr data;
    int32_t size;  // bytes at `data`
};
static_assert(sizeof(HandleRecord) == 8, "handle record is two words");
static_assert(offsetof(HandleRecord, data) == 0, "data pointer comes first");
static_assert(offsetof(HandleRecord, size) == 4, "size follows the data pointer");

// malloc; nil on failure.
Ptr NewPtr(long size);
// NewPtr with every byte zero.
Ptr NewPtrClear(long size);
void DisposePtr(Ptr block);
// Copies `length` bytes; the areas may overlap.
void BlockMoveData(const void* source, void* destination, long length);

Handle NewHandle(long size);
Handle NewHandleClear(long size);
// As NewHandle; `error` is not written.
Handle TempNewHandle(long size, short* error);
long GetHandleSize(Handle handle);
void SetHandleSize(Handle handle, long newSize);
// Replaces *handle by a new handle with a copy of its data and returns 1;
// returns 0 and leaves *handle alone when there is nothing to copy.
unsigned char HandToHand(Handle* handle);
void DisposeHandle(Handle handle);
void HLock(Handle handle);
void HUnlock(Handle handle);

}  // namespace QZ
