#include "Common/kernel/BackgroundTask.h"

#include <gtk/gtk.h>

#include "Common/Linux/GTKHelper.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/Toolbox.h"

namespace {

SimpleVector<BackgroundTask*> sTasks;
SimpleVector<Pollable*> sPollables;

int32_t sDisableAutoWaitCursor;
uint32_t sLastActivity;
bool sBusy;
bool sCommandStop;

const long kEscapeKeyCode = 53;

gboolean RunTaskFromTimeout(gpointer data)
{
    GSource* timeout = g_main_current_source();
    static_cast<BackgroundTask*>(data)->PerformTask();
    // A task that replaced or removed its timeout (or was deleted) meanwhile
    // ended this one: it is not set to fire again, which would only wake the
    // main loop once more.
    return timeout && g_source_is_destroyed(timeout) ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

// Ticks until TriggerBackgroundTasks runs the task (0 or less: it is due).
// A task that never ran is due at once; ticks wrap, so distances are
// compared, not positions.
int64_t TicksUntilDue(const BackgroundTask* task, uint32_t now)
{
    if (task->mLastRun == 0) return 0;
    return (int64_t)task->mPeriod - (int32_t)(now - task->mLastRun);
}

}  // namespace

BackgroundTask::BackgroundTask(int32_t period) : mTimeoutID(0), mLastRun(0), mPeriod(period)
{
    RestartTimeout(PeriodMilliseconds());
    sTasks.push_back(this);
}

void BackgroundTask::RestartTimeout(int32_t milliseconds)
{
    if (mTimeoutID) g_source_remove(mTimeoutID);
    mTimeoutID = milliseconds >= 0 ? g_timeout_add((guint)milliseconds, RunTaskFromTimeout, this) : 0;
}

int32_t BackgroundTask::PeriodMilliseconds() const
{
    // A negative period waits as long as a zero one: not at all.
    if (mPeriod <= 0) return 0;
    const int64_t milliseconds = (int64_t)mPeriod * 1000 / 60;
    return milliseconds < INT32_MAX ? (int32_t)milliseconds : INT32_MAX;
}

BackgroundTask::~BackgroundTask()
{
    if (mTimeoutID) g_source_remove(mTimeoutID);
    mTimeoutID = 0;
    sTasks.deleteItem(this, false);
}

void TriggerBackgroundTasks()
{
    const uint32_t now = QZ::TickCount();
    if (sDisableAutoWaitCursor <= 0 && !sBusy && now - sLastActivity > 15) sBusy = true;
    // A task may delete itself or others: the count is read again each step.
    for (unsigned long i = sTasks.count; i-- > 0;) {
        if (i >= sTasks.count) continue;
        BackgroundTask* task = sTasks.items[i];
        if (TicksUntilDue(task, now) <= 0) {
            task->PerformTask();
            // The task may be gone; find it again before writing to it.
            for (unsigned long j = 0; j < sTasks.count; ++j) {
                if (sTasks.items[j] == task) {
                    task->mLastRun = QZ::TickCount();
                    break;
                }
            }
        }
    }
}

bool HasBackgroundTask()
{
    return sTasks.count > 0;
}

int64_t MillisecondsUntilNextBackgroundTask(const BackgroundTask* except)
{
    const uint32_t now = QZ::TickCount();
    int64_t soonest = -1;
    for (unsigned long i = 0; i < sTasks.count; ++i) {
        const BackgroundTask* task = sTasks.items[i];
        if (task == except) continue;
        const int64_t ticks = TicksUntilDue(task, now);
        // A tick is 1000/60 ms: rounded up, the wait never ends before the
        // task is due (at worst a tick after).
        const int64_t wait = ticks <= 0 ? 0 : (ticks * 1000 + 59) / 60;
        if (soonest < 0 || wait < soonest) soonest = wait;
    }
    return soonest;
}

bool IsBusyCursorDue()
{
    return sBusy;
}

bool StaveOffBusyCursor()
{
    sLastActivity = QZ::TickCount();
    if (!sBusy) return false;
    sBusy = false;
    return true;
}

bool CheckCommandStop()
{
    sCommandStop = GTKHelper::IsKeyDown(kEscapeKeyCode);
    return sCommandStop;
}

bool HasCommandStop()
{
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    return CheckCommandStop();
}

void ClearCommandStop()
{
    sCommandStop = false;
}

long AddToPollableList(Pollable* pollable)
{
    sPollables.push_back(pollable);
    return (long)sPollables.count;
}

void RemoveFromPollableList(Pollable* pollable)
{
    sPollables.deleteItem(pollable, false);
}

void PollPollableList()
{
    for (unsigned long i = sPollables.count; i-- > 0;) {
        if (i >= sPollables.count) continue;
        sPollables.items[i]->Poll();
    }
}

extern "C" int32_t DisableAutoWaitCursor()
{
    QZ_ENTRY_FRAME();
    return ++sDisableAutoWaitCursor;
}

extern "C" int32_t EnableAutoWaitCursor()
{
    QZ_ENTRY_FRAME();
    return --sDisableAutoWaitCursor;
}
