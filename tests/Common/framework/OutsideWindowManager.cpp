#include "OutsideWindowManager.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <deque>

namespace {

// The window manager's own connection, opened once.
Display* Outside()
{
    static Display* display = XOpenDisplay(gdk_display_get_name(gdk_display_get_default()));
    return display;
}

// The moves and sizes that wait for a grant, oldest first.
std::deque<XConfigureRequestEvent>& Requests()
{
    static std::deque<XConfigureRequestEvent> requests;
    return requests;
}

// Takes in every event that came: maps are granted at once, moves and
// sizes queued.
void ReadRequests()
{
    XSync(Outside(), False);
    while (XPending(Outside())) {
        XEvent event;
        XNextEvent(Outside(), &event);
        if (event.type == MapRequest)
            XMapWindow(Outside(), event.xmaprequest.window);
        else if (event.type == ConfigureRequest)
            Requests().push_back(event.xconfigurerequest);
    }
}

}  // namespace

void OutsideUnmap(GdkWindow* window)
{
    XUnmapWindow(Outside(), GDK_WINDOW_XID(window));
    XSync(Outside(), False);
}

void OutsideMapAndFocus(GdkWindow* window)
{
    // With no window manager to redirect it, the map is done when the
    // server has the request; the focus goes only to a viewable window.
    const XID id = GDK_WINDOW_XID(window);
    XMapWindow(Outside(), id);
    XSync(Outside(), False);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(Outside(), id, &attributes) && attributes.map_state == IsViewable) OutsideFocus(window);
}

void OutsideFocus(GdkWindow* window)
{
    XSetInputFocus(Outside(), GDK_WINDOW_XID(window), RevertToPointerRoot, CurrentTime);
    XSync(Outside(), False);
}

void OutsideFocusFollowsPointer()
{
    XSetInputFocus(Outside(), PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(Outside(), False);
}

void OutsideMove(GdkWindow* window, int x, int y)
{
    XMoveWindow(Outside(), GDK_WINDOW_XID(window), x, y);
    XSync(Outside(), False);
}

WindowManagerDelays::WindowManagerDelays()
{
    if (!Outside()) return;
    // Another client holding the redirection is answered BadAccess, which
    // the trap keeps from ending the test.
    gdk_error_trap_push();
    XSelectInput(Outside(), DefaultRootWindow(Outside()), SubstructureRedirectMask);
    XSync(Outside(), False);
    mHolding = gdk_error_trap_pop() == 0;
}

WindowManagerDelays::~WindowManagerDelays()
{
    if (!mHolding) return;
    // A window asked about may be gone by now.
    gdk_error_trap_push();
    XSelectInput(Outside(), DefaultRootWindow(Outside()), NoEventMask);
    while (GrantOne()) {
    }
    XSync(Outside(), True);
    gdk_error_trap_pop();
}

int WindowManagerDelays::Waiting()
{
    if (!mHolding) return 0;
    ReadRequests();
    return (int)Requests().size();
}

bool WindowManagerDelays::GrantOne()
{
    if (!Waiting()) return false;
    const XConfigureRequestEvent request = Requests().front();
    Requests().pop_front();
    XWindowChanges changes = {};
    changes.x = request.x;
    changes.y = request.y;
    changes.width = request.width;
    changes.height = request.height;
    changes.border_width = request.border_width;
    changes.sibling = request.above;
    changes.stack_mode = request.detail;
    XConfigureWindow(Outside(), request.window, (unsigned)request.value_mask, &changes);
    XSync(Outside(), False);
    return true;
}
