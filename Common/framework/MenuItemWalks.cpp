// Lookups and iteration over a tree of menu items. Every item fetched is
// held by a reference while the walk uses it, so callbacks may change the
// tree without pulling an item out from under the walk.
#include "Common/framework/Menu.h"

#include "Universal/FailedAssertion.h"

namespace {

// Finds items by name and index with a recursive walk that goes down each branch in turn, and
// visits whole trees level by level with a queue. Neither matches or visits the root itself, only
// what lies below it.
const char kMenuFile[] = "../Common/Menu";

// Depth-first, pre-order, children in menu order.
RunMenuItem* LookupBelow(RunMenuItem* item, const string& name, int32_t index)
{
    Menu* menu = item->mImp;
    if (!menu) return nullptr;
    for (long i = 0; i < menu->ChildCount(); ++i) {
        RunMenuItem* child = menu->Item(i);
        if (!child) continue;
        // The match is returned without a release, so its reference becomes the caller's.
        if (child->mImp && child->mImp->mIndex == index && child->mImp->mName == name) return child;
        RunMenuItem* found = LookupBelow(child, name, index);
        RuntimeUnlockObject(child);
        if (found) return found;
    }
    return nullptr;
}

}  // namespace

extern "C" RunMenuItem* RuntimeMenuItemLookupArray(RunMenuItem* root, stringStorage* name, int32_t index)
{
    const string wanted(name);
    // Without this test, an empty name would match unnamed items.
    if (!root || wanted.IsEmpty()) return nullptr;
    RuntimeLockObject(root);
    RunMenuItem* found = LookupBelow(root, wanted, index);
    RuntimeUnlockObject(root);
    return found;
}

extern "C" RunMenuItem* RuntimeMenuItemLookup(RunMenuItem* root, stringStorage* name)
{
    // Items that carry an index of their own are therefore not found by name alone.
    return RuntimeMenuItemLookupArray(root, name, kNoMenuIndex);
}

extern "C" void IterateOverRunMenuItems(RunMenuItem* root, MenuItemCallback callback, long refcon)
{
    if (!callback) {
        DisplayRuntimeError(4, kMenuFile, 312, "callback",
                            "You didn't specify a callback to call for iterating over menu items");
        return;
    }
    if (!root) return;
    // Entries are never removed; `next` just moves on. With File (New, Open) and Edit, the
    // callback sees File, Edit, New, Open.
    SimpleVector<RunMenuItem*> queue;
    RuntimeLockObject(root);
    queue.push_back(root);
    bool going = true;
    for (unsigned long next = 0; going && next < queue.count; ++next) {
        Menu* menu = queue.items[next]->mImp;
        if (!menu) continue;
        for (long i = 0; going && i < menu->ChildCount(); ++i) {
            RunMenuItem* child = menu->Item(i);
            if (!child) continue;
            // Queued before the callback runs, with a second reference that outlasts the release
            // below.
            if (child->mImp && child->mImp->ChildCount() > 0) {
                RuntimeLockObject(child);
                queue.push_back(child);
            }
            going = callback(child, refcon) != 0;
            RuntimeUnlockObject(child);
        }
    }
    // Also reached after an early stop, so queued items not yet walked are released too.
    for (unsigned long i = 0; i < queue.count; ++i) RuntimeUnlockObject(queue.items[i]);
}
