// The native windows bound to language Window objects, and what the runtime
// kernel does with all of them at once (the auto-quit test, the quit
// protocol, the close events at the end of the main loop).
#pragma once

#include "Common/framework/Window.h"
#include "Common/kernel/RuntimeObject.h"

class RuntimeViewWindow : public Window {
public:
    // The language Window object behind the window.
    RuntimeObject* GetView() const;

    RuntimeViewWindow* next;  // the next window of the list, newest first
};

// Head of the list of open runtime windows; null when none is open.
extern RuntimeViewWindow* gRuntimeViewWindowList;

// Calls `callback(window, data)` on every window, front to back, until a
// call returns false; false when a call stopped the walk.
bool IterateRuntimeWindowList(bool (*callback)(Window* window, void* data), void* data);
// Asks the newest runtime window to close, again and again, until the list
// is empty or a window stays open.
void FireCloseEvents();
// Fires the CancelClose event of the language Window `view`; the handler's
// answer, false without a handler.
bool FireCancelCloseEvent(RuntimeObject* view, bool appQuitting);
