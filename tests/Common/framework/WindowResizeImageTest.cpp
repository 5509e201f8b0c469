// A window sized by its program and then grown from outside, as a window
// manager grows it when the user drags the frame: an image appended to
// apphost opens a 640x480 window with a Canvas locked to every edge and OK
// and Cancel locked right and bottom; this test resizes the top-level X
// window from its own connection, clicks in the added area through the X
// server (XTest), probes the pixels painted there and saves a screenshot.
#include "Common/controls/ImageApplication.h"
#include "FakeButton.h"
#include "XQueries.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines, const std::string& start)
{
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.compare(0, start.size(), start) == 0) found.push_back(line);
    return found;
}

void GrownFromOutside()
{
    ImageApplication app(RESIZE_IMAGE);
    ASSERT_TRUE(app.Logged("ready")) << "the window opened";
    unsigned long window = 0;
    ASSERT_TRUE(WaitUntil([&] { return (window = FindTopLevelByTitle("Resize image")) != 0; }));

    // The program sets Width and Height: one Resized, with the new size,
    // the locked button moved by the growth.
    ASSERT_TRUE(app.Logged("program sets 700x520"));
    ASSERT_TRUE(app.Logged("Resized 700x520, OK at 610,482"));
    ASSERT_TRUE(app.Logged("canvas Paint 680x460"));

    // The user grows the window.
    ASSERT_TRUE(ResizeTopLevel(window, 900, 700));
    ASSERT_TRUE(app.Logged("Resized 900x700, OK at 810,662"));
    ASSERT_TRUE(app.Logged("canvas Paint 880x640"));
    int ox = 0, oy = 0;
    ASSERT_TRUE(TopLevelOrigin(window, &ox, &oy));

    // The canvas (at 10,10) is painted over the added area, its corner
    // square included, and nothing is left of the old edges.
    EXPECT_TRUE(WaitUntil([&] { return ScreenPixel(ox + 875, oy + 635) == 0xFF0000; }))
        << "the corner square of the grown canvas";
    EXPECT_EQ(ScreenPixel(ox + 800, oy + 500), 0x4080C0u) << "the fill beyond the old right and bottom edges";
    EXPECT_EQ(ScreenPixel(ox + 675, oy + 455), 0x4080C0u) << "the old corner square is painted over";
    EXPECT_TRUE(SaveTopLevelPNG(window, QZ_SCREENSHOT_DIR "/window_grown_from_outside.png"));

    // Clicks in the added area reach the controls there.
    FakeClickAt(ox + 800, oy + 600);
    EXPECT_TRUE(app.Logged("canvas MouseDown 790,590"));
    FakeClickAt(ox + 880, oy + 676);
    EXPECT_TRUE(app.Logged("OK Action")) << "the right part of OK, beyond every earlier edge";
    FakeClickAt(ox + 760, oy + 676);

    const ProgramResult& result = app.Finish();
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    const std::vector<std::string> lines = SplitLines(result.out);
    EXPECT_EQ(LinesStartingWith(lines, "Resized"),
              (std::vector<std::string>{"Resized 700x520, OK at 610,482", "Resized 900x700, OK at 810,662"}))
        << result.out;
    EXPECT_EQ(lines.back(), "main loop ended") << result.out << result.err;
    EXPECT_TRUE(Contains(lines, "Cancel Action")) << result.out;
}

TEST(WindowResizeImageDeathTest, GrownFromOutside)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(RunGtkChecksInChild(GrownFromOutside), ::testing::ExitedWithCode(0), "");
}

}  // namespace
