// Cooperative threads end to end: an application image (images/
// threads_image.c) runs threads through the runtime executable and prints
// what happens; the cases below read its one run.
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>

namespace {

typedef std::vector<std::string> Lines;

class ThreadsImage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!getenv("DISPLAY")) return;
        ScratchFolder folder;
        sResult = new ProgramResult(RunProgram(THREADS_IMAGE, THREADS_IMAGE, {}, folder.path()));
        sLines = new Lines(SplitLines(sResult->out));
    }
    static void TearDownTestSuite()
    {
        delete sResult;
        delete sLines;
        sResult = nullptr;
        sLines = nullptr;
    }
    void SetUp() override
    {
        if (!sResult) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    }

    static std::string Transcript() { return "output:\n" + sResult->out + "errors:\n" + sResult->err; }

    // Every line is printed once, and in this order (other lines may come
    // between them).
    static void ExpectInOrder(const Lines& expected)
    {
        long previous = -1;
        for (const std::string& line : expected) {
            const long at = std::find(sLines->begin(), sLines->end(), line) - sLines->begin();
            ASSERT_LT(at, (long)sLines->size()) << "missing: " << line << "\n" << Transcript();
            EXPECT_EQ(1, std::count(sLines->begin(), sLines->end(), line)) << line << "\n" << Transcript();
            EXPECT_GT(at, previous) << "out of order: " << line << "\n" << Transcript();
            previous = at;
        }
    }
    // The lines follow one another directly.
    static void ExpectBlock(const Lines& block)
    {
        EXPECT_NE(std::search(sLines->begin(), sLines->end(), block.begin(), block.end()), sLines->end())
            << Transcript();
    }

    static ProgramResult* sResult;
    static Lines* sLines;
};

ProgramResult* ThreadsImage::sResult;
Lines* ThreadsImage::sLines;

TEST_F(ThreadsImage, RunsToItsEnd)
{
    ASSERT_TRUE(sResult->exited) << "signal " << sResult->status << "\n" << Transcript();
    EXPECT_EQ(0, sResult->status) << Transcript();
    ASSERT_FALSE(sLines->empty()) << Transcript();
    EXPECT_EQ("run returned, threads left 0", sLines->back()) << Transcript();
    // In the sanitizer build the address sanitizer follows every switch of
    // stacks and has nothing to report.
    EXPECT_EQ(std::string::npos, sResult->err.find("ASan")) << Transcript();
    EXPECT_EQ(std::string::npos, sResult->err.find("Sanitizer")) << Transcript();
}

TEST_F(ThreadsImage, ANewThreadRunsToItsFirstSleepBeforeRunReturns)
{
    ExpectBlock({"id before run 0", "run", "first thread runs", "run returned, id set 1"});
}

// The main thread waits in the semaphore's Signal while threads sleep 100 and
// 50 ms; the one that sleeps less wakes first, and the other releases the
// semaphore.
TEST_F(ThreadsImage, SleepingThreadsWakeInTheOrderOfTheirWakeTimes)
{
    ExpectInOrder({"first thread runs", "first thread woke", "main waits for the semaphore", "50 ms thread woke",
                   "600 ms thread woke", "main has the semaphore", "threads left 0"});
}

TEST_F(ThreadsImage, AFinishedThreadIsNoLongerRunning)
{
    ExpectBlock({"short thread runs", "short thread ended, id 0, threads left 0"});
}

// The main thread entered twice: the thread waits until it left twice; the
// thread's Leave of a section it does not own changes nothing.
TEST_F(ThreadsImage, ACriticalSectionEnteredTwiceNeedsTwoLeaves)
{
    ExpectInOrder({"thread waits for the section", "main leaves once", "main leaves again",
                   "thread entered the section", "main slept"});
}

// 16384 bytes were asked for and read back; the thread's real stack holds
// far more frames than that before the check stops it.
TEST_F(ThreadsImage, DeepRecursionRaisesStackOverflowOnTheMainThreadAndOnAThread)
{
    ExpectBlock({"main overflow: handler 1, stackOverflowException, deeper than 200 frames 1",
                 "thread stack size 16384",
                 "thread overflow: handler 1, stackOverflowException, deeper than 200 frames 1",
                 "stack size set while running: handler 1, ThreadAlreadyRunningException, size 16384"});
}

// The main thread waits inside a handler of its own while the thread raises:
// the thread's handler takes the first exception; the second, which the
// thread does not handle, goes to the UnhandledException event, not to the
// main thread's handler.
TEST_F(ThreadsImage, AnExceptionRaisedInAThreadStaysInThatThread)
{
    ExpectBlock({"thread handler 1, RuntimeException", "unhandled RuntimeException", "thread goes on",
                 "main handler 0, nothing"});
}

// A modal dialog on the main thread: the thread runs and a timer fires inside
// its loop; the thread closes the dialog. Then a modal dialog on a thread
// while the main loop runs: a timer of the main loop answers it and the
// thread goes on.
TEST_F(ThreadsImage, ModalDialogsAndTimersWorkWhileThreadsRun)
{
    ExpectInOrder({"main's dialog returned 42 after 5 thread loops, timer fired 1", "thread shows a dialog",
                   "main runs its loop", "timer answers the thread's dialog", "thread's dialog returned 7",
                   "run returned, threads left 0"});
}

}  // namespace
