/*
 * Tracks how far down the running thread's stack may grow and raises an exception when too little
 * room is left. The limit is kept in sStackLimit for GetStackLimit and in the current thread's
 * stackBase, and the check reads only the latter.
 */
#include "Common/kernel/StackChecker.h"

#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/RuntimeThread.h"

namespace {

// The current thread's stack base, kept for GetStackLimit. 0: not set yet.
uintptr_t sStackLimit;

// What compiled code may still use below the limit before it is stopped.
const uintptr_t kStackReserve = 4096;

}  // namespace

void InitStackChecker(long size)
{
    const uintptr_t here = (uintptr_t)__builtin_frame_address(0);
    // A size larger than the address would wrap to a huge limit, so it becomes 0.
    sStackLimit = here > (uintptr_t)size ? here - (uintptr_t)size : 0;
    RuntimeThread* main = MainThread();
    if (CurrentThread() == main) {
        main->stackBase = sStackLimit;
        main->stackTop = sStackLimit + (uintptr_t)size;
    }
}

void SetStackLimit(uintptr_t limit)
{
    sStackLimit = limit;
    if (RuntimeThread* current = CurrentThread()) current->stackBase = limit;
}

uintptr_t GetStackLimit()
{
    return sStackLimit;
}

extern "C" void ZEFAInitStackChecker(int32_t size)
{
    InitStackChecker(size);
}

bool StackCheckRaised()
{
    const RuntimeThread* current = CurrentThread();
    if (!current) return false;
    const uintptr_t here = (uintptr_t)__builtin_frame_address(0);
    if (current->stackTop && here > current->stackTop) return false;
    // With stackBase 0x10000 the exception is raised for frames below 0x11000, those already under
    // the base included.
    if (here >= current->stackBase + kStackReserve) return false;
    RaiseExceptionClass(StackOverflowExceptionClass());
    return true;
}

extern "C" void RuntimeStackCheck()
{
    StackCheckRaised();
}
