// The string functions from compiled code: a test image (images/
// strings_image.c) calls them by entry name on its literals in each
// encoding and checks every result itself; the host prints the checks that
// fail, every alert and every exception nothing handles.
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

TEST(StringsImage, StringFunctionsOnLiteralsOfEachEncoding)
{
    ScratchFolder folder;
    const ProgramResult result = RunProgram(STRINGS_IMAGE, STRINGS_IMAGE, {}, folder.path());
    ASSERT_TRUE(result.exited) << "signal " << result.status << "\n" << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ((std::vector<std::string>{"note: extraction", "note: case and search", "note: replace and fields", "done"}), SplitLines(result.out));
}
