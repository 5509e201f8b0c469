#include "Common/Linux/GrabFocusChanges.h"

// Xlib's own `Window` type is renamed on the way in, so that it does not
// meet the runtime's Window class.
#define Window XlibWindow
#include <gdk/gdkx.h>
#undef Window

namespace {

bool sFollowsGrab;

// GDK translates one X event at a time and hands out the focus change it
// makes of a FocusIn or FocusOut (or of the pointer crossing into a window
// that has no focus of its own) before it reads the next one: the kind of
// the last such event is the kind of the change being handled.
GdkFilterReturn NoteFocusEvent(GdkXEvent* xEvent, GdkEvent*, gpointer)
{
    const XEvent* event = static_cast<const XEvent*>(xEvent);
    switch (event->type) {
    case FocusIn:
    case FocusOut:
        sFollowsGrab = event->xfocus.mode == NotifyGrab || event->xfocus.mode == NotifyUngrab;
        break;
    case EnterNotify:
    case LeaveNotify: sFollowsGrab = false; break;
    default: break;
    }
    return GDK_FILTER_CONTINUE;
}

}  // namespace

void WatchGrabFocusChanges()
{
    static bool watching;
    if (watching) return;
    watching = true;
    gdk_window_add_filter(nullptr, NoteFocusEvent, nullptr);
}

bool FocusChangeFollowsGrab()
{
    return sFollowsGrab;
}
