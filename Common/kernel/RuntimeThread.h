// Cooperative threads: the language's threads are coroutines on the one OS
// thread, each on a stack of its own. The main program (the main loop and
// everything it calls) is itself one of them, on the process stack. A switch
// happens only when the running code sleeps, yields, waits on a semaphore or
// critical section, or when the dispatcher task comes due (from
// TriggerBackgroundTasks, or from a GTK timeout that is armed only while
// another thread needs it: every tick while one is due, else for the moment
// the first one is due).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"

// One thread. The first seven words are what the context switch
// (ThreadContextSwitch.S) saves and loads, at these offsets.
struct RuntimeThread {
    // The lowest address the thread's code may use: the bottom of its stack
    // (above the guard page), for the main thread the limit InitStackChecker
    // set. The stack checker raises within 4 KiB of it.
    uintptr_t stackBase;
    uintptr_t savedStackPointer;
    uintptr_t savedFramePointer;
    uint32_t savedEBX;
    uint32_t savedESI;
    uint32_t savedEDI;
    // The end of the stack (for the main thread the stack pointer at
    // InitStackChecker); 0 until the thread runs.
    uintptr_t stackTop;
    RuntimeObject* threadObject;  // the language Thread it runs; null for the main thread
    RuntimeThread* next;          // the thread list, or the dead-thread list
    // Milliseconds on the clock of ThreadClockMilliseconds: the thread may
    // run again once the clock has reached it. 64 bits, so it never wraps;
    // kNeverWakes while it waits for something that only another thread
    // can give it.
    int64_t wakeTime;
    // What the thread waits for (a semaphore or a critical section) while
    // it waits in WaitForHandOver; null otherwise, and once it was handed
    // over.
    const void* waitingFor;

    // The stack's mapping (guard page included); null for the main thread.
    void* stackMapping;
    size_t stackMappingSize;
    // What the address sanitizer needs to follow stack switches: the stack
    // the thread runs on (learnt for the main thread when it first leaves)
    // and its fake stack while it is switched out.
    const void* sanitizerStackBottom;
    size_t sanitizerStackSize;
    void* sanitizerFakeStack;

    // While the thread waits for a resource: when it came (the resource
    // goes to the waiter that came first), and whether the holder has
    // handed it over.
    uint64_t waitTicket;
    bool handedOver;
    // The critical sections the thread owns. A section names its owner by
    // the record's address, so a record that ended owning one is never
    // freed: a later thread given the same address would own the section.
    int32_t sectionsOwned;
};
static_assert(offsetof(RuntimeThread, stackBase) == 0 && offsetof(RuntimeThread, savedStackPointer) == 4 &&
                  offsetof(RuntimeThread, savedFramePointer) == 8 && offsetof(RuntimeThread, savedEBX) == 12 &&
                  offsetof(RuntimeThread, savedESI) == 16 && offsetof(RuntimeThread, savedEDI) == 20 &&
                  offsetof(RuntimeThread, stackTop) == 24,
              "the context switch saves and loads these words at these offsets");

// The running thread (the main thread's record from program start).
RuntimeThread* CurrentThread();
RuntimeThread* MainThread();
// Milliseconds of the clock that measures elapsed time (RuntimeMicroseconds
// / 1000, truncated): it neither stands still while the program waits nor
// jumps when the system clock is set.
int64_t ThreadClockMilliseconds();

// A new thread for the language Thread object, at the head of the thread
// list, on a fresh stack of at least `stackSize` bytes (never less than 256
// KiB, so that library calls made from it have room) that starts in `entry`.
// The entry is entered as if called, with no arguments, and must never
// return: it ends with EndCurrentThread.
RuntimeThread* CreateRuntimeThread(RuntimeObject* threadObject, int32_t stackSize, void (*entry)());
// Switches from the current thread to `target` at once; returns when some
// thread switches back to the caller's.
void SwitchToThread(RuntimeThread* target);
// Called first on a new thread's stack (the switch that started it is
// complete only then).
void ThreadStarted();
// Moves the current thread from the thread list to the dead-thread list and
// switches to the next thread; never returns. Its stack is unmapped by a
// later yield of another thread.
[[noreturn]] void EndCurrentThread();
// Gives the other threads their turn: switches to the next thread that is
// due (or sleeps until one is), then frees the dead threads.
void YieldToOtherThreads();

// Lets the current thread sleep for the given milliseconds while other
// threads run.
void ThreadSleep(int32_t milliseconds);

// The wake time of a thread that no clock wakes.
const int64_t kNeverWakes = INT64_MAX;
// Waits in line for `resource`, which another thread holds, until
// HandOver gives it to the current thread: runs the background tasks that
// are due, then lets the other threads run, and the process sleep while
// none of them is due, until the next background task is due or the
// resource is handed over. True once it was handed over: the caller holds
// it. Without a current thread (the program has ended) nobody can hand it
// over: the tasks run until `held(resource)` is false, and the result is
// false (the caller takes it). A wait that nothing can end uses no
// processor.
bool WaitForHandOver(const void* resource, bool (*held)(const void* resource));
// Gives `resource` to the thread that has waited for it longest, which is
// due now and stops waiting; the caller makes it the holder. Null, and
// nothing changed, when no thread waits for it.
RuntimeThread* HandOver(const void* resource);
// Spins for the given milliseconds without letting another thread run.
void BusyWaitMilliseconds(int32_t milliseconds);
// The thread list, newest first (the main thread last).
RuntimeThread* ThreadListHead();

// The dispatcher task (every tick while a thread other than the current
// one is due): yields unless the debugger holds it. Created with the first
// thread; its GTK timeout follows the threads' wake times at every switch,
// and is removed while the current thread is the only one.
void StartThreadDispatcher();
void DebuggerSuspendThreadDispatcher();
void DebuggerResumeThreadDispatcher();

// At the end of the program, on the main thread: takes the main thread's
// record out of the thread list. Called from another thread it is reported
// and does nothing.
void EndMainThread();
