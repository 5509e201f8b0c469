// The stack limit of the running thread and the check compiled code makes
// against it before its stack runs out.
#pragma once

#include <stdint.h>

// The stack limit becomes the current stack pointer - `size`; when the main
// thread is the current thread, that is its stack base, and the limit + size
// its top.
void InitStackChecker(long size);
// The lowest address the current thread may use: the stack limit and the
// current thread's stack base (a switch sets it to the new thread's base).
void SetStackLimit(uintptr_t limit);
uintptr_t GetStackLimit();

// RuntimeStackCheck for runtime code that recurses: true when it raised
// stackOverflowException, so the caller stops going deeper.
bool StackCheckRaised();

extern "C" {
// The same as InitStackChecker, for plug-ins.
void ZEFAInitStackChecker(int32_t size);
// Raises stackOverflowException when less than 4 KiB are left above the
// current thread's stack base (a stack pointer above its stack top is not
// on that stack and is not checked).
void RuntimeStackCheck();
}
