// Main of every test binary: alerts go to the recorder (see AlertRecorder.h),
// death tests that re-execute the binary start it the way this machine
// starts 32-bit programs (see Run32.h), and with a display the process holds
// a connection to it while it runs.
#include "support/AlertRecorder.h"
#include "support/Run32.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <glib.h>
#include <stdlib.h>
#include <string.h>

namespace {

// An X server started without -noreset (as a plain xvfb-run starts it)
// resets whenever its last client leaves, and a window, dialog or program a
// test starts during the reset finds no display. One connection held for
// the life of the test process keeps the server from resetting under it.
// A server that is resetting takes no connection for a moment, so the first
// one is tried again for a while.
void HoldTheDisplay()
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

class DeathTestLauncher : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& test) override
    {
        const char* suite = test.test_suite_name();
        const size_t length = strlen(suite);
        if (mRouted || length < 9 || strcmp(suite + length - 9, "DeathTest") != 0) return;
        mRouted = true;
        Route32BitDeathTestsThroughEmulator();
    }
    bool mRouted = false;
};

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DeathTestLauncher);
    InstallAlertSeam();
    HoldTheDisplay();
    return RUN_ALL_TESTS();
}
