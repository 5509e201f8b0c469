// MemoryBlocks from compiled code: a test image (images/memoryblock_image.c)
// binds the MemoryBlock's entry names; the host prints the checks that fail
// and the exceptions that no handler takes.
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

TEST(MemoryBlockImage, EntryPointsFromCompiledCode)
{
    ScratchFolder folder;
    const ProgramResult result = RunProgram(MEMORYBLOCK_IMAGE, MEMORYBLOCK_IMAGE, {}, folder.path());
    ASSERT_TRUE(result.exited) << "signal " << result.status << "\n" << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ((std::vector<std::string>{
                  "note: byte orders",
                  "note: outside the block",
                  "unhandled: OutOfBoundsException",
                  "unhandled: OutOfBoundsException",
                  "note: a Ptr",
                  "unhandled: NilObjectException",
                  "unhandled: NilObjectException",
                  "note: sizes, comparison and slices",
                  "unhandled: OutOfBoundsException",
                  "unhandled: UnsupportedFormatException",
                  "done",
              }),
              SplitLines(result.out));
}
