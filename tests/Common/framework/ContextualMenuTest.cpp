// Contextual menus from compiled code: an application opens its
// ContextualMenu from a timer, again and again; this test chooses rows on the X server as a person would
// (clicks and keys through XTest) and checks what the application saw.
#include "FakeButton.h"
#include "XQueries.h"
#include "support/GtkChecks.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <gdk/gdk.h>
#include <stdlib.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

void Keys(std::initializer_list<unsigned long> keys)
{
    for (unsigned long key : keys) FakeKey(key);
}

// What the test does with each pop-up the application shows, in order.
struct Step {
    const char* what;
    std::function<void(const PopUpPlace&)> act;
};

void ContextualMenusFromCompiledCode()
{
    const std::vector<Step> steps = {
        {"rows Cut, -, Paste: a timer runs, then a click on the last row",
         [](const PopUpPlace& menu) {
             EXPECT_TRUE(WaitUntil([] { return FindTopLevelByTitle("Contextual image: a timer ran") != 0; }))
                 << "the application's timer ran while its menu was open";
             // Drawn: the rows' background shows where the window was black.
             EXPECT_TRUE(WaitUntil([&] { return ScreenPixel(menu.x + menu.width / 2, menu.y + 3) != 0; }));
             EXPECT_TRUE(SaveTopLevelPNG(menu.window, QZ_SCREENSHOT_DIR "/contextual_menu_open.png"));
             FakeClickAt(menu.x + menu.width / 2, menu.y + menu.height - 8);
         }},
        {"a row added: the fourth row by the keyboard", [](const PopUpPlace&) { Keys({XK_Down, XK_Down, XK_Down, XK_Return}); }},
        {"the same rows dismissed", [](const PopUpPlace&) { Keys({XK_Escape}); }},
        {"no rows after DeleteAllRows", [](const PopUpPlace&) { Keys({XK_Escape}); }},
        {"a new first row", [](const PopUpPlace&) { Keys({XK_Down, XK_Return}); }},
    };

    ScratchFolder folder;
    ProgramResult result;
    std::atomic<bool> done(false);
    std::thread application([&] {
        result = RunProgram(CONTEXTUAL_IMAGE, CONTEXTUAL_IMAGE, {}, folder.path());
        done = true;
    });
    for (const Step& step : steps) {
        // Away from where the menus open: a menu that opens under the
        // pointer would select the row there.
        FakePointerTo(900, 700);
        PopUpPlace menu = {};
        if (!WaitUntil([&] { return done || FindSettledPopUp(&menu); }) || done) {
            ADD_FAILURE() << "no pop-up for: " << step.what;
            break;
        }
        SCOPED_TRACE(step.what);
        step.act(menu);
        PopUpPlace still = {};
        EXPECT_TRUE(WaitUntil([&] { return !FindShownPopUp(&still); })) << "the pop-up closed";
    }
    application.join();

    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    const std::vector<std::string> expected = {
        "UseCMM 1",
        "open: Cut, -, Paste",
        "Action Paste",
        "closed",
        "timers ran while it was open: yes",
        "open: Cut, -, Paste, Copy",
        "Action Copy",
        "closed",
        "open: the same rows",
        "closed",
        "open: no rows",
        "closed",
        "open: Undo",
        "Action Undo",
        "closed",
        "quit",
        "main loop ended",
    };
    EXPECT_EQ(expected, SplitLines(result.out)) << result.err;
}

TEST(ContextualMenuDeathTest, ContextualMenusFromCompiledCode)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(RunGtkChecksInChild(ContextualMenusFromCompiledCode), ::testing::ExitedWithCode(0), "");
}

}  // namespace
