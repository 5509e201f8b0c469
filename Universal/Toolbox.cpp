#include "Universal/Toolbox.h"

#include "Universal/RuntimeHooks.h"

#include <time.h>

namespace QZ {

uint32_t TickCount()
{
    // Elapsed time, not CPU or wall-clock time: setting the clock must not
    // make ticks jump.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Whole numbers: a floating-point product could land just below a tick.
    uint64_t ticks = (uint64_t)now.tv_sec * 60 + (uint64_t)now.tv_nsec * 60 / 1000000000;
    return (uint32_t)ticks;
}

uint32_t GetDblTime()
{
    static bool sKnown;
    static uint32_t sTicks;
    if (!sKnown) {
        // Before GTK is up (or without the runtime) there is no setting to
        // read; GTK's own default of 400 ms stands in until there is.
        const int set = gRuntimeHooks.doubleClickMilliseconds ? gRuntimeHooks.doubleClickMilliseconds() : -1;
        const int milliseconds = set < 0 ? 400 : set;
        // 0.06 ticks per millisecond, truncated, without x87 rounding.
        uint32_t ticks = milliseconds > 0 ? (uint32_t)milliseconds * 6 / 100 : 0;
        if (set < 0) return ticks;
        sTicks = ticks;
        sKnown = true;
    }
    return sTicks;
}

void SysBeep(short /*duration*/)
{
    if (gRuntimeHooks.beep) gRuntimeHooks.beep();
}

}  // namespace QZ
