// The stacks of cooperative threads: mapped memory with an inaccessible
// guard page below, so that a thread that runs past its stack faults at once
// instead of writing over the heap.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct RuntimeThread;

// Every thread stack is at least this large, whatever the Thread asked for:
// GTK, printf and the runtime's own frames called from a thread need room.
const size_t kMinimumThreadStackSize = 256 * 1024;

// Below the stack base, where the stack checker stops compiled code, every
// thread stack keeps this much more: raising stackOverflowException and
// reporting it (the unhandled-exception event, a dialog) runs there.
const size_t kThreadStackOverflowRoom = 64 * 1024;

// Maps a zero-filled stack of at least `size` bytes (rounded up to whole
// pages, never below the minimum) above the overflow room and a guard page,
// and sets the thread's mapping, stack base and stack top. False when no
// memory could be had.
bool MapThreadStack(RuntimeThread* thread, int32_t size);
// Gives the stack back; only for a thread none of whose frames can run again.
void UnmapThreadStack(RuntimeThread* thread);
// Stacks mapped and not given back yet.
long CountThreadStacks();
