// Work that objects (list boxes) want done once after the current event has
// been handled, instead of on every change: the main loop applies the list
// once per turn.
#pragma once

class DeferredUpdateDelegate {
public:
    virtual void DeferredUpdateApply() = 0;

protected:
    ~DeferredUpdateDelegate() {}
};

// Appends the delegate (it may stand in the list more than once; callers
// that want one entry ask HasDeferredUpdate first).
void addDeferredUpdate(DeferredUpdateDelegate* delegate);
// Removes every occurrence; a delegate that is destroyed removes itself.
void removeDeferredUpdate(DeferredUpdateDelegate* delegate);
// True when the delegate waits to be applied (during the walk: not yet
// applied in it, or registered during it).
bool HasDeferredUpdate(DeferredUpdateDelegate* delegate);
// Applies the entries, last registered first, and removes them. An entry
// registered during the walk (a delegate asking again from its own apply)
// waits for the next call.
void applyDeferredUpdates();
