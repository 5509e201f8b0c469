// The native window of a language Window object: its construction with the
// controls' panes, the language events it fires from pane operations, the
// controls' mouse bookkeeping and locking, and the close sequence; the
// report road of control panes; the list of runtime windows.
//
// Every event may run compiled code that closes the window: each operation
// holds the window (Protect) while it fires, and touches nothing of it once
// UnprotectCausesDeath says it went. Walks over the controls go over a
// snapshot that holds each control, because handlers change the map.
#include "Common/framework/RuntimeViewWindow.h"

#include "Common/Linux/GTKDragHelper.h"
#include "Common/controls/TabPanelControl.h"
#include "Common/framework/DragItem.h"
#include "Common/framework/MenuItemClass.h"

#include "Common/framework/WindowClass.h"
#include "Common/graphics/Drawable.h"
#include "Common/graphics/Graphics.h"
#include "Common/graphics/GraphicsObject.h"
#include "Common/graphics/PictureObject.h"
#include "Common/kernel/CompiledCalls.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/Pending.h"
#include "Common/kernel/RuntimeMain.h"
#include "Common/network/NetworkClasses.h"
#include "Common/network/SocketClose.h"
#include "Universal/FailedAssertion.h"
#include "Universal/StringUtils.h"
#include "Universal/TextEncodingConversion.h"
#include "Universal/TextEncodings.h"


// Head of the list linked through `next`: the constructor puts a new window in front, the
// destructor takes it out.
RuntimeViewWindow* gRuntimeViewWindowList;
uint8_t gCloningControl;
// Set to 1 while HandleCMMClick sends its click down the ordinary HandleClick path.
uint8_t gCMMClick;

namespace {

// The control's mouse-inside flag, kept by the window's mouse-move walk.
uint8_t& MouseInside(RuntimeControl* control)
{
    return control->mWindowFrameworkFlags[1];
}

// Null both when the event has no handler and when the view is gone, so events stay silent once
// Close has cleared mView.
void* Handler(RuntimeView* view, int index)
{
    return view ? FindObjectCode(&view->header, WindowBaseHooks[index].hook) : nullptr;
}

void FireControlEvent(RuntimeControl* control, ObjectHookTemplate* hooks, int index)
{
    if (void* handler = FindObjectCode(&control->header, hooks[index].hook))
        CallEventHandlerFromRuntime<void>(handler, &control->header);
}

void FireControlMove(RuntimeControl* control, int x, int y)
{
    if (void* handler = FindObjectCode(&control->header, ComponentHooks[kComponentMouseMove].hook))
        CallEventHandlerFromRuntime<void>(handler, &control->header, (int32_t)x, (int32_t)y);
}

bool PointIn(const QZ::Rect& r, int x, int y)
{
    // Left and top edges belong to the rectangle, right and bottom do not: with left 10 and right
    // 20, x = 10 is inside and x = 20 is outside. Two controls that share an edge never both claim
    // a point on it.
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The Controls of the view's map, each held, in map order.
class Controls {
public:
    // The map also holds objects that are not Controls, and these are skipped. The lock keeps a
    // control's memory valid when a handler closes it during the walk, but its mPane may become
    // null, so loops must test that again.
    explicit Controls(RuntimeView* view)
    {
        if (!view || !view->controls) return;
        StringMapIterator<RuntimeObject*> it(view->controls);
        for (RuntimeObject* entry = nullptr; it.Next(entry);) {
            if (!IsControl(entry)) continue;
            RuntimeLockObject(entry);
            mItems.push_back(reinterpret_cast<RuntimeControl*>(entry));
        }
    }
    ~Controls()
    {
        // This may give back the last reference to a control that was closed during the walk, so
        // the control can end here rather than inside its own handler.
        for (unsigned long i = 0; i < mItems.count; ++i) RuntimeUnlockObject(&mItems.items[i]->header);
    }
    Controls(const Controls&) = delete;
    Controls& operator=(const Controls&) = delete;
    unsigned long Count() const { return mItems.count; }
    RuntimeControl* operator[](unsigned long i) const { return mItems.items[i]; }

private:
    SimpleVector<RuntimeControl*> mItems;
};

// Every object of the map, each held, in map order.
void HoldAll(StringMap<RuntimeObject*>* map, SimpleVector<RuntimeObject*>& held)
{
    if (!map) return;
    StringMapIterator<RuntimeObject*> it(map);
    for (RuntimeObject* entry = nullptr; it.Next(entry);) {
        RuntimeLockObject(entry);
        held.push_back(entry);
    }
}

// The far edge of a control locked to both sides of the window as the
// window grows by `growth` (shrinks, when negative): the control never gets
// smaller than empty; what it could not give up is `owed`, and it gets that
// back before it grows again, so that it keeps its margins whenever the
// window has room for them.
int16_t StretchedEdge(int16_t nearEdge, int16_t farEdge, int growth, int16_t& owed)
{
    // With edges 10 and 60, growth -70 gives 50 - 70 = -20: the result is 10 (an empty control)
    // and 20 is owed. A later growth of 30 gives 0 + 30 - 20 = 10, so the far edge becomes 20 and
    // nothing is owed. That equals one change of -40.
    const int size = farEdge - nearEdge + growth - owed;
    owed = (int16_t)(size < 0 ? -size : 0);
    return (int16_t)(nearEdge + (size < 0 ? 0 : size));
}

bool IsInstanceOf(RuntimeObject* object, ObjectDefinition* definition)
{
    return object && RuntimeObjectIsa(object, LookupObjectDefinition(definition)) != 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

RuntimeWindow::RuntimeWindow(const string& title, QZ::Rect bounds, WindowType type, unsigned char,
                             unsigned char growIcon, unsigned char, int, unsigned char, unsigned char)
    : Window(title, bounds, type, growIcon != 0)
{
}

bool RuntimeWindow::IsRuntimeWindow()
{
    return true;
}

// Ties window and view to each other but calls no event handler; the first ones run in Populate,
// when the object is complete.
RuntimeViewWindow::RuntimeViewWindow(RuntimeView* view, WindowType type)
    : RuntimeWindow(string(view->title), view->bounds, type, view->closeBox, view->growIcon, view->zoomIcon,
                    view->procID, view->composite, view->liveResize),
      mView(view),
      next(gRuntimeViewWindowList),
      mMinimizeHandler(nullptr),
      mMaximizeHandler(nullptr),
      mRestoreHandler(nullptr)
{
    setProperty(string("RuntimeViewWindow"), 1);
    gRuntimeViewWindowList = this;
    // The window's own reference to its view. Close or the destructor gives it back, whichever
    // comes first, and clears mView so that the other does not do it again.
    RuntimeLockObject(&view->header);
    // These three handlers are looked up once and kept, so Minimize, Maximize and Restore must
    // still test mView before they call them.
    mMinimizeHandler = Handler(view, kWindowMinimize);
    mMaximizeHandler = Handler(view, kWindowMaximize);
    mRestoreHandler = Handler(view, kWindowRestore);
    view->nativeWindow = this;
}

void RuntimeViewWindow::Populate()
{
    RuntimeView* view = mView;
    RuntimeObject* object = &view->header;
    // A menu bar set before the window was built: the window shows its copy.
    if (view->menuBar) WindowMenuBarSetter(object, 0, view->menuBar);
    if (!view->visible) HideWindow();

    // Handlers may close the window (and so delete it) from here on.
    Protect();
    // A handler that closes the window makes it drop its reference to the view, yet `view` and
    // `object` are used below; this second reference keeps them valid.
    RuntimeLockObject(object);
    // This comes before the panes are made, because the loop below builds panes for the controls
    // that are in the map once this handler returns.
    if (void* handler = Handler(view, kWindowCreateControls)) CallEventHandler<void>(handler, object);
    view->controlsCreated = 1;
    if (!mClosing) {
        Controls controls(view);
        // Making a pane may run code that closes the window, so mClosing is read again before each
        // one.
        for (unsigned long i = 0; i < controls.Count() && !mClosing; ++i) CreateNewControlPane(controls[i]);
        // Each tab and page panel shows its current page only.
        if (!mClosing) EnforceAllRunViewTabPanels(this);
    }
    if (!mClosing) {
        if (view->hasBackColor) SetBackgroundColour(view->backColor);
        setBalloonHelp(string(view->balloonHelp));
        if (view->fullScreenPending) {
            // Both flags are cleared first, so that the setter starts from a window that is not
            // full screen and sees a change to 1.
            view->fullScreenPending = 0;
            view->fullScreen = 0;
            windowFullScreenSetter(object, 0, 1);
        }
        // Bindings are set up last, when the panes, the colours and the full-screen state are in
        // place.
        if (void* handler = Handler(view, kWindowSetupBindings)) CallEventHandler<void>(handler, object);
    }
    RuntimeUnlockObject(object);
    // Must stay the last step: it may delete the window, and the result can be ignored only
    // because nothing of the window is used after it.
    UnprotectCausesDeath();
}

RuntimeViewWindow::~RuntimeViewWindow()
{
    // Walking the links rather than the windows lets the head and a middle entry be removed by the
    // same assignment.
    for (RuntimeViewWindow** link = &gRuntimeViewWindowList; *link; link = &(*link)->next) {
        if (*link == this) {
            *link = next;
            break;
        }
    }
    if (RuntimeView* view = mView) {
        // Both pointers are cleared before the unlock, because that may end the view and its
        // cleanup must not find a half-destroyed window.
        mView = nullptr;
        view->nativeWindow = nullptr;
        RuntimeUnlockObject(&view->header);
    }
}

RuntimeObject* RuntimeViewWindow::GetView() const
{
    return mView ? &mView->header : nullptr;
}

// Does not hold the window. A caller that goes on using the window afterwards must Protect it
// first, as Deactivate and Resized do.
void RuntimeViewWindow::Fire(int index)
{
    if (void* handler = Handler(mView, index)) CallEventHandlerFromRuntime<void>(handler, &mView->header);
}

// ---------------------------------------------------------------------------
// Mouse

bool RuntimeViewWindow::HandleClick(int x, int y, int modifiers)
{
    Protect();
    // The base class gets the click first; the window's MouseDown event fires only when that did
    // not take it.
    bool handled = Window::HandleClick(x, y, modifiers);
    if (!handled && !mClosing) {
        if (void* handler = Handler(mView, kWindowMouseDown)) {
            handled = CallEventHandlerFromRuntime<int32_t>(handler, &mView->header, (int32_t)x, (int32_t)y) != 0;
            // Taking the mouse brings MouseDrag and MouseUp until release.
            if (handled && !mClosing) CaptureMouse(this);
        }
        // A MouseDown that closed the window handled the click.
        if (mClosing) handled = true;
    }
    // The click counts as handled when the window is gone, and only the local result is used from
    // here on.
    if (UnprotectCausesDeath()) return true;
    return handled;
}

bool RuntimeViewWindow::HandleCMMClick(int x, int y, int modifiers)
{
    gCMMClick = 1;
    const bool handled = HandleClick(x, y, modifiers);
    // Resetting a global is all that happens after HandleClick, which may have deleted the window.
    gCMMClick = 0;
    return handled;
}

void RuntimeViewWindow::HandleMouseDrag(int x, int y)
{
    // No Protect is needed as long as the handler call stays the last thing done here.
    if (void* handler = Handler(mView, kWindowMouseDrag))
        CallEventHandlerFromRuntime<void>(handler, &mView->header, (int32_t)x, (int32_t)y);
}

void RuntimeViewWindow::HandleMouseUp(int x, int y)
{
    if (void* handler = Handler(mView, kWindowMouseUp))
        CallEventHandlerFromRuntime<void>(handler, &mView->header, (int32_t)x, (int32_t)y);
}

bool RuntimeViewWindow::HandleMouseWheel(long x, long y, long delta)
{
    return Window::HandleMouseWheel(x, y, delta);
}

// Sends exits to the controls that were entered and no longer contain the point, or to all entered
// ones when `all` is set. False means that the window is gone or closing, and the caller must then
// not touch it.
bool RuntimeViewWindow::ExitControls(int x, int y, bool all)
{
    Protect();
    {
        // The inner block makes the snapshot give back its controls before UnprotectCausesDeath
        // can delete the window.
        Controls controls(mView);
        for (unsigned long i = 0; i < controls.Count() && !mClosing; ++i) {
            RuntimeControl* control = controls[i];
            SubPane* pane = control->mPane;
            // A control whose pane is gone or hidden counts as left even with the point within its
            // bounds.
            const bool outside = all || !pane || !pane->IsShown() || !PointIn(control->mBounds, x, y);
            if (!outside || !MouseInside(control)) continue;
            if (pane) pane->HandleMouseExit();
            // Cleared before the event fires, so a nested walk started by the handler does not
            // send this exit a second time.
            MouseInside(control) = 0;
            FireControlEvent(control, ComponentHooks, kComponentMouseExit);
        }
    }
    // The order matters: when the window died, the short circuit keeps mClosing from being read
    // out of freed memory.
    return !UnprotectCausesDeath() && !mClosing;
}

void RuntimeViewWindow::HandleMouseMove(int x, int y)
{
    // All exits go out before any enter: moving from one control to its neighbour fires MouseExit
    // on the first, then MouseEnter on the second.
    if (mClosing || !ExitControls(x, y, false)) return;
    Protect();
    {
        Controls controls(mView);
        for (unsigned long i = 0; i < controls.Count() && !mClosing; ++i) {
            RuntimeControl* control = controls[i];
            SubPane* pane = control->mPane;
            if (!pane || !pane->IsShown() || !PointIn(control->mBounds, x, y)) continue;
            if (!MouseInside(control)) {
                pane->HandleMouseEnter();
                MouseInside(control) = 1;
                FireControlEvent(control, ComponentHooks, kComponentMouseEnter);
                // The enter handler may have closed the control, so its mPane is read again here
                // instead of trusting `pane`.
                if (mClosing || !control->mPane) continue;
            }
            // Controls get local coordinates: with bounds starting at (20, 30), the window point
            // (25, 42) becomes (5, 12).
            const int localX = x - control->mBounds.left, localY = y - control->mBounds.top;
            control->mPane->HandleMouseMove(localX, localY);
            FireControlMove(control, localX, localY);
        }
    }
    if (UnprotectCausesDeath() || mClosing) return;
    // The window's own MouseMove comes last, in window coordinates, and also fires when a control
    // is under the mouse.
    if (void* handler = Handler(mView, kWindowMouseMove))
        CallEventHandlerFromRuntime<void>(handler, &mView->header, (int32_t)x, (int32_t)y);
}

void RuntimeViewWindow::MouseEnter()
{
    Fire(kWindowMouseEnter);
}

void RuntimeViewWindow::MouseLeave()
{
    // With `all` set the point is not looked at, so 0, 0 is only a filler.
    if (mClosing || !ExitControls(0, 0, true)) return;
    Fire(kWindowMouseExit);
}

// ---------------------------------------------------------------------------
// Activation, keys, drops

void RuntimeViewWindow::Activate()
{
    if (mView) {
        if (mView->menuBarVisible)
            rmbShowMenuBar();
        else
            rmbHideMenuBar();
    }
    if (!mClosing) Window::Activate();
    // The event follows the native activation and comes last, so no Protect is needed; Deactivate
    // has the reverse order and must hold the window.
    Fire(kWindowActivate);
}

void RuntimeViewWindow::Deactivate()
{
    Protect();
    Fire(kWindowDeactivate);
    const bool dead = UnprotectCausesDeath();
    if (!dead && !mClosing) Window::Deactivate();
}

bool RuntimeViewWindow::HandleKeyPress(unsigned char key, unsigned char keyCode, short modifiers)
{
    void* handler = Handler(mView, kWindowKeyDown);
    // Without a KeyDown handler the key goes straight to the default handling; with one, it gets
    // there only if the handler returns zero and the window survives.
    if (!handler) return Window::HandleKeyPress(key, keyCode, modifiers);
    string text;
    // The key is a single byte and is labelled with the system encoding. The local string keeps
    // the storage alive during the handler call.
    text.ConstructFromBuffer(&key, 1);
    text.SetEncoding(GetSystemEncoding());
    Protect();
    const bool taken = CallEventHandlerFromRuntime<int32_t>(handler, &mView->header, text.GetStringStorage()) != 0;
    const bool gone = UnprotectCausesDeath();
    if (taken || gone || mClosing) return true;
    return Window::HandleKeyPress(key, keyCode, modifiers);
}

bool RuntimeViewWindow::HandleUnicodeInput(long character, long keyCode, short modifiers)
{
    // Characters below 128 share the path of plain keys. Higher ones reach the handler as UTF-8
    // text, and an untaken one returns false with no call to the base class.
    if (character < 128) return HandleKeyPress((unsigned char)character, (unsigned char)keyCode, modifiers);
    void* handler = Handler(mView, kWindowKeyDown);
    if (!handler) return false;
    const string text = UnicodeChar((unsigned long)character, kEncodingUTF8);
    Protect();
    const bool taken = CallEventHandlerFromRuntime<int32_t>(handler, &mView->header, text.GetStringStorage()) != 0;
    const bool gone = UnprotectCausesDeath();
    return taken || gone;
}

void RuntimeViewWindow::DropObject(int, int)
{
    DragItemObject* item = GTKDragHelper::GetCurrentDragObject();
    // Without a current drag item there is nothing to hand over, so no event fires. The drop point
    // is not passed on.
    void* handler = item ? Handler(mView, kWindowDropObject) : nullptr;
    if (!handler) return;
    Protect();
    CallEventHandlerFromRuntime<void>(handler, &mView->header, &item->header);
    UnprotectCausesDeath();
}

// ---------------------------------------------------------------------------
// Drawing, place and size

void RuntimeViewWindow::RedrawBackdrop(Graphics* context)
{
    Drawable* image = mView && mView->backdrop ? reinterpret_cast<PictureObject*>(mView->backdrop)->drawable : nullptr;
    if (image && context) {
        mView->backdropGeneration = (int32_t)image->getGeneration();
        int width = 0, height = 0;
        image->getSize(width, height);
        // The backdrop is copied at its own size to the top left corner, without scaling.
        context->CopyFromOffscreen(0, 0, image, 0, 0, width, height, 0);
    }
    void* handler = Handler(mView, kWindowPaint);
    if (!handler) return;
    // Paint draws through a context of its own rather than `context`, so it fires even when
    // `context` is null or there is no backdrop.
    RuntimeObject* g = NewGraphicsObject(getGraphics());
    if (!g) return;
    Protect();
    CallEventHandlerFromRuntime<void>(handler, &mView->header, g);
    RuntimeUnlockObject(g);
    UnprotectCausesDeath();
}

void RuntimeViewWindow::Moved()
{
    // Refreshed before the event, so the handler reads the new place from the view.
    if (mView) GetWindowBounds(mView->bounds);
    Fire(kWindowMoved);
}

void RuntimeViewWindow::Resizing(QZ::Rect)
{
    // The view's bounds are left as they were during the resize; Resized brings them up to date.
    Fire(kWindowResizing);
}

void RuntimeViewWindow::Resized()
{
    if (!mView) return;
    GetWindowBounds(mView->bounds);
    Protect();
    // Controls are laid out before the Resized event, so its handler finds them at their new
    // places.
    HonorControlLocking(mView->bounds);
    if (!mClosing) Fire(kWindowResized);
    UnprotectCausesDeath();
}

void RuntimeViewWindow::HonorControlLocking(const QZ::Rect& r)
{
    if (!mView) return;
    QZ::Rect& locking = mView->lockingBounds;
    // Growth is measured from the size of the last layout, not from the previous event: 300 wide
    // then and 340 now gives dw = 40.
    const int dw = (r.right - r.left) - (locking.right - locking.left);
    const int dh = (r.bottom - r.top) - (locking.bottom - locking.top);
    // Stored before the walk, so a nested call measures from the new size and does not apply the
    // same growth twice. A mere move is recorded here and ends at the next line.
    locking = r;
    if (!dw && !dh) return;
    Controls controls(mView);
    for (unsigned long i = 0; i < controls.Count() && !mClosing; ++i) {
        RuntimeControl* control = controls[i];
        if (!control->mLockRight && !control->mLockBottom) continue;
        QZ::Rect b = control->mBounds;
        // Locked right and left, a control stretches; locked right only, it slides. With dw = 40,
        // a control from 200 to 280 becomes 200 to 320 in the first case and 240 to 320 in the
        // second. The vertical case below works alike.
        if (control->mLockRight) {
            if (control->mLockLeft) {
                b.right = StretchedEdge(b.left, b.right, dw, control->mLockedWidthOwed);
            } else {
                b.left = (int16_t)(b.left + dw);
                b.right = (int16_t)(b.right + dw);
            }
        }
        if (control->mLockBottom) {
            if (control->mLockTop) {
                b.bottom = StretchedEdge(b.top, b.bottom, dh, control->mLockedHeightOwed);
            } else {
                b.top = (int16_t)(b.top + dh);
                b.bottom = (int16_t)(b.bottom + dh);
            }
        }
        // The bounds are kept up to date for a control without a pane too.
        control->mBounds = b;
        if (control->mPane) control->mPane->ResizePane(&b);
    }
}

void RuntimeViewWindow::RestrictSize(QZ::Rect& limits)
{
    if (!mView) return;
    // The rectangle serves as four numbers here: left and top are the minimum width and height,
    // right and bottom the maximum. A zero in the view leaves the caller's limit alone.
    if (mView->minWidth) limits.left = mView->minWidth;
    if (mView->minHeight) limits.top = mView->minHeight;
    if (mView->maxWidth) limits.right = mView->maxWidth;
    if (mView->maxHeight) limits.bottom = mView->maxHeight;
}

void RuntimeViewWindow::Minimize()
{
    if (mMinimizeHandler && mView) CallEventHandlerFromRuntime<void>(mMinimizeHandler, &mView->header);
}

void RuntimeViewWindow::Maximize()
{
    if (mMaximizeHandler && mView) CallEventHandlerFromRuntime<void>(mMaximizeHandler, &mView->header);
}

void RuntimeViewWindow::Restore()
{
    if (mRestoreHandler && mView) CallEventHandlerFromRuntime<void>(mRestoreHandler, &mView->header);
}

// ---------------------------------------------------------------------------
// Closing

bool RuntimeViewWindow::CloseBoxClicked()
{
    // Called from GTK's delete-event: the handlers below, and any exception
    // they leave, stop at this frame.
    CompiledCodeBarrier barrier(__builtin_frame_address(0));
    // The cancel event may close the window itself. The lock keeps it until Unlock, whose result
    // then tells whether a Close is still to be made.
    Lock();
    if (mView && FireCancelCloseEvent(&mView->header, false)) {
        Unlock();
        return true;  // vetoed: the window stays
    }
    // Close() may delete the window: nothing of it is touched after.
    if (!Unlock()) Close();
    // The bar follows the window that is now first.
    if (gRuntimeViewWindowList && gRuntimeViewWindowList->mView && !gRuntimeViewWindowList->mView->menuBarVisible)
        rmbHideMenuBar();
    else
        rmbShowMenuBar();
    return false;
}

void RuntimeViewWindow::FireWindowCloseEvents()
{
    if (!mView) return;
    RuntimeObject* object = &mView->header;
    // Keeps the view valid through the handlers, and `object` with it, until the last line of this
    // method.
    RuntimeLockObject(object);
    {
        Controls controls(mView);
        // There is no mClosing test as in the other walks: Close sets that flag before it calls
        // this, and each control must still hear its Close event.
        for (unsigned long i = 0; i < controls.Count(); ++i) {
            RuntimeControl* control = controls[i];
            if (!IsInWindowMap(control)) continue;  // closed by an earlier handler
            // Focus is taken away first, so that it does not stay on the pane of a closing
            // control.
            if (control->mPane && control->mPane == GetFocusPane()) InvalidateFocus();
            if (void* handler = FindObjectCode(&control->header, ControlHooks[kControlClose].hook))
                CallEventHandler<void>(handler, &control->header);
        }
    }
    if (void* handler = Handler(mView, kWindowClose)) CallEventHandler<void>(handler, object);
    // The sockets are closed after all Close events, so those handlers can still use them. The map
    // is read anew because the handlers may have changed it.
    if (mView) {
        SimpleVector<RuntimeObject*> held;
        // Takes in every object, as the sockets are sought among the entries that the Controls
        // snapshot would skip too.
        HoldAll(mView->controls, held);
        for (unsigned long i = 0; i < held.count; ++i) {
            if (IsInstanceOf(held.items[i], ServerSocketClass()))
                ServerSocketClose(held.items[i]);
            else if (IsInstanceOf(held.items[i], SocketCoreClass()))
                socketClose(held.items[i]);
            RuntimeUnlockObject(held.items[i]);
        }
    }
    RuntimeUnlockObject(object);
}

void RuntimeViewWindow::Close()
{
    // A handler that calls Close while the window is already closing ends here, so the close
    // events do not start over.
    if (mClosing) return;
    mClosing = 1;
    Lock();
    FireWindowCloseEvents();
    // Once Unlock reports the deletion, not even mClosing may be written.
    if (Unlock()) return;  // deleted
    if (RuntimeView* view = mView) {
        RemoveFromImplicitWindowList(view);
        // The map gives back its references; a Control that someone else
        // still holds (its pane's delegate) keeps its entry until it goes.
        if (StringMap<RuntimeObject*>* map = view->controls) {
            SimpleVector<RuntimeObject*> entries;
            SimpleVector<string> keys;
            StringMapIterator<RuntimeObject*> it(map);
            // The entries are gathered first, because the deletions and unlocks below change the
            // map while it would be walked.
            for (RuntimeObject* entry = nullptr; it.Next(entry);) entries.push_back(entry);
            for (unsigned long i = 0; i < entries.count; ++i) {
                RuntimeObject* entry = entries.items[i];
                // One reference is the map's own. A control still held by its pane's delegate has
                // 2: its entry stays, the unlock below leaves 1, and that one goes when the
                // delegate is deleted in PaneClosing.
                const bool keep = IsControl(entry) && entry->refCount > 1;
                if (!keep) {
                    // A fresh iterator finds each entry, since an earlier unlock may have ended
                    // objects and altered the map.
                    StringMapIterator<RuntimeObject*> find(map);
                    for (RuntimeObject* e = nullptr; find.Next(e);) {
                        if (e == entry) {
                            find.Delete();
                            break;
                        }
                    }
                }
                RuntimeUnlockObject(entry);
            }
        }
        delete view->menuHandlers;
        // The view may outlive its window, so it must not keep a pointer to the deleted map.
        view->menuHandlers = nullptr;
        // The window's copy of its menu bar goes out of the window and
        // stops following its master.
        if (view->ownMenuBar && IsMenuItem(view->menuBar))
            UninstallMenuBarCopy(static_cast<RunMenuItem*>(view->menuBar));
        // The Graphics property draws on this window: it goes with it.
        RuntimeUnlockObject(view->graphics);
        view->graphics = nullptr;
        // The two links are cut before the reference is dropped. From here on Handler finds no
        // view, so Window::Close below fires no language events through it, and the destructor
        // does not unlock again.
        mView = nullptr;
        view->nativeWindow = nullptr;
        RuntimeUnlockObject(&view->header);
    }
    // Movies are not built yet: a window has none to stop.
    mClosing = 0;  // Window::Close runs the pane close protocol itself
    Window::Close();
}

void FireCloseEvents()
{
    // The head is read anew each time, because close handlers may close or open other windows.
    while (RuntimeViewWindow* head = gRuntimeViewWindowList) {
        head->Close();
        if (gRuntimeViewWindowList == head) break;  // the window refused to go
    }
}

bool IterateRuntimeWindowList(bool (*callback)(Window* window, void* data), void* data)
{
    // Goes through Window's own walk rather than along gRuntimeViewWindowList.
    return Window::IterateWindowList(callback, data);
}

// ---------------------------------------------------------------------------
// The report road of control panes

RuntimePaneDelegate::RuntimePaneDelegate(RuntimeControl* control) : mControl(control)
{
    // This reference ties the control's life to its pane's delegate, and it is what Close counts
    // when it decides to keep a map entry.
    RuntimeLockObject(&control->header);
}

RuntimePaneDelegate::~RuntimePaneDelegate()
{
    if (RuntimeControl* control = mControl) {
        // Cleared first, because the unlock may end the control while this object is still being
        // destroyed.
        mControl = nullptr;
        RuntimeUnlockObject(&control->header);
    }
}

void RuntimePaneDelegate::PaneClosing(Pane* pane)
{
    if (pane->mDelegate != this)
        DisplayRuntimeError(4, "../Common/CommonRunView", 1820, "ctl->mDelegate == this", nullptr);
    // The pane forgets its delegate before the control can go with it.
    pane->mDelegate = nullptr;
    // Cleared only if it still names this pane, so a control that has been given another pane
    // keeps that one.
    if (mControl && mControl->mPane == pane) mControl->mPane = nullptr;
    // The delegate must come from `new`, and the pane must not use it after this call. The
    // destructor gives back the control's reference.
    delete this;
}

void RuntimePaneDelegate::PaneDropObject(Pane*, int, int)
{
    DragItemObject* item = GTKDragHelper::GetCurrentDragObject();
    // Held in a local because the handler may close the pane and so delete this delegate; mControl
    // could not be read after the call.
    RuntimeControl* control = mControl;
    void* handler = item && control ? FindObjectCode(&control->header, ComponentHooks[kComponentDropObject].hook)
                                    : nullptr;
    if (!handler) return;
    // The handler may close the control.
    RuntimeLockObject(&control->header);
    CallEventHandlerFromRuntime<void>(handler, &control->header, &item->header);
    RuntimeUnlockObject(&control->header);
}

bool RuntimePaneDelegate::PaneEstablishDrawingSurface()
{
    SubPane* parent = mControl && mControl->mPane ? mControl->mPane->GetParent() : nullptr;
    if (!parent) return false;
    // A control's pane draws on its parent's surface, so the request goes up; without a pane or
    // parent the answer is false.
    parent->EstablishDrawingSurface();
    return true;
}

bool RuntimePaneDelegate::PaneResetDrawingSurface()
{
    SubPane* parent = mControl && mControl->mPane ? mControl->mPane->GetParent() : nullptr;
    if (!parent) return false;
    parent->ResetDrawingSurface();
    return true;
}

void RuntimePaneDelegate::PaneClipToBounds(Pane* pane, QZ::Rect* r)
{
    // The cast requires that this delegate is attached to SubPanes only.
    SubPane* parent = static_cast<SubPane*>(pane)->GetParent();
    if (!parent) return;
    const QZ::Rect& p = parent->mBounds;
    if (r->left < p.left) r->left = p.left;
    if (r->top < p.top) r->top = p.top;
    // With a parent from 0 to 100, a rectangle from 80 to 130 becomes 80 to 100. One from 120 to
    // 150 becomes 120 to 100, which is inverted, so callers must treat right below left as empty.
    if (r->right > p.right) r->right = p.right;
    if (r->bottom > p.bottom) r->bottom = p.bottom;
}

RuntimePaneDelegate* ControlPaneDelegate(SubPane* pane, RuntimeControl* control)
{
    if (!pane) return nullptr;
    // The cast gives null for no delegate or one of another type, and the test below also refuses
    // a delegate that serves a different control.
    RuntimePaneDelegate* delegate = dynamic_cast<RuntimePaneDelegate*>(pane->mDelegate);
    return delegate && delegate->mControl == control ? delegate : nullptr;
}
