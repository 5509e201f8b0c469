#include "Common/kernel/StackChecker.h"

#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ExceptionRaising.h"

namespace {

// The main thread's: its stack base is the limit, its top where the limit
// was set from. 0: not set yet.
uintptr_t sStackLimit;
uintptr_t sStackTop;

// What compiled code may still use below the limit before it is stopped.
const uintptr_t kStackReserve = 4096;

}  // namespace

void InitStackChecker(long size)
{
    const uintptr_t here = (uintptr_t)__builtin_frame_address(0);
    sStackLimit = here > (uintptr_t)size ? here - (uintptr_t)size : 0;
    sStackTop = sStackLimit + (uintptr_t)size;
}

void SetStackLimit(uintptr_t limit)
{
    sStackLimit = limit;
}

uintptr_t GetStackLimit()
{
    return sStackLimit;
}

extern "C" void ZEFAInitStackChecker(int32_t size)
{
    InitStackChecker(size);
}

extern "C" void RuntimeStackCheck()
{
    if (!sStackLimit) return;
    const uintptr_t here = (uintptr_t)__builtin_frame_address(0);
    if (sStackTop && here > sStackTop) return;  // not on the checked stack
    if (here < sStackLimit + kStackReserve) RaiseExceptionClass(StackOverflowExceptionClass());
}
