// The demo application (README command 1) opens a window: run it as a user
// would, check what it prints, and save a screenshot of its window while it
// is on screen.
#include "XQueries.h"
#include "support/GtkChecks.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <stdlib.h>

#include <atomic>
#include <thread>

namespace {

// The colour of one pixel of the screen.
uint32_t ScreenPixel(int x, int y)
{
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_drawable(nullptr, gdk_get_default_root_window(), nullptr, x, y, 0, 0, 1,
                                                     1);
    if (!pixbuf) return 0xFFFFFFFF;
    const guchar* p = gdk_pixbuf_get_pixels(pixbuf);
    const uint32_t rgb = (p[0] << 16) | (p[1] << 8) | p[2];
    g_object_unref(pixbuf);
    return rgb;
}

void RunTheDemo()
{
    ScratchFolder folder;
    ProgramResult result;
    std::atomic<bool> done(false);
    std::thread demo([&] {
        result = RunProgram(DEMO, DEMO, {}, folder.path());
        done = true;
    });

    // The window, once its Paint drew: the bar above the label.
    bool shot = false;
    const gint64 deadline = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
    while (!done && !shot && g_get_monotonic_time() < deadline) {
        if (const unsigned long window = FindTopLevelByTitle("QZ demo")) {
            Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
            ::Window child = 0;
            int x = 0, y = 0;
            if (XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) &&
                ScreenPixel(x + 100, y + 21) == 0x2050A0)
                shot = SaveTopLevelPNG(window, QZ_SCREENSHOT_DIR "/demo_window.png");
        }
        if (!shot) g_usleep(20000);
    }
    demo.join();
    EXPECT_TRUE(shot) << "the demo's window was on screen, drawn";

    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ((std::vector<std::string>{
                  "Open: the application object is registered",
                  "NewDocument: started without document arguments",
                  "strings: \"Hello, \" + \"world\" = \"Hello, world\"",
                  "strings: \"Hello, world\" equals \"HELLO, WORLD\" without regard to case",
                  "objects: made greeter, a subclass of Object: yes",
                  "objects: 2 references",
                  "objects: greeter is freed with its last reference",
                  "window: Layout",
                  "window: CreateControls",
                  "window: Open",
                  "main loop: running",
                  "window: Paint drew \"Hello from a language window\"",
                  "timer: Action 1",
                  "timer: Action 2",
                  "timer: Action 3",
                  "timer: quitting",
                  "window: Close",
                  "Close: the application is quitting",
                  "main loop: ended",
              }),
              SplitLines(result.out))
        << result.err;
}

TEST(DemoWindowDeathTest, TheDemoOpensItsWindow)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(RunGtkChecksInChild(RunTheDemo), ::testing::ExitedWithCode(0), "");
}

}  // namespace
