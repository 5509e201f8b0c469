// Watched slots (see WeakObjectReference.h), found by their object's address
// in a small table of lists, so releasing an object that no slot watches
// costs one look at an empty list.
#include "Common/kernel/WeakObjectReference.h"

#include <stdint.h>

namespace {

struct WatchedSlot {
    RuntimeObject** slot;
    WatchedSlot* next;
};

const unsigned kBucketCount = 64;
// Zero-initialised: usable whenever the first object goes.
WatchedSlot* sBuckets[kBucketCount];
unsigned long sWatchedCount;

WatchedSlot** BucketOf(const RuntimeObject* object)
{
    // Objects are at least 8-byte aligned: the low bits say nothing.
    return &sBuckets[((uintptr_t)object >> 4) % kBucketCount];
}

void Unwatch(RuntimeObject** slot)
{
    if (!*slot) return;
    for (WatchedSlot** link = BucketOf(*slot); *link; link = &(*link)->next) {
        if ((*link)->slot != slot) continue;
        WatchedSlot* gone = *link;
        *link = gone->next;
        delete gone;
        --sWatchedCount;
        return;
    }
}

}  // namespace

void SetWeakObjectReference(RuntimeObject** slot, RuntimeObject* object)
{
    if (!slot) return;
    Unwatch(slot);
    *slot = object;
    if (!object) return;
    WatchedSlot** bucket = BucketOf(object);
    *bucket = new WatchedSlot{slot, *bucket};
    ++sWatchedCount;
}

void ClearWeakObjectReferences(RuntimeObject* object)
{
    if (!sWatchedCount || !object) return;
    for (WatchedSlot** link = BucketOf(object); *link;) {
        WatchedSlot* entry = *link;
        if (*entry->slot != object) {
            link = &entry->next;
            continue;
        }
        *entry->slot = nullptr;
        *link = entry->next;
        delete entry;
        --sWatchedCount;
    }
}
