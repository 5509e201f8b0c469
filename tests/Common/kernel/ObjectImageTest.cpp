// The object model as compiled code uses it: a test image (images/
// objects_image.c) calls the entry points by name through the loader and
// checks every result itself; the host prints the checks that fail.
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

namespace {

TEST(ObjectImage, ClassesObjectsCastsAndAccessorsWorkFromCompiledCode)
{
    ScratchFolder folder;
    const ProgramResult result = RunProgram(OBJECTS_IMAGE, OBJECTS_IMAGE, {}, folder.path());
    ASSERT_TRUE(result.exited) << "signal " << result.status << "\n" << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    // The two failed casts (a class the object is not of, an interface
    // lookup on a class that is no interface) raise IllegalCastException,
    // which the image does not handle; the image goes on after each.
    const std::string raise = "unhandled: IllegalCastException";
    EXPECT_EQ((std::vector<std::string>{raise, raise, "done"}), SplitLines(result.out));
}

}  // namespace
