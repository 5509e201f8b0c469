/*
 * Runs a timer object's Action event from GLib timeouts. Setting Mode or Period replaces the
 * pending timeout; when it expires, the main loop calls FireTimer, which runs the handler and
 * decides whether the timeout repeats. timeoutID ties these together: it names the timer's current
 * timeout, with 0 for none, and has to be updated wherever a timeout starts or ends.
 */
#include "Common/kernel/Timer.h"

#include <math.h>

#include <glib.h>

#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/CompiledCalls.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Universal/FailedAssertion.h"
#include "Universal/Toolbox.h"

namespace {

TimerObject* sTimerList;  // newest first
int32_t sNextDueTime;

ObjectHookTemplate sTimerEvents[] = {
    {0, "Action", nullptr, nullptr, nullptr, 0},
};

TimerObject* Fields(RuntimeObject* object)
{
    return reinterpret_cast<TimerObject*>(object);
}

gboolean FireTimer(gpointer data);

void StopTimeout(TimerObject* timer)
{
    // 0 is not a valid GLib source ID, so a timer without a timeout must not reach
    // g_source_remove.
    if (timer->timeoutID) g_source_remove(timer->timeoutID);
    timer->timeoutID = 0;
}

void StartTimeout(TimerObject* timer)
{
    timer->timeoutID = g_timeout_add((guint)timer->period, FireTimer, timer);
}

gboolean FireTimer(gpointer data)
{
    TimerObject* timer = static_cast<TimerObject*>(data);
    // The ID is taken before the handler runs, because the handler may put another one into
    // timeoutID.
    const guint thisTimeout = g_source_get_id(g_main_current_source());
    if (!timer->enabled) {
        // Returning FALSE makes GLib remove the source, so its ID must be forgotten or StopTimeout
        // would later remove a source that is gone. Mode keeps its value; setting Mode or Period
        // starts a timeout again.
        timer->timeoutID = 0;
        return FALSE;
    }
    void* handler = FindObjectCode(&timer->header, sTimerEvents[0].hook);
    if (timer->mode != ModeMultiple) {
        // A single-shot timer is off before its handler runs.
        timer->timeoutID = 0;
        timer->mode = ModeOff;
    }
    // The handler may drop the last other reference to the timer, whose fields are still read
    // afterwards.
    RuntimeLockObject(&timer->header);
    if (handler) CallEventHandlerFromRuntime<void>(handler, &timer->header);
    // Keep this timeout only while it is still the timer's own: a handler
    // that sets Mode or Period has started a new one, and two would fire.
    const bool keep = timer->mode == ModeMultiple && timer->timeoutID == thisTimeout;
    // The unlock may destroy the timer, so keep has to be worked out before it.
    RuntimeUnlockObject(&timer->header);
    return keep ? TRUE : FALSE;
}

void ConstructTimer(RuntimeObject* object)
{
    TimerObject* timer = Fields(object);
    // A new timer has a period of one second but no timeout; timerModeSetter starts one.
    timer->period = 1000;
    timer->timeoutID = 0;
    timer->lastReset = TimerMilliseconds();
    sNextDueTime = timer->lastReset;
    timer->enabled = 1;
    timer->nextTimer = sTimerList;
    sTimerList = timer;
}

void DestroyTimer(RuntimeObject* object)
{
    TimerObject* timer = Fields(object);
    // Walking the links rather than the timers lets the head be unlinked in the same way as a
    // later entry.
    for (TimerObject** link = &sTimerList; *link; link = &(*link)->nextTimer) {
        if (*link == timer) {
            *link = timer->nextTimer;
            break;
        }
    }
    // The timeout holds a plain pointer to the timer and would fire into freed memory if it
    // outlived it.
    StopTimeout(timer);
}

}  // namespace

int32_t TimerMilliseconds()
{
    // A tick counts as 50/3 milliseconds, so 3 ticks give 50 and 60 ticks give 1000.
    const double milliseconds = (double)QZ::TickCount() * 50.0 / 3.0;
    // The value wraps at 32 bits and turns negative in its upper half: 3000000000 becomes
    // -1294967296.
    return (int32_t)(uint32_t)(uint64_t)fmod(milliseconds, 4294967296.0);
}

int32_t TimerNextDueTime()
{
    return sNextDueTime;
}

ObjectDefinition* TimerClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[] = {
        {0, "Mode", &integerType, (void*)intGetter, "intGetter", (void*)timerModeSetter, "timerModeSetter",
         offsetof(TimerObject, mode), 0},
        {0, "Period", &integerType, (void*)intGetter, "intGetter", (void*)timerPeriodSetter,
         "timerPeriodSetter", offsetof(TimerObject, period), 0},
        {0, "Enabled", &booleanType, (void*)intGetter, "intGetter", (void*)intSetter, "intSetter",
         offsetof(TimerObject, enabled), 0},
    };
    static PropertyMethod methods[1];
    methods[0].Init();
    methods[0].name = "Reset";
    methods[0].flags = 0;
    methods[0].unavailablePlatforms = 0;
    methods[0].implementations[0].function = (void*)RuntimeTimerReset;
    methods[0].implementations[0].entryName = "RuntimeTimerReset";
    static ObjectConstantTemplate constants[] = {
        {0, "ModeOff", 1, "0"},
        {0, "ModeSingle", 1, "1"},
        {0, "ModeMultiple", 1, "2"},
    };

    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.objectSize = sizeof(TimerObject);
    definition.constructor = ConstructTimer;
    definition.destructor = DestroyTimer;
    definition.SetPropertyListHead(FillInstances(properties, 3));
    definition.methods = FillMethods(methods, 1);
    FillHooks(&definition, sTimerEvents, 1);
    FillConstants(&definition, constants, 3);
    definition.className = string("Timer");
    return &definition;
}

extern "C" void timerModeSetter(RuntimeObject* object, int32_t, int32_t mode)
{
    if (!object) return;
    TimerObject* timer = Fields(object);
    // Setting Mode starts a full period afresh, even when the value is the same as before.
    timer->mode = mode;
    timer->lastReset = TimerMilliseconds();
    StopTimeout(timer);
    if (mode != ModeOff) StartTimeout(timer);
    sNextDueTime = timer->lastReset;
}

extern "C" void timerPeriodSetter(RuntimeObject* object, int32_t, int32_t period)
{
    if (!object) return;
    TimerObject* timer = Fields(object);
    // A negative period would turn into a huge unsigned interval in StartTimeout, so 0 and less
    // become 1 millisecond.
    timer->period = period <= 0 ? 1 : period;
    // The old timeout has to go first: StartTimeout overwrites timeoutID, and the old one could
    // then no longer be stopped.
    StopTimeout(timer);
    if (timer->mode != ModeOff) StartTimeout(timer);
}

extern "C" void RuntimeTimerReset(RuntimeObject* object)
{
    if (!object) {
        DisplayRuntimeError(4, "../Common/RunTimer", 297, "obj", nullptr);
        return;
    }
    Fields(object)->lastReset = TimerMilliseconds();
}
