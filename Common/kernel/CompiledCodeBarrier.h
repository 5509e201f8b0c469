// Where the runtime calls into compiled code from outside it.
//
// A raised language exception finds its handler by walking the chain of
// frame pointers up from the raise. Below compiled code the chain runs
// through the runtime's own frames (kept standard on purpose), but above the
// point where the runtime entered compiled code it may run through library
// frames (GTK, glib, libc) built without frame pointers, where the saved
// values are not frames at all. So every place that enters compiled code on
// its own account (the image's entry, GTK callbacks, timers, thread entries)
// does it through a recorded barrier frame, and the walk stops, unhandled,
// when it reaches one: a handler above the barrier belongs to code that did
// not call the raiser.
//
// Barriers are recorded in the barrier function's own frame and unlinked in
// any order, so cooperative threads that switch stacks while inside compiled
// code keep theirs.
#pragma once

#include <stdint.h>

// One recorded barrier: lives in the frame of the function that enters
// compiled code, for as long as that call lasts.
class CompiledCodeBarrier {
public:
    // `frame` is the frame of the function that makes the call (pass
    // __builtin_frame_address(0)); compiled code called from it lies below.
    explicit CompiledCodeBarrier(void* frame);
    ~CompiledCodeBarrier();
    CompiledCodeBarrier(const CompiledCodeBarrier&) = delete;
    CompiledCodeBarrier& operator=(const CompiledCodeBarrier&) = delete;

private:
    friend uintptr_t FindCompiledCodeBarrierAbove(uintptr_t frame);
    CompiledCodeBarrier* mNewer;
    CompiledCodeBarrier* mOlder;
    uintptr_t mFrame;
};

// Calls compiled code (a plain cdecl function) through a barrier frame: its
// own. Use it for every call into compiled code that does not come from a
// compiled caller: event handlers fired from GTK callbacks, timers, thread
// entries, the image's entry.
template <typename Result, typename... Parameters, typename... Arguments>
__attribute__((noinline)) Result CallCompiledCode(Result (*function)(Parameters...), Arguments... arguments)
{
    CompiledCodeBarrier barrier(__builtin_frame_address(0));
    return function(arguments...);
}

// The walk's check: the lowest barrier frame above `frame` (the innermost
// barrier on the stack that holds `frame`), or 0 when there is none.
uintptr_t FindCompiledCodeBarrierAbove(uintptr_t frame);
