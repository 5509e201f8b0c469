// The pane of a plug-in control (see RuntimeCustomControlPane.h).
#include "Common/plugins/RuntimeCustomControlPane.h"

#include "Common/Linux/GTKHelper.h"
#include "Common/framework/Window.h"
#include "Common/graphics/Graphics.h"
#include "Common/graphics/GraphicsObject.h"
#include "Common/kernel/RuntimeMain.h"
#include "Universal/FailedAssertion.h"

namespace {

// How far outside its bounds a plug-in may draw (a focus ring, say).
const int kOutset = 4;

// Grows the rectangle by kOutset on each side: top 10, left 20, bottom 30, right 60 becomes 6, 16,
// 34, 64.
QZ::Rect Outset(const QZ::Rect& r)
{
    return QZ::Rect{(int16_t)(r.top - kOutset), (int16_t)(r.left - kOutset), (int16_t)(r.bottom + kOutset),
                    (int16_t)(r.right + kOutset)};
}

// Callbacks take the object header embedded in the control, and a missing owner gives null instead
// of an address computed from null.
RuntimeObject* Instance(CustomObject* owner)
{
    return owner ? &owner->control.header : nullptr;
}

}  // namespace

// The order matters: the base construction is finished before the plug-in's open callback runs,
// and open runs before the widget is asked for, so a plug-in may create its widget in open.
RuntimeCustomControlPane::RuntimeCustomControlPane(CustomObject* instance, SubPane* parent, int tabPanelIndex,
                                                   QZ::Rect bounds, unsigned char flag)
    : SubPane(parent, tabPanelIndex, bounds, flag), mIdleTask(nullptr), mOwner(instance), mFocusRingFlag(0)
{
    mEnabled = 1;
    const ZEFAcontrolCallbacks* callbacks = Callbacks();
    // Controls without an idle callback get no background task at all.
    if (callbacks && callbacks->idle) mIdleTask = new pluginBackgroundTask(this, instance);
    FinishConstruction();
    if (callbacks && callbacks->open) {
        SelectPane();
        callbacks->open(Instance(mOwner));
    }
    // During construction this virtual call reaches this class's own version, not an override in a
    // class derived from it.
    GtkWidget* widget = getControlHandle();
    if (!widget) widget = gtk_drawing_area_new();
    // Our own reference: a plug-in's widget stays valid for as long as the
    // pane holds it, whatever the plug-in does with its own.
    SetWidget(widget);
    GTKHelper::SetupWidget(this, true);
    // Realizing needs a window to belong to, so a pane without one is left unrealized here.
    if (!gtk_widget_get_realized(mWidget) && GetWindow()) gtk_widget_realize(mWidget);
    // The user data travels as an untyped pointer, so the cast fixes which base class pointer the
    // paint callback gets back.
    g_signal_connect(mWidget, "expose-event", G_CALLBACK(GTKHelper::GenericPaintCallBack),
                     static_cast<SubPane*>(this));
}

RuntimeCustomControlPane::~RuntimeCustomControlPane()
{
    // The task holds a pointer to this pane, so it must go first. After Close it is already null
    // and the delete does nothing.
    delete mIdleTask;
    mIdleTask = nullptr;
    // A control that outlives its pane is left with no pane, never with a
    // deleted one.
    if (mOwner && mOwner->control.mPane == this) mOwner->control.mPane = nullptr;
}

// Null when the control has lost its owner or its definition. Single entries may be null too, so
// callers test both the table and the entry before a call.
const ZEFAcontrolCallbacks* RuntimeCustomControlPane::Callbacks() const
{
    return mOwner && mOwner->mControl ? &mOwner->mControl->callbacks : nullptr;
}

// A missing link in the chain reads as no flags set, so such a control is neither opaque nor able
// to take the focus.
int32_t RuntimeCustomControlPane::Flags() const
{
    return mOwner && mOwner->mControl && mOwner->mControl->record ? mOwner->mControl->record->flags : 0;
}

// The codes sent from this class are 2 for enabling, 4 for visibility and 8 for moving. Each is
// sent after the base class has made its change, so the plug-in sees the new state.
void RuntimeCustomControlPane::NotifyPluginStateChanged(unsigned long code)
{
    const ZEFAcontrolCallbacks* callbacks = Callbacks();
    if (callbacks && callbacks->stateChanged) callbacks->stateChanged(Instance(mOwner), (uint32_t)code);
}

// ---------------------------------------------------------------------------
// Drawing

void RuntimeCustomControlPane::DrawThrough(void (*callback)(RuntimeObject*, RuntimeObject*), Graphics* g)
{
    // The context is selected before the plug-in gets an object wrapping it. That object is valid
    // for drawing only during the callback: a plug-in that keeps a reference is left with an
    // object that has no context.
    g->SelectGraphics();
    RuntimeObject* object = NewGraphicsObject(g);
    if (!object) return;
    callback(Instance(mOwner), object);
    // The context is the caller's: the object lets it go unreleased.
    reinterpret_cast<RuntimeGraphics*>(object)->mGraphics = nullptr;
    RuntimeUnlockObject(object);
}

void RuntimeCustomControlPane::Redraw(Graphics* g)
{
    const ZEFAcontrolCallbacks* callbacks = Callbacks();
    if (g && callbacks && callbacks->redraw) DrawThrough(callbacks->redraw, g);
}

// Without an offscreen callback the ordinary redraw is used, which makes its own check for a null
// context.
void RuntimeCustomControlPane::DrawIntoOffscreen(Graphics* g)
{
    const ZEFAcontrolCallbacks* callbacks = Callbacks();
    if (g && callbacks && callbacks->drawOffscreen)
        DrawThrough(callbacks->drawOffscreen, g);
    else
        Redraw(g);
}

// Having the callback is what counts: it is run, and the answer is true whatever it does.
bool RuntimeCustomControlPane::HasSpecialBackground()
{
    const ZEFAcontrolCallbacks* callbacks = Callbacks();
    if (!callbacks || !callbacks->specialBackground) return false;
    callbacks->specialBackground(Instance(mOwner));
    return true;
}

bool RuntimeCustomControlPane::OpaqueBounds(QZ::Rect* bounds)
{
    // When the answer is false, `bounds` is left as the caller set it.
    if (!(Flags() & kZEFAControlOpaque)) return false;
    *bounds = mBounds;
    return true;
}

bool RuntimeCustomControlPane::UpdateBounds(QZ::Rect* bounds)
{
    *bounds = Outset(mBounds);
    return true;
}

void RuntimeCustomControlPane::InvalidatePane(unsigned char erase)
{
    SelectPane();
    // The same enlarged area that UpdateBounds reports, so that drawing just outside the bounds is
    // refreshed as well.
    const QZ::Rect r = Outset(mBounds);
    InvalidatePaneRect(&r, erase);
}

// ---------------------------------------------------------------------------
// Mouse and keys: the pane and the instance are held around each callback.

void RuntimeCustomControlPane::Protect()
{
    // Pairs with UnprotectCausesDeath, which lets go in the opposite order: first the instance,
    // then the pane.
    SubPane::Protect();
    if (mOwner) RuntimeLockObject(Instance(mOwner));
}

// True tells the caller to leave the pane's members alone, either because the pane is gone or
// because it had no owner left after the callback.
bool RuntimeCustomControlPane::UnprotectCausesDeath()
{
    const bool ownerless = !mOwner;  // read before the pane may go
    if (mOwner) RuntimeUnlockObject(Instance(mOwner));
    return SubPane::UnprotectCausesDeath() || ownerless;
}

bool RuntimeCustomControlPane::HandleClick(int x, int y, int modifiers)
{
    const ZEFAcontrolCallbacks* callbacks = Callbacks();
    if (!callbacks || !callbacks->mouseDown) return false;
    SelectPane();
    Protect();
    // Only the low byte of the plug-in's answer decides.
    const bool taken = (uint8_t)callbacks->mouseDown(Instance(mOwner), x, y, modifiers) != 0;
    // The click is reported as taken when the pane died in the callback, and the return comes
    // before CaptureMouse could be given a dead pane.
    if (UnprotectCausesDeath()) return true;
    if (!taken) return false;
    CaptureMouse(this);
    return true;
}

// For callbacks without an answer. The do-while lets `break` leave early, and the `##` drops the
// comma when there are no further arguments. The result of UnprotectCausesDeath can be ignored
// only because nothing touches the pane afterwards, so add no code after a use of this macro.
#define QZ_INPUT_CALLBACK(name, ...)                                \
    do {                                                            \
        const ZEFAcontrolCallbacks* callbacks = Callbacks();        \
        if (!callbacks || !callbacks->name) break;                  \
        SelectPane();                                               \
        Protect();                                                  \
        callbacks->name(Instance(mOwner), ##__VA_ARGS__);           \
        UnprotectCausesDeath();                                     \
    } while (0)

void RuntimeCustomControlPane::HandleMouseDrag(int x, int y)
{
    QZ_INPUT_CALLBACK(mouseDrag, x, y);
}

void RuntimeCustomControlPane::HandleMouseUp(int x, int y)
{
    QZ_INPUT_CALLBACK(mouseUp, x, y);
}

void RuntimeCustomControlPane::HandleMouseMove(int x, int y)
{
    // Here the pane's left and top are added, while drag and up pass their coordinates on as they
    // come: with left 20 and top 10, (5, 3) is sent as (25, 13).
    QZ_INPUT_CALLBACK(mouseMove, x + mBounds.left, y + mBounds.top);
}

void RuntimeCustomControlPane::HandleMouseEnter()
{
    QZ_INPUT_CALLBACK(mouseEnter);
}

void RuntimeCustomControlPane::HandleMouseExit()
{
    QZ_INPUT_CALLBACK(mouseExit);
}

#undef QZ_INPUT_CALLBACK

bool RuntimeCustomControlPane::HandleMouseWheel(long x, long y, long delta)
{
    const ZEFAcontrolCallbacks* callbacks = Callbacks();
    if (!callbacks || !callbacks->mouseWheel) return false;
    SelectPane();
    Protect();
    const bool handled = (uint8_t)callbacks->mouseWheel(Instance(mOwner), (int32_t)x, (int32_t)y, (int32_t)delta) != 0;
    // A pane that died in the callback counts as having handled the event, as in HandleClick.
    if (UnprotectCausesDeath()) return true;
    return handled;
}

bool RuntimeCustomControlPane::HandleKeyPress(unsigned char key, unsigned char keyCode, short modifiers)
{
    const ZEFAcontrolCallbacks* callbacks = Callbacks();
    if (!callbacks || !callbacks->keyDown) return false;
    SelectPane();
    Protect();
    // The cast keeps a set top bit from being sign-extended: a `short` of -32768 arrives as 32768.
    const bool handled = (uint8_t)callbacks->keyDown(Instance(mOwner), key, keyCode, (uint16_t)modifiers) != 0;
    if (UnprotectCausesDeath()) return true;
    return handled;
}

bool RuntimeCustomControlPane::HandleCmdKeyPress(unsigned char key, unsigned char keyCode, short modifiers)
{
    // Command keys share the keyDown callback, told apart by the added bit: modifiers 0x200 arrive
    // as 0x300.
    return HandleKeyPress(key, keyCode, (short)(modifiers | 0x100));
}

bool RuntimeCustomControlPane::ChangeCursor(int x, int y)
{
    // True without asking the base class, so the cursor the plug-in set is not replaced by the
    // base class's choice.
    if (Flags() & kZEFAControlOwnCursor) return true;
    return SubPane::ChangeCursor(x, y);
}

// ---------------------------------------------------------------------------
// Focus and state

bool RuntimeCustomControlPane::AcceptFocus()
{
    // The pane's own state and the plug-in's flag must all agree; HandleAction also asks this of
    // the window's other panes.
    return mVisible && mTabVisible && mEnabled && (Flags() & kZEFAControlAcceptsFocus);
}

void RuntimeCustomControlPane::GainedFocus()
{
    SelectPane();
    const ZEFAcontrolCallbacks* callbacks = Callbacks();
    if (callbacks && callbacks->gainedFocus) callbacks->gainedFocus(Instance(mOwner));
}

void RuntimeCustomControlPane::LostFocus()
{
    SelectPane();
    const ZEFAcontrolCallbacks* callbacks = Callbacks();
    if (callbacks && callbacks->lostFocus) callbacks->lostFocus(Instance(mOwner));
}

void RuntimeCustomControlPane::EnablePane(unsigned char enable, unsigned char redraw)
{
    SubPane::EnablePane(enable, redraw);
    NotifyPluginStateChanged(2);
}

void RuntimeCustomControlPane::VisibilityChanged(unsigned char visible)
{
    SubPane::VisibilityChanged(visible);
    NotifyPluginStateChanged(4);
}

void RuntimeCustomControlPane::MovePane(const QZ::Rect& bounds, unsigned char redraw)
{
    SubPane::MovePane(bounds, redraw);
    NotifyPluginStateChanged(8);
}

// Action 2000 goes to the plug-in and stops here. Action 1000 first works out the focus ring flag,
// then goes on to the base class like the remaining actions.
void RuntimeCustomControlPane::HandleAction(int action)
{
    if (action == 2000) {
        const ZEFAcontrolCallbacks* callbacks = Callbacks();
        if (callbacks && callbacks->action) callbacks->action(Instance(mOwner), 0);
        return;
    }
    if (action == 1000) {
        // Checked explicitly because Flags would quietly read a missing record as 0. In that case
        // the error is reported and the ring flag keeps its old value.
        if (!mOwner || !mOwner->mControl || !mOwner->mControl->record) {
            DisplayRuntimeError(4, "../Common/plugin", 7409, "mOwner and mOwner->mControl and mOwner->mControl->ctl",
                                nullptr);
        } else {
            bool another = false;
            if (Window* window = GetWindow()) {
                // Looks for one other shown pane that accepts the focus and stops at the first.
                // Without one the ring flag is cleared, even if the control asks for a ring.
                for (long i = 0; i < window->mPanes.array.GetCount() && !another; ++i) {
                    SubPane* pane = static_cast<SubPane*>(window->mPanes.array.GetElement(i));
                    another = pane != this && pane->IsShown() && pane->AcceptFocus();
                }
            }
            mFocusRingFlag = AcceptFocus() && (Flags() & kZEFAControlFocusRing) && another;
        }
    }
    SubPane::HandleAction(action);
}

// A widget from the plug-in wins; a missing callback or a null answer falls back to the base
// class.
GtkWidget* RuntimeCustomControlPane::getControlHandle()
{
    const ZEFAcontrolCallbacks* callbacks = Callbacks();
    if (callbacks && callbacks->controlHandle) {
        if (GtkWidget* widget = static_cast<GtkWidget*>(callbacks->controlHandle(Instance(mOwner)))) return widget;
    }
    return SubPane::getControlHandle();
}

// ---------------------------------------------------------------------------
// Ending

void RuntimeCustomControlPane::Close()
{
    // Stopped before the close callback, and even on a nested call, so no idle call reaches a
    // plug-in that is closing down.
    delete mIdleTask;
    mIdleTask = nullptr;
    if (mClosing) return;
    // Marked first, so that a close callback that closes the window does
    // not come back here.
    mClosing = 1;
    const ZEFAcontrolCallbacks* callbacks = Callbacks();
    if (callbacks && callbacks->close) {
        SelectPane();
        callbacks->close(Instance(mOwner));
    }
    // The mark covers only the callback and is cleared before the base class closes the pane.
    mClosing = 0;
    SubPane::Close();
}

// The callbacks are looked up afresh each time, since the control may have lost its definition
// after the task was made. The idle callback must stay the last step: if it closes the pane, Close
// deletes this task.
void pluginBackgroundTask::PerformTask()
{
    const ZEFAcontrolCallbacks* callbacks = mPane->Callbacks();
    if (!callbacks || !callbacks->idle) return;
    mPane->SelectPane();
    callbacks->idle(Instance(mOwner));
}
