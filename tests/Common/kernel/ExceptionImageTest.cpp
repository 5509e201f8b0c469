// Language exceptions end to end: an image whose handlers carry the markers
// as compiled code does (images/exception_handlers.S) raises and catches
// through the runtime; the host (hosts/exceptionhost.cpp) prints every raise
// (the monitor), every unhandled exception and what the image reports.
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

typedef std::vector<std::string> Lines;

class ExceptionImage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ScratchFolder folder;
        sResult = new ProgramResult(RunProgram(EXCEPTIONS_IMAGE, EXCEPTIONS_IMAGE, {}, folder.path()));
        sLines = new Lines(SplitLines(sResult->out));
    }
    static void TearDownTestSuite()
    {
        delete sResult;
        delete sLines;
    }

    // True when the lines hold `block` as consecutive lines.
    static bool Reported(const Lines& block)
    {
        return std::search(sLines->begin(), sLines->end(), block.begin(), block.end()) != sLines->end();
    }
    static std::string Transcript() { return "output:\n" + sResult->out + "errors:\n" + sResult->err; }

    static ProgramResult* sResult;
    static Lines* sLines;
};

ProgramResult* ExceptionImage::sResult;
Lines* ExceptionImage::sLines;

TEST_F(ExceptionImage, RunsToItsEndAndReleasesEveryException)
{
    ASSERT_TRUE(sResult->exited) << "signal " << sResult->status << "\n" << Transcript();
    EXPECT_EQ(0, sResult->status) << Transcript();
    ASSERT_FALSE(sLines->empty());
    EXPECT_EQ("done", sLines->back()) << Transcript();
    EXPECT_TRUE(Reported({"objects left: 0"})) << Transcript();
    for (const std::string& line : *sLines) EXPECT_NE(0u, line.rfind("alert:", 0)) << line;
}

TEST_F(ExceptionImage, HandlersOfCompiledCodeTakeTheException)
{
    // The variable owns one reference besides the creator's; code after the
    // raise in a function without handler still runs before its return lands
    // in the handler two frames up; a nested region's handler is skipped.
    EXPECT_TRUE(Reported({"raise: RuntimeException",
                          "direct caller: handler=1 caught=RuntimeException error=1 refs=2"}))
        << Transcript();
    EXPECT_TRUE(Reported({"raise: RuntimeException", "inner function finished: 1",
                          "two frames up: handler=1 caught=RuntimeException error=2 refs=2"}))
        << Transcript();
    EXPECT_TRUE(Reported({"raise: RuntimeException",
                          "after a nested region: handler=1 caught=RuntimeException error=3 refs=2"}))
        << Transcript();
    // Variable offset 0: nothing stored, no reference taken.
    EXPECT_TRUE(Reported({"raise: RuntimeException", "without variable: handler=1 caught=nil",
                          "without variable, references: 1"}))
        << Transcript();
}

TEST_F(ExceptionImage, ExceptionsOfRuntimeEntryPointsReachTheCompiledCaller)
{
    // The raiser's own reference is gone by the time the handler runs.
    EXPECT_TRUE(Reported({"raise: NilObjectException",
                          "nil object: handler=1 caught=NilObjectException error=0 refs=1"}))
        << Transcript();
    EXPECT_TRUE(Reported({"raise: IllegalCastException",
                          "failed cast: handler=1 caught=IllegalCastException error=0 refs=1"}))
        << Transcript();
}

TEST_F(ExceptionImage, RaisingAgainFromAHandlerReachesTheOuterHandlerWithoutTheMonitor)
{
    // One raise for the monitor: the first; the handler's raise again is none.
    EXPECT_TRUE(Reported({"failed cast: handler=1 caught=IllegalCastException error=0 refs=1",
                          "raise: RuntimeException",
                          "raised again: handler=1 caught=RuntimeException error=6 refs=2"}))
        << Transcript();
}

TEST_F(ExceptionImage, RuntimeFramesAreWalkedThroughButABarrierEndsTheSearch)
{
    EXPECT_TRUE(Reported({"raise: RuntimeException", "host call returned",
                          "through runtime frames: handler=1 caught=RuntimeException error=7 refs=2"}))
        << Transcript();
    // Called back through a barrier, the raise is unhandled even though the
    // compiled code above the barrier has a handler; the raiser goes on.
    EXPECT_TRUE(Reported({"raise: RuntimeException", "unhandled: RuntimeException|8|nobody catches this",
                          "host call returned", "across a barrier: handler=0 caught=nil"}))
        << Transcript();
}

TEST_F(ExceptionImage, TheScanStopsAtTheEndOfTheCode)
{
    // The code's last bytes begin a marker whose kind would reach past the
    // end; read whole, it would be taken for a handler.
    EXPECT_TRUE(Reported({"last function at the end of the code: 1", "raise: RuntimeException",
                          "unhandled: RuntimeException|9|", "raise at the end of the code returned: 1"}))
        << Transcript();
}

}  // namespace
