/*
 * Fills the address space with inaccessible mappings and can then empty the heap too, keeping a
 * table of the mappings and a list of the heap blocks so that Release can undo both.
 */
#include "support/AddressSpaceExhaustion.h"

#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>

namespace {
const size_t kMaxMappings = 65536;
}

AddressSpaceExhaustion::AddressSpaceExhaustion() : mMappings(nullptr), mCount(0), mDrained(nullptr)
{
    void* table = mmap(nullptr, kMaxMappings * sizeof(Mapping), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (table == MAP_FAILED) abort();
    mMappings = static_cast<Mapping*>(table);
    // Halving from 2 GB down to 4096 bytes lets each smaller size fill the gaps that the larger
    // ones left.
    for (size_t length = (size_t)1 << 31; length >= 4096; length /= 2) {
        while (mCount < kMaxMappings) {
            void* p = mmap(nullptr, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                           -1, 0);
            if (p == MAP_FAILED) break;
            mMappings[mCount++] = Mapping{p, length};
        }
    }
}

void AddressSpaceExhaustion::DrainMalloc()
{
    const size_t sizes[] = {1 << 20, 1 << 16, 4096, 256, 16};
    for (size_t size : sizes) {
        while (void* block = malloc(size)) {
            *static_cast<void**>(block) = mDrained;
            mDrained = block;
        }
    }
}

// A second call finds the list and the table null and does nothing, so the destructor may follow
// an explicit Release.
void AddressSpaceExhaustion::Release()
{
    while (mDrained) {
        void* next = *static_cast<void**>(mDrained);
        free(mDrained);
        mDrained = next;
    }
    if (!mMappings) return;
    for (size_t i = 0; i < mCount; ++i) munmap(mMappings[i].address, mMappings[i].length);
    munmap(mMappings, kMaxMappings * sizeof(Mapping));
    mMappings = nullptr;
    mCount = 0;
}
