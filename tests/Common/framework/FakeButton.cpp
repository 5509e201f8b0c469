#include "FakeButton.h"

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

void FakeButton1(bool down)
{
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    XTestFakeButtonEvent(display, 1, down, CurrentTime);
    XSync(display, False);
}
