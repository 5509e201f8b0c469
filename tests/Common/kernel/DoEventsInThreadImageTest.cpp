// DoEvents called from a thread sleeps and lets the other threads run, and
// runs no event handler: a Timer's Action runs on the main thread, however
// the thread it would have run on sleeps. An application image
// (images/doevents_in_thread_image.c) runs the cases under its main loop and
// prints one line each; the cases below read its one run. A handler run on
// the thread waited for ever for a semaphore that thread held: the run is
// killed past a deadline, so a hang fails instead of stopping the suite.
#include "support/ProgramRun.h"
#include "support/Run32.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

// Far beyond what the run takes on a loaded machine under the emulator
// (it runs some 6 s of cases after GTK has started).
const int kKillSeconds = 240;

class DoEventsInAThread : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!getenv("DISPLAY")) return;
        ScratchFolder folder;
        std::vector<std::string> words = {"timeout", "-s", "KILL", std::to_string(kKillSeconds)};
        for (const std::string& word : Launch32Prefix()) words.push_back(word);
        words.push_back(DOEVENTS_IN_THREAD_IMAGE);
        sResult = new ProgramResult(RunCommand("timeout", words, folder.path()));
    }
    static void TearDownTestSuite()
    {
        delete sResult;
        sResult = nullptr;
    }
    void SetUp() override
    {
        if (!sResult) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    }

    static std::string Transcript() { return "output:\n" + sResult->out + "errors:\n" + sResult->err; }

    // The line that begins with `label`; empty when there is none.
    static std::string Line(const std::string& label)
    {
        for (const std::string& line : SplitLines(sResult->out))
            if (line.compare(0, label.size(), label) == 0) return line;
        return std::string();
    }

    static ProgramResult* sResult;
};

ProgramResult* DoEventsInAThread::sResult;

// What a case of a thread and a Timer that share a Semaphore or a
// CriticalSection printed.
struct SharedCase {
    int loops = -1, actions = -1, onThread = -1, overlaps = -1;
};

bool ReadSharedCase(const std::string& line, const char* what, SharedCase* read)
{
    const std::string format = std::string(what) +
                               ": the thread looped %d times, the timer's action ran %d times, %d on the thread, %d "
                               "while the thread was inside";
    return sscanf(line.c_str(), format.c_str(), &read->loops, &read->actions, &read->onThread, &read->overlaps) == 4;
}

// A thread holds a Semaphore, or is inside a CriticalSection, and sleeps in
// DoEvents while a Timer's Action asks for the same: the Action waits on
// the main thread until the thread lets go, and both finish. Run on the
// thread, inside its DoEvents, the Action waited for the Semaphore that
// very thread held, and the process slept for good; and it was taken for
// the thread entering the section again, and ran inside it while the
// thread was inside too.
TEST_F(DoEventsInAThread, ATimerAndAThreadSharingASemaphoreOrASectionBothFinishAndNeverOverlap)
{
    ASSERT_TRUE(sResult->exited) << "killed after " << kKillSeconds << " s (signal " << sResult->status << ")\n"
                                 << Transcript();
    EXPECT_EQ(0, sResult->status) << Transcript();
    EXPECT_EQ("run returned", Line("run returned")) << Transcript();
    for (const char* what : {"section", "semaphore"}) {
        const std::string line = Line(std::string(what) + ": ");
        SharedCase read;
        ASSERT_TRUE(ReadSharedCase(line, what, &read)) << what << "\n" << Transcript();
        EXPECT_EQ(10, read.loops) << line;
        EXPECT_GE(read.actions, 2) << line;
        EXPECT_EQ(0, read.onThread) << line;
        EXPECT_EQ(0, read.overlaps) << line;
    }
}

// DoEvents with no time to sleep (its default) gives the other threads their
// turn: a thread looping on it until a Timer has fired five times lets the
// main loop turn, and the Timer fires there (nothing else would end the
// loop).
TEST_F(DoEventsInAThread, DoEventsWithoutASleepGivesTheMainThreadItsTurns)
{
    const std::string line = Line("turns: ");
    int actions = -1, onThread = -1, loops = -1;
    ASSERT_EQ(3, sscanf(line.c_str(),
                        "turns: the timer's action ran %d times, %d on the thread; the thread looped %d times",
                        &actions, &onThread, &loops))
        << Transcript();
    EXPECT_GE(actions, 5) << line;
    EXPECT_EQ(0, onThread) << line;
    EXPECT_GT(loops, 1) << line;
}

// While a thread sleeps 10 ms at a time in DoEvents, a Timer of 20 ms on the
// main loop keeps its pace (compared with the same Timer alone, a moment
// before); and a thread sleeping 100 ms at a time leaves the process asleep.
TEST_F(DoEventsInAThread, TheMainLoopKeepsItsPaceAndASleepingThreadCostsNoProcessor)
{
    int alone = -1, aloneMs = -1, beside = -1, besideMs = -1, onThread = -1, sleptMs = -1, processorMs = -1;
    const std::string aloneLine = Line("ticks alone: "), besideLine = Line("ticks beside a sleeping thread: ");
    const std::string sleeperLine = Line("sleeping thread: ");
    ASSERT_EQ(2, sscanf(aloneLine.c_str(), "ticks alone: %d ticks in %d ms", &alone, &aloneMs)) << Transcript();
    ASSERT_EQ(3, sscanf(besideLine.c_str(), "ticks beside a sleeping thread: %d ticks in %d ms, %d on the thread",
                        &beside, &besideMs, &onThread))
        << Transcript();
    ASSERT_EQ(2, sscanf(sleeperLine.c_str(), "sleeping thread: %d ms, processor %d ms", &sleptMs, &processorMs))
        << Transcript();
    EXPECT_EQ(0, onThread) << besideLine;
    ASSERT_GT(alone, 0) << aloneLine;
    ASSERT_GT(aloneMs, 0) << aloneLine;
    ASSERT_GT(besideMs, 0) << besideLine;
    // Ticks a second, within a factor that a loaded machine's jitter stays
    // inside of: a main loop that lost its turns fires a handful at most.
    const double alonePace = alone * 1000.0 / aloneMs, besidePace = beside * 1000.0 / besideMs;
    EXPECT_GT(besidePace, alonePace / 3) << aloneLine << "\n" << besideLine;
    EXPECT_GE(beside, 10) << besideLine;
    // Ten sleeps of 100 ms; the process runs only to switch threads and
    // turn its loop.
    EXPECT_GE(sleptMs, 1000) << sleeperLine;
    EXPECT_LT(processorMs, sleptMs / 10) << sleeperLine;
}

}  // namespace
