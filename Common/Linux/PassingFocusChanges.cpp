#include "Common/Linux/PassingFocusChanges.h"

// Xlib's own `Window` type is renamed on the way in, so that it does not
// meet the runtime's Window class.
#define Window XlibWindow
#include <gdk/gdkx.h>
#undef Window

namespace {

bool sPassing;

// The X window of the top-level window (of this program) whose focus a
// keyboard grab took, while the focus stays there under the grab; 0 when
// none. The grab may end with the focus elsewhere: a window manager that
// grabs the keyboard for Alt+F4 or Alt+Tab moves the focus to another
// window while it holds the grab, and the X server reports the grab's end
// to that window as if the grab gave the focus back.
XID sTakenByGrab;

// The queued event that undoes the change of the event before it, while
// that one is being handled.
struct Undoing {
    bool expected;
    int type;
    XID window;
    unsigned long serial;
} sUndoing;

// How an X event may turn GDK's idea of whether a top-level window has the
// keyboard. GDK follows two kinds of focus: the focus set on the window
// (or on an ancestor), and, where the focus follows the pointer (no window
// manager set it, or the pointer root has it), the pointer in the window.
struct Turn {
    bool turns;    // false: the event changes nothing
    bool in;       // gaining the focus, or losing it
    bool pointer;  // the focus that follows the pointer
};

// The focus moved to a window grabbing the keyboard, or back.
bool FromGrab(const XEvent& event)
{
    return (event.type == FocusIn || event.type == FocusOut) &&
           (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab);
}

Turn TurnOf(const XEvent& event)
{
    switch (event.type) {
    case FocusIn:
    case FocusOut:
        // A grab's moves are told apart by their mode; moves within the
        // window, and to or from the pointer root itself, change nothing.
        if (FromGrab(event)) return {};
        if (event.xfocus.detail == NotifyInferior || event.xfocus.detail == NotifyPointerRoot ||
            event.xfocus.detail == NotifyDetailNone)
            return {};
        return {true, event.type == FocusIn, event.xfocus.detail == NotifyPointer};
    case EnterNotify:
    case LeaveNotify:
        if (!event.xcrossing.focus || event.xcrossing.detail == NotifyInferior) return {};
        return {true, event.type == EnterNotify, true};
    default: return {};
    }
}

// The top-level GDK window of this program that an X focus event is about
// (GDK's own focus window inside a top-level counts as that top-level), or
// none.
GdkWindow* TopLevelOf(const XEvent& event)
{
    GdkWindow* window = gdk_window_lookup_for_display(gdk_x11_lookup_xdisplay(event.xany.display), event.xany.window);
    if (!window || gdk_window_is_destroyed(window)) return nullptr;
    return gdk_window_get_toplevel(window);
}

// Whether the event moves the focus into or out of the top-level itself:
// moves within it, and to or from the pointer root, do not.
bool MovesAcrossTopLevel(const XEvent& event)
{
    const int detail = event.xfocus.detail;
    return detail != NotifyInferior && detail != NotifyPointer && detail != NotifyPointerRoot &&
           detail != NotifyDetailNone;
}

// GDK reports no loss of a window whose focus a grab took when the focus
// then moves on under the grab: that loss is told as a focus change of the
// runtime's own, handled like any other.
void ReportLoss(GdkWindow* window)
{
    GdkEvent* loss = gdk_event_new(GDK_FOCUS_CHANGE);
    loss->focus_change.window = GDK_WINDOW(g_object_ref(window));
    loss->focus_change.send_event = TRUE;
    loss->focus_change.in = FALSE;
    gdk_event_put(loss);
    gdk_event_free(loss);
}

// The next event of the same window turns the focus back. A loss is undone
// by any gain; a gain only by the loss of the same kind of focus (GDK keeps
// a window that has the focus set on it focused while the pointer leaves).
bool Undoes(const Turn& first, const XEvent& event, const XEvent& next)
{
    if (next.xany.window != event.xany.window) return false;
    const Turn second = TurnOf(next);
    if (!second.turns || second.in == first.in) return false;
    return !first.in || first.pointer == second.pointer;
}

// Looks at what the X server sent after the event: a change undone by the
// very next event leaves the window where it was, and so does that next
// event.
bool UndoneAtOnce(const XEvent& event)
{
    const Turn turn = TurnOf(event);
    if (!turn.turns) return false;
    Display* display = event.xany.display;
    if (XEventsQueued(display, QueuedAfterReading) == 0) return false;
    XEvent next;
    XPeekEvent(display, &next);
    if (!Undoes(turn, event, next)) return false;
    sUndoing = {true, next.type, next.xany.window, next.xany.serial};
    return true;
}

// A focus change that a keyboard grab makes as it starts or ends: it
// leaves the window where it was unless the grab ends with the focus on
// another window than the one it took it from. Notes that window.
bool GrabLeavesFocusWhereItWas(const XEvent& event)
{
    GdkWindow* top = MovesAcrossTopLevel(event) ? TopLevelOf(event) : nullptr;
    const XID topWindow = top ? GDK_WINDOW_XID(top) : 0;
    if (event.xfocus.mode == NotifyGrab) {
        if (event.type == FocusOut && topWindow) sTakenByGrab = topWindow;
        return true;
    }
    return event.type == FocusOut || !topWindow || topWindow == sTakenByGrab;
}

// Any other focus change: one made while no grab holds the keyboard ends
// what a grab took; one made under a grab, away from the window the grab
// took the focus from, is that window's real loss, which GDK does not
// report (it counts the window as having lost the focus to the grab
// already).
void FollowFocusOutsideGrabs(const XEvent& event, bool passing)
{
    if (event.type != FocusIn && event.type != FocusOut) return;
    if (event.xfocus.mode == NotifyNormal) {
        sTakenByGrab = 0;
        return;
    }
    if (event.type != FocusOut || passing || !MovesAcrossTopLevel(event)) return;
    GdkWindow* top = TopLevelOf(event);
    if (!top || GDK_WINDOW_XID(top) != sTakenByGrab) return;
    sTakenByGrab = 0;
    ReportLoss(top);
}

// GDK translates one X event at a time and hands out the focus change it
// makes of a FocusIn or FocusOut (or of the pointer crossing a window whose
// focus follows the pointer) before it reads the next one: the kind of the
// last such event is the kind of the change being handled.
GdkFilterReturn NoteFocusEvent(GdkXEvent* xEvent, GdkEvent*, gpointer)
{
    const XEvent* event = static_cast<const XEvent*>(xEvent);
    switch (event->type) {
    case FocusIn:
    case FocusOut:
    case EnterNotify:
    case LeaveNotify: break;
    default: return GDK_FILTER_CONTINUE;
    }
    const bool undoing = sUndoing.expected && event->type == sUndoing.type && event->xany.window == sUndoing.window &&
                         event->xany.serial == sUndoing.serial;
    sUndoing.expected = false;
    if (FromGrab(*event)) {
        sPassing = GrabLeavesFocusWhereItWas(*event);
    } else {
        sPassing = undoing || UndoneAtOnce(*event);
        FollowFocusOutsideGrabs(*event, sPassing);
    }
    return GDK_FILTER_CONTINUE;
}

}  // namespace

void WatchPassingFocusChanges()
{
    static bool watching;
    if (watching) return;
    watching = true;
    gdk_window_add_filter(nullptr, NoteFocusEvent, nullptr);
}

bool FocusChangeIsPassing()
{
    return sPassing;
}
