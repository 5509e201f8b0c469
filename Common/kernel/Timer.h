// The language's Timer class: a GTK timeout in milliseconds that fires the
// timer's Action event once (ModeSingle) or repeatedly (ModeMultiple).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/RuntimeObject.h"

enum : int32_t { ModeOff = 0, ModeSingle = 1, ModeMultiple = 2 };

// Compiled images read and write these fields through the generic
// accessors, whose parameter words are the offsets.
struct TimerObject {
    RuntimeObject header;
    TimerObject* nextTimer;  // the timer list, newest first
    int32_t mode;
    int32_t period;          // milliseconds
    int32_t lastReset;       // milliseconds
    int32_t enabled;
    uint32_t timeoutID;      // 0: no GTK timeout
    int32_t reserved[2];
};
static_assert(sizeof(TimerObject) == 56, "a Timer instance is 56 bytes");
static_assert(offsetof(TimerObject, nextTimer) == 24 && offsetof(TimerObject, mode) == 28 &&
                  offsetof(TimerObject, period) == 32 && offsetof(TimerObject, lastReset) == 36 &&
                  offsetof(TimerObject, enabled) == 40 && offsetof(TimerObject, timeoutID) == 44,
              "Timer field offsets");

ObjectDefinition* TimerClass();
// Milliseconds on the tick clock (ticks * 50 / 3, wrapped to 32 bits).
int32_t TimerMilliseconds();
// The time of the last mode change (0 when none), kept for a polled
// dispatch that nothing uses on this platform.
int32_t TimerNextDueTime();

extern "C" {
void timerModeSetter(RuntimeObject* timer, int32_t offset, int32_t mode);
void timerPeriodSetter(RuntimeObject* timer, int32_t offset, int32_t period);
void RuntimeTimerReset(RuntimeObject* timer);
}
