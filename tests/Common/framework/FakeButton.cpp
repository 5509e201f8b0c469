#include "FakeButton.h"

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace {

Display* TheDisplay()
{
    return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

// The key of the symbol. A symbol no key of the X server's keyboard has
// (a keypad key the test server's keymap leaves out) is given a key that
// has no symbol; the server tells every client of the new mapping before
// the key events that follow it.
KeyCode KeyOf(Display* display, KeySym keysym)
{
    if (const KeyCode code = XKeysymToKeycode(display, keysym)) return code;
    int first = 0, last = 0, perKey = 0;
    XDisplayKeycodes(display, &first, &last);
    KeySym* map = XGetKeyboardMapping(display, (KeyCode)first, last - first + 1, &perKey);
    KeyCode spare = 0;
    for (int code = last; code >= first && !spare; --code) {
        bool empty = true;
        for (int i = 0; i < perKey; ++i) empty = empty && map[(code - first) * perKey + i] == NoSymbol;
        if (empty) spare = (KeyCode)code;
    }
    XFree(map);
    if (!spare) return 0;
    XChangeKeyboardMapping(display, spare, 1, &keysym, 1);
    // Xlib's own copy of the mapping learns it when the notice comes.
    XSync(display, False);
    return spare;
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
    const KeyCode modifier = modifierKeysym ? KeyOf(display, (KeySym)modifierKeysym) : 0;
    const KeyCode code = KeyOf(display, (KeySym)keysym);
    if (modifier) XTestFakeKeyEvent(display, modifier, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (modifier) XTestFakeKeyEvent(display, modifier, False, CurrentTime);
    XSync(display, False);
}

void FakeKeyHeld(unsigned long keysym, bool down)
{
    Display* display = TheDisplay();
    XTestFakeKeyEvent(display, KeyOf(display, (KeySym)keysym), down, CurrentTime);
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
