// The native windows bound to language Window objects, and what the runtime
// kernel does with all of them at once (the auto-quit test, the quit
// protocol, the close events at the end of the main loop).
//
// A RuntimeViewWindow turns the pane operations of its native window into
// the language window's events, keeps its controls' mouse-inside
// bookkeeping, moves and stretches locked controls, and runs the close
// sequence with its CancelClose veto. Each control pane reports back to its
// control through a RuntimePaneDelegate.
#pragma once

#include "Common/framework/PaneDelegate.h"
#include "Common/framework/RuntimeView.h"
#include "Common/framework/Window.h"
#include "Common/kernel/RuntimeControl.h"
#include "Common/kernel/RuntimeObject.h"

// A native window made for the language: IsRuntimeWindow is true.
class RuntimeWindow : public Window {
public:
    RuntimeWindow(const string& title, QZ::Rect bounds, WindowType type, unsigned char closeBox,
                  unsigned char growIcon, unsigned char zoomIcon, int procId, unsigned char composite,
                  unsigned char liveResize);
    bool IsRuntimeWindow() override;
};

class RuntimeViewWindow : public RuntimeWindow {
public:
    // Builds the native window of the view, attached to it.
    RuntimeViewWindow(RuntimeView* view, WindowType type);
    ~RuntimeViewWindow() override;
    // Fires CreateControls, makes the controls' panes, applies what was set
    // before the window existed and fires SetupBindings. The window may be
    // gone afterwards (a handler closed it).
    void Populate();

    // The language Window object behind the window; none once it closed.
    RuntimeObject* GetView() const;

    bool HandleClick(int x, int y, int modifiers) override;
    bool HandleCMMClick(int x, int y, int modifiers) override;
    void HandleMouseDrag(int x, int y) override;
    void HandleMouseMove(int x, int y) override;
    void HandleMouseUp(int x, int y) override;
    void Activate() override;
    void Deactivate() override;
    void DropObject(int x, int y) override;
    bool HandleKeyPress(unsigned char key, unsigned char keyCode, short modifiers) override;
    bool HandleUnicodeInput(long character, long keyCode, short modifiers) override;
    void Close() override;
    bool HandleMouseWheel(long x, long y, long delta) override;
    void RedrawBackdrop(Graphics* g) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void Moved() override;
    void Resizing(QZ::Rect bounds) override;
    void HonorControlLocking(const QZ::Rect& bounds) override;
    void Resized() override;
    void RestrictSize(QZ::Rect& limits) override;
    bool CloseBoxClicked() override;
    void Minimize() override;
    void Maximize() override;
    void Restore() override;

    // The controls' Close events, the window's Close, then its sockets.
    void FireWindowCloseEvents();

    RuntimeView* mView;       // retained; none after close
    RuntimeViewWindow* next;  // the next window of the list, newest first
    void* mMinimizeHandler;
    void* mMaximizeHandler;
    void* mRestoreHandler;

private:
    // Fires the view's event `index` (of WindowBaseHooks) without
    // arguments, when it is implemented.
    void Fire(int index);
    // Gives every control whose mouse-inside flag is set its exit
    // treatment; false when the window went or started closing.
    bool ExitControls(int x, int y, bool all);
};

// The pane's report road back to its language control: holds one
// reference to the control while the pane lives.
class RuntimePaneDelegate : public PaneDelegate {
public:
    explicit RuntimePaneDelegate(RuntimeControl* control);
    virtual ~RuntimePaneDelegate();
    void PaneClosing(Pane* pane) override;
    void PaneDropObject(Pane* pane, int x, int y) override;
    bool PaneEstablishDrawingSurface() override;
    bool PaneResetDrawingSurface() override;
    void PaneClipToBounds(Pane* pane, QZ::Rect* rect) override;

    RuntimeControl* mControl;  // none once the control went
};

// Head of the list of open runtime windows; null when none is open.
extern RuntimeViewWindow* gRuntimeViewWindowList;
// Set while a cloned control's pane is made.
extern uint8_t gCloningControl;
// Set while a contextual click is handled.
extern uint8_t gCMMClick;

// Calls `callback(window, data)` on every window, front to back, until a
// call returns false; false when a call stopped the walk.
bool IterateRuntimeWindowList(bool (*callback)(Window* window, void* data), void* data);
// Asks the newest runtime window to close, again and again, until the list
// is empty or a window stays open.
void FireCloseEvents();
// Fires the CancelClose event of the language Window `view`; the handler's
// answer, false without a handler.
bool FireCancelCloseEvent(RuntimeObject* view, bool appQuitting);
// Makes the control's pane through its class's CreatePane hook and attaches
// the control's state and a RuntimePaneDelegate to it.
void CreateNewControlPane(RuntimeControl* control);
// Removes the view's class entry from the implicit-window map when it
// holds this view, and releases it.
void RemoveFromImplicitWindowList(RuntimeView* view);
// The delegate of the pane when it is the report road of `control`.
RuntimePaneDelegate* ControlPaneDelegate(SubPane* pane, RuntimeControl* control);
