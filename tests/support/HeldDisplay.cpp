// With a display, a test process that may open windows or start programs
// that do holds a connection to it while it runs.
//
// An X server started without -noreset (as a plain xvfb-run starts it)
// resets whenever its last client leaves, and a window, dialog or program a
// test starts during the reset finds no display. One connection held for
// the life of the test process keeps the server from resetting under it.
// A server that is resetting takes no connection for a moment, so the first
// one is tried again for a while.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <glib.h>
#include <stdlib.h>

namespace {

struct HeldDisplay {
    HeldDisplay()
    {
        if (!getenv("DISPLAY")) return;
        const gint64 deadline = g_get_monotonic_time() + 3 * G_USEC_PER_SEC;
        do {
            if (Display* display = XOpenDisplay(nullptr)) {
                // Programs the tests start make their own connections.
                fcntl(ConnectionNumber(display), F_SETFD, FD_CLOEXEC);
                return;
            }
            g_usleep(50000);
        } while (g_get_monotonic_time() < deadline);
    }
};

// Before main, so before any test runs.
const HeldDisplay gHeldDisplay;

}  // namespace
