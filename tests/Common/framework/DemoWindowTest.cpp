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
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the demo prints before its database step.
const std::vector<std::string> kBeforeDatabase = {
    "Open: the application object is registered",
    "NewDocument: started without document arguments",
    "strings: \"Hello, \" + \"world\" = \"Hello, world\"",
    "strings: \"Hello, world\" equals \"HELLO, WORLD\" without regard to case",
    "objects: made greeter, a subclass of Object: yes",
    "objects: 2 references",
    "objects: greeter is freed with its last reference",
};

// What it prints from its window's layout to the window's drawing.
const std::vector<std::string> kUntilDrawn = {
    "window: Layout",
    "window: CreateControls",
    "window: Open",
    "main loop: running",
    "window: Paint drew \"Hello from a language window\"",
};

// What the demo's database step prints in its run number `run` in one
// folder: the database is made on the first run, and every run adds a row.
std::vector<std::string> DatabaseLines(int run)
{
    std::vector<std::string> lines = {run == 1 ? "database: made demo.qzd beside the demo"
                                               : "database: opened demo.qzd beside the demo"};
    for (int i = 1; i <= run; ++i)
        lines.push_back("database: run " + std::to_string(i) + " at TIMESTAMP: Hello from the demo");
    return lines;
}

std::vector<std::string> Expected(int run, std::vector<std::string> then)
{
    std::vector<std::string> lines = kBeforeDatabase;
    const std::vector<std::string> database = DatabaseLines(run);
    lines.insert(lines.end(), database.begin(), database.end());
    lines.insert(lines.end(), kUntilDrawn.begin(), kUntilDrawn.end());
    lines.insert(lines.end(), then.begin(), then.end());
    for (const char* last : {"window: Close", "Close: the application is quitting", "main loop: ended"})
        lines.push_back(last);
    return lines;
}

// The lines the demo printed, each time of a run in its database written
// as TIMESTAMP.
std::vector<std::string> PrintedLines(const ProgramResult& result)
{
    static const std::regex kTimestamp("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}");
    std::vector<std::string> lines = SplitLines(result.out);
    for (std::string& line : lines) line = std::regex_replace(line, kTimestamp, "TIMESTAMP");
    return lines;
}

// Runs a copy of the demo in the folder, where it keeps its database; once
// its window is on screen and drawn, saves a screenshot and, when `click`,
// ticks its check box and clicks its button.
ProgramResult RunTheDemo(const ScratchFolder& folder, bool click)
{
    const std::string demoCopy = folder / "demo";
    if (ReadTestFile(demoCopy).empty()) {
        EXPECT_TRUE(WriteTestFile(demoCopy, ReadTestFile(DEMO), true));
    }
    ProgramResult result;
    std::atomic<bool> done(false);
    std::thread demo([&] {
        result = RunProgram(demoCopy, demoCopy, {}, folder.path());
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

// Twice in one folder: the second run finds the first run's row.
void TheDemoRunsUntilItsButtonIsClicked()
{
    ScratchFolder folder;
    for (int run = 1; run <= 2; ++run) {
        const ProgramResult result = RunTheDemo(folder, true);
        ASSERT_TRUE(result.exited) << result.err;
        EXPECT_EQ(0, result.status) << result.err;
        EXPECT_EQ(Expected(run, {"check box: Action, Value True", "button: Action, HELLO, WORLD", "button: quitting"}),
                  PrintedLines(result))
            << result.err;
    }
}

void TheDemoEndsByItselfWhenNobodyClicks()
{
    ScratchFolder folder;
    const ProgramResult result = RunTheDemo(folder, false);
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ(Expected(1, {"timer: nobody clicked within eight seconds, quitting"}), PrintedLines(result))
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
