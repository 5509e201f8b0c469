// The Dictionary from compiled code: a test image (images/dictionary_image.c)
// binds the Dictionary's entry names, including its class lookup and the
// value by position; the host prints the checks that fail and the
// exceptions that no handler takes.
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

TEST(DictionaryImage, EntryPointsFromCompiledCode)
{
    ScratchFolder folder;
    const ProgramResult result = RunProgram(DICTIONARY_IMAGE, DICTIONARY_IMAGE, {}, folder.path());
    ASSERT_TRUE(result.exited) << "signal " << result.status << "\n" << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ((std::vector<std::string>{
                  "note: integer and text keys",
                  "note: removing",
                  "note: a missing key and positions outside",
                  "unhandled: KeyNotFoundException",
                  "unhandled: KeyNotFoundException",
                  "unhandled: OutOfBoundsException",
                  "unhandled: OutOfBoundsException",
                  "note: fixed bins",
                  "done",
              }),
              SplitLines(result.out));
}
