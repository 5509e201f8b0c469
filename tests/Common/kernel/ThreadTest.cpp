// Cooperative threads in-process: Thread objects of a subclass whose Run
// handler is a test function, switched by the runtime on the test's own
// stack and on stacks of their own.
#include "Common/kernel/ThreadClass.h"

#include "Common/kernel/BackgroundTask.h"
#include "Common/kernel/CriticalSectionClass.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/RuntimeThread.h"
#include "Common/kernel/SemaphoreClass.h"
#include "Common/kernel/StackChecker.h"
#include "Common/kernel/ThreadStack.h"
#include "support/AlertRecorder.h"
#include "support/CompiledSubclass.h"
#include "support/FreshProcess.h"
#include "support/RaiseRecorder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

namespace {

std::map<RuntimeObject*, std::function<void(RuntimeObject*)>> gRunHandlers;
std::string gLog;

void RunHandler(RuntimeObject* thread)
{
    gRunHandlers[thread](thread);
}

// A Thread whose Run event calls `run`; the caller owns one reference.
RuntimeObject* NewThread(std::function<void(RuntimeObject*)> run)
{
    static CompiledSubclass threadSubclass(ThreadClass());
    threadSubclass.Handle(0, (void*)RunHandler);
    RuntimeObject* thread = threadSubclass.New();
    gRunHandlers[thread] = std::move(run);
    return thread;
}

// Lets the threads run until none is left.
void FinishThreads()
{
    while (DebuggerThreadCount() > 0) ThreadSleep(0);
    ThreadSleep(0);  // frees the last one
}

// Lets every thread end (their handlers use the test's variables), then
// releases the Thread.
void Release(RuntimeObject* thread)
{
    FinishThreads();
    gRunHandlers.erase(thread);
    RuntimeUnlockObject(thread);
}

// Seconds on the monotonic clock.
double WallSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

// The processor time this process has used (user and system), in seconds.
double UsedSeconds()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return (double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           (double)(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class ThreadTest : public ::testing::Test {
protected:
    void SetUp() override { gLog.clear(); }
    void TearDown() override
    {
        FinishThreads();
        EXPECT_EQ(CurrentThread(), MainThread());
        EXPECT_EQ(0, CountThreadStacks());
    }
};

TEST_F(ThreadTest, TheClassesCarryTheirLayoutsMembersAndTheDebuggerRows)
{
    ObjectDefinition* thread = ThreadClass();
    EXPECT_EQ(string("Thread"), thread->className);
    EXPECT_EQ(36, thread->objectSize);
    ASSERT_TRUE(thread->methods);
    EXPECT_EQ(string("Run"), thread->methods->name);
    EXPECT_STREQ("threadRun", thread->methods->record.implementations[0].entryName);
    ASSERT_TRUE(thread->hooks);
    EXPECT_EQ(string("Run"), thread->hooks->name);
    InstanceVariable* stackSize = thread->GetPropertyListHead();
    ASSERT_TRUE(stackSize && stackSize->Next());
    EXPECT_EQ(string("StackSize"), stackSize->name);
    EXPECT_STREQ("ThreadGetStackSize", stackSize->getterName);
    EXPECT_STREQ("ThreadSetStackSize", stackSize->setterName);
    EXPECT_EQ(string("ThreadID"), stackSize->Next()->name);
    EXPECT_EQ(nullptr, stackSize->Next()->setter) << "read-only";
    EXPECT_EQ((void*)DebuggerThreadCount, resolveRelocEntry(string("DebuggerThreadCount"))->code);
    EXPECT_EQ((void*)DebuggerThreadLookup, resolveRelocEntry(string("DebuggerThreadLookup"))->code);

    EXPECT_EQ(string("Semaphore"), SemaphoreClass()->className);
    EXPECT_EQ(28, SemaphoreClass()->objectSize);
    ASSERT_TRUE(SemaphoreClass()->methods && SemaphoreClass()->methods->Next());
    EXPECT_STREQ("Semaphore_Signal", SemaphoreClass()->methods->record.implementations[0].entryName);
    EXPECT_STREQ("semaphore_release", SemaphoreClass()->methods->Next()->record.implementations[0].entryName);
    EXPECT_EQ(string("CriticalSection"), CriticalSectionClass()->className);
    EXPECT_EQ(32, CriticalSectionClass()->objectSize);
    ASSERT_TRUE(CriticalSectionClass()->methods && CriticalSectionClass()->methods->Next());
    EXPECT_STREQ("criticalsection_enter", CriticalSectionClass()->methods->record.implementations[0].entryName);
    EXPECT_STREQ("criticalsection_leave",
                 CriticalSectionClass()->methods->Next()->record.implementations[0].entryName);
}

// Run switches to the new thread at once; the thread holds a reference to
// its object while it runs, and is listed for the debugger.
TEST_F(ThreadTest, RunStartsTheThreadAtOnceAndItEndsAtItsNextTurn)
{
    int32_t idInside = 0;
    RuntimeObject* thread = NewThread([&](RuntimeObject* self) {
        gLog += "runs ";
        idInside = ThreadGetID(self, 0);
        threadRun(self);  // running already: nothing
        ThreadSleep(0);
        gLog += "again ";
    });
    EXPECT_EQ(0, ThreadGetID(thread, 0));
    threadRun(thread);
    gLog += "returned ";
    EXPECT_EQ("runs returned ", gLog);
    EXPECT_EQ((int32_t)(uintptr_t)ThreadListHead(), idInside);
    EXPECT_EQ(idInside, ThreadGetID(thread, 0));
    EXPECT_EQ(2, thread->refCount);
    EXPECT_EQ(1, DebuggerThreadCount());
    RuntimeObject* listed = DebuggerThreadLookup(0);
    EXPECT_EQ(thread, listed);
    RuntimeUnlockObject(listed);
    EXPECT_EQ(nullptr, DebuggerThreadLookup(1));

    ThreadSleep(0);
    EXPECT_EQ("runs returned again ", gLog);
    EXPECT_EQ(0, ThreadGetID(thread, 0));
    EXPECT_EQ(1, thread->refCount);
    EXPECT_EQ(0, DebuggerThreadCount());
    Release(thread);
}

TEST_F(ThreadTest, AFinishedThreadsStackIsFreedByTheNextYieldOfAnotherThread)
{
    RuntimeObject* thread = NewThread([](RuntimeObject*) { gLog += "ran "; });
    threadRun(thread);
    EXPECT_EQ("ran ", gLog);
    EXPECT_EQ(1, CountThreadStacks()) << "dead, not freed yet";
    ThreadSleep(0);
    EXPECT_EQ(0, CountThreadStacks());
    Release(thread);
}

// Whatever size was asked for, the stack holds at least 256 KiB above the
// overflow room, and an inaccessible page lies below it; the stack limit
// follows the running thread.
TEST_F(ThreadTest, AThreadRunsOnAGuardedStackOfAtLeast256KiB)
{
    RuntimeThread seen = {};
    uintptr_t frame = 0, limit = 0;
    RuntimeObject* thread = NewThread([&](RuntimeObject*) {
        seen = *CurrentThread();
        frame = (uintptr_t)__builtin_frame_address(0);
        limit = GetStackLimit();
    });
    ThreadSetStackSize(thread, 28, 16384);
    const uintptr_t mainLimit = GetStackLimit();
    threadRun(thread);
    EXPECT_EQ(mainLimit, GetStackLimit());
    EXPECT_EQ(seen.stackBase, limit);
    EXPECT_GE(seen.stackTop - seen.stackBase, kMinimumThreadStackSize);
    EXPECT_TRUE(frame > seen.stackBase && frame < seen.stackTop);
    const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    const uintptr_t mapping = (uintptr_t)seen.stackMapping;
    EXPECT_EQ(mapping + page + kThreadStackOverflowRoom, seen.stackBase);

    // The mapping's first page allows no access.
    std::ifstream maps("/proc/self/maps");
    std::string line, guard;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        uintptr_t from = 0, to = 0;
        char dash;
        std::string permissions;
        fields >> std::hex >> from >> dash >> to >> permissions;
        if (from <= mapping && mapping < to) guard = permissions;
    }
    EXPECT_EQ("---p", guard);
    Release(thread);
}

TEST_F(ThreadTest, StackSizeReadsBackAsSetAndCannotChangeWhileTheThreadRuns)
{
    RaiseRecorder raises;
    int32_t sizeInside = 0;
    RuntimeObject* thread = NewThread([&](RuntimeObject* self) {
        ThreadSetStackSize(self, 28, 99999);
        sizeInside = ThreadGetStackSize(self, 28);
    });
    EXPECT_EQ(kDefaultThreadStackSize, ThreadGetStackSize(thread, 28));
    const struct {
        int32_t set, read;
    } cases[] = {{20000, 20000}, {0, 16384}, {-5, 16384}, {300000, 300000}};
    for (const auto& c : cases) {
        ThreadSetStackSize(thread, 28, c.set);
        EXPECT_EQ(c.read, ThreadGetStackSize(thread, 28)) << c.set;
    }
    threadRun(thread);
    EXPECT_EQ(std::vector<std::string>{"ThreadAlreadyRunningException"}, raises.raised());
    EXPECT_EQ(300000, sizeInside);
    Release(thread);
}

// A suspended thread is created but not switched to; the running count
// leaves it out. Resumed, it starts at the next switch.
TEST_F(ThreadTest, ASuspendedThreadDoesNotStartWhenRun)
{
    RuntimeObject* thread = NewThread([](RuntimeObject*) { gLog += "ran "; });
    ThreadSetSuspended(thread, 32, 1);
    EXPECT_EQ(1, ThreadGetSuspended(thread, 32));
    threadRun(thread);
    EXPECT_EQ("", gLog);
    EXPECT_NE(0, ThreadGetID(thread, 0));
    EXPECT_EQ(1, RunningThreadCount()) << "the main thread only";
    ThreadSetSuspended(thread, 32, 0);
    EXPECT_EQ(2, RunningThreadCount());
    ThreadSleep(0);
    EXPECT_EQ("ran ", gLog);
    Release(thread);
}

// There are no priorities: each switch goes to the next thread of the list
// (newest first, the main thread last) that is due.
TEST_F(ThreadTest, ThreadsThatYieldTakeTurnsInListOrder)
{
    std::vector<RuntimeObject*> threads;
    for (const char* name : {"a", "b", "c"}) {
        threads.push_back(NewThread([name](RuntimeObject*) {
            for (int i = 0; i < 2; ++i) {
                gLog += name + std::to_string(i) + " ";
                ThreadSleep(0);
            }
        }));
        threadRun(threads.back());
    }
    FinishThreads();
    EXPECT_EQ("a0 b0 a1 c0 b1 c1 ", gLog);
    for (RuntimeObject* thread : threads) Release(thread);
}

// While no thread is due the whole process sleeps until the first wakes.
TEST_F(ThreadTest, TheThreadThatWakesFirstRunsFirst)
{
    const int64_t start = ThreadClockMilliseconds();
    int64_t threadWoke = 0;
    RuntimeObject* thread = NewThread([&](RuntimeObject*) {
        ThreadSleep(30);
        threadWoke = ThreadClockMilliseconds();
        gLog += "thread ";
    });
    threadRun(thread);
    ThreadSleep(100);
    gLog += "main ";
    EXPECT_EQ("thread main ", gLog);
    EXPECT_GE(threadWoke - start, 30);
    EXPECT_GE(ThreadClockMilliseconds() - start, 100);
    Release(thread);
}

TEST_F(ThreadTest, BusyWaitingLetsNoOtherThreadRun)
{
    RuntimeObject* thread = NewThread([](RuntimeObject*) {
        ThreadSleep(0);
        gLog += "ran ";
    });
    threadRun(thread);
    const int64_t start = ThreadClockMilliseconds();
    BusyWaitMilliseconds(20);
    EXPECT_GE(ThreadClockMilliseconds() - start, 20);
    EXPECT_EQ("", gLog);
    Release(thread);
}

// The dispatcher task, run by TriggerBackgroundTasks once per tick, yields
// to the other threads unless the debugger holds it.
TEST_F(ThreadTest, TheDispatcherYieldsUnlessTheDebuggerHoldsIt)
{
    bool stop = false;
    RuntimeObject* thread = NewThread([&](RuntimeObject*) {
        while (!stop) {
            gLog += "turn ";
            ThreadSleep(0);
        }
    });
    threadRun(thread);
    EXPECT_EQ("turn ", gLog);
    DebuggerSuspendThreadDispatcher();
    BusyWaitMilliseconds(40);
    TriggerBackgroundTasks();
    EXPECT_EQ("turn ", gLog);
    DebuggerResumeThreadDispatcher();
    BusyWaitMilliseconds(40);
    TriggerBackgroundTasks();
    EXPECT_EQ("turn turn ", gLog);
    stop = true;
    Release(thread);
}

// The main thread holds the section twice; the thread waits in Enter (giving
// the background tasks their turns) until both Leave calls are made.
TEST_F(ThreadTest, CriticalSectionsAndSemaphoresWaitThroughTheBackgroundTasks)
{
    RuntimeObject* section = CreateInstance(CriticalSectionClass());
    RuntimeObject* semaphore = CreateInstance(SemaphoreClass());
    RuntimeObject* thread = NewThread([&](RuntimeObject*) {
        criticalsection_leave(section);  // not the owner: nothing
        criticalsection_enter(section);
        gLog += "entered ";
        criticalsection_leave(section);
        Semaphore_Signal(semaphore);
        gLog += "signalled ";
    });
    criticalsection_enter(section);
    criticalsection_enter(section);
    Semaphore_Signal(semaphore);
    threadRun(thread);
    criticalsection_leave(section);
    ThreadSleep(40);
    EXPECT_EQ("", gLog);
    criticalsection_leave(section);
    ThreadSleep(40);
    EXPECT_EQ("entered ", gLog);
    semaphore_release(semaphore);  // yields: the thread takes it
    EXPECT_EQ("entered signalled ", gLog);
    Release(thread);
    semaphore_release(semaphore);

    // A background task that was due releases the semaphore the main thread
    // waits for: the wait ends then, not at the task's next turn, 10 s on.
    struct Releaser : BackgroundTask {
        RuntimeObject* semaphore;
        int runs = 0;
        explicit Releaser(RuntimeObject* released) : BackgroundTask(600), semaphore(released) {}
        void PerformTask() override
        {
            if (runs++ == 0) semaphore_release(semaphore);
        }
    };
    Semaphore_Signal(semaphore);
    {
        Releaser releaser(semaphore);
        const int64_t start = ThreadClockMilliseconds();
        Semaphore_Signal(semaphore);
        EXPECT_LT(ThreadClockMilliseconds() - start, 5000);
        EXPECT_EQ(releaser.runs, 1);
    }
    semaphore_release(semaphore);
    RuntimeUnlockObject(section);
    RuntimeUnlockObject(semaphore);
}

// A Release or Leave that finds a thread waiting hands the semaphore or
// section over: it stays held, by the waiter, and whoever asks for it next
// (the thread that let it go, or one started after) waits until the waiter
// lets go. Each holder counts itself in while it holds, and gives the other
// threads their turns meanwhile: two at once would show.
TEST_F(ThreadTest, WhatWasHandedOverHasOneHolder)
{
    for (const bool section : {true, false}) {
        for (const bool laterThread : {false, true}) {
            SCOPED_TRACE(std::string(section ? "a critical section" : "a semaphore") +
                         (laterThread ? ", asked for by a thread started after" : ", asked for again at once"));
            gLog.clear();
            RuntimeObject* lock = CreateInstance(section ? CriticalSectionClass() : SemaphoreClass());
            const auto take = [&] { section ? criticalsection_enter(lock) : Semaphore_Signal(lock); };
            const auto letGo = [&] { section ? criticalsection_leave(lock) : semaphore_release(lock); };
            int holders = 0, mostHolders = 0;
            const auto hold = [&](const char* name) {
                take();
                mostHolders = std::max(mostHolders, ++holders);
                gLog += name;
                ThreadSleep(30);
                --holders;
                letGo();
            };

            take();
            RuntimeObject* waiter = NewThread([&](RuntimeObject*) { hold("waiter "); });
            threadRun(waiter);
            const auto waiting = [&] {
                RuntimeThread* record = reinterpret_cast<ThreadObject*>(waiter)->running;
                return record && record->waitingFor == lock;
            };
            for (int turn = 0; turn < 1000 && !waiting(); ++turn) ThreadSleep(0);
            ASSERT_TRUE(waiting()) << "the waiter waits in line";
            letGo();

            RuntimeObject* later = nullptr;
            if (laterThread) {
                later = NewThread([&](RuntimeObject*) { hold("later "); });
                threadRun(later);
            } else {
                hold("again ");
            }
            FinishThreads();
            EXPECT_EQ(mostHolders, 1) << "one holder at a time";
            EXPECT_EQ(gLog, laterThread ? "waiter later " : "waiter again ") << "the waiter first";
            if (later) Release(later);
            Release(waiter);
            RuntimeUnlockObject(lock);
        }
    }
}

// A thousand threads wait in line for a semaphore that each holds for 20
// ms. Each Release hands it to the thread that came first and wakes no
// other: between hand-overs the process sleeps.
TEST_F(ThreadTest, AReleaseHandsOverToTheFirstWaiterAlone)
{
    const int kWaiters = 1000;
    // Waking every waiter at each Release takes a fifth of a processor, and
    // half of one under the emulator; handing over to one takes a twentieth
    // under the emulator, and less on a loaded machine, where the process
    // gets less of the processor for the same work.
    const double kMostProcessorShare = 0.20;
    RuntimeObject* semaphore = CreateInstance(SemaphoreClass());
    int holdMilliseconds = 20;
    std::vector<int> order;
    std::vector<RuntimeObject*> threads;
    Semaphore_Signal(semaphore);
    for (int i = 0; i < kWaiters; ++i) {
        threads.push_back(NewThread([&, i](RuntimeObject*) {
            Semaphore_Signal(semaphore);
            order.push_back(i);
            ThreadSleep(holdMilliseconds);
            semaphore_release(semaphore);
        }));
        threadRun(threads.back());
    }
    EXPECT_TRUE(order.empty()) << "all wait";

    // About a second of hand-overs.
    const double wallStart = WallSeconds(), usedStart = UsedSeconds();
    semaphore_release(semaphore);
    while (order.size() < 50) ThreadSleep(50);
    const double share = (UsedSeconds() - usedStart) / (WallSeconds() - wallStart);
    holdMilliseconds = 0;
    FinishThreads();

    std::vector<int> expected(kWaiters);
    for (int i = 0; i < kWaiters; ++i) expected[i] = i;
    EXPECT_EQ(order, expected) << "in the order they came";
    EXPECT_LT(share, kMostProcessorShare);
    for (RuntimeObject* thread : threads) Release(thread);
    RuntimeUnlockObject(semaphore);
}

TEST_F(ThreadTest, ANilThreadIsReportedAndNotTouched)
{
    AlertRecorder alerts;
    EXPECT_EQ(0, ThreadGetStackSize(nullptr, 28));
    ThreadSetStackSize(nullptr, 28, 5);
    EXPECT_EQ(0, ThreadGetID(nullptr, 24));
    EXPECT_EQ(0, ThreadGetSuspended(nullptr, 32));
    ThreadSetSuspended(nullptr, 32, 1);
    ASSERT_EQ(5u, alerts.count());
    for (const RecordedAlert& alert : alerts.alerts()) EXPECT_EQ("thread", alert.condition);
}

TEST_F(ThreadTest, EndingTheMainThreadFromAnotherThreadIsReported)
{
    AlertRecorder alerts;
    RuntimeObject* thread = NewThread([](RuntimeObject*) { EndMainThread(); });
    threadRun(thread);
    EXPECT_TRUE(alerts.firedOnce("../Common/ClassLib/RuntimeThread", 335, "this == sCurrentThread"));
    EXPECT_EQ(MainThread(), CurrentThread());
    Release(thread);
}

// Thread A takes a critical section or a semaphore and ends holding it
// while C waits; then B, started after A ended, asks for it too. A section
// names its owner by the thread's record: A's section stays held for good,
// and B never becomes its owner, even when B's record could take the
// address A's had (no other thread started first). A semaphore names no
// owner: when another thread releases it, C has it before B.
TEST(ThreadDeathTest, NobodyTakesWhatAnEndedThreadHeldBeforeThoseWaitingForIt)
{
    for (const bool section : {true, false}) {
        for (const bool sleeperFirst : {false, true}) {
            SCOPED_TRACE(std::string(section ? "a critical section" : "a semaphore") +
                         (sleeperFirst ? ", a sleeping thread started first" : ""));
            RunInFreshProcess([section, sleeperFirst] {
                RuntimeObject* lock = CreateInstance(section ? CriticalSectionClass() : SemaphoreClass());
                const auto take = [&] { section ? criticalsection_enter(lock) : Semaphore_Signal(lock); };
                const auto letGo = [&] { section ? criticalsection_leave(lock) : semaphore_release(lock); };
                if (sleeperFirst) threadRun(NewThread([](RuntimeObject*) { ThreadSleep(1000000); }));
                int32_t endedID = 0;
                RuntimeObject* a = NewThread([&](RuntimeObject* self) {
                    take();
                    endedID = ThreadGetID(self, 0);
                    ThreadSleep(0);  // C comes to wait meanwhile
                });
                threadRun(a);
                const auto taker = [&](const char* name) {
                    return NewThread([&, name](RuntimeObject*) {
                        take();
                        gLog += name;
                        letGo();
                    });
                };
                RuntimeObject* c = taker("c ");
                threadRun(c);
                while (ThreadGetID(a, 0) != 0) ThreadSleep(0);
                ThreadSleep(0);  // A's stack and record are freed
                RuntimeObject* b = taker("b ");
                threadRun(b);
                for (int turn = 0; turn < 10; ++turn) ThreadSleep(0);

                EXPECT_EQ(gLog, "") << "nobody took it";
                RuntimeThread* bRecord = reinterpret_cast<ThreadObject*>(b)->running;
                RuntimeThread* cRecord = reinterpret_cast<ThreadObject*>(c)->running;
                ASSERT_TRUE(bRecord && cRecord);
                EXPECT_EQ(bRecord->waitingFor, lock);
                EXPECT_EQ(cRecord->waitingFor, lock);
                if (section) {
                    EXPECT_NE((int32_t)(uintptr_t)bRecord, endedID) << "B's record has an address of its own";
                    const CriticalSectionObject* fields = reinterpret_cast<CriticalSectionObject*>(lock);
                    EXPECT_EQ(fields->count, 1);
                    EXPECT_EQ((int32_t)(uintptr_t)fields->owner, endedID) << "held for good";
                } else {
                    semaphore_release(lock);
                    while (DebuggerThreadCount() > (sleeperFirst ? 1 : 0)) ThreadSleep(0);
                    EXPECT_EQ(gLog, "c b ") << "in the order they came";
                }
            });
        }
    }
}

}  // namespace
