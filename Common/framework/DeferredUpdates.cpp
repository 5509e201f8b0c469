#include "Common/framework/DeferredUpdates.h"

#include "Universal/SimpleVector.h"

namespace {

SimpleVector<DeferredUpdateDelegate*> sDeferredUpdates;

// While the list is applied: entries [0, sNext) are still to be applied,
// [sNext, sWalkEnd) have been (or are being) applied, and entries from
// sWalkEnd on were registered during the walk.
bool sWalking;
unsigned long sNext;
unsigned long sWalkEnd;

bool IsWaiting(unsigned long index)
{
    return !sWalking || index < sNext || index >= sWalkEnd;
}

}  // namespace

void addDeferredUpdate(DeferredUpdateDelegate* delegate)
{
    sDeferredUpdates.push_back(delegate);
}

void removeDeferredUpdate(DeferredUpdateDelegate* delegate)
{
    for (unsigned long i = sDeferredUpdates.count; i-- > 0;) {
        if (sDeferredUpdates.items[i] != delegate) continue;
        if (sWalking) {
            if (i < sNext) --sNext;
            if (i < sWalkEnd) --sWalkEnd;
        }
        sDeferredUpdates.deleteIdx(i);
    }
}

bool HasDeferredUpdate(DeferredUpdateDelegate* delegate)
{
    for (unsigned long i = 0; i < sDeferredUpdates.count; ++i) {
        if (sDeferredUpdates.items[i] == delegate && IsWaiting(i)) return true;
    }
    return false;
}

void applyDeferredUpdates()
{
    // An apply that runs a nested loop leaves the list to this walk.
    if (sWalking) return;
    sWalking = true;
    sNext = sWalkEnd = sDeferredUpdates.count;
    while (sNext > 0) {
        --sNext;
        sDeferredUpdates.items[sNext]->DeferredUpdateApply();
    }
    // What was registered meanwhile moves to the front and waits.
    const unsigned long kept = sDeferredUpdates.count - sWalkEnd;
    for (unsigned long i = 0; i < kept; ++i) sDeferredUpdates.items[i] = sDeferredUpdates.items[sWalkEnd + i];
    sDeferredUpdates.count = kept;
    if (kept == 0) sDeferredUpdates.resize(0);
    sWalking = false;
}
