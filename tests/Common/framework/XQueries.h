// What the X server itself says about windows and the screen; apart from
// the panes' code so that X11's own `Window` stays out of it.
#pragma once

#include <gdk/gdk.h>
#include <stdint.h>

// The size limits a window asked the window manager for (WM_NORMAL_HINTS).
struct SizeLimits {
    bool hasMin, hasMax;
    int minWidth, minHeight, maxWidth, maxHeight;
};
SizeLimits ReadSizeLimits(GdkWindow* window);
// The same of another program's window.
SizeLimits ReadSizeLimits(unsigned long xWindow);

// The default screen's size in pixels and its depth.
struct ScreenGeometry {
    int width, height, depth;
};
ScreenGeometry ReadScreenGeometry();

// Other programs' windows can go between two requests about them: while
// one of these lives, an error about a window that is gone is expected,
// not fatal.
class IgnoreXErrors {
public:
    IgnoreXErrors() { gdk_error_trap_push(); }
    ~IgnoreXErrors()
    {
        gdk_flush();
        gdk_error_trap_pop();
    }
    IgnoreXErrors(const IgnoreXErrors&) = delete;
    IgnoreXErrors& operator=(const IgnoreXErrors&) = delete;
};

// The colour (0xRRGGBB) of one pixel of the screen; 0xFFFFFFFF when it
// cannot be read.
uint32_t ScreenPixel(int x, int y);

// The top-level X window (of any program on the display) whose name is
// `title`, also where a window manager put it in a frame of its own; or 0.
unsigned long FindTopLevelByTitle(const char* title);
// Where that window's top-left corner lies on the screen; false when it is
// gone.
bool TopLevelOrigin(unsigned long xWindow, int* x, int* y);
// Its size; false when it is gone.
bool TopLevelSize(unsigned long xWindow, int* width, int* height);
// The frame a window manager put the window in (the root window's child
// that holds it); the window itself where no window manager framed it, 0
// when it is gone.
unsigned long FrameOf(unsigned long xWindow);
// The X window of a GDK window, for the requests below.
unsigned long XWindowOf(GdkWindow* window);
// Sizes that window from outside, as a window manager does when the user
// drags its frame (a request on this connection, not the owner's); false
// when it is gone.
bool ResizeTopLevel(unsigned long xWindow, int width, int height);
// Saves what that window shows as a PNG (folders made as needed); false,
// with a message on standard error, when it cannot be read or written.
bool SaveTopLevelPNG(unsigned long xWindow, const char* path);

// Where a pop-up window (a menu) of any program lies on the screen: the
// viewable override-redirect top-level window that shows something (GTK's
// input-only helper windows, and windows wholly off the screen, are left
// out).
struct PopUpPlace {
    unsigned long window;
    int x, y, width, height;
};
// True, with its place, when such a window is shown now.
bool FindShownPopUp(PopUpPlace* place);
// True when another client holds the pointer grabbed (an open menu does).
bool PointerHeldByAnotherClient();
// True, with its place, when such a window is shown, holds the pointer and
// has kept its place for a moment: a menu that has just opened may still
// be moved into place and take the pointer, and a click before that goes
// elsewhere or closes it.
bool FindSettledPopUp(PopUpPlace* place);
