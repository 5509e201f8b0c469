// The demo application (README command 1) opens a window: run it as a user
// would, click its check box and button, check what it prints, and save a
// screenshot of its window while it is on screen.
#include "FakeButton.h"
#include "XQueries.h"
#include "support/GtkChecks.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <stdlib.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the demo prints up to the drawing of its window.
const std::vector<std::string> kUntilDrawn = {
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
};

std::vector<std::string> Expected(std::vector<std::string> then)
{
    std::vector<std::string> lines = kUntilDrawn;
    lines.insert(lines.end(), then.begin(), then.end());
    for (const char* last : {"window: Close", "Close: the application is quitting", "main loop: ended"})
        lines.push_back(last);
    return lines;
}

// Runs the demo; once its window is on screen and drawn, saves a
// screenshot and, when `click`, ticks its check box and clicks its button.
ProgramResult RunTheDemo(bool click)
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
            IgnoreXErrors ignore;
            Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
            ::Window child = 0;
            int x = 0, y = 0;
            if (XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) &&
                ScreenPixel(x + 100, y + 21) == 0x2050A0) {
                shot = SaveTopLevelPNG(window, QZ_SCREENSHOT_DIR "/demo_window.png");
                if (click) {
                    // Other tests' windows may come and go on this display.
                    XRaiseWindow(display, window);
                    FakeClickAt(x + 160, y + 91);  // the check box, left of its caption
                    FakeClickAt(x + 70, y + 90);   // the push button's middle
                }
            }
        }
        if (!shot) g_usleep(20000);
    }
    demo.join();
    EXPECT_TRUE(shot) << "the demo's window was on screen, drawn";
    return result;
}

void TheDemoRunsUntilItsButtonIsClicked()
{
    const ProgramResult result = RunTheDemo(true);
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ(Expected({"check box: Action, Value True", "button: Action, HELLO, WORLD", "button: quitting"}),
              SplitLines(result.out))
        << result.err;
}

void TheDemoEndsByItselfWhenNobodyClicks()
{
    const ProgramResult result = RunTheDemo(false);
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ(Expected({"timer: nobody clicked within eight seconds, quitting"}), SplitLines(result.out))
        << result.err;
}

TEST(DemoWindowDeathTest, TheDemoRunsUntilItsButtonIsClicked)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(RunGtkChecksInChild(TheDemoRunsUntilItsButtonIsClicked), ::testing::ExitedWithCode(0), "");
}

// README command 1 runs the demo with nobody at the screen.
TEST(DemoWindowDeathTest, TheDemoEndsByItselfWhenNobodyClicks)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(RunGtkChecksInChild(TheDemoEndsByItselfWhenNobodyClicks), ::testing::ExitedWithCode(0), "");
}

}  // namespace
