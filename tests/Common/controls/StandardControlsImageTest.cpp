// The standard controls as an application uses them: an image appended to
// apphost opens a window with one of each control and the buttons; this
// test drives every control through the X server as a person would
// (clicks, keys and the wheel through XTest), waits for the events the
// application logs, probes pixels, and saves a screenshot of the window.
#include "Common/framework/FakeButton.h"
#include "Common/framework/XQueries.h"
#include "support/GtkChecks.h"
#include "ImageApplication.h"
#include "ListOpening.h"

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

// The pixels of one row of the screen, from x for `width` pixels.
std::vector<uint32_t> ScreenRow(int x, int y, int width)
{
    std::vector<uint32_t> row;
    for (int i = 0; i < width; i += 2) row.push_back(ScreenPixel(x + i, y));
    return row;
}

void DriveEveryControl()
{
    ImageApplication app(STANDARD_CONTROLS_IMAGE);
    ASSERT_TRUE(app.Logged("ready")) << "the window opened";
    unsigned long window = 0;
    ASSERT_TRUE(WaitUntil([&] { return (window = FindTopLevelByTitle("Standard controls")) != 0; }));
    int ox = 0, oy = 0;
    ASSERT_TRUE(TopLevelOrigin(window, &ox, &oy));
    auto at = [&](int x, int y) { return std::make_pair(ox + x, oy + y); };
    auto click = [&](int x, int y) {
        FakeClickAt(ox + x, oy + y);
    };

    // Canvas Paint drew with its Graphics: a red square at (10, 10) and a
    // blue one at (60, 10) of the canvas, which is at (10, 225).
    EXPECT_TRUE(WaitUntil([&] { return ScreenPixel(at(40, 255).first, at(40, 255).second) == 0xFF0000; }))
        << "red from Paint";
    EXPECT_EQ(ScreenPixel(ox + 90, oy + 255), 0x0000FFu) << "blue from Paint";
    EXPECT_TRUE(SaveTopLevelPNG(window, QZ_SCREENSHOT_DIR "/standard_controls.png"));

    // The indeterminate bar moves; the determinate one stays.
    const std::vector<uint32_t> busy = ScreenRow(ox + 232, oy + 90, 196);
    const std::vector<uint32_t> determinate = ScreenRow(ox + 12, oy + 90, 196);
    EXPECT_TRUE(WaitUntil([&] { return ScreenRow(ox + 232, oy + 90, 196) != busy; })) << "the busy bar pulses";
    EXPECT_EQ(ScreenRow(ox + 12, oy + 90, 196), determinate);

    // PopupMenu: the arrow opens the list; the fourth row ("Green" again)
    // is chosen: Change once, with its own index and tag.
    FakePointerTo(ox + 600, oy + 300);
    PopUpPlace list = {};
    ASSERT_TRUE(PressOpensList(ox + 150, oy + 23, &list)) << "the list of rows opened";
    int rowX = 0, rowY = 0;
    RowCentre(list, 3, 4, &rowX, &rowY);
    FakeClickAt(rowX, rowY);
    EXPECT_TRUE(app.Logged("popup Change ListIndex 3, tag \"tag of the other Green\""));

    // ComboBox: typing a row's text in another case chooses it.
    click(200, 23);
    for (unsigned long key : {XK_b, XK_l, XK_u, XK_e}) FakeKey(key);
    EXPECT_TRUE(app.Logged("combo Change ListIndex 1, \"blue\""));

    // ScrollBar (LineStep 5, PageStep 20, Value 30): the right arrow, the
    // trough right of the thumb, a notch of the wheel (three lines).
    click(202, 58);
    EXPECT_TRUE(app.Logged("scroll ValueChanged 35"));
    click(185, 58);
    EXPECT_TRUE(app.Logged("scroll ValueChanged 55"));
    FakePointerTo(ox + 60, oy + 58);
    FakeWheel(true);
    EXPECT_TRUE(app.Logged("scroll ValueChanged 70"));

    // Slider: a MouseDown that answers True holds the press; the slider
    // stays where it was.
    click(330, 58);
    EXPECT_TRUE(app.Logged("slider MouseUp 100,13, Value 50"));

    // GroupBox and ProgressBar get MouseDown in window coordinates; a
    // canvas relative to itself.
    click(110, 205);
    EXPECT_TRUE(app.Logged("group MouseDown 110,205"));
    click(50, 90);
    EXPECT_TRUE(app.Logged("progress MouseDown 50,90"));
    click(60, 280);
    EXPECT_TRUE(app.Logged("canvas MouseDown 50,55"));

    // TabPanel: the second tab shows the control on the second page only.
    click(320, 125);
    EXPECT_TRUE(app.Logged("tabs Change Value 1, first page shown 0, second page shown 1"));

    // Shapes: the line takes a click within 6 pixels of it only; the click
    // further away (in its bounds) goes on to the window.
    click(150, 345);
    EXPECT_TRUE(app.Logged("window MouseDown 150,345"));
    click(105, 372);
    EXPECT_TRUE(app.Logged("line MouseDown 95,32"));
    click(270, 355);
    EXPECT_TRUE(app.Logged("oval MouseDown 40,25"));
    click(360, 355);
    EXPECT_TRUE(app.Logged("rect MouseDown 40,25"));

    // The steps only code takes, one per click of Next (a push button
    // does not take the press from the window, only the click).
    for (int step = 0; step < 7 && !app.Done(); ++step) {
        const size_t before = app.Log().size();
        click(580, 394);
        EXPECT_TRUE(WaitUntil([&] { return app.Log().size() > before || app.Done(); })) << "step " << step;
    }

    const ProgramResult& result = app.Finish();
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    const std::vector<std::string> expected = {
        "popup rows 4, ListIndex 1, Text \"Green\"",
        "scroll Value 30, Minimum 0, Maximum 100",
        "tabs Value 0, captions 1; first page shown 1, second page shown 0",
        "pages: page one shown 1, page two shown 0",
        "group caption \"Options\", mnemonic o",
        "ready",
        "popup Change ListIndex 3, tag \"tag of the other Green\"",
        "window MouseDown 200,23",
        "window KeyDown b",
        "window KeyDown l",
        "window KeyDown u",
        "window KeyDown e",
        "combo Change ListIndex 1, \"blue\"",
        "scroll ValueChanged 35",
        "scroll ValueChanged 55",
        "scroll ValueChanged 70",
        "slider MouseDown 100,13",
        "slider MouseUp 100,13, Value 50",
        "group MouseDown 110,205",
        "window MouseDown 110,205",
        "progress MouseDown 50,90",
        "window MouseDown 50,90",
        "canvas MouseDown 50,55",
        "window MouseDown 60,280",
        "tabs Change Value 1, first page shown 0, second page shown 1",
        "window MouseDown 150,345",
        "line MouseDown 95,32",
        "window MouseDown 105,372",
        "oval MouseDown 40,25",
        "window MouseDown 270,355",
        "rect MouseDown 40,25",
        "window MouseDown 360,355",
        "window MouseDown 580,394",
        "step: canvas scroll, the button inside at 150",
        "after Scroll(5, 0) it is at 155",
        "window MouseDown 580,394",
        "step: page panel",
        "pages Change Value 1, page one shown 0, page two shown 1",
        "pages Change Value 1, page one shown 0, page two shown 1",
        "window MouseDown 580,394",
        "step: static text",
        "as made: label \"Hello, world\", justify 2, alignment 50% 50%, wrap 0",
        "right, wrapped: label \"Hello, world\", justify 1, alignment 100% 0%, wrap 1",
        "alignment 5 kept, one line: label \"Hello, world\", justify 1, alignment 100% 0%, wrap 0",
        "window MouseDown 580,394",
        "step: cursors, each a new object 1",
        "theme tinges FFFFFF AAAAAA",
        "window MouseDown 580,394",
        "step: scroll bar bounds",
        "scroll ValueChanged 40",
        "Minimum 50 above Maximum 40: enabled 0, Minimum 50, Maximum 40",
        "Value set meanwhile reads 55",
        "scroll ValueChanged 55",
        "Maximum 60: enabled 1, Value 55",
        "window MouseDown 580,394",
        "step: rows",
        // The chosen row moved up a place, and then went with the others.
        "popup Change ListIndex 2, tag \"tag of the other Green\"",
        "RemoveRow(1) let its tag go 1",
        "popup Change ListIndex -1, tag \"\"",
        "DeleteAllRows let the tags go 1, rows 0",
        "window MouseDown 580,394",
        "quit",
        "main loop ended, painted 1",
    };
    EXPECT_EQ(expected, SplitLines(result.out)) << result.out << result.err;
}

TEST(StandardControlsImageDeathTest, EveryControlDrivenThroughTheXServer)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(RunGtkChecksInChild(DriveEveryControl), ::testing::ExitedWithCode(0), "");
}

}  // namespace
