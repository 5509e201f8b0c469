/*
 * Maps and unmaps the memory of thread stacks and counts the mappings in use. From its low end a
 * mapping holds the guard page, the overflow room and the usable stack; the stack grows down from
 * stackTop towards the guard.
 */
#include "Common/kernel/ThreadStack.h"

#include <sys/mman.h>
#include <unistd.h>

#include "Common/kernel/RuntimeThread.h"

#ifdef QZ_SANITIZE
#include <sanitizer/asan_interface.h>
#endif

namespace {

long sMappedStacks;

size_t PageSize()
{
    static const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    return page;
}

}  // namespace

bool MapThreadStack(RuntimeThread* thread, int32_t size)
{
    const size_t page = PageSize();
    size_t usable = size > 0 ? (size_t)size : 0;
    if (usable < kMinimumThreadStackSize) usable = kMinimumThreadStackSize;
    // With 4096-byte pages a request of 300000 becomes 303104, which is 74 pages.
    usable = (usable + page - 1) / page * page;
    // Without this test the sum below could wrap and map far too little.
    if (usable > SIZE_MAX - page - kThreadStackOverflowRoom) return false;
    const size_t total = page + kThreadStackOverflowRoom + usable;
    void* mapping = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED) return false;
    if (mprotect(mapping, page, PROT_NONE) != 0) {
        munmap(mapping, total);
        return false;
    }
    ++sMappedStacks;
    thread->stackMapping = mapping;
    thread->stackMappingSize = total;
    thread->stackBase = (uintptr_t)mapping + page + kThreadStackOverflowRoom;
    thread->stackTop = thread->stackBase + usable;
    // The sanitizer's range also takes in the overflow room, since frames may lie there, but not
    // the guard page.
    thread->sanitizerStackBottom = (const char*)mapping + page;
    thread->sanitizerStackSize = kThreadStackOverflowRoom + usable;
    return true;
}

void UnmapThreadStack(RuntimeThread* thread)
{
    // Clearing stackMapping below makes a second call return here, so the count drops once per
    // mapping.
    if (!thread->stackMapping) return;
#ifdef QZ_SANITIZE
    // Frames that never returned leave their poisoned red zones behind; the
    // addresses may serve the heap or another stack next.
    ASAN_UNPOISON_MEMORY_REGION(thread->stackMapping, thread->stackMappingSize);
#endif
    munmap(thread->stackMapping, thread->stackMappingSize);
    thread->stackMapping = nullptr;
    thread->stackMappingSize = 0;
    --sMappedStacks;
}

long CountThreadStacks()
{
    return sMappedStacks;
}
