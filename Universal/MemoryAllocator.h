// The one allocator of the system. Every block handed out by the global
// operator new carries an 8-byte header (the size asked for and a guard word);
// blocks of up to 252 bytes come from per-size free lists that are never given
// back to the system. The database plug-in carries its own copy of this file,
// but its references bind to the runtime's definitions when it is loaded, so a
// block may be allocated on one side and released on the other.
#pragma once

#include <stddef.h>
#include <stdint.h>

// What to do when memory runs out: kMemFullReturnNil hands the caller nil;
// every other value (the system passes kMemFullFatal) ends the program.
typedef long MemFullHandling;
enum : long { kMemFullFatal = 0, kMemFullReturnNil = 1 };

// The largest block served by the free lists.
enum : long { kLargestSmallBlock = 252 };

// malloc/free with the failure handling applied.
void* OSalloc(long size, MemFullHandling handling);
void OSfree(void* block);
// Small blocks (1..252 bytes) from the free lists, larger ones from OSalloc.
// A small block carries no header: its owner states the size on release.
void* OSalloclen(long size, MemFullHandling handling);
void OSfreelen(void* block, long size);
// Resizes an OSalloclen block of `oldSize` bytes to `newSize` (both above
// 0), keeping its first bytes; a large block may grow where it stands. When
// memory runs out the old block is left as it was.
void* OSrealloclen(void* block, long oldSize, long newSize, MemFullHandling handling);
// The bytes an OSalloclen block asked for with `size` bytes can hold (at
// least `size`: a large block may have room to spare).
long OSusablelen(void* block, long size);

// Applies `handling` after a failed request: returns nil for
// kMemFullReturnNil; otherwise yields drawing, calls OutOfMemoryAlert and
// ends the process with status 1.
void* HandleMemoryFull(MemFullHandling handling);
// Called before the program ends for lack of memory (shows nothing here).
void OutOfMemoryAlert();

// Bytes currently handed out by the small-block path (requested sizes).
extern int32_t gTotalAllocLen;
// Raised around the allocator's own request for a new chunk.
extern uint8_t gInKnownMemoryAllocator;
// Set by initializeMemoryCriticalSection (or the allocator's first use) and
// cleared by deleteMemoryCriticalSection. There is one OS thread: no lock.
extern bool gMemoryCriticalSectionSetUp;

void initializeMemoryCriticalSection();
void deleteMemoryCriticalSection();

// The header in front of every block from operator new.
struct BlockHeader {
    uint32_t size;   // the size the caller asked for
    uint32_t guard;  // kLiveBlockGuard, then kReleasedBlockGuard
};
static_assert(sizeof(BlockHeader) == 8, "block header is two words");
static_assert(offsetof(BlockHeader, size) == 0, "size comes first");
static_assert(offsetof(BlockHeader, guard) == 4, "guard follows the size");

enum : uint32_t { kLiveBlockGuard = 0xDEADBEEF, kReleasedBlockGuard = 0xDEADDEAD };
