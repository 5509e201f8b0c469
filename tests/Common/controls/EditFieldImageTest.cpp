// Typing into edit fields as a person would: an image appended to apphost
// moves the pointer over its window and types through the X server
// (XTest); what its fields raise and hold is printed in order (each key's
// events before the next key's, also when two keys come together after a
// click), and which edit menu items a selection in each kind of field
// enables.
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(EditFieldImage, TypingThroughTheXServer)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ScratchFolder folder;
    const ProgramResult result = RunProgram(EDIT_IMAGE, EDIT_IMAGE, {}, folder.path());
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ(SplitLines(result.out), (std::vector<std::string>{
                                          "opened with: set before opening",
                                          "typing a",
                                          "KeyDown typed a",
                                          "TextChange typed",
                                          "EnableMenuItems typed",
                                          "SelChange typed",
                                          "typed: a",
                                          "typing b",
                                          "KeyDown typed b",
                                          "typing a",
                                          "KeyDown typed a",
                                          "TextChange typed",
                                          "EnableMenuItems typed",
                                          "SelChange typed",
                                          "typed: aa",
                                          "clicking after the end of shown",
                                          "EnableMenuItems shown",
                                          "SelChange shown",
                                          "typing xy",
                                          "KeyDown shown x",
                                          "TextChange shown",
                                          "EnableMenuItems shown",
                                          "SelChange shown",
                                          "KeyDown shown y",
                                          "TextChange shown",
                                          "EnableMenuItems shown",
                                          "SelChange shown",
                                          "shown: set before openingxy",
                                          "copy and paste",
                                          "TextChange typed",
                                          "pasted: aaaa",
                                          "typing z into the read-only field",
                                          "KeyDown ro z",
                                          "KeyDown ro a",
                                          "read-only: fixed",
                                          "menu for typed: EditCut 1, EditCopy 1, EditClear 1, EditPaste 1",
                                          "menu for ro: EditCut 0, EditCopy 1, EditClear 0, EditPaste 0",
                                          "menu for secret: EditCut 0, EditCopy 0, EditClear 1, EditPaste 1",
                                          "quitting",
                                          "main loop ended",
                                      }))
        << result.err;
}

}  // namespace
