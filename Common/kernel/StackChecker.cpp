#include "Common/kernel/StackChecker.h"

namespace {

uintptr_t sStackLimit;

}  // namespace

void InitStackChecker(long size)
{
    const uintptr_t here = (uintptr_t)__builtin_frame_address(0);
    sStackLimit = here > (uintptr_t)size ? here - (uintptr_t)size : 0;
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
