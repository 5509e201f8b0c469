// The programs the runtime starts (a tool it runs, a program it launches,
// a command line for the shell) begin with the signals as a shell would
// leave them, whatever the runtime does with them itself.
#include "Universal/FileIO/FileSizeSignal.h"
#include "Common/Linux/UnixProcesses.h"
#include "Universal/QZString.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <functional>
#include <string>

namespace {

// The runtime ignores SIGXFSZ for itself, so that its writes past a file
// size limit fail with EFBIG. A program it starts meets a limit as one a
// shell starts does: the signal ends it. The script sets a limit of one
// block, writes past it and records how its writer ended: 153 (128 + the
// signal's number) when the signal ended it, 1 when the write failed.
TEST(ProgramsTheRuntimeStarts, MeetAFileSizeLimitWithTheSignalAtItsDefault)
{
    ScratchFolder folder;
    const std::string script = folder / "write-past-a-limit";
    ASSERT_TRUE(WriteTestFile(script,
                              "#!/bin/sh\n"
                              "exec 2>/dev/null\n"
                              "ulimit -f 1\n"
                              "head -c 5000 /dev/zero > \"$1/out\"\n"
                              "echo $? > \"$1/status\"\n",
                              true));
    struct sigaction saved;
    sigaction(SIGXFSZ, nullptr, &saved);
    IgnoreFileSizeSignal();
    const std::string commandLine = "'" + script + "' '" + folder.path() + "'";
    const struct {
        const char* what;
        std::function<void()> start;
    } starts[] = {
        {"RunTool",
         [&] {
             const char* const argv[] = {"sh", script.c_str(), folder.path().c_str(), nullptr};
             RunTool(argv);
         }},
        {"StartProgramWithArgument", [&] { StartProgramWithArgument(script.c_str(), folder.path().c_str()); }},
        {"RunShellCommand", [&] { RunShellCommand(string(commandLine.c_str()), false); }},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.what);
        RemoveTestPath(folder / "status");
        start.start();
        EXPECT_TRUE(WaitUntil([&] { return ReadTestFile(folder / "status").size() > 0; }));
        EXPECT_EQ(ReadTestFile(folder / "status"), "153\n");
    }
    sigaction(SIGXFSZ, &saved, nullptr);
}

}  // namespace
