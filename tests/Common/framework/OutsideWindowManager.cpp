#include "OutsideWindowManager.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace {

// The window manager's own connection, opened once.
Display* Outside()
{
    static Display* display = XOpenDisplay(gdk_display_get_name(gdk_display_get_default()));
    return display;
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

