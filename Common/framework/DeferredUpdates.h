// Work that objects (list boxes) want done once after the current event
// has been handled, instead of on every change: the main loop runs the
// list once per turn.
#pragma once

class DeferredUpdateDelegate {
public:
    virtual void DeferredUpdateApply() = 0;

protected:
    ~DeferredUpdateDelegate() {}
};

// Appends the delegate (it may stand in the list more than once).
void addDeferredUpdate(DeferredUpdateDelegate* delegate);
// Removes every occurrence; a delegate that is destroyed removes itself.
void removeDeferredUpdate(DeferredUpdateDelegate* delegate);
bool HasDeferredUpdate(DeferredUpdateDelegate* delegate);
// Applies the list, last registered first, then empties it. What an apply
// adds meanwhile is dropped with the rest.
void applyDeferredUpdates();
