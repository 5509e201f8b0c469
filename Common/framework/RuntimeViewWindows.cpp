// The list of runtime windows and the walks the kernel makes over windows.
#include "Common/Linux/GTKHelper.h"
#include "Common/framework/RuntimeViewWindow.h"

#include "Universal/SimpleVector.h"

RuntimeViewWindow* gRuntimeViewWindowList;

bool IterateRuntimeWindowList(bool (*callback)(Window* window, void* data), void* data)
{
    // A snapshot: callbacks may close windows and so change the z-order.
    SimpleVector<Window*> windows;
    const unsigned long count = GTKHelper::GetWindowCount();
    for (unsigned long i = 0; i < count; ++i) windows.push_back(GTKHelper::GetWindowZOrder(i));
    for (unsigned long i = 0; i < windows.count; ++i) {
        if (!callback(windows.items[i], data)) return false;
    }
    return true;
}

void FireCloseEvents()
{
    while (RuntimeViewWindow* head = gRuntimeViewWindowList) {
        head->Close();
        if (gRuntimeViewWindowList == head) break;  // the window refused to go
    }
}
