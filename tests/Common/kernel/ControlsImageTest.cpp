// Control properties set from compiled code with _SetProperties byte
// strings, and global functions bound by name: a test image (images/
// controls_image.c) checks every result itself and marks its steps; the
// host prints the checks that fail and every alert, in order.
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

namespace {

std::string Alert(const char* line, const char* condition, const char* message = "(none)")
{
    return std::string("alert: ../Common/runctl|") + line + "|" + condition + "|" + message;
}

TEST(ControlsImage, PropertyStringsAndGlobalFunctionsFromCompiledCode)
{
    ScratchFolder folder;
    const ProgramResult result = RunProgram(CONTROLS_IMAGE, CONTROLS_IMAGE, {}, folder.path());
    ASSERT_TRUE(result.exited) << "signal " << result.status << "\n" << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    const std::string truncated = Alert("1425", "valueEnd <= inputEnd", "Mass property input ends inside a record.");
    EXPECT_EQ((std::vector<std::string>{
                  "note: initial values",
                  "note: index past the table",
                  Alert("1420", "destIndex < propTableCount"),
                  "note: read-only property",
                  Alert("1422", "destProperty->setter", "Assignment to a read-only property."),
                  "note: object property",
                  Alert("1550", "0", "Illegal type in mass property input."),
                  "note: truncated values",
                  truncated,
                  truncated,
                  truncated,
                  truncated,
                  truncated,
                  "note: nil object and string",
                  "note: global functions",
                  "done",
              }),
              SplitLines(result.out));
}

}  // namespace
