// The Collection from compiled code: a test image (images/collection_image.c)
// binds the Collection's entry names and class lookups; the host prints the
// checks that fail and the exceptions that no handler takes.
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

TEST(CollectionImage, EntryPointsFromCompiledCode)
{
    ScratchFolder folder;
    const ProgramResult result = RunProgram(COLLECTION_IMAGE, COLLECTION_IMAGE, {}, folder.path());
    ASSERT_TRUE(result.exited) << "signal " << result.status << "\n" << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ((std::vector<std::string>{
                  "note: a new collection",
                  "unhandled: OutOfBoundsException",
                  "note: keys",
                  "note: positions",
                  "unhandled: OutOfBoundsException",
                  "unhandled: OutOfBoundsException",
                  "unhandled: OutOfBoundsException",
                  "done",
              }),
              SplitLines(result.out));
}
