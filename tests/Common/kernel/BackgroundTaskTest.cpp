// Background tasks, pollables and the wait-cursor and command-stop state.
#include "Common/kernel/BackgroundTask.h"

#include "Common/Linux/GTKHelper.h"

#include "Universal/Toolbox.h"

#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>
#include <glib.h>
#include <time.h>

#include <string>

namespace {

std::string gLog;

class LoggingTask : public BackgroundTask {
public:
    LoggingTask(char label, int32_t period) : BackgroundTask(period), mLabel(label) {}
    void PerformTask() override
    {
        gLog += mLabel;
        if (mDeleteOnRun) {
            BackgroundTask* victim = mDeleteOnRun;
            mDeleteOnRun = nullptr;
            delete victim;
        }
    }
    BackgroundTask* mDeleteOnRun = nullptr;

private:
    char mLabel;
};

void SleepTicks(int ticks)
{
    const uint32_t start = QZ::TickCount();
    while (QZ::TickCount() - start < (uint32_t)ticks) {
        timespec pause = {0, 2000000};
        nanosleep(&pause, nullptr);
    }
}

TEST(BackgroundTaskTest, TriggerRunsDueTasksNewestFirstAndSkipsThemUntilTheirPeriodPassed)
{
    gLog.clear();
    // Tasks of the process (the threads' dispatcher, once started) stay.
    const bool others = HasBackgroundTask();
    {
        // a's period is long enough that no stall of a loaded machine
        // reaches it; its passing is simulated by moving the last run back.
        LoggingTask a('a', 600);
        LoggingTask b('b', 0);  // due at every trigger
        EXPECT_TRUE(HasBackgroundTask());
        TriggerBackgroundTasks();
        EXPECT_EQ(gLog, "ba");
        TriggerBackgroundTasks();
        EXPECT_EQ(gLog, "bab") << "a ran moments ago";
        a.mLastRun -= 600;
        TriggerBackgroundTasks();
        EXPECT_EQ(gLog, "babba");
    }
    EXPECT_EQ(HasBackgroundTask(), others);
    TriggerBackgroundTasks();
    EXPECT_EQ(gLog, "babba") << "deleted tasks leave the list";
}

TEST(BackgroundTaskTest, ATaskThatDeletesAnotherDuringTheWalkStaysInsideTheList)
{
    gLog.clear();
    LoggingTask* a = new LoggingTask('a', 0);
    LoggingTask* b = new LoggingTask('b', 0);
    LoggingTask c('c', 0);
    c.mDeleteOnRun = b;
    b->mDeleteOnRun = a;  // never runs: b goes first
    // The walk goes down the list as it is after each task: c, then c again
    // at the place b left, then a; never past the end. c's second visit runs
    // it only when the tick has not moved on since the walk began (its last
    // run is the tick read after its first call), which a loaded machine
    // cannot promise.
    TriggerBackgroundTasks();
    EXPECT_TRUE(gLog == "cca" || gLog == "ca") << gLog;
    delete a;
}

// The GTK timeout runs a task by itself, period * 1000 / 60 ms apart,
// without touching the tick of its last triggered run.
TEST(BackgroundTaskTest, TheTimeoutRunsTheTaskRepeatedly)
{
    gLog.clear();
    LoggingTask task('t', 1);
    EXPECT_EQ(task.mLastRun, 0u);
    const uint32_t start = QZ::TickCount();
    while (gLog.size() < 3 && QZ::TickCount() - start < 1200) g_main_context_iteration(nullptr, TRUE);
    EXPECT_EQ(gLog, "ttt");
    EXPECT_EQ(task.mLastRun, 0u);
}

TEST(BackgroundTaskTest, BusyFlagAfterFifteenIdleTicksUnlessWaitCursorsAreDisabled)
{
    StaveOffBusyCursor();
    StaveOffBusyCursor();
    EXPECT_EQ(DisableAutoWaitCursor(), 1);
    SleepTicks(17);
    TriggerBackgroundTasks();
    EXPECT_FALSE(IsBusyCursorDue());
    EXPECT_EQ(EnableAutoWaitCursor(), 0);
    TriggerBackgroundTasks();
    EXPECT_TRUE(IsBusyCursorDue());
    EXPECT_TRUE(StaveOffBusyCursor()) << "clears the busy flag and says it was set";
    EXPECT_FALSE(IsBusyCursorDue());
    EXPECT_FALSE(StaveOffBusyCursor());
}

struct LoggingPollable : Pollable {
    explicit LoggingPollable(char l) : label(l) {}
    void Poll() override
    {
        gLog += label;
        if (removeOnPoll) RemoveFromPollableList(removeOnPoll);
    }
    char label;
    Pollable* removeOnPoll = nullptr;
};

TEST(BackgroundTaskTest, PollablesArePolledLastAddedFirstAndMayRemoveThemselves)
{
    gLog.clear();
    PollPollableList();
    EXPECT_EQ(gLog, "");
    LoggingPollable a('a'), b('b'), c('c');
    EXPECT_EQ(AddToPollableList(&a), 1);
    EXPECT_EQ(AddToPollableList(&b), 2);
    EXPECT_EQ(AddToPollableList(&c), 3);
    c.removeOnPoll = &c;
    b.removeOnPoll = &a;
    // Down the list as it is after each poll: c, b, then b again at index 0.
    PollPollableList();
    EXPECT_EQ(gLog, "cbb");
    gLog.clear();
    PollPollableList();
    EXPECT_EQ(gLog, "b");
    RemoveFromPollableList(&a);  // not listed: nothing happens
    b.removeOnPoll = &b;
    PollPollableList();
    gLog.clear();
    PollPollableList();
    EXPECT_EQ(gLog, "");
}

// The flag is whether Escape is down, as the key snooper saw it go down
// and up.
TEST(BackgroundTaskTest, CommandStopFollowsTheEscapeKey)
{
    GdkEventKey escape = {};
    escape.keyval = GDK_KEY_Escape;
    EXPECT_FALSE(CheckCommandStop());
    escape.type = GDK_KEY_PRESS;
    GTKHelper::KeySnooperCallBack(nullptr, &escape, nullptr);
    EXPECT_TRUE(CheckCommandStop()) << "Escape is down";
    EXPECT_TRUE(CheckCommandStop()) << "and stays down until it is released";
    escape.type = GDK_KEY_RELEASE;
    GTKHelper::KeySnooperCallBack(nullptr, &escape, nullptr);
    EXPECT_FALSE(CheckCommandStop());
    ClearCommandStop();
    EXPECT_FALSE(CheckCommandStop());
}

}  // namespace
