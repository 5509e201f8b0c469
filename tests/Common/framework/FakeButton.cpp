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
    Display* display = TheDisplay();
    XTestFakeButtonEvent(display, 1, down, CurrentTime);
    XSync(display, False);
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
    Display* display = TheDisplay();
    const KeyCode code = XKeysymToKeycode(display, (KeySym)keysym);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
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
