// The stack limit and the check compiled code makes against it.
#include "Common/kernel/StackChecker.h"

#include "Common/kernel/ExceptionRaising.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string gRaised;

void RecordUnhandled(RuntimeObject* exception)
{
    gRaised = stringStorage::CString(exception->objectClass->name);
}

__attribute__((noinline)) void CheckDeeper(int depth)
{
    volatile char room[512];
    room[0] = 0;
    if (depth > 0)
        CheckDeeper(depth - 1);
    else
        RuntimeStackCheck();
    (void)room[0];
}

TEST(StackCheckerTest, TheCheckRaisesStackOverflowWhenLessThanFourKilobytesAreLeft)
{
    SetUnhandledExceptionHook(RecordUnhandled);
    InitStackChecker(16384);
    const uintptr_t limit = GetStackLimit();
    EXPECT_LT(limit, (uintptr_t)__builtin_frame_address(0));
    gRaised.clear();
    RuntimeStackCheck();
    EXPECT_EQ(gRaised, "") << "plenty left";
    CheckDeeper(24);  // some 12 KiB further down: less than 4 KiB left
    EXPECT_EQ(gRaised, "stackOverflowException");
    SetUnhandledExceptionHook(nullptr);
    SetStackLimit(0);
}

}  // namespace
