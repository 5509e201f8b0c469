// A pop-up menu that a Timer fills while the user has its list open: an
// image appended to apphost adds a row every 100 ms; this test opens the
// list with a press on the combo's arrow through the X server (XTest), as
// a person does, watches the list stay open while rows come, saves a
// screenshot of it, and chooses a row in it with the keyboard. What the
// program read back after each row it added was right at once.
#include "Common/framework/FakeButton.h"
#include "Common/framework/XQueries.h"
#include "ImageApplication.h"
#include "ListOpening.h"
#include "support/GtkChecks.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

// The rows the window opens with, before the Timer logs any.
const int kFirstRows = 3;

// The rows the application had when it last logged them.
int RowsLogged(const std::vector<std::string>& log)
{
    int rows = kFirstRows;
    for (const std::string& line : log)
        if (line.compare(0, 5, "rows ") == 0) rows = atoi(line.c_str() + 5);
    return rows;
}

void OpenListStaysOpen()
{
    ImageApplication app(POPUP_ROWS_IMAGE);
    ASSERT_TRUE(app.Logged("ready")) << "the window opened";
    unsigned long window = 0;
    ASSERT_TRUE(WaitUntil([&] { return (window = FindTopLevelByTitle("Popup rows")) != 0; }));
    int ox = 0, oy = 0;
    ASSERT_TRUE(TopLevelOrigin(window, &ox, &oy));

    // The arrow (the right end of the pop-up menu at 10,10, 200 wide)
    // opens the list.
    FakePointerTo(ox + 300, oy + 200);
    PopUpPlace list = {};
    ASSERT_TRUE(PressOpensList(ox + 200, oy + 23, &list)) << "the list of rows opened";

    // Rows come while it is open: it stays open, where it was, holding the
    // pointer.
    const int atOpening = RowsLogged(app.Log());
    bool open = true;
    EXPECT_TRUE(WaitUntil([&] {
        PopUpPlace now = {};
        open = FindShownPopUp(&now) && now.window == list.window && PointerHeldByAnotherClient();
        return !open || RowsLogged(app.Log()) >= atOpening + 20;
    }));
    EXPECT_TRUE(open) << "the list closed after " << RowsLogged(app.Log()) - atOpening << " rows came";
    EXPECT_GE(RowsLogged(app.Log()), atOpening + 20);
    EXPECT_TRUE(SaveTopLevelPNG(list.window, QZ_SCREENSHOT_DIR "/popup_rows_open.png"));

    // Down in the open list chooses the second row. The Timer may add a
    // row between the key and the Change that quits: that row reads the
    // row chosen.
    const size_t beforeKey = app.Log().size();
    FakeKey(XK_Down);
    EXPECT_TRUE(app.Logged("Change ListIndex 1, Text \"Row 1\""));

    const ProgramResult& result = app.Finish();
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    const std::vector<std::string> lines = SplitLines(result.out);
    EXPECT_EQ(lines.back(), "main loop ended") << result.out << result.err;
    const std::vector<std::string> log = app.Log();
    int checked = 0;
    for (size_t i = 0; i < log.size(); ++i) {
        const std::string& line = log[i];
        if (line.compare(0, 5, "rows ") != 0) continue;
        const int rows = atoi(line.c_str() + 5);
        const std::string read = "rows " + std::to_string(rows) + ", last \"Row " + std::to_string(rows - 1) + "\", ";
        if (i >= beforeKey && line == read + "ListIndex 1, Text \"Row 1\"") continue;
        EXPECT_EQ(line, read + "ListIndex 0, Text \"Row 0\"");
        ++checked;
    }
    EXPECT_GE(checked, 20);
}

TEST(PopupRowsImageDeathTest, OpenListStaysOpenWhileATimerAddsRows)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(RunGtkChecksInChild(OpenListStaysOpen), ::testing::ExitedWithCode(0), "");
}

}  // namespace
