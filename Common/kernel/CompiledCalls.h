// Calls from the runtime into compiled code on its own account: event
// handlers, timer actions and the like. Every such call goes through here.
#pragma once

template <class Result, class... Arguments>
inline Result CallEventHandler(void* handler, Arguments... arguments)
{
    return reinterpret_cast<Result (*)(Arguments...)>(handler)(arguments...);
}
