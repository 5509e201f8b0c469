// What the rest of the kernel uses of the cooperative threads.
#pragma once

#include <stdint.h>

// Lets the current thread sleep for the given milliseconds while other
// threads run.
void ThreadSleep(int32_t milliseconds);
