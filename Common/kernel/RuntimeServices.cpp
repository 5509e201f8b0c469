// Small services compiled code calls directly: the clocks, the loop
// checkpoint, the application object and one step of event handling.
#include "Common/kernel/Application.h"
#include "Common/kernel/BackgroundTask.h"
#include "Common/kernel/RuntimeMain.h"
#include "Common/kernel/RuntimeThread.h"
#include "Universal/Toolbox.h"

#include <time.h>

namespace {

uint32_t sLastCheckpoint;
uint32_t sLastCancelPoll;

}  // namespace

extern "C" {

int32_t RuntimeTicks()
{
    return (int32_t)QZ::TickCount();
}

double RuntimeMicroseconds()
{
    // Elapsed time: a clock that neither stands still while the program
    // waits nor jumps when the system clock is set.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec * 1e6 + (double)now.tv_nsec / 1e3;
}

void RuntimeBackgroundTask()
{
    const uint32_t tick = QZ::TickCount();
    if (tick == sLastCheckpoint) return;
    sLastCheckpoint = tick;
    TriggerBackgroundTasks();
    if (tick < sLastCancelPoll || tick - sLastCancelPoll > 60) {
        CheckCommandStop();
        sLastCancelPoll = tick;
    }
    sLastCheckpoint = QZ::TickCount();
}

RuntimeObject* getAppObject()
{
    RuntimeLockObject(gApplicationObject);
    return gApplicationObject;
}

int32_t getUserCancelled()
{
    return HasCommandStop() ? 1 : 0;
}

void RuntimeDoEvents(RuntimeObject*, int32_t milliseconds)
{
    ModalEvents(false);
    if (milliseconds >= 0) ThreadSleep(milliseconds);
}

}  // extern "C"
