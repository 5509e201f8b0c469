// Cooperative threads: the thread list, choosing the next thread, switching
// stacks, sleeping, the dispatcher task and the end of a thread.
#include "Common/kernel/RuntimeThread.h"

#include <errno.h>
#include <time.h>

#include <glib.h>

#include "Common/kernel/BackgroundTask.h"
#include "Common/kernel/RuntimeMain.h"
#include "Common/kernel/StackChecker.h"
#include "Common/kernel/ThreadStack.h"
#include "Universal/FailedAssertion.h"
#include "Universal/MemoryAllocator.h"

#ifdef QZ_SANITIZE
#include <sanitizer/common_interface_defs.h>
#endif

extern "C" {
void SwitchThreadContext(RuntimeThread* from, RuntimeThread* to);  // ThreadContextSwitch.S
double RuntimeMicroseconds();
}

namespace {

const char kThreadFile[] = "../Common/ClassLib/RuntimeThread";

// The main thread's record exists from program start: it is the current
// thread from then on and stays the last of the list.
RuntimeThread sMainThread;
RuntimeThread* sCurrentThread = &sMainThread;
RuntimeThread* sThreadList = &sMainThread;
RuntimeThread* sDeadThreads;
// Threads that ended owning a critical section: kept for good, so that no
// later thread comes to have the address the section names as its owner.
RuntimeThread* sEndedOwners;
// The order in which threads came to wait for a resource.
uint64_t sWaitTickets;
// The thread a switch left, until the switch is complete on the other side.
RuntimeThread* sLeftThread;

bool sDispatcherHeld;

// Arms the dispatcher's timeout for what the threads other than the
// current one need now (defined with the dispatcher below).
void ScheduleDispatcher();

void Unlink(RuntimeThread** list, RuntimeThread* thread)
{
    for (RuntimeThread** link = list; *link; link = &(*link)->next) {
        if (*link == thread) {
            *link = thread->next;
            thread->next = nullptr;
            return;
        }
    }
}

// A thread may run again once the clock has reached its wake time. (A wake
// time equal to now counts: with millisecond times, threads that yield with
// 0 ms would otherwise pass over one another within the same millisecond.)
bool IsDue(const RuntimeThread* thread, int64_t now)
{
    return thread->wakeTime <= now;
}

// The first due thread after `from`, round the list, `from` itself never.
RuntimeThread* ChooseNextThread(RuntimeThread* from, int64_t now)
{
    for (RuntimeThread* thread = from->next; thread; thread = thread->next) {
        if (IsDue(thread, now)) return thread;
    }
    for (RuntimeThread* thread = sThreadList; thread && thread != from; thread = thread->next) {
        if (IsDue(thread, now)) return thread;
    }
    return nullptr;
}

// Sleeps the whole process until the clock reaches `wakeTime` (for ever
// when it is kNeverWakes: nothing is left that could end the wait).
void SleepUntil(int64_t wakeTime)
{
    // A day at a time: a pause the system refuses would make this a spin.
    const int64_t kLongestPause = 24LL * 3600 * 1000;
    for (int64_t now = ThreadClockMilliseconds(); now < wakeTime; now = ThreadClockMilliseconds()) {
        const int64_t wait = wakeTime - now < kLongestPause ? wakeTime - now : kLongestPause;
        timespec pause = {(time_t)(wait / 1000), (long)(wait % 1000) * 1000000L};
        while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
        }
    }
}

// No thread is due: the one that wakes first (the first in list order on
// ties, the current thread included), after sleeping the whole process
// until it wakes.
RuntimeThread* WaitForEarliestThread()
{
    RuntimeThread* earliest = nullptr;
    for (RuntimeThread* thread = sThreadList; thread; thread = thread->next) {
        if (!earliest || thread->wakeTime < earliest->wakeTime) earliest = thread;
    }
    if (!earliest) {
        DisplayRuntimeError(4, kThreadFile, 1183, "thread", "There's no thread to switch to");
        return nullptr;
    }
    SleepUntil(earliest->wakeTime);
    return earliest;
}

// The switch is complete: tell the address sanitizer which stack we are on
// now, and learn the one we left (how the main thread's gets known).
void ArriveOnThread()
{
#ifdef QZ_SANITIZE
    const void* leftBottom = nullptr;
    size_t leftSize = 0;
    __sanitizer_finish_switch_fiber(sCurrentThread->sanitizerFakeStack, &leftBottom, &leftSize);
    if (sLeftThread && !sLeftThread->sanitizerStackSize) {
        sLeftThread->sanitizerStackBottom = leftBottom;
        sLeftThread->sanitizerStackSize = leftSize;
    }
#endif
    sLeftThread = nullptr;
    ScheduleDispatcher();
}

// GLib keeps the sources that an iteration of the main context is about to
// dispatch in one list per context. A thread that switches from inside a
// GTK callback leaves its iteration halfway through that list, and the
// thread it switches to may be halfway through its own, or start a new one:
// each would go on through a list the other changed. A nested iteration
// begins by dropping what is left of the list (the sources stay ready and
// are dispatched by a later iteration); doing the same at every switch
// made from inside a dispatch lets each thread find the list empty and end
// its dispatch when it resumes, as after a nested loop.
void LeaveMainContextDispatch()
{
    if (g_main_depth() == 0) return;
    gint priority;
    g_main_context_prepare(g_main_context_default(), &priority);
}

// Leaves `from` for `to`; returns when some thread switches back to `from`
// (never when `fromEnds`).
void Switch(RuntimeThread* from, RuntimeThread* to, bool fromEnds)
{
    LeaveMainContextDispatch();
    sCurrentThread = to;
    SetStackLimit(to->stackBase);
    sLeftThread = from;
#ifdef QZ_SANITIZE
    __sanitizer_start_switch_fiber(fromEnds ? nullptr : &from->sanitizerFakeStack, to->sanitizerStackBottom,
                                   to->sanitizerStackSize);
#else
    (void)fromEnds;
#endif
    SwitchThreadContext(from, to);
    ArriveOnThread();
}

void DeleteThread(RuntimeThread* thread)
{
    if (thread == sCurrentThread) {
        DisplayRuntimeError(4, kThreadFile, 342, "this != sCurrentThread", nullptr);
        return;
    }
    UnmapThreadStack(thread);
    if (thread->sectionsOwned > 0) {
        thread->next = sEndedOwners;
        sEndedOwners = thread;
        return;
    }
    delete thread;
}

void FreeDeadThreads()
{
    while (RuntimeThread* dead = sDeadThreads) {
        if (dead == sCurrentThread) {
            DisplayRuntimeError(4, kThreadFile, 1107, "sDeadThreadList != sCurrentThread", nullptr);
            return;
        }
        sDeadThreads = dead->next;
        DeleteThread(dead);
    }
}

// The yield, with the clock read once by the caller.
void YieldAt(int64_t now)
{
    RuntimeThread* from = sCurrentThread;
    if (!from) return;  // the program has ended
    RuntimeThread* next = ChooseNextThread(from, now);
    if (!next) next = WaitForEarliestThread();
    if (next && next != from) Switch(from, next, false);
    FreeDeadThreads();
}

// Lets the other threads run: every tick while one of them is due (or a
// dead thread waits to be freed), else once, when the first of them is due,
// and not at all while the current thread is the only one. A timeout that
// fired with nothing to do would only keep the main loop turning.
class ThreadBackgroundTask : public BackgroundTask {
public:
    ThreadBackgroundTask() : BackgroundTask(1), mArmedFor(kEveryTick) { LetTimeoutRecurse(); }
    void PerformTask() override
    {
        // A timeout armed for one wake time has done its work once that
        // time came.
        if (mArmedFor > 0 && ThreadClockMilliseconds() >= mArmedFor) mArmedFor = kSpent;
        if (!sDispatcherHeld) YieldToOtherThreads();
        Schedule();
    }
    void Schedule()
    {
        const int64_t now = ThreadClockMilliseconds();
        const int64_t wanted = NextRun(now);
        if (wanted == mArmedFor) return;
        mArmedFor = wanted;
        if (wanted == kNotArmed) {
            RestartTimeout(-1);
        } else if (wanted == kEveryTick) {
            RestartTimeout(PeriodMilliseconds());
        } else {
            // The clock of the wake times is the monotonic clock GLib's
            // timeouts run on, in whole milliseconds: the timeout fires when
            // the thread is due, not before.
            const int64_t wait = wanted - now;
            RestartTimeout(wait < INT32_MAX ? (int32_t)wait : INT32_MAX);
        }
        LetTimeoutRecurse();
    }

private:
    // What the timeout is armed for: nothing, every tick, or (above 0) the
    // wake time of the thread due first; kSpent after that timeout ran.
    static constexpr int64_t kNotArmed = -1;
    static constexpr int64_t kEveryTick = 0;
    static constexpr int64_t kSpent = -2;
    int64_t mArmedFor;

    static int64_t NextRun(int64_t now)
    {
        if (!sCurrentThread) return kNotArmed;  // the program has ended
        if (sDeadThreads) return kEveryTick;
        int64_t earliest = kNotArmed;
        for (RuntimeThread* thread = sThreadList; thread; thread = thread->next) {
            // A thread waiting for another to let something go is woken by
            // that thread, not by the clock.
            if (thread == sCurrentThread || thread->wakeTime == kNeverWakes) continue;
            if (IsDue(thread, now)) return kEveryTick;
            if (earliest == kNotArmed || thread->wakeTime < earliest) earliest = thread->wakeTime;
        }
        return earliest;
    }

    void LetTimeoutRecurse()
    {
        // A thread that yields from inside this timeout stays inside it until
        // it is switched back to. GTK would not run the timeout again
        // meanwhile, so a thread waiting in a modal loop there would keep
        // every other thread's loop from giving time to the threads.
        if (!mTimeoutID) return;
        if (GSource* source = g_main_context_find_source_by_id(nullptr, mTimeoutID))
            g_source_set_can_recurse(source, TRUE);
    }
};

ThreadBackgroundTask* sDispatcher;

void ScheduleDispatcher()
{
    if (sDispatcher) sDispatcher->Schedule();
}

}  // namespace

RuntimeThread* CurrentThread()
{
    return sCurrentThread;
}

RuntimeThread* MainThread()
{
    return &sMainThread;
}

RuntimeThread* ThreadListHead()
{
    return sThreadList;
}

int64_t ThreadClockMilliseconds()
{
    return (int64_t)(RuntimeMicroseconds() / 1000.0);
}

RuntimeThread* CreateRuntimeThread(RuntimeObject* threadObject, int32_t stackSize, void (*entry)())
{
    RuntimeThread* thread = new RuntimeThread();
    if (!MapThreadStack(thread, stackSize)) {
        delete thread;
        HandleMemoryFull(kMemFullFatal);
        return nullptr;
    }
    thread->threadObject = threadObject;
    // The entry is entered by the switch's return, with the stack as a call
    // leaves it: aligned, and a return address of 0 that nothing uses. Its
    // frame pointer of 0 ends the frame chain there.
    uintptr_t* top = reinterpret_cast<uintptr_t*>(thread->stackTop);
    top[-1] = 0;
    top[-2] = (uintptr_t)entry;
    thread->savedStackPointer = (uintptr_t)(top - 2);
    thread->next = sThreadList;
    sThreadList = thread;
    ScheduleDispatcher();  // a suspended thread starts at a later switch
    return thread;
}

void SwitchToThread(RuntimeThread* target)
{
    if (target && target != sCurrentThread) Switch(sCurrentThread, target, false);
}

void ThreadStarted()
{
    ArriveOnThread();
}

void EndCurrentThread()
{
    RuntimeThread* self = sCurrentThread;
    Unlink(&sThreadList, self);
    self->next = sDeadThreads;
    sDeadThreads = self;
    RuntimeThread* next = sThreadList ? ChooseNextThread(sThreadList, ThreadClockMilliseconds()) : nullptr;
    if (!next) next = WaitForEarliestThread();
    if (next) Switch(self, next, true);
    // No thread is left to run anything.
    ExitAfterFailure();
}

void YieldToOtherThreads()
{
    YieldAt(ThreadClockMilliseconds());
}

void ThreadSleep(int32_t milliseconds)
{
    if (!sCurrentThread) {
        DisplayRuntimeError(4, kThreadFile, 477, "sCurrentThread", "We don't have any threads here!");
        return;
    }
    const int64_t now = ThreadClockMilliseconds();
    sCurrentThread->wakeTime = now + milliseconds;
    YieldAt(now);
}

bool WaitForHandOver(const void* resource, bool (*held)(const void* resource))
{
    RuntimeThread* self = sCurrentThread;
    if (!self) {
        // The program has ended: no thread is left to hand it over, only
        // the tasks can let it go.
        while (held(resource)) TriggerBackgroundTasks();
        return false;
    }
    self->waitingFor = resource;
    self->waitTicket = ++sWaitTickets;
    self->handedOver = false;
    const int64_t wakeBefore = self->wakeTime;
    while (!self->handedOver) {
        TriggerBackgroundTasks();
        // The tasks let other threads run, and may have let it go
        // themselves: then it is this thread's already.
        if (self->handedOver) break;
        // Until the next background task is due, only a hand-over can end
        // the wait: the thread is not due before then, and with no other
        // thread due the process sleeps.
        const int64_t now = ThreadClockMilliseconds();
        const int64_t nextTask = MillisecondsUntilNextBackgroundTask(sDispatcher);
        const int64_t wake = nextTask < 0 ? kNeverWakes : now + nextTask;
        if (sDispatcherHeld) {
            // No other thread may run: only the tasks can end the wait.
            SleepUntil(wake);
            continue;
        }
        self->wakeTime = wake;
        YieldAt(now);
    }
    self->wakeTime = wakeBefore;
    self->handedOver = false;
    return true;
}

RuntimeThread* HandOver(const void* resource)
{
    // One waiter, the first that came: waking them all would have each of
    // them look and wait again, at every hand-over.
    RuntimeThread* first = nullptr;
    for (RuntimeThread* thread = sThreadList; thread; thread = thread->next) {
        if (thread->waitingFor == resource && (!first || thread->waitTicket < first->waitTicket)) first = thread;
    }
    if (!first) return nullptr;
    first->waitingFor = nullptr;
    first->handedOver = true;
    const int64_t now = ThreadClockMilliseconds();
    if (first->wakeTime > now) first->wakeTime = now;
    // A loop waiting in GTK (the main loop, a modal one) gives it its turn.
    ScheduleDispatcher();
    return first;
}

void BusyWaitMilliseconds(int32_t milliseconds)
{
    const int64_t start = ThreadClockMilliseconds();
    while (ThreadClockMilliseconds() < start + milliseconds) {
    }
}

void StartThreadDispatcher()
{
    if (!sDispatcher) sDispatcher = new ThreadBackgroundTask();
}

void DebuggerSuspendThreadDispatcher()
{
    sDispatcherHeld = true;
}

void DebuggerResumeThreadDispatcher()
{
    sDispatcherHeld = false;
}

void EndMainThread()
{
    if (sCurrentThread != &sMainThread) {
        DisplayRuntimeError(4, kThreadFile, 335, "this == sCurrentThread", nullptr);
        return;
    }
    Unlink(&sThreadList, &sMainThread);
    sCurrentThread = nullptr;
    ScheduleDispatcher();
}
