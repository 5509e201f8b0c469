// Write, XmitWait, Close from compiled code (images/serial_drain_image.c,
// run by the object-model host): the test is the device at the other side
// of a pseudo-terminal and reads far slower than the program writes, so the
// system makes the program's writes wait again and again.
#include "tests/Common/network/NetworkTesting.h"
#include "tests/Common/network/PseudoTerminal.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

namespace {

TEST(SerialImage, ASlowReaderGetsEveryByteOfWriteXmitWaitClose)
{
    PseudoTerminal line;
    ASSERT_TRUE(line.IsOpen());
    ScratchFolder folder;
    setenv("QZ_SERIAL_LINE", line.terminal().c_str(), 1);
    // A program that never ends is ended by the session's deadline.
    ProgramSession program(SERIAL_DRAIN_IMAGE, SERIAL_DRAIN_IMAGE, {}, folder.path());
    unsetenv("QZ_SERIAL_LINE");
    const size_t size = 1 << 20;
    // One byte of room more than the program sends: a byte too many shows.
    std::vector<char> got(size + 1);
    // Until the program closes the port and everything it sent was read.
    const size_t count = ReadSlowly(line.device(), got.data(), got.size(), 16 << 10, 2, 60);
    const ProgramResult result = program.Finish();
    const std::string transcript = "output:\n" + result.out + "errors:\n" + result.err;
    ASSERT_TRUE(result.exited) << "signal " << result.status << "\n" << transcript;
    EXPECT_EQ(result.status, 0) << transcript;
    // No Error: a write the system only puts off is none.
    EXPECT_EQ(SplitLines(result.out),
              (std::vector<std::string>{"serial open 1", "written", "XmitWait returned", "closed", "done"}))
        << transcript;
    EXPECT_EQ(count, size) << "bytes the device got";
    EXPECT_TRUE(nettest::IsFloodStart(std::string(got.data(), count))) << "in order";
}

}  // namespace
