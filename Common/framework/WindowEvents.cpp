// What a native window does with GTK's signals: clicks and wheel turns go
// to the panes under the pointer, the pointer's moves choose the cursor and
// reach the panes, keys go to the focus pane, the window and then the
// window's own keys (Tab order, default and cancel panes), the close box
// closes the window through the pane protocol.
//
// Handlers run compiled code, which may close the window: each handler
// holds the window (Protect) while it works and touches nothing of it once
// UnprotectCausesDeath says it went.
#include "Common/Linux/GTKDragHelper.h"
#include "Common/Linux/GTKHelper.h"
#include "Common/Linux/PassingFocusChanges.h"
#include "Common/framework/MouseCursor.h"
#include "Common/framework/PaneWalk.h"
#include "Common/framework/Window.h"
#include "Common/kernel/Application.h"
#include "Common/kernel/CompiledCodeBarrier.h"
#include "Common/kernel/RuntimeMain.h"

#include <gdk/gdkkeysyms.h>

namespace {

// The cursor shown last, process-wide: its kind, and for a cursor made
// from an image the cursor itself (held, so its address stays its own).
GdkCursorType sLastCursorKind = GDK_LAST_CURSOR;
GdkCursor* sLastCustomCursor;
bool sCursorSetOnce;

GdkCursor* GdkCursorOf(MouseCursor* cursor)
{
    return cursor ? cursor->mGdkCursor : nullptr;
}

// Shows the cursor over the window's content unless it is the one shown
// last (same kind, or for an image cursor the same cursor).
void ShowCursor(Window* window, GdkCursor* cursor)
{
    const GdkCursorType kind = cursor ? gdk_cursor_get_cursor_type(cursor) : GDK_LAST_CURSOR;
    const bool custom = kind == GDK_CURSOR_IS_PIXMAP;
    if (sCursorSetOnce && kind == sLastCursorKind && (!custom || cursor == sLastCustomCursor)) return;
    if (!window->mWidget || !window->mWidget->window) return;
    gdk_window_set_cursor(window->mWidget->window, cursor);
    sCursorSetOnce = true;
    sLastCursorKind = kind;
    if (sLastCustomCursor) gdk_cursor_unref(sLastCustomCursor);
    sLastCustomCursor = custom ? gdk_cursor_ref(cursor) : nullptr;
}

MouseCursor* ApplicationCursor()
{
    if (!gApplicationObject) return nullptr;
    RuntimeObject* cursor = reinterpret_cast<ApplicationObject*>(gApplicationObject)->mMouseCursor;
    return cursor ? CursorOfObject(cursor) : nullptr;
}

bool ClickPane(SubPane* pane, int x, int y, void* modifiers)
{
    return pane->HandleClick(x, y, *static_cast<int*>(modifiers));
}

bool WheelPane(SubPane* pane, int x, int y, void* delta)
{
    return pane->HandleMouseWheel(x, y, *static_cast<long*>(delta));
}

// Runs one of the window's operations with the window held.
void Held(Window* window, void (Window::*operation)())
{
    window->Protect();
    (window->*operation)();
    window->UnprotectCausesDeath();
}

bool IsModifierKey(guint keyValue)
{
    return keyValue >= GDK_KEY_Shift_L && keyValue <= GDK_KEY_Shift_Lock;
}

// Set while a key that went down the road in the key snooper goes on to
// GTK's widgets.
bool sKeyRouted;

}  // namespace

void Window::ConnectSignals()
{
    GtkWidget* window = GTK_WIDGET(mGtkWindow);
    g_signal_connect(mWidget, "expose-event", G_CALLBACK(OnExpose), this);
    g_signal_connect(window, "motion-notify-event", G_CALLBACK(OnMotion), this);
    g_signal_connect(window, "show", G_CALLBACK(OnShow), this);
    g_signal_connect(window, "configure-event", G_CALLBACK(OnConfigure), this);
    g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), this);
    g_signal_connect(window, "key-press-event", G_CALLBACK(OnKeyPress), this);
    g_signal_connect(window, "button-press-event", G_CALLBACK(GTKHelper::GenericButtonPressedCallBack),
                     static_cast<SubPane*>(this));
    g_signal_connect(window, "button-release-event", G_CALLBACK(OnButtonRelease), this);
    g_signal_connect(window, "enter-notify-event", G_CALLBACK(OnEnter), this);
    g_signal_connect(window, "leave-notify-event", G_CALLBACK(OnLeave), this);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(OnFocusIn), this);
    g_signal_connect(window, "focus-out-event", G_CALLBACK(OnFocusOut), this);
    g_signal_connect(window, "scroll-event", G_CALLBACK(OnScroll), this);
    // The focus handlers tell a keyboard grab from a real focus change.
    WatchPassingFocusChanges();
}

// ---------------------------------------------------------------------------
// Signal handlers

gboolean Window::OnExpose(GtkWidget*, GdkEventExpose*, gpointer data)
{
    Held(static_cast<Window*>(data), &Window::Repaint);
    return FALSE;
}

gboolean Window::OnMotion(GtkWidget*, GdkEventMotion*, gpointer data)
{
    Window* window = static_cast<Window*>(data);
    if (GTKDragHelper::IsDragInProgress()) {
        GTKDragHelper::UpdateDragProgress();
        return FALSE;
    }
    const QZ::Point where = GTKHelper::GetCursorPos(window);

    // The established cursor, or the window's own; an application-wide
    // cursor wins over everything, else the topmost pane under the pointer
    // that has a cursor.
    MouseCursor* cursor = GetEstablishedCursor();
    if (!cursor) cursor = window->mCursor;
    if (MouseCursor* applicationCursor = ApplicationCursor()) {
        cursor = applicationCursor;
    } else {
        for (long i = window->mPanes.array.GetCount() - 1; i >= 0; --i) {
            SubPane* pane = window->FlatPane(i);
            if (pane->mCursor && pane->IsShown() && PaneHit(pane, where.h, where.v)) {
                cursor = pane->mCursor;
                break;
            }
        }
    }
    ShowCursor(window, GdkCursorOf(cursor));

    if (!GetCaptureMouse()) {
        window->Protect();
        window->HandleMouseMove(where.h, where.v);
        window->UnprotectCausesDeath();
    }
    return FALSE;
}

void Window::OnShow(GtkWidget*, gpointer data)
{
    // The enabling pass runs handlers on the runtime's own account.
    CompiledCodeBarrier barrier(__builtin_frame_address(0));
    Window* window = static_cast<Window*>(data);
    window->Protect();
    if (window->mHasMenuBar) EnableMenus(false, window);
    if (!window->mClosing) window->SizeWindow(window->mWidth, window->mHeight, true);
    for (long i = 0; i < window->mPanes.array.GetCount() && !window->mClosing; ++i) {
        SubPane* pane = window->FlatPane(i);
        if (pane->AcceptFocus()) {
            pane->SetFocus();
            break;
        }
    }
    window->UnprotectCausesDeath();
}

gboolean Window::OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer data)
{
    // A window whose RestrictSize follows something the window is not told
    // of hands its limits on here at the latest.
    Window* window = static_cast<Window*>(data);
    if (event->type == GDK_CONFIGURE) window->GiveSizeHints(window->mWidth, window->mHeight);
    return FALSE;
}

gboolean Window::OnDelete(GtkWidget*, GdkEvent*, gpointer data)
{
    // The close box: the window decides (a bound window asks its
    // CancelClose) and, unless it stays, closes through the pane protocol.
    // GTK never destroys the GtkWindow itself: panes may still hold it.
    Window* window = static_cast<Window*>(data);
    if (window->mClosing) return TRUE;  // going already: nothing to ask
    window->Protect();
    const bool stays = window->CloseBoxClicked();
    if (!stays && !window->mClosing) window->Close();
    window->UnprotectCausesDeath();
    return TRUE;
}

gboolean Window::OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data)
{
    // A key the snooper took down the road already is on its way to GTK's
    // widgets now.
    if (sKeyRouted) return FALSE;
    // Declined keys go on to the focused widget (an edit field types them).
    return static_cast<Window*>(data)->RouteKey(event) ? TRUE : FALSE;
}

int Window::KeySnooper(GtkWidget* grabWidget, GdkEventKey* event, gpointer)
{
    // GTK gives a key to the widget that holds its grab (a text view
    // selecting with the mouse, a button activated from the keyboard)
    // before the window's key-press-event: the road runs here, ahead of
    // every widget, for the keys of the runtime's windows.
    if (event->type != GDK_KEY_PRESS || !grabWidget) return FALSE;
    Window* window = WindowOfWidget(grabWidget);
    if (!window) return FALSE;
    GtkWidget* top = GTK_WIDGET(window->mGtkWindow);
    window->Protect();
    g_object_ref(grabWidget);
    bool handled = window->RouteKey(event);
    if (window->UnprotectCausesDeath() || window->mClosing) handled = true;  // nothing left to type into
    if (!handled) {
        // Declined: GTK's own delivery, without a second run of the road
        // when the key reaches the window. A grab widget that a handler
        // took out of the window leaves the key to the window.
        const bool outer = sKeyRouted;
        sKeyRouted = true;
        gtk_propagate_event(gtk_widget_get_toplevel(grabWidget) == top ? grabWidget : top,
                            reinterpret_cast<GdkEvent*>(event));
        sKeyRouted = outer;
    }
    g_object_unref(grabWidget);
    return TRUE;
}

Window* Window::WindowOfWidget(GtkWidget* widget)
{
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    for (Window* window = gWindowList; window; window = window->mNextWindow) {
        if (window->mGtkWindow && GTK_WIDGET(window->mGtkWindow) == top) return window;
    }
    return nullptr;
}

bool Window::RouteKey(GdkEventKey* event)
{
    // Alt counts as on a mouse press.
    const uint16_t modifiers = GTKHelper::ModifiersFromState(event->state);
    gLastModifiers = modifiers;
    if (IsModifierKey(event->keyval)) return false;
    if (event->keyval == GDK_KEY_Alt_L || event->keyval == GDK_KEY_Alt_R) {
        gLastModifiers |= kModifierOption;
        return false;
    }
    const unsigned char key = GTKHelper::GetCharCodeFromKeyCode(event->keyval, (short)modifiers);
    const unsigned char keyCode = (unsigned char)(event->keyval & 0xFF);

    Protect();
    bool handled = false;
    SubPane* focus = GetFocusPane();
    if (focus && focus != this) {
        focus->Protect();
        handled = focus->HandleKeyPress(key, keyCode, (short)modifiers);
        focus->UnprotectCausesDeath();
    }
    // A window that is closing has no more use for keys.
    if (!handled && !mClosing) handled = HandleKeyPress(key, keyCode, (short)modifiers);
    if (!handled && !mClosing) handled = HandleKeyPressHelper(key, keyCode, (short)modifiers);
    if (!handled && !mClosing && key == 9 && (modifiers & kModifierControl)) {
        // Control-Tab is no focus move: it goes to the focused widget (and
        // the window's shortcuts), never to GTK's own focus-moving binding
        // on the window, which would move the focus.
        if (!gtk_window_activate_key(mGtkWindow, event)) gtk_window_propagate_key_event(mGtkWindow, event);
        handled = true;
    }
    UnprotectCausesDeath();
    return handled;
}

gboolean Window::OnButtonRelease(GtkWidget* widget, GdkEventButton* event, gpointer)
{
    if (SubPane* capture = GetCaptureMouse()) GTKHelper::GenericButtonReleasedCallBack(widget, event, capture);
    GTKDragHelper::StopDragProgress();
    return TRUE;
}

gboolean Window::OnEnter(GtkWidget*, GdkEventCrossing* event, gpointer data)
{
    if (event->detail != GDK_NOTIFY_INFERIOR) Held(static_cast<Window*>(data), &Window::MouseEnter);
    return FALSE;
}

gboolean Window::OnLeave(GtkWidget*, GdkEventCrossing* event, gpointer data)
{
    if (event->detail != GDK_NOTIFY_INFERIOR) Held(static_cast<Window*>(data), &Window::MouseLeave);
    return FALSE;
}

gboolean Window::OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer data)
{
    // A keyboard grab (a button pressed with Space) takes the focus from
    // the window and gives it back: the focus pane stays as it is.
    if (FocusChangeIsPassing()) return FALSE;
    Window* window = static_cast<Window*>(data);
    GTKHelper::ForgetKeysReleasedElsewhere();
    GTKHelper::AdjustWindowZOrder(window, GTKHelper::kBringToFront);
    Held(window, &Window::Activate);
    return FALSE;
}

gboolean Window::OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer data)
{
    if (FocusChangeIsPassing()) return FALSE;
    GTKHelper::ForgetKeysReleasedElsewhere();
    Held(static_cast<Window*>(data), &Window::Deactivate);
    return FALSE;
}

gboolean Window::OnScroll(GtkWidget*, GdkEventScroll* event, gpointer data)
{
    Window* window = static_cast<Window*>(data);
    if (event->type != GDK_SCROLL) return FALSE;
    const QZ::Point where = GTKHelper::GetCursorPos(window);
    window->HandleMouseWheel(where.h, where.v, event->direction == GDK_SCROLL_UP ? -3 : 3);
    return FALSE;
}

// ---------------------------------------------------------------------------
// Clicks and the wheel

bool Window::OfferToPanes(int x, int y, bool (*take)(SubPane* pane, int x, int y, void* data), void* data,
                          bool stopWhenClosing)
{
    // The window and the panes are held: a pane's handler may close either.
    Lock();
    bool taken = false;
    {
        PaneWalk panes(mPanes.array);
        for (long i = panes.Count() - 1; i >= 0 && !taken; --i) {
            if (stopWhenClosing && mClosing) break;
            SubPane* pane = panes[i];
            if (pane->mClosing || !pane->IsShown() || !PaneHit(pane, x, y)) continue;
            taken = take(pane, x, y, data);
        }
    }
    Unlock();  // the window may go here: nothing of it is touched after
    return taken;
}

bool Window::HandleClick(int x, int y, int modifiers)
{
    return OfferToPanes(x, y, ClickPane, &modifiers, true);
}

bool Window::HandleMouseWheel(long x, long y, long delta)
{
    return OfferToPanes((int)x, (int)y, WheelPane, &delta, false);
}

// ---------------------------------------------------------------------------
// Activation and focus

void Window::Activate()
{
    ContainerPane::Activate();
    // Floating windows leave the focus where it is.
    if (mType != kFloatingWindow && mType != kUnusedType7) SetFocusPane(GetFocus());
}

void Window::Deactivate()
{
    // Until the window is activated again (SubPane::Activate sets the flag),
    // a pane given the focus is only remembered.
    mActive = 0;
    SubPane* focus = GetFocusPane();
    if (focus && (focus == this || focus->GetWindow() == this)) InvalidateFocus();
}

SubPane* Window::GetFocus()
{
    if (mFocusPane && mFocusPane->IsShown()) return mFocusPane;
    mFocusPane = nullptr;
    for (long i = 0; i < mPanes.array.GetCount(); ++i) {
        if (FlatPane(i)->AcceptFocus()) return FlatPane(i);
    }
    return this;
}

SubPane* Window::GetNextFocusPane(SubPane* pane)
{
    const long count = mPanes.array.GetCount();
    long at = -1;
    if (pane) {
        at = IndexOfPane(pane->GetOwnerPane());
        if (at < 0) return nullptr;
    }
    for (long i = at + 1; i < count; ++i) {
        if (FlatPane(i)->AcceptFocus()) return FlatPane(i);
    }
    for (long i = 0; i < at; ++i) {
        if (FlatPane(i)->AcceptFocus()) return FlatPane(i);
    }
    return nullptr;
}

SubPane* Window::GetPrevFocusPane(SubPane* pane)
{
    const long at = pane ? IndexOfPane(pane->GetOwnerPane()) : -1;
    if (at < 0) return nullptr;
    for (long i = at - 1; i >= 0; --i) {
        if (FlatPane(i)->AcceptFocus()) return FlatPane(i);
    }
    for (long i = mPanes.array.GetCount() - 1; i > at; --i) {
        if (FlatPane(i)->AcceptFocus()) return FlatPane(i);
    }
    return nullptr;
}

SubPane* Window::AdvanceFocus()
{
    const long count = mPanes.array.GetCount();
    const long at = IndexOfPane(GetFocusPane());
    for (long i = at + 1; i < count; ++i) {
        if (FlatPane(i)->AcceptFocus()) return FlatPane(i);
    }
    // Past the end: the window itself, then the panes from the first on
    // (the focus pane last, when it is the only one).
    if (AcceptFocus()) return this;
    for (long i = 0; i <= at && i < count; ++i) {
        if (FlatPane(i)->AcceptFocus()) return FlatPane(i);
    }
    return nullptr;
}

SubPane* Window::ReverseFocus()
{
    const long count = mPanes.array.GetCount();
    const long at = IndexOfPane(GetFocusPane());
    for (long i = at - 1; i >= 0; --i) {
        if (FlatPane(i)->AcceptFocus()) return FlatPane(i);
    }
    if (AcceptFocus()) return this;
    // Before the start: the last accepting pane.
    for (long i = count - 1; i >= 0 && i >= at; --i) {
        if (FlatPane(i)->AcceptFocus()) return FlatPane(i);
    }
    return nullptr;
}

SubPane* Window::SetFocusToFirstControl()
{
    if (AcceptFocus()) return this;
    for (long i = 0; i < mPanes.array.GetCount(); ++i) {
        if (FlatPane(i)->AcceptFocus()) return FlatPane(i);
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Keys

bool Window::HandleCmdKeyPress(unsigned char key, unsigned char keyCode, short modifiers)
{
    if (!IsCommandStop(key, keyCode, modifiers)) return false;
    if (SubPane* cancel = getCancelPane()) cancel->triggerPane();
    return true;
}

bool Window::HandleKeyPressHelper(unsigned char key, unsigned char, short modifiers)
{
    const short notTab = kModifierControl | kModifierOption | kModifierCommand;
    if (key == 9 && !(modifiers & notTab)) {
        SubPane* focus = GetFocusPane();
        SubPane* target = nullptr;
        if (!focus)
            target = SetFocusToFirstControl();
        else if (IndexOfPane(focus) >= 0)
            target = (modifiers & kModifierShift) ? ReverseFocus() : AdvanceFocus();
        if (!target || target == focus) return false;
        target->Protect();
        target->TabbedInto();
        if (!target->mClosing) target->SetFocus();
        target->UnprotectCausesDeath();
        return true;
    }
    SubPane* pane = nullptr;
    if (key == 13 || key == 3)
        pane = getDefaultPane();
    else if (key == 27)
        pane = getCancelPane();
    if (!pane) return false;
    pane->Protect();
    pane->triggerPane();
    pane->UnprotectCausesDeath();
    return true;
}
