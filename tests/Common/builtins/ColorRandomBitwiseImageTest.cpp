// Colours, Random and Bitwise from compiled code: a test image
// (images/colors_random_bitwise_image.c) binds their entry names, the
// Random class by name and the generic Double getter of its Seed.
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

TEST(ColorRandomBitwiseImage, EntryPointsFromCompiledCode)
{
    ScratchFolder folder;
    const ProgramResult result = RunProgram(COLORS_IMAGE, COLORS_IMAGE, {}, folder.path());
    ASSERT_TRUE(result.exited) << "signal " << result.status << "\n" << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ((std::vector<std::string>{"note: colours", "note: random", "note: bitwise", "done"}),
              SplitLines(result.out));
}
