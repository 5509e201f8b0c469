// The socket classes from compiled code under the runtime's main loop: an
// application (images/socket_image.c) drives a server and its pool, a
// client, datagrams, an IPC pair and a window's socket, and prints each
// step.
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <stdlib.h>

namespace {

TEST(SocketImage, SocketsWorkUnderTheMainLoop)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ScratchFolder folder;
    const ProgramResult result = RunProgram(SOCKET_IMAGE, SOCKET_IMAGE, {}, folder.path());
    const std::string transcript = "output:\n" + result.out + "errors:\n" + result.err;
    ASSERT_TRUE(result.exited) << "signal " << result.status << "\n" << transcript;
    EXPECT_EQ(result.status, 0) << transcript;
    std::vector<std::string> lines = SplitLines(result.out);
    // The client and the pooled socket learn of their connection in either
    // order; everything else follows from the step before.
    for (std::string& line : lines) {
        if (line == "client connected" || line == "a pooled socket took the connection") line = "(connected)";
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "server listening 1",
                         "(connected)",
                         "(connected)",
                         "server got: hello server",
                         "AddSocket calls 22, Nil results unhandled 10",
                         "client got: hello client",
                         "after StopListening: listening 0, client connected 1",
                         "server got: still there",
                         "udp unopened error 106",
                         "udp got: first",
                         "  from 127.0.0.1, the sender's port 1",
                         "udp got: second",
                         "  from 127.0.0.1, the sender's port 1",
                         "udp packets left 0",
                         "ipc connected",
                         "ipc listener got: over ipc",
                         "socket file once the listener took its connection: 0",
                         "socket file after the listener closed: 0",
                         "window socket connected",
                         "window closed, its socket connected 0",
                         "the window's socket closed its connection",
                         "done",
                     }))
        << transcript;
}

}  // namespace
