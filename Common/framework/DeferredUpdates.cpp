#include "Common/framework/DeferredUpdates.h"

#include "Universal/SimpleVector.h"

namespace {

SimpleVector<DeferredUpdateDelegate*> sDeferredUpdates;

}  // namespace

void addDeferredUpdate(DeferredUpdateDelegate* delegate)
{
    sDeferredUpdates.push_back(delegate);
}

void removeDeferredUpdate(DeferredUpdateDelegate* delegate)
{
    sDeferredUpdates.deleteItem(delegate, true);
}

bool HasDeferredUpdate(DeferredUpdateDelegate* delegate)
{
    for (unsigned long i = 0; i < sDeferredUpdates.count; ++i) {
        if (sDeferredUpdates.items[i] == delegate) return true;
    }
    return false;
}

void applyDeferredUpdates()
{
    for (unsigned long i = sDeferredUpdates.count; i-- > 0;) {
        sDeferredUpdates.items[i]->DeferredUpdateApply();
        // An apply may have removed entries: stop once the next index to
        // visit is no longer inside the list.
        if (i > 0 && i - 1 >= sDeferredUpdates.count) break;
    }
    sDeferredUpdates.resize(0);
    sDeferredUpdates.count = 0;
}
