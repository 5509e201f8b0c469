// The language's Thread class: a Thread runs its Run event on a cooperative
// thread of its own (RuntimeThread.h).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/RuntimeObject.h"

struct RuntimeThread;

// What StackSize reads while none (or a size of 0 or less) was set.
const int32_t kDefaultThreadStackSize = 16384;

// Compiled images and plug-ins rely on this layout.
struct ThreadObject {
    RuntimeObject header;
    RuntimeThread* running;  // null while the thread does not run
    int32_t stackSize;       // as set; 0 or less: the default
    uint8_t suspended;
    uint8_t reserved[3];
};
static_assert(sizeof(ThreadObject) == 36, "a Thread instance is 36 bytes");
static_assert(offsetof(ThreadObject, running) == 24 && offsetof(ThreadObject, stackSize) == 28 &&
                  offsetof(ThreadObject, suspended) == 32,
              "Thread field offsets");

ObjectDefinition* ThreadClass();
// Threads of the list that are the main thread or whose Thread is not
// suspended.
long RunningThreadCount();

extern "C" {
// The Run method: starts the thread, which runs up to its first switch
// before this returns (unless the Thread is suspended).
void threadRun(RuntimeObject* thread);
int32_t ThreadGetStackSize(RuntimeObject* thread, int32_t offset);
// Raises ThreadAlreadyRunningException while the thread runs.
void ThreadSetStackSize(RuntimeObject* thread, int32_t offset, int32_t size);
// The running thread's identifier; 0 while it does not run.
int32_t ThreadGetID(RuntimeObject* thread, int32_t offset);
int32_t ThreadGetSuspended(RuntimeObject* thread, int32_t offset);
void ThreadSetSuspended(RuntimeObject* thread, int32_t offset, int32_t flag);
// For the debugger: the number of threads that run a language Thread, and
// the index-th of those Threads (from 0), locked, or nil.
int32_t DebuggerThreadCount();
RuntimeObject* DebuggerThreadLookup(int32_t index);
}
