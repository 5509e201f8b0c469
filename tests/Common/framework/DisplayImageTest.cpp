// The display and keyboard classes, and a language window, as an
// application reaches them: each image appended to apphost binds the entry
// points by name and prints what they answer and what happened.
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

namespace {

struct DisplayImage {
    const char* name;
    const char* image;
    std::vector<std::string> lines;
};

const DisplayImage kImages[] = {
    {"ScreenKeyboardAndMDIWindow", DISPLAY_IMAGE,
     {"screens 1", "screen 0 at 0, as large as the display, depth 24, available width all", "screen 1 is nil",
      "key 36 Enter", "key 78 KP-", "key 255 key000000FF", "shift 0, async shift 0, escape down 0",
      "mdi window left 100 width 300"}},
    // A language window: the order of its events, shown at the main loop's
    // first yield, a cloned control-array member, the veto of CancelClose,
    // and the close events when the application quits.
    {"LanguageWindow", WINDOW_IMAGE,
     {"Layout", "CreateControls", "SetupBindings", "control Open a", "control Open b$0", "Open",
      "before the main loop, on screen 0", "painted, on screen 1", "control Open b$1", "controls 3", "quit",
      "CancelClose 1: stay", "quit again", "CancelClose 1: go", "control Close a", "control Close b$0",
      "control Close b$1", "Close", "main loop ended"}},
};

class DisplayImageTest : public ::testing::TestWithParam<DisplayImage> {};

TEST_P(DisplayImageTest, FromCompiledCode)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    const DisplayImage& image = GetParam();
    ScratchFolder folder;
    const ProgramResult result = RunProgram(image.image, image.image, {}, folder.path());
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(SplitLines(result.out), image.lines) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Images, DisplayImageTest, ::testing::ValuesIn(kImages),
                         [](const ::testing::TestParamInfo<DisplayImage>& info) { return std::string(info.param.name); });

}  // namespace
