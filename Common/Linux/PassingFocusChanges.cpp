#include "Common/Linux/PassingFocusChanges.h"

// Xlib's own `Window` type is renamed on the way in, so that it does not
// meet the runtime's Window class.
#define Window XlibWindow
#include <gdk/gdkx.h>
#undef Window

namespace {

bool sPassing;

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
    sPassing = undoing || FromGrab(*event) || UndoneAtOnce(*event);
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
