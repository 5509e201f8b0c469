// The text-encoding classes from compiled code: a test image
// (images/encodings_image.c) reads the Encodings module's properties through
// its class's property table and calls the encoding entry points by name;
// the host prints the checks that fail.
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

TEST(EncodingsImage, EntryPointsFromCompiledCode)
{
    ScratchFolder folder;
    const ProgramResult result = RunProgram(ENCODINGS_IMAGE, ENCODINGS_IMAGE, {}, folder.path());
    ASSERT_TRUE(result.exited) << "signal " << result.status << "\n" << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ((std::vector<std::string>{
                  "note: the Encodings module",
                  "note: names and characters",
                  "note: converters and string encodings",
                  "note: guessing",
                  "done",
              }),
              SplitLines(result.out));
}
