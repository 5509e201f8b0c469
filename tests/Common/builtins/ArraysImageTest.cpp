// Arrays from compiled code: a test image (images/arrays_image.c) creates
// arrays of every element type in one and two dimensions and works on them
// through their slot offsets; the host prints the checks that fail and the
// exceptions that no handler takes.
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

TEST(ArraysImage, EveryElementTypeThroughTheSlots)
{
    ScratchFolder folder;
    const ProgramResult result = RunProgram(ARRAYS_IMAGE, ARRAYS_IMAGE, {}, folder.path());
    ASSERT_TRUE(result.exited) << "signal " << result.status << "\n" << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ((std::vector<std::string>{
                  "note: integers",
                  "note: out of bounds",
                  "unhandled: OutOfBoundsException",
                  "unhandled: OutOfBoundsException",
                  "note: singles",
                  "note: doubles in two dimensions",
                  "note: out of bounds in two dimensions",
                  "unhandled: OutOfBoundsException",
                  "unhandled: OutOfBoundsException",
                  "note: strings",
                  "note: objects and a cast view",
                  "note: storing an object of another class",
                  "unhandled: IllegalCastException",
                  "unhandled: IllegalCastException",
                  "done",
              }),
              SplitLines(result.out));
}
