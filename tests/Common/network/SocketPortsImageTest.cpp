// Ports outside 1-65535 from compiled code (images/socket_ports_image.c,
// run by the object-model host): each would be cut to 16 bits into the
// port of a peer of the test's; each fires Error 107 and reaches nobody,
// while a datagram and a connection in range reach the peers.
#include "support/ProgramRun.h"
#include "tests/Common/network/NetworkTesting.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

namespace {

TEST(SocketPortsImage, PortsOutOfRangeAre107AndReachNobody)
{
    // The peers, on ports the system chose.
    const int udp = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    struct sockaddr_in local = nettest::Peer::Loopback(0);
    ASSERT_EQ(bind(udp, (struct sockaddr*)&local, sizeof local), 0);
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_EQ(bind(listener, (struct sockaddr*)&local, sizeof local), 0);
    ASSERT_EQ(listen(listener, 16), 0);
    setenv("QZ_UDP_PORT", std::to_string(nettest::Peer::PortOf(udp)).c_str(), 1);
    setenv("QZ_TCP_PORT", std::to_string(nettest::Peer::PortOf(listener)).c_str(), 1);
    ScratchFolder folder;
    // A program that never ends is ended by the session's deadline.
    ProgramSession program(SOCKET_PORTS_IMAGE, SOCKET_PORTS_IMAGE, {}, folder.path());
    unsetenv("QZ_UDP_PORT");
    unsetenv("QZ_TCP_PORT");
    const ProgramResult result = program.Finish();
    const std::string transcript = "output:\n" + result.out + "errors:\n" + result.err;
    ASSERT_TRUE(result.exited) << "signal " << result.status << "\n" << transcript;
    EXPECT_EQ(result.status, 0) << transcript;
    EXPECT_EQ(SplitLines(result.out),
              (std::vector<std::string>{
                  "udp write to its port + 65536: LastErrorCode 107, Error events 1",
                  "udp write to its port - 65536: LastErrorCode 107, Error events 1",
                  "udp write to its port followed by x: LastErrorCode 107, Error events 1",
                  "udp write to its port: LastErrorCode 0, Error events 0",
                  "tcp connect to its port + 65536: LastErrorCode 107, Error events 1",
                  "tcp connect to its port - 65536: LastErrorCode 107, Error events 1",
                  "tcp listen on its port + 65536: LastErrorCode 107, Error events 1",
                  "tcp listen on 65536: LastErrorCode 107, Error events 1",
                  "tcp connect to its port: LastErrorCode 0, Error events 0",
                  "  server Error(107)",
                  "server listen on its port + 65536: LastErrorCode 107, Error events 1",
                  "done",
              }))
        << transcript;
    // The peers got the one datagram and the one connection in range.
    std::vector<std::string> datagrams;
    char bytes[256];
    for (ssize_t n; (n = recv(udp, bytes, sizeof bytes, 0)) >= 0;) datagrams.emplace_back(bytes, (size_t)n);
    EXPECT_EQ(datagrams, std::vector<std::string>{"in range"});
    int connections = 0;
    for (int taken; (taken = accept(listener, nullptr, nullptr)) >= 0; ++connections) close(taken);
    EXPECT_EQ(connections, 1);
    close(udp);
    close(listener);
}

}  // namespace
