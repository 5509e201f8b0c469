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

// The check as compiled code makes it: from a frame below the one that set
// the limit (a stack pointer above the checked stack's top is not checked).
__attribute__((noinline)) void CheckFromBelow()
{
    char room[256];
    asm volatile("" : : "r"(room) : "memory");
    RuntimeStackCheck();
}

TEST(StackCheckerTest, TheCheckRaisesStackOverflowWhenLessThanFourKilobytesAreLeft)
{
    SetUnhandledExceptionHook(RecordUnhandled);
    InitStackChecker(16384);
    const uintptr_t here = (uintptr_t)__builtin_frame_address(0);
    EXPECT_LT(GetStackLimit(), here);
    EXPECT_GE(GetStackLimit(), here - 16384 - 1024);
    gRaised.clear();
    CheckFromBelow();
    EXPECT_EQ(gRaised, "") << "plenty left";
    SetStackLimit(here - 8192);
    CheckFromBelow();
    EXPECT_EQ(gRaised, "") << "more than 4 KiB left";
    SetStackLimit(here - 2048);
    CheckFromBelow();
    EXPECT_EQ(gRaised, "stackOverflowException") << "less than 4 KiB left";
    SetUnhandledExceptionHook(nullptr);
    SetStackLimit(0);
}

}  // namespace
