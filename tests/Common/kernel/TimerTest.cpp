// The Timer class: GTK timeouts that fire the Action event.
#include "Common/kernel/Timer.h"

#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Universal/Toolbox.h"
#include "support/AlertRecorder.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <functional>

namespace {

// Drives real GLib timeouts through the timer's setters and checks the object's fields and the
// main context afterwards. NewTimer makes an object whose event slot leads to Action, which counts
// the firing in gFired and then hands the timer to gAction, the step the running test has
// installed. Timeouts fire while RunUntil turns the main context, so a test sets period and mode
// first and then runs the loop. The tests share both globals, and the fixture resets them before
// each test.
std::function<void(TimerObject*)> gAction;
int gFired;

void Action(RuntimeObject* timer)
{
    // Counted before gAction runs, so a handler finds its own firing included: gFired is 1 during
    // the first one.
    ++gFired;
    if (gAction) gAction(reinterpret_cast<TimerObject*>(timer));
}

// A Timer of a subclass that implements Action, as compiled code makes one.
TimerObject* NewTimer()
{
    static RuntimeClass* subclass = nullptr;
    // The class is built on the first call and kept for the life of the process; later timers
    // share it.
    if (!subclass) {
        RuntimeClass* base = LookupObjectDefinition(TimerClass());
        subclass = RuntimeNewClass(base, base->methodCount, base->interfaceCount, base->eventCount,
                                   base->staticMethodCount, base->propertyCount);
        // RuntimeNewClass is not given the instance size, so it is copied here; the new object
        // needs room for the fields of TimerObject.
        subclass->instanceSize = base->instanceSize;
        subclass->eventTable[0].function = (void*)Action;
    }
    return reinterpret_cast<TimerObject*>(RuntimeNewObject(subclass));
}

// Runs the main context until `done` holds or `ticks` pass (by default a
// deadline far beyond what a loaded machine needs).
void RunUntil(const std::function<bool()>& done, uint32_t ticks = 600)
{
    // Passing FALSE keeps an iteration from blocking, so the deadline holds even when no source
    // becomes ready. Running out of ticks is not reported, so callers check their condition again
    // afterwards.
    const uint32_t start = QZ::TickCount();
    while (!done() && QZ::TickCount() - start < ticks) g_main_context_iteration(nullptr, FALSE);
}

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gFired = 0;
        gAction = nullptr;
    }
    // The handlers capture locals of the test body by reference; dropping them here keeps a late
    // firing from reaching variables that no longer exist.
    void TearDown() override { gAction = nullptr; }
};

TEST_F(TimerTest, ANewTimerIsOffWithAPeriodOfOneSecond)
{
    RuntimeObject* timer = CreateInstance(TimerClass());
    TimerObject* fields = reinterpret_cast<TimerObject*>(timer);
    EXPECT_EQ(intGetter(timer, offsetof(TimerObject, mode)), ModeOff);
    EXPECT_EQ(intGetter(timer, offsetof(TimerObject, period)), 1000);
    EXPECT_EQ(intGetter(timer, offsetof(TimerObject, enabled)), 1);
    EXPECT_EQ(fields->timeoutID, 0u);
    EXPECT_EQ(TimerClass()->className, string("Timer"));
    EXPECT_EQ(TimerClass()->objectSize, 56);
    RuntimeUnlockObject(timer);
}

TEST_F(TimerTest, ASingleShotTimerFiresOnceAndIsOffInsideItsHandler)
{
    TimerObject* timer = NewTimer();
    int modeInHandler = -1;
    gAction = [&](TimerObject* t) { modeInHandler = intGetter(&t->header, offsetof(TimerObject, mode)); };
    // The period comes first: with the mode still off it starts no timeout, and the mode setter
    // then starts one with the 5 already in place.
    timerPeriodSetter(&timer->header, 32, 5);
    timerModeSetter(&timer->header, 28, ModeSingle);
    RunUntil([] { return gFired > 0; });
    EXPECT_EQ(gFired, 1);
    EXPECT_EQ(modeInHandler, ModeOff);
    EXPECT_EQ(timer->timeoutID, 0u);
    // Keeps the loop turning a little longer, so that a timeout that wrongly repeats gets the
    // chance to raise gFired to 2.
    RunUntil([] { return gFired > 1; }, 6);
    EXPECT_EQ(gFired, 1);
    RuntimeUnlockObject(&timer->header);
}

TEST_F(TimerTest, AMultipleTimerKeepsFiringAndRestartsWhenItsHandlerSetsTheModeAgain)
{
    TimerObject* timer = NewTimer();
    guint firstTimeout = 0;
    gAction = [&](TimerObject* t) {
        // The second firing notes the timeout it runs on and sets the same mode again, which has
        // to replace that timeout. Waiting for five firings then shows that the replacement fires
        // too.
        if (gFired == 2) {
            firstTimeout = t->timeoutID;
            timerModeSetter(&t->header, 28, ModeMultiple);
        }
    };
    timerPeriodSetter(&timer->header, 32, 2);
    timerModeSetter(&timer->header, 28, ModeMultiple);
    RunUntil([] { return gFired >= 5; });
    EXPECT_GE(gFired, 5);
    EXPECT_NE(timer->timeoutID, 0u);
    EXPECT_NE(timer->timeoutID, firstTimeout) << "a new timeout";
    EXPECT_EQ(g_main_context_find_source_by_id(nullptr, firstTimeout), nullptr) << "the old one is gone";
    timerModeSetter(&timer->header, 28, ModeOff);
    EXPECT_EQ(timer->timeoutID, 0u);
    RuntimeUnlockObject(&timer->header);
}

// A single-shot timer whose handler makes it a multiple one runs on the
// timeout the handler started, not on that one and its own as well.
TEST_F(TimerTest, ASingleShotTurnedMultipleInItsHandlerRunsOnOneTimeout)
{
    TimerObject* timer = NewTimer();
    guint firing = 0;
    gAction = [&](TimerObject* t) {
        if (gFired == 1) {
            // The ID comes from GLib's current source, not from timeoutID, so the check does not
            // depend on what that field holds during a single-shot firing.
            firing = g_source_get_id(g_main_current_source());
            timerModeSetter(&t->header, 28, ModeMultiple);
        }
    };
    timerPeriodSetter(&timer->header, 32, 2);
    timerModeSetter(&timer->header, 28, ModeSingle);
    RunUntil([] { return gFired >= 3; });
    EXPECT_GE(gFired, 3);
    EXPECT_EQ(g_main_context_find_source_by_id(nullptr, firing), nullptr);
    EXPECT_NE(g_main_context_find_source_by_id(nullptr, timer->timeoutID), nullptr);
    RuntimeUnlockObject(&timer->header);
}

TEST_F(TimerTest, ADisabledTimerStopsAtItsNextFiringUntilItsPeriodIsSetAgain)
{
    TimerObject* timer = NewTimer();
    timerPeriodSetter(&timer->header, 32, 2);
    timerModeSetter(&timer->header, 28, ModeMultiple);
    intSetter(&timer->header, offsetof(TimerObject, enabled), 0);
    // Clearing enabled leaves the started timeout in place. Its next firing finds the timer
    // disabled, ends the timeout and raises no event, hence timeoutID 0 with gFired still 0.
    RunUntil([&] { return timer->timeoutID == 0; });
    EXPECT_EQ(timer->timeoutID, 0u);
    EXPECT_EQ(gFired, 0);
    RunUntil([] { return gFired > 0; }, 6);
    EXPECT_EQ(gFired, 0);
    intSetter(&timer->header, offsetof(TimerObject, enabled), 1);
    // The mode is not set a second time: setting the period is enough to start a timeout for a
    // timer whose mode is still on.
    timerPeriodSetter(&timer->header, 32, 2);
    RunUntil([] { return gFired > 0; });
    EXPECT_GT(gFired, 0);
    RuntimeUnlockObject(&timer->header);
}

TEST_F(TimerTest, PeriodsOfZeroOrLessBecomeOneMillisecond)
{
    TimerObject* timer = NewTimer();
    timerPeriodSetter(&timer->header, 32, 0);
    EXPECT_EQ(timer->period, 1);
    timerPeriodSetter(&timer->header, 32, -50);
    EXPECT_EQ(timer->period, 1);
    EXPECT_EQ(timer->timeoutID, 0u) << "a timer that is off starts no timeout";
    RuntimeUnlockObject(&timer->header);
}

TEST_F(TimerTest, ReleasingARunningTimerRemovesItsTimeout)
{
    TimerObject* timer = NewTimer();
    timerModeSetter(&timer->header, 28, ModeMultiple);
    // Copied before the release, because the timer's own field must not be read once the object is
    // gone.
    const guint timeout = timer->timeoutID;
    // Without a live timeout here, the null lookup after the release would prove nothing.
    ASSERT_NE(g_main_context_find_source_by_id(nullptr, timeout), nullptr);
    RuntimeUnlockObject(&timer->header);
    EXPECT_EQ(g_main_context_find_source_by_id(nullptr, timeout), nullptr);
}

TEST_F(TimerTest, ResetRecordsTheTimeAndReportsANilTimer)
{
    TimerObject* timer = NewTimer();
    // Zeroed so that any other value afterwards must come from the reset.
    timer->lastReset = 0;
    RuntimeTimerReset(&timer->header);
    EXPECT_NE(timer->lastReset, 0);
    AlertRecorder alerts;
    RuntimeTimerReset(nullptr);
    EXPECT_TRUE(alerts.firedOnce("../Common/RunTimer", 297, "obj"));
    RuntimeUnlockObject(&timer->header);
}

}  // namespace
