#include "XQueries.h"

#include <X11/Xutil.h>
#include <gdk/gdkx.h>

SizeLimits ReadSizeLimits(GdkWindow* window)
{
    SizeLimits limits = {};
    XSizeHints hints = {};
    long supplied = 0;
    gdk_display_sync(gdk_drawable_get_display(window));
    if (!XGetWMNormalHints(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), &hints, &supplied)) return limits;
    limits.hasMin = (hints.flags & PMinSize) != 0;
    limits.hasMax = (hints.flags & PMaxSize) != 0;
    limits.minWidth = hints.min_width;
    limits.minHeight = hints.min_height;
    limits.maxWidth = hints.max_width;
    limits.maxHeight = hints.max_height;
    return limits;
}

ScreenGeometry ReadScreenGeometry()
{
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    const int screen = DefaultScreen(display);
    return ScreenGeometry{DisplayWidth(display, screen), DisplayHeight(display, screen),
                          DefaultDepth(display, screen)};
}
