// The nested event loop: each of its ends, timers running inside it, and
// the signal connection it leaves behind (none). GLib's main context needs
// no display.
#include "Common/kernel/NestedLoop.h"

#include <gtest/gtest.h>

#include <gio/gio.h>

namespace {

// Generous: a loop that fails to end fails the test by this limit.
const unsigned kSafety = 60000;

gboolean Count(gpointer data)
{
    ++*static_cast<int*>(data);
    return TRUE;
}

gboolean SetFlag(gpointer data)
{
    *static_cast<bool*>(data) = true;
    return FALSE;
}

bool IsSet(void* data)
{
    return *static_cast<bool*>(data);
}

gboolean Cancel(gpointer data)
{
    g_cancellable_cancel(G_CANCELLABLE(data));
    return FALSE;
}

gboolean Unref(gpointer data)
{
    g_object_unref(data);
    return FALSE;
}

TEST(NestedLoopTest, EndsAfterItsTimeWithTimersRunningMeanwhile)
{
    int ticks = 0;
    const guint timer = g_timeout_add(5, Count, &ticks);
    bool never = false;
    NestedLoop loop;
    loop.EndWhen(IsSet, &never);
    loop.EndAfter(100);
    EXPECT_EQ(loop.Run(), NestedLoop::kTimedOut);
    EXPECT_GT(ticks, 0);
    g_source_remove(timer);
}

TEST(NestedLoopTest, EndsWhenTheConditionHolds)
{
    bool done = false;
    g_timeout_add(20, SetFlag, &done);
    NestedLoop loop;
    loop.EndWhen(IsSet, &done);
    loop.EndAfter(kSafety);
    EXPECT_EQ(loop.Run(), NestedLoop::kConditionMet);

    // A condition that already holds ends the loop before it waits.
    bool ran = false;
    const guint idle = g_idle_add(SetFlag, &ran);
    EXPECT_EQ(loop.Run(), NestedLoop::kConditionMet);
    EXPECT_FALSE(ran);
    g_source_remove(idle);
}

// A condition that no event changes: it holds on its fifth question.
bool FifthTime(void* data)
{
    return ++*static_cast<int*>(data) >= 5;
}

TEST(NestedLoopTest, PollingAsksTheConditionWithoutEvents)
{
    int asked = 0;
    NestedLoop loop;
    loop.EndWhen(FifthTime, &asked);
    loop.PollEvery(5);
    loop.EndAfter(kSafety);
    EXPECT_EQ(loop.Run(), NestedLoop::kConditionMet);
    EXPECT_EQ(asked, 5);
}

TEST(NestedLoopTest, EndsOnASignalAndLetsGoOfItsInstance)
{
    GCancellable* cancellable = g_cancellable_new();
    {
        NestedLoop loop;
        loop.EndOnSignal(cancellable, "cancelled");
        loop.EndAfter(kSafety);
        g_timeout_add(20, Cancel, cancellable);
        EXPECT_EQ(loop.Run(), NestedLoop::kSignalled);
    }
    // The loop is gone: a later emission must not reach it.
    g_cancellable_reset(cancellable);
    g_cancellable_cancel(cancellable);

    NestedLoop loop;
    loop.EndOnSignal(cancellable, "cancelled");
    loop.EndAfter(kSafety);
    g_timeout_add(20, Unref, cancellable);
    EXPECT_EQ(loop.Run(), NestedLoop::kSignalled) << "a finalized instance ends the loop too";
}

}  // namespace
