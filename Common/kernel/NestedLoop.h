// An event loop run inside a call, until a condition holds, a signal comes
// or time is up: drag detection, drags, pop-up menus and modal dialogs wait
// this way. Between events it blocks in GLib's main context instead of
// spinning, and timers, background tasks and other windows go on meanwhile.
#pragma once

#include <glib-object.h>

class NestedLoop {
public:
    enum End { kConditionMet, kSignalled, kTimedOut };

    NestedLoop();
    ~NestedLoop();
    NestedLoop(const NestedLoop&) = delete;
    NestedLoop& operator=(const NestedLoop&) = delete;

    // Ends the loop once `condition(data)` answers true; it is asked before
    // the first wait and after every event.
    void EndWhen(bool (*condition)(void* data), void* data);
    // Ends the loop when `instance` emits `signal`, or is finalized.
    void EndOnSignal(gpointer instance, const char* signal);
    // Ends the loop `milliseconds` after Run starts.
    void EndAfter(unsigned milliseconds);
    // Asks the condition at least this often, also when no event comes (for
    // states that GTK reports no event about).
    void PollEvery(unsigned milliseconds);

    // Runs until one of the ends above; says which one (the condition wins
    // when several hold at once, then the signal).
    End Run();

private:
    static gboolean OnSignal(gpointer loop);
    static gboolean OnTimeout(gpointer loop);
    static gboolean OnPoll(gpointer loop);
    static void OnFinalized(gpointer loop, GObject* instance);
    void Disconnect();

    bool (*mCondition)(void*);
    void* mConditionData;
    gpointer mInstance;
    gulong mHandler;
    int mTimeout;  // milliseconds; below 0: none
    unsigned mPoll;  // milliseconds; 0: none
    bool mSignalled;
    bool mTimedOut;
};
