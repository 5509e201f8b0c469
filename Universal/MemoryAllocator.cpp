#include "Universal/MemoryAllocator.h"

#include "Universal/RuntimeHooks.h"

#include <limits.h>
#include <malloc.h>
#include <stdlib.h>
#include <string.h>
#include <new>

#include "Universal/FailedAssertion.h"

int32_t gTotalAllocLen;
uint8_t gInKnownMemoryAllocator;
bool gMemoryCriticalSectionSetUp;

namespace {

// All of this state is zero before any constructor runs, so the allocator
// serves static constructors of every translation unit.
#ifndef QZ_SANITIZE
const long kChunkSize = 8192;
const long kSizeClasses = 64;  // class k holds blocks of 4k bytes; 0 is unused
void* sFreeLists[kSizeClasses];
char* sChunkNext;
long sChunkRemaining;
#endif
bool sEndingForMemory;

// There is one OS thread: entering only notes that the set-up happened.
inline void EnterMemoryCriticalSection()
{
    if (!gMemoryCriticalSectionSetUp) initializeMemoryCriticalSection();
}

inline void LeaveMemoryCriticalSection() {}

}  // namespace

void initializeMemoryCriticalSection() { gMemoryCriticalSectionSetUp = true; }

void deleteMemoryCriticalSection() { gMemoryCriticalSectionSetUp = false; }

void OutOfMemoryAlert() {}

void* HandleMemoryFull(MemFullHandling handling)
{
    if (handling == kMemFullReturnNil) return nullptr;
    // Drawing must not stay directed to a pane while the program goes away;
    // should that work itself run out of memory, just end.
    if (!sEndingForMemory) {
        sEndingForMemory = true;
        if (gRuntimeHooks.beforeMemoryExit) gRuntimeHooks.beforeMemoryExit();
        OutOfMemoryAlert();
    }
    exit(1);
}

void* OSalloc(long size, MemFullHandling handling)
{
    void* block = size < 0 ? nullptr : malloc((size_t)size);
    if (!block) return HandleMemoryFull(handling);
    return block;
}

void OSfree(void* block) { free(block); }

void* OSalloclen(long size, MemFullHandling handling)
{
    if (size <= 0) return nullptr;
    if (size > kLargestSmallBlock) return OSalloc(size, handling);

    EnterMemoryCriticalSection();
    gTotalAllocLen += size;
#ifdef QZ_SANITIZE
    // Each small block is its own malloc block here, so that the sanitizer
    // sees overflows and uses after release that a shared chunk would hide.
    void* block = malloc((size_t)size);
#else
    const long sizeClass = (size + 3) / 4;
    const long bytes = sizeClass * 4;
    void* block = sFreeLists[sizeClass];
    if (block) {
        sFreeLists[sizeClass] = *static_cast<void**>(block);
    } else {
        if (bytes > sChunkRemaining) {
            // The rest of the old chunk is abandoned: blocks never move
            // between size classes.
            ++gInKnownMemoryAllocator;
            sChunkNext = static_cast<char*>(malloc(kChunkSize));
            --gInKnownMemoryAllocator;
            sChunkRemaining = sChunkNext ? kChunkSize : 0;
        }
        if (sChunkNext) {
            block = sChunkNext;
            sChunkNext += bytes;
            sChunkRemaining -= bytes;
        }
    }
#endif
    LeaveMemoryCriticalSection();
    if (!block) {
        // Only bytes actually handed out are counted.
        gTotalAllocLen -= size;
        return HandleMemoryFull(handling);
    }
    return block;
}

void OSfreelen(void* block, long size)
{
    if (!block || size <= 0) return;
    if (size > kLargestSmallBlock) {
        OSfree(block);
        return;
    }
    EnterMemoryCriticalSection();
#ifdef QZ_SANITIZE
    free(block);
#else
    const long sizeClass = (size + 3) / 4;
    *static_cast<void**>(block) = sFreeLists[sizeClass];
    sFreeLists[sizeClass] = block;
#endif
    gTotalAllocLen -= size;
    LeaveMemoryCriticalSection();
}

void* OSrealloclen(void* block, long oldSize, long newSize, MemFullHandling handling)
{
    if (oldSize > kLargestSmallBlock && newSize > kLargestSmallBlock) {
        void* grown = realloc(block, (size_t)newSize);
        return grown ? grown : HandleMemoryFull(handling);
    }
    void* fresh = OSalloclen(newSize, handling);
    if (!fresh) return nullptr;
    memcpy(fresh, block, (size_t)(oldSize < newSize ? oldSize : newSize));
    OSfreelen(block, oldSize);
    return fresh;
}

long OSusablelen(void* block, long size)
{
    if (!block || size <= kLargestSmallBlock) return size;
    size_t usable = malloc_usable_size(block);
    return usable > (size_t)size && usable <= (size_t)LONG_MAX ? (long)usable : size;
}

// ---- The global operator new and delete ----

namespace {

// An over-aligned block keeps, in front of its header, the distance from
// the start of the underlying block to the pointer handed out.
const size_t kAlignedExtra = sizeof(uint32_t) + sizeof(BlockHeader);

void* NewBlock(size_t size, MemFullHandling handling)
{
    if (size > (size_t)LONG_MAX - sizeof(BlockHeader)) return HandleMemoryFull(handling);
    auto* header = static_cast<BlockHeader*>(
        OSalloclen((long)(size + sizeof(BlockHeader)), handling));
    if (!header) return nullptr;
    header->size = (uint32_t)size;
    header->guard = kLiveBlockGuard;
    return header + 1;
}

// True when the block may be released. A damaged guard, or one stamped by an
// earlier release, is reported; such a block is then left alone for good:
// putting it on a free list (again) would corrupt the lists.
bool CheckGuard(BlockHeader* header)
{
    if (header->guard == kLiveBlockGuard) return true;
    DisplayRuntimeError(4, "../Common/dump", 99, "0", "overwrote start of block");
    return false;
}

void DeleteBlock(void* pointer)
{
    if (!pointer) return;
    BlockHeader* header = static_cast<BlockHeader*>(pointer) - 1;
    if (!CheckGuard(header)) return;
    header->guard = kReleasedBlockGuard;
    OSfreelen(header, (long)(header->size + sizeof(BlockHeader)));
}

void* NewAlignedBlock(size_t size, std::align_val_t alignment, MemFullHandling handling)
{
    const size_t align = (size_t)alignment;
    if (size > (size_t)LONG_MAX - kAlignedExtra - align) return HandleMemoryFull(handling);
    char* start = static_cast<char*>(OSalloclen((long)(size + kAlignedExtra + align), handling));
    if (!start) return nullptr;
    const uintptr_t pointer = ((uintptr_t)start + kAlignedExtra + align - 1) & ~(uintptr_t)(align - 1);
    auto* header = reinterpret_cast<BlockHeader*>(pointer) - 1;
    reinterpret_cast<uint32_t*>(header)[-1] = (uint32_t)(pointer - (uintptr_t)start);
    header->size = (uint32_t)size;
    header->guard = kLiveBlockGuard;
    return reinterpret_cast<void*>(pointer);
}

void DeleteAlignedBlock(void* pointer, std::align_val_t alignment)
{
    if (!pointer) return;
    BlockHeader* header = static_cast<BlockHeader*>(pointer) - 1;
    if (!CheckGuard(header)) return;
    header->guard = kReleasedBlockGuard;
    const uint32_t offset = reinterpret_cast<uint32_t*>(header)[-1];
    OSfreelen(static_cast<char*>(pointer) - offset,
              (long)(header->size + kAlignedExtra + (size_t)alignment));
}

}  // namespace

void* operator new(size_t size) { return NewBlock(size, kMemFullFatal); }
void* operator new[](size_t size) { return NewBlock(size, kMemFullFatal); }
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return NewBlock(size, kMemFullReturnNil);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return NewBlock(size, kMemFullReturnNil);
}
void* operator new(size_t size, std::align_val_t alignment)
{
    return NewAlignedBlock(size, alignment, kMemFullFatal);
}
void* operator new[](size_t size, std::align_val_t alignment)
{
    return NewAlignedBlock(size, alignment, kMemFullFatal);
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NewAlignedBlock(size, alignment, kMemFullReturnNil);
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NewAlignedBlock(size, alignment, kMemFullReturnNil);
}

void operator delete(void* pointer) noexcept { DeleteBlock(pointer); }
void operator delete[](void* pointer) noexcept { DeleteBlock(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { DeleteBlock(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { DeleteBlock(pointer); }
void operator delete(void* pointer, size_t) noexcept { DeleteBlock(pointer); }
void operator delete[](void* pointer, size_t) noexcept { DeleteBlock(pointer); }
void operator delete(void* pointer, std::align_val_t alignment) noexcept
{
    DeleteAlignedBlock(pointer, alignment);
}
void operator delete[](void* pointer, std::align_val_t alignment) noexcept
{
    DeleteAlignedBlock(pointer, alignment);
}
void operator delete(void* pointer, size_t, std::align_val_t alignment) noexcept
{
    DeleteAlignedBlock(pointer, alignment);
}
void operator delete[](void* pointer, size_t, std::align_val_t alignment) noexcept
{
    DeleteAlignedBlock(pointer, alignment);
}
void operator delete(void* pointer, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    DeleteAlignedBlock(pointer, alignment);
}
void operator delete[](void* pointer, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    DeleteAlignedBlock(pointer, alignment);
}
