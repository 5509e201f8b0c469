// List boxes as an application uses them: an image appended to apphost
// sets up two lists before their panes exist, fills a 3 x 3 list with a
// heading and reads it back, fills a 1,000-row list of two columns; this
// test saves a picture of the window, then clicks the long list and moves
// through it with the keyboard as a person would, clicks its second
// column's heading twice, scrolls it down with Page Down and has the
// application empty and refill it with fewer rows, and reads what the
// application logged.
#include "Common/framework/FakeButton.h"
#include "Common/framework/XQueries.h"
#include "ImageApplication.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

// The row and the scroll position of the last "big Change" line, or false.
bool LastBigChange(const std::vector<std::string>& log, int* row, int* scroll)
{
    for (auto line = log.rbegin(); line != log.rend(); ++line)
        if (sscanf(line->c_str(), "big Change ListIndex %d, ScrollPosition %d", row, scroll) == 2) return true;
    return false;
}

// How many pixels of that rectangle of the screen are dark (text).
int DarkPixelsOnScreen(int x, int y, int width, int height)
{
    GdkPixbuf* picture =
        gdk_pixbuf_get_from_drawable(nullptr, gdk_get_default_root_window(), nullptr, x, y, 0, 0, width, height);
    if (!picture) return 0;
    const int dark = DarkPixels(PixelsIn(picture, 0, 0, width, height));
    g_object_unref(picture);
    return dark;
}

// The last line that starts with `prefix`, or "".
std::string LastLine(const std::vector<std::string>& log, const std::string& prefix)
{
    for (auto line = log.rbegin(); line != log.rend(); ++line)
        if (line->compare(0, prefix.size(), prefix) == 0) return *line;
    return "";
}

void DriveTheLists()
{
    ImageApplication app(LISTBOX_IMAGE);
    ASSERT_TRUE(app.Logged("ready")) << "the window opened";
    unsigned long window = 0;
    ASSERT_TRUE(WaitUntil([&] { return (window = FindTopLevelByTitle("Lists")) != 0; }));
    int ox = 0, oy = 0;
    ASSERT_TRUE(TopLevelOrigin(window, &ox, &oy));
    // The lists are drawn: white below the rows of the small one.
    EXPECT_TRUE(WaitUntil([&] { return ScreenPixel(ox + 200, oy + 120) == 0xFFFFFFu; }, 20));
    EXPECT_TRUE(SaveTopLevelPNG(window, QZ_SCREENSHOT_DIR "/listbox_image.png"));

    // A click on the long list's first visible row (below its heading)
    // selects it; the arrow keys move the selection and the list scrolls
    // with it.
    FakeClickAt(ox + 290 + 60, oy + 10 + 20 + 6);
    int row = -1, scroll = -1;
    ASSERT_TRUE(WaitUntil([&] { return LastBigChange(app.Log(), &row, &scroll) && row != 500; }));
    EXPECT_EQ(row, scroll) << "the first visible row";
    const int first = row;
    for (int i = 0; i < 40; ++i) FakeKey(XK_Down);
    EXPECT_TRUE(WaitUntil([&] { return LastBigChange(app.Log(), &row, &scroll) && row == first + 40; }))
        << "row " << row;
    EXPECT_GT(scroll, first) << "scrolled down with the selection";
    EXPECT_LE(scroll, row);
    FakeKey(XK_Up);
    EXPECT_TRUE(WaitUntil([&] { return LastBigChange(app.Log(), &row, &scroll) && row == first + 39; }));

    // A click on the second column's heading sorts the 1,000 rows by their
    // keys; a second click reverses them. The application checks the order
    // once each sort is done.
    const std::string sorted = "big sorted column 1";
    FakeClickAt(ox + 290 + 180, oy + 10 + 10);
    EXPECT_TRUE(WaitUntil([&] { return !LastLine(app.Log(), sorted).empty(); }));
    EXPECT_EQ(LastLine(app.Log(), sorted), sorted + ", direction 1: ascending, rows whole");
    FakeClickAt(ox + 290 + 180, oy + 10 + 10);
    EXPECT_TRUE(WaitUntil([&] { return LastLine(app.Log(), sorted).find("direction -1") != std::string::npos; }));
    EXPECT_EQ(LastLine(app.Log(), sorted), sorted + ", direction -1: descending, rows whole");

    // Scrolled down with Page Down, emptied and given rows that reach just
    // past where it stood: it scrolls back so that its rows fill it. Given
    // fewer rows than it shows, it shows them all from the first.
    for (int i = 0; i < 3; ++i) FakeKey(XK_Page_Down);
    const std::string refilled = "big refilled at ScrollPosition ", after = "big after refill: ";
    FakeKey(XK_r);
    EXPECT_TRUE(WaitUntil([&] { return !LastLine(app.Log(), after).empty(); }));
    int at = 0, rows = 0, inSight = 0;
    ASSERT_EQ(sscanf(LastLine(app.Log(), refilled).c_str(), "big refilled at ScrollPosition %d: rows %d, %d in sight",
                     &at, &rows, &inSight),
              3)
        << LastLine(app.Log(), refilled);
    EXPECT_GT(at, inSight) << "scrolled down by more than a page";
    EXPECT_EQ(rows, at + 2);
    EXPECT_EQ(LastLine(app.Log(), after), after + "rows " + std::to_string(rows) +
                                              ", ScrollPosition " + std::to_string(rows - inSight));
    EXPECT_TRUE(WaitUntil([&] { return DarkPixelsOnScreen(ox + 292, oy + 10 + 270 - 20, 100, 16) > 0; }))
        << "a row at the bottom of the list";
    EXPECT_TRUE(SaveTopLevelPNG(window, QZ_SCREENSHOT_DIR "/listbox_refilled.png"));
    const size_t linesBefore = app.Log().size();
    FakeKey(XK_f);
    EXPECT_TRUE(WaitUntil([&] {
        const std::vector<std::string> log = app.Log();
        return log.size() > linesBefore && LastLine(log, after) == after + "rows 5, ScrollPosition 0";
    })) << LastLine(app.Log(), after);
    FakeKey(XK_q);

    const ProgramResult& result = app.Finish();
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    const std::vector<std::string> lines = SplitLines(result.out);
    const std::vector<std::string> opening = {
        "small columns 3, rows 0, ListIndex -1, ColumnWidths \"2*, 1*, 60\"",
        "row 0: \"Apples\" \"\" \"12\" check 0",
        "row 1: \"Pears\" \"\" \"7\" check 1",
        "row 2: \"Plums\" \"\" \"1024\" check 0",
        "heading 2 \"Size\"",
        "small Change ListIndex 0, changes 1",
        "small ListIndex 2, SelCount 1, changes 1, Text \"Plums\"",
        "big rows 1000, LastIndex 999, ScrollPosition 0",
    };
    ASSERT_GE(lines.size(), opening.size() + 2) << result.out << result.err;
    for (size_t i = 0; i < opening.size(); ++i) EXPECT_EQ(lines[i], opening[i]) << result.out;
    // Selecting row 500 brought it into view.
    EXPECT_TRUE(LastBigChange({lines[opening.size()]}, &row, &scroll)) << result.out;
    EXPECT_EQ(row, 500);
    EXPECT_GT(scroll, 480);
    EXPECT_LE(scroll, 500);
    EXPECT_EQ(lines[opening.size() + 1], "ready");
    EXPECT_EQ(lines[lines.size() - 2], "quit");
    EXPECT_EQ(lines.back(), "main loop ended");
}

TEST(ListboxImageDeathTest, ListsDrivenThroughTheXServer)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(RunGtkChecksInChild(DriveTheLists), ::testing::ExitedWithCode(0), "");
}

}  // namespace
