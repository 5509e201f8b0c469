/*
 * Asks the X server about windows and the screen over GDK's default display connection, and keeps
 * nothing between calls. The functions that touch other programs' windows hold an IgnoreXErrors
 * for their whole body, so a window that vanishes midway shows up as a failed call instead of
 * ending the test. Positions are in root window coordinates, so they can be compared with each
 * other and used to read pixels from the root window. FindSettledPopUp builds on the two queries
 * before it: a pop-up must be found, the pointer must be held, and a second look must agree with
 * the first.
 */
#include "XQueries.h"

#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <stdio.h>
#include <string.h>

SizeLimits ReadSizeLimits(GdkWindow* window)
{
    // Hints that were set through GDK may still be queued on this side; the round trip makes sure
    // the server has them before the property is read.
    gdk_display_sync(gdk_drawable_get_display(window));
    return ReadSizeLimits(GDK_WINDOW_XID(window));
}

SizeLimits ReadSizeLimits(unsigned long xWindow)
{
    IgnoreXErrors ignore;
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    // This zeroed value is also the answer when the window is gone or has no hints: hasMin and
    // hasMax are both false.
    SizeLimits limits = {};
    XSizeHints hints = {};
    long supplied = 0;
    XSync(display, False);
    if (!XGetWMNormalHints(display, xWindow, &hints, &supplied)) return limits;
    // The flags alone say which hints were given. The numbers below are copied either way, so
    // minWidth and minHeight mean something only with hasMin, maxWidth and maxHeight only with
    // hasMax.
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

uint32_t ScreenPixel(int x, int y)
{
    // With no destination given, GDK makes a new 1 x 1 pixbuf, which has to be released here.
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_drawable(nullptr, gdk_get_default_root_window(), nullptr, x, y, 0, 0, 1,
                                                     1);
    if (!pixbuf) return 0xFFFFFFFF;
    const guchar* p = gdk_pixbuf_get_pixels(pixbuf);
    // Bytes 0x12, 0x34, 0x56 give 0x123456. The top byte stays 0, so no colour can be mistaken for
    // the 0xFFFFFFFF of a failed read.
    const uint32_t rgb = (p[0] << 16) | (p[1] << 8) | p[2];
    g_object_unref(pixbuf);
    return rgb;
}

namespace {

// The viewable window named `title` among `parent`'s children, or inside
// one that has no name (a window manager's frame), `depth` levels down.
unsigned long FindNamedBelow(Display* display, ::Window parent, const char* title, int depth)
{
    ::Window root = 0, itsParent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    unsigned long found = 0;
    if (!XQueryTree(display, parent, &root, &itsParent, &children, &count)) return 0;
    // The server lists children from the bottom of the stack to the top, so among windows of the
    // same name the lowest one is returned.
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        // Only a nameless window is entered; a window with another name is passed over together
        // with all it holds. Starting with depth 2 at the root, the search covers the root's
        // children, their children and their grandchildren.
        if (XFetchName(display, children[i], &name) && name) {
            if (strcmp(name, title) == 0) found = children[i];
            XFree(name);
        } else if (depth > 0) {
            found = FindNamedBelow(display, children[i], title, depth - 1);
        }
    }
    // The list belongs to this call and is freed on a match too; the window found is a plain id
    // and outlives it.
    if (children) XFree(children);
    return found;
}

}  // namespace

unsigned long FindTopLevelByTitle(const char* title)
{
    IgnoreXErrors ignore;
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    XSync(display, False);
    // A frame may hold the window in a window of its own.
    return FindNamedBelow(display, DefaultRootWindow(display), title, 2);
}

bool TopLevelSize(unsigned long xWindow, int* width, int* height)
{
    IgnoreXErrors ignore;
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    XWindowAttributes attributes;
    // The size leaves out the window's border. Neither output is written when the window is gone.
    if (!XGetWindowAttributes(display, xWindow, &attributes)) return false;
    *width = attributes.width;
    *height = attributes.height;
    return true;
}

unsigned long FrameOf(unsigned long xWindow)
{
    IgnoreXErrors ignore;
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    const ::Window rootWindow = DefaultRootWindow(display);
    ::Window window = xWindow;
    // Climbs one parent per round. For a window inside frame F, the first round finds F as its
    // parent, the second finds the root as F's parent, and F is returned. The root window itself
    // has no parent and is returned as it is.
    for (;;) {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
        // The children are not needed, but Xlib allocates the list in each round.
        if (children) XFree(children);
        if (parent == rootWindow || !parent) return window;
        window = parent;
    }
}

bool TopLevelOrigin(unsigned long xWindow, int* x, int* y)
{
    IgnoreXErrors ignore;
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    ::Window child = 0;
    // Translating the window's own (0, 0) gives its place on the screen even inside a frame, where
    // the x and y of its attributes would be relative to the frame.
    return XTranslateCoordinates(display, xWindow, DefaultRootWindow(display), 0, 0, x, y, &child) != 0;
}

unsigned long XWindowOf(GdkWindow* window)
{
    return GDK_WINDOW_XID(window);
}

bool ResizeTopLevel(unsigned long xWindow, int width, int height)
{
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    // A trap of its own instead of IgnoreXErrors, because the error code is the result. A resize
    // request has no reply, so XSync must bring any error back before the trap is popped. True
    // means that the server raised no error; a window manager may still decide on another size. A
    // width or height of 0 is an error and gives false.
    gdk_error_trap_push();
    XResizeWindow(display, xWindow, (unsigned)width, (unsigned)height);
    XSync(display, False);
    return gdk_error_trap_pop() == 0;
}

bool SaveTopLevelPNG(unsigned long xWindow, const char* path)
{
    // The window belongs to another program: the root window's pixels where
    // it lies are read, so nothing of the other program is touched.
    IgnoreXErrors ignore;
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    XWindowAttributes attributes;
    ::Window child = 0;
    int x = 0, y = 0;
    if (!XGetWindowAttributes(display, xWindow, &attributes) ||
        !XTranslateCoordinates(display, xWindow, DefaultRootWindow(display), 0, 0, &x, &y, &child)) {
        fprintf(stderr, "SaveTopLevelPNG: the window is gone\n");
        return false;
    }
    // These are the pixels on the screen, so a window lying over this one appears in the picture
    // as well.
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_drawable(nullptr, gdk_get_default_root_window(), nullptr, x, y, 0, 0,
                                                     attributes.width, attributes.height);
    if (!pixbuf) {
        fprintf(stderr, "SaveTopLevelPNG: the pixels cannot be read\n");
        return false;
    }
    gchar* folder = g_path_get_dirname(path);
    // A path without a folder gives ".". The result is not looked at, since a folder that could
    // not be made lets the save below fail with its message.
    g_mkdir_with_parents(folder, 0755);
    g_free(folder);
    const bool saved = gdk_pixbuf_save(pixbuf, path, "png", nullptr, nullptr);
    if (!saved) fprintf(stderr, "SaveTopLevelPNG: cannot write %s\n", path);
    g_object_unref(pixbuf);
    return saved;
}

bool FindShownPopUp(PopUpPlace* place)
{
    IgnoreXErrors ignore;
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    bool found = false;
    XSync(display, False);
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return false;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable ||
            !attributes.override_redirect || attributes.c_class != InputOutput)
            continue;
        ::Window child = 0;
        // The position goes straight into the caller's struct, before the window has passed the
        // last test. The struct therefore counts only when the function returns true.
        if (!XTranslateCoordinates(display, children[i], DefaultRootWindow(display), 0, 0, &place->x, &place->y,
                                   &child))
            continue;
        // Wholly off the screen it shows nothing: a window manager keeps
        // such a window of its own mapped (openbox at -100, -100).
        if (place->x + attributes.width <= 0 || place->y + attributes.height <= 0 ||
            place->x >= DisplayWidth(display, DefaultScreen(display)) ||
            place->y >= DisplayHeight(display, DefaultScreen(display)))
            continue;
        place->window = children[i];
        place->width = attributes.width;
        place->height = attributes.height;
        found = true;
    }
    if (children) XFree(children);
    return found;
}

bool PointerHeldByAnotherClient()
{
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    // The only way to ask is to try a grab. AlreadyGrabbed means that another client has the
    // pointer; a grab held by this same connection would be replaced, and then released below.
    const int status = XGrabPointer(display, DefaultRootWindow(display), False, ButtonPressMask, GrabModeAsync,
                                    GrabModeAsync, None, None, CurrentTime);
    if (status == GrabSuccess) XUngrabPointer(display, CurrentTime);
    // Makes sure the release has reached the server before the caller goes on, so that this test
    // grab is in nobody's way.
    XSync(display, False);
    return status == AlreadyGrabbed;
}

bool FindSettledPopUp(PopUpPlace* place)
{
    PopUpPlace first = {};
    if (!FindShownPopUp(&first) || !PointerHeldByAnotherClient()) return false;
    // Blocks the calling thread for 0.1 s, on each call that gets this far.
    g_usleep(100000);
    if (!FindShownPopUp(place)) return false;
    // A menu first seen at (300, 200) and then at (300, 180) gives false, and the caller may ask
    // again. On success the place is that of the second look.
    return place->window == first.window && place->x == first.x && place->y == first.y &&
           place->width == first.width && place->height == first.height;
}
