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
#include <string.h>

#include <string>

namespace {

// ctest hands a test that asks for an X server one of those the test run
// started (tools/run-tests.sh names them by display number in its resource
// file), as "id:<number>,slots:1": the test and every program it starts use
// that display, so tests of other processes run beside it on their own.
// Any other id (the build's own resource file says "inherit") keeps the
// display the test was started with.
void UseTheDisplayCtestChose()
{
    const char* chosen = getenv("CTEST_RESOURCE_GROUP_0_XSERVER");
    if (!chosen || strncmp(chosen, "id:", 3) != 0) return;
    const char* number = chosen + 3;
    const size_t digits = strspn(number, "0123456789");
    if (digits == 0 || (number[digits] != ',' && number[digits] != '\0')) return;
    const std::string display = ":" + std::string(number, digits);
    setenv("DISPLAY", display.c_str(), 1);
}

struct HeldDisplay {
    HeldDisplay()
    {
        UseTheDisplayCtestChose();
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
