#include "FakeButton.h"

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace {

Display* TheDisplay()
{
    return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

}  // namespace

void FakeButton1(bool down)
{
    // The X server stamps events in milliseconds, and a press with the time
    // and place of the press before it is taken for that same press coming
    // again (as GTK hands on a double click's second press): presses reach
    // the server a few milliseconds apart, as no person clicks faster. The
    // wait counts from when the server had taken the press before (XSync).
    static gint64 sLastPress;
    if (down) {
        const gint64 wait = sLastPress + 3000 - g_get_monotonic_time();
        if (wait > 0) g_usleep((gulong)wait);
    }
    Display* display = TheDisplay();
    XTestFakeButtonEvent(display, 1, down, CurrentTime);
    XSync(display, False);
    if (down) sLastPress = g_get_monotonic_time();
}

void FakePointerTo(int x, int y)
{
    Display* display = TheDisplay();
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
}

void FakeClickAt(int x, int y)
{
    FakePointerTo(x, y);
    FakeButton1(true);
    FakeButton1(false);
}

void FakeKey(unsigned long keysym)
{
    FakeKeyWith(0, keysym);
}

void FakeKeyWith(unsigned long modifierKeysym, unsigned long keysym)
{
    Display* display = TheDisplay();
    const KeyCode modifier = modifierKeysym ? XKeysymToKeycode(display, (KeySym)modifierKeysym) : 0;
    const KeyCode code = XKeysymToKeycode(display, (KeySym)keysym);
    if (modifier) XTestFakeKeyEvent(display, modifier, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (modifier) XTestFakeKeyEvent(display, modifier, False, CurrentTime);
    XSync(display, False);
}

void FakeWheel(bool down)
{
    Display* display = TheDisplay();
    const unsigned int button = down ? 5 : 4;
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XSync(display, False);
}
