// Menus as an application uses them: an image appended to apphost builds a
// menu bar, shows it in a language window, registers menu handlers and
// chooses items; what it prints shows the order in which the handlers ran
// and what the enabling pass left enabled.
#include "XQueries.h"
#include "support/GtkChecks.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <glib.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

ProgramResult RunMenuImage(const char* which, const std::string& folder)
{
    setenv("QZ_MENU_CASE", which, 1);
    ProgramResult result = RunProgram(MENU_IMAGE, MENU_IMAGE, {}, folder);
    unsetenv("QZ_MENU_CASE");
    return result;
}

// Runs the dispatch case; once the window is drawn, saves what it shows
// and lets the image end.
void DispatchOrderEnablingAndCommandKey()
{
    ScratchFolder folder;
    ProgramResult result;
    std::atomic<bool> done(false);
    std::thread image([&] {
        result = RunMenuImage("dispatch", folder.path());
        done = true;
    });
    bool shot = false;
    const gint64 deadline = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
    while (!done && !shot && g_get_monotonic_time() < deadline) {
        const unsigned long window = access((folder / "shown").c_str(), F_OK) == 0 ? FindTopLevelByTitle("Menu image")
                                                                                   : 0;
        if (window) shot = SaveTopLevelPNG(window, QZ_SCREENSHOT_DIR "/menu_window.png");
        if (!shot) g_usleep(20000);
    }
    if (FILE* seen = fopen((folder / "seen").c_str(), "w")) fclose(seen);
    image.join();
    EXPECT_TRUE(shot) << "the window with its menu bar was on screen";
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ(SplitLines(result.out),
              (std::vector<std::string>{
                  "the window shows a copy: 1",
                  "set to its own copy, it keeps it: 1",
                  "enabling passes before any menu opened: 1",
                  "found by name in the front window's bar: 1",
                  "every handler answers False",
                  "  control handler (the button, index -2147483648)",
                  "  window handler (the window, index -2147483648)",
                  "  application handler (the application, index -2147483648)",
                  "  Action",
                  "  result 0",
                  "the window's handler answers True",
                  "  control handler (the button, index -2147483648)",
                  "  window handler (the window, index -2147483648)",
                  "  result 1",
                  "the window's False, the application's True",
                  "  control handler (the button, index -2147483648)",
                  "  window handler (the window, index -2147483648)",
                  "  application handler (the application, index -2147483648)",
                  "  result 1",
                  "the control's True",
                  "  control handler (the button, index -2147483648)",
                  "  result 1",
                  "window EnableMenuItems",
                  "application EnableMenuItems",
                  "enabled: FileNew 1, EditCopy 1, FileIdle 0, FileManual 1, FileQuit 1, FileMenu 1",
                  // The command key: the enabling pass first, as before a
                  // menu is shown.
                  "window EnableMenuItems",
                  "application EnableMenuItems",
                  "Action of FileNew",
                  "command key taken: 1",
                  "quitting",
                  "main loop ended",
              }))
        << result.err;
}

TEST(MenuImageDeathTest, DispatchOrderEnablingAndCommandKey)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(RunGtkChecksInChild(DispatchOrderEnablingAndCommandKey), ::testing::ExitedWithCode(0), "");
}

// A QuitMenuItem quits unless its own Action answers True; either way the
// choice counts as handled.
TEST(MenuImageTest, QuitMenuItemQuitsUnlessItsActionHandlesTheChoice)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    const struct {
        const char* which;
        std::vector<std::string> lines;
    } cases[] = {
        {"quit", {"choosing Quit", "  result 1", "still running", "main loop ended"}},
        {"quit-kept",
         {"choosing Quit", "Action of the QuitMenuItem: True", "  result 1", "still running", "quitting",
          "main loop ended"}},
    };
    for (const auto& c : cases) {
        ScratchFolder folder;
        const ProgramResult result = RunMenuImage(c.which, folder.path());
        ASSERT_TRUE(result.exited) << c.which << result.err;
        EXPECT_EQ(0, result.status) << c.which << result.err;
        EXPECT_EQ(c.lines, SplitLines(result.out)) << c.which << result.err;
    }
}

}  // namespace
