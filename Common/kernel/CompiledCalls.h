// Calls from the runtime into compiled event handlers.
//
// An event fired while compiled code waits for the runtime call that fires
// it (Open from RuntimeRegisterAppObject, Close from Quit) is called
// directly: an exception its handler leaves unhandled goes on to the
// handlers of that compiled caller. An event fired on the runtime's own
// account (from a GTK timeout, a signal, the main loop's turn) is called
// through a barrier frame (CompiledCodeBarrier.h), above which the search
// for a handler does not go.
#pragma once

#include "Common/kernel/CompiledCodeBarrier.h"

template <class Result, class... Arguments>
inline Result CallEventHandler(void* handler, Arguments... arguments)
{
    return reinterpret_cast<Result (*)(Arguments...)>(handler)(arguments...);
}

template <class Result, class... Arguments>
inline Result CallEventHandlerFromRuntime(void* handler, Arguments... arguments)
{
    return CallCompiledCode(reinterpret_cast<Result (*)(Arguments...)>(handler), arguments...);
}
