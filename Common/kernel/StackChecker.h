// The stack limit of the running thread: the main thread's is set at
// start-up; compiled code checks it before its stack runs out.
#pragma once

#include <stdint.h>

// The stack limit becomes the current stack pointer - `size`; for the main
// thread that is its stack base, and the limit + size its top.
void InitStackChecker(long size);
void SetStackLimit(uintptr_t limit);
uintptr_t GetStackLimit();

extern "C" {
// The same as InitStackChecker, for plug-ins.
void ZEFAInitStackChecker(int32_t size);
// Raises stackOverflowException when less than 4 KiB are left above the
// stack limit.
void RuntimeStackCheck();
}
