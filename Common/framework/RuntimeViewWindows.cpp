// The list of runtime windows and the walks the kernel makes over windows.
#include "Common/framework/RuntimeViewWindow.h"

RuntimeViewWindow* gRuntimeViewWindowList;

bool IterateRuntimeWindowList(bool (*callback)(Window* window, void* data), void* data)
{
    return Window::IterateWindowList(callback, data);
}

void FireCloseEvents()
{
    while (RuntimeViewWindow* head = gRuntimeViewWindowList) {
        head->Close();
        if (gRuntimeViewWindowList == head) break;  // the window refused to go
    }
}
