// Periodic and deferred work on the one OS thread: background tasks (run
// by a GTK timeout and on demand by TriggerBackgroundTasks), pollable
// objects (polled once per main-loop turn), the auto wait-cursor counters
// and the command-stop state.
#pragma once

#include <stdint.h>

#include <glib.h>

#include "Universal/SimpleVector.h"

// Work with a period in ticks (1/60 s). The GTK timeout and
// TriggerBackgroundTasks run a task independently of each other.
class BackgroundTask {
public:
    // Starts a GTK timeout of period * 1000 / 60 milliseconds that keeps
    // running, and appends the task to the list of tasks.
    explicit BackgroundTask(int32_t period);
    virtual ~BackgroundTask();
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;

    virtual void PerformTask() = 0;

    // Replaces the GTK timeout with one of `milliseconds` from now that
    // keeps running; none when negative. TriggerBackgroundTasks goes on
    // running the task by its period either way.
    void RestartTimeout(int32_t milliseconds);
    // The GTK timeout's interval for the period: period * 1000 / 60.
    int32_t PeriodMilliseconds() const;

    guint mTimeoutID;  // 0: no timeout
    uint32_t mLastRun;  // tick of the last run from TriggerBackgroundTasks; 0 at first
    int32_t mPeriod;    // ticks
};

// Runs every task that is due, the last created first.
void TriggerBackgroundTasks();
bool HasBackgroundTask();
// Milliseconds until TriggerBackgroundTasks has a task other than `except`
// to run (0: one is due now), rounded up; -1 when there is none.
int64_t MillisecondsUntilNextBackgroundTask(const BackgroundTask* except);

// The application has been busy for more than 15 ticks since the last sign
// of activity (unless wait cursors are disabled).
bool IsBusyCursorDue();
// Records activity now; true (and the busy flag cleared) when it was set.
bool StaveOffBusyCursor();

// Sets the command-stop flag to whether Escape is down and returns it.
bool CheckCommandStop();
// Handles pending GTK events without waiting, then CheckCommandStop().
bool HasCommandStop();
void ClearCommandStop();

// Objects polled once per main-loop turn.
class Pollable {
public:
    virtual void Poll() = 0;

protected:
    ~Pollable() {}
};

// Appends the object; returns the new count.
long AddToPollableList(Pollable* pollable);
// Removes the last occurrence (nothing when absent).
void RemoveFromPollableList(Pollable* pollable);
// Polls every object, the last added first.
void PollPollableList();

extern "C" {
// Raise and lower the nesting count that disables the wait cursor; each
// returns the new count.
int32_t DisableAutoWaitCursor();
int32_t EnableAutoWaitCursor();
}
