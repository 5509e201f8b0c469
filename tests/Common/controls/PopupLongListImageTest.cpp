// A pop-up menu of 10,000 rows, as an application has it: an image
// appended to apphost fills it when its window opens and logs a tick every
// 100 ms while its main loop turns. This test opens the list with a press
// on the combo's arrow through the X server (XTest), as a person does, and
// sees the list up and the loop answering again within a bound a cost
// that grows with the rows cannot meet (laying out every row of the list
// took minutes here); End in the open list chooses the last row, whose
// Change quits the application, and the process ends within a bound too.
#include "Common/framework/FakeButton.h"
#include "Common/framework/XQueries.h"
#include "ImageApplication.h"
#include "ListOpening.h"
#include "support/GtkChecks.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <glib.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

// Far beyond what opening or quitting takes on a loaded machine under the
// emulator, far below what a cost growing with the rows takes.
const double kAnswerSeconds = 10;

// The last tick the application logged.
int Ticks(const std::vector<std::string>& log)
{
    int ticks = 0;
    for (const std::string& line : log)
        if (line.compare(0, 5, "tick ") == 0) ticks = atoi(line.c_str() + 5);
    return ticks;
}

double SecondsSince(gint64 start)
{
    return (g_get_monotonic_time() - start) / 1e6;
}

void LongListOpensAtOnce()
{
    ImageApplication app(POPUP_LONG_LIST_IMAGE);
    ASSERT_TRUE(app.Logged("ready")) << "the window opened";
    unsigned long window = 0;
    ASSERT_TRUE(WaitUntil([&] { return (window = FindTopLevelByTitle("Long popup")) != 0; }));
    int ox = 0, oy = 0;
    ASSERT_TRUE(TopLevelOrigin(window, &ox, &oy));
    const int beforePress = Ticks(app.Log());
    ASSERT_TRUE(WaitUntil([&] { return Ticks(app.Log()) >= beforePress + 2; })) << "the main loop turns";

    // The arrow (the right end of the pop-up menu at 10,10, 200 wide)
    // opens the list.
    FakePointerTo(ox + 300, oy + 200);
    const gint64 pressed = g_get_monotonic_time();
    PopUpPlace list = {};
    ASSERT_TRUE(PressOpensList(ox + 200, oy + 23, &list)) << "the list of rows opened";
    const int atOpening = Ticks(app.Log());
    EXPECT_TRUE(WaitUntil([&] { return Ticks(app.Log()) >= atOpening + 2; })) << "the main loop turns again";
    const double answered = SecondsSince(pressed);
    EXPECT_LT(answered, kAnswerSeconds) << "the list was up and the loop turning again " << answered
                                        << " s after the press";

    // End in the open list chooses the last row.
    FakeKey(XK_End);
    EXPECT_TRUE(app.Logged("Change ListIndex 9999, Text \"Row 9999\""));
    const gint64 quitting = g_get_monotonic_time();
    EXPECT_TRUE(WaitUntil([&] { return app.Done(); }));
    const double ended = SecondsSince(quitting);
    EXPECT_LT(ended, kAnswerSeconds) << "the process ended " << ended << " s after Change quit";

    const ProgramResult& result = app.Finish();
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    const std::vector<std::string> lines = SplitLines(result.out);
    EXPECT_TRUE(Contains(lines, "rows 10000, Text \"Row 0\"")) << result.out;
    EXPECT_EQ(lines.back(), "main loop ended") << result.out << result.err;
}

TEST(PopupLongListImageDeathTest, OpensAtOnceAndQuitsPromptly)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(RunGtkChecksInChild(LongListOpensAtOnce), ::testing::ExitedWithCode(0), "");
}

}  // namespace
