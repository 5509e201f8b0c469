// Streams on what reports no length, from compiled code
// (images/unsized_stream_image.c, run by the object-model host): lines of a
// FIFO its writer keeps open come as they are written, a FIFO nobody writes
// opens at once, a FIFO the test fills, files of /proc and devices are read
// whole.
#include "support/ProgramRun.h"
#include "tests/Common/files/FileTesting.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// The lines of /proc/cpuinfo that begin with "processor".
int ProcessorLines()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    int count = 0;
    for (std::string line; std::getline(cpuinfo, line);) count += line.rfind("processor", 0) == 0;
    return count;
}

TEST(UnsizedStreamImage, StreamsWithoutALengthFromCompiledCode)
{
    // The program finds the FIFOs in its own folder.
    ScratchFolder folder;
    ASSERT_TRUE(CopyTestFile(UNSIZED_STREAM_IMAGE, folder / "app", true));
    ASSERT_EQ(mkfifo((folder / "log").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((folder / "lonely").c_str(), 0600), 0);
    // Two lines, and the FIFO kept open as a program that logs keeps it.
    const int logger = open((folder / "log").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(logger, 0);
    const std::string logged = "first line\nsecond line\n";
    ASSERT_EQ(write(logger, logged.data(), logged.size()), (ssize_t)logged.size());
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    // Held before the program starts, so it never finds "fifo" without a
    // writer; closed once everything is written, which ends the stream.
    const int writer = open((folder / "fifo").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // A program that never ends is ended by the session's deadline.
    ProgramSession program(folder / "app", folder / "app", {}, folder.path());
    std::string bytes(300 << 10, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = (char)(i % 251 + (i / 251) % 3);
    // Written as the program reads; given up when it reads nothing for 30 s.
    const size_t done = filetest::WriteAsTaken(writer, bytes.data(), bytes.size(), 30);
    close(writer);
    const ProgramResult result = program.Finish();
    close(logger);
    const std::string transcript = "output:\n" + result.out + "errors:\n" + result.err;
    ASSERT_TRUE(result.exited) << "signal " << result.status << "\n" << transcript;
    EXPECT_EQ(result.status, 0) << transcript;
    EXPECT_EQ(done, bytes.size()) << "bytes the program took";
    EXPECT_EQ(SplitLines(result.out),
              (std::vector<std::string>{
                  "log: first line|second line",
                  "lonely: EOF 1",
                  "lonely: ReadAll 0 bytes, LastErrorCode 0",
                  "fifo: EOF 0",
                  "fifo: ReadAll 307200 bytes, in order 1, EOF 1",
                  "status: ends with a line end 1, Name lines 1, its own Pid 1, EOF 1",
                  "cpuinfo: processor lines " + std::to_string(ProcessorLines()),
                  "/dev/urandom: Read(100000) 100000 bytes, all zero 0, EOF 0",
                  "/dev/zero: Read(100000) 100000 bytes, all zero 1, EOF 0",
                  "done",
              }))
        << transcript;
}

}  // namespace
