// Variants and text conversions from compiled code: an image appended to
// apphost binds the Variant entry points, the Variant class's operators,
// Val, Str, Trim and the EndOfLine functions by name.
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <stdlib.h>

namespace {

TEST(VariantImageTest, VariantsFromCompiledCode)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ScratchFolder folder;
    const ProgramResult result = RunProgram(VARIANT_IMAGE, VARIANT_IMAGE, {}, folder.path());
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(SplitLines(result.out),
              (std::vector<std::string>{"types 0 2 5 8 11 16", "null 1 0 numeric 1 0",
                                        "twelve as integer 12, TRUE as boolean 1", "color &h0000FF",
                                        "half 5.0e-01", "cstr 0.5", "sum type 5 value 1.50", "joined 1a",
                                        "product type 5", "equal 1 compare 1 hash 65537 2081",
                                        "val 255 str 63.75 trim [x y]", "line endings 2 10, replaced 10 bytes"}))
        << result.err;
}

}  // namespace
