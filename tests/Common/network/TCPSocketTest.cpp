// The TCP engine socket on loopback, reporting to a delegate: connecting,
// the order of its events, the peer going away, refused and unresolvable
// connections, the error table, and peers that misbehave.
#include "Common/network/SocketEntryPoints.h"
#include "Common/network/TCPSocketPosix.h"
#include "Common/network/UDPSocketPosix.h"
#include "tests/Common/network/NetworkTesting.h"
#include "Universal/TextEncodings.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include "support/ProgramRun.h"

namespace {

using nettest::Peer;
using nettest::PumpUntil;
using nettest::RecordingDelegate;
using nettest::SwappedCall;

// An engine socket without owner, deleted with the test.
struct EngineSocket {
    RecordingDelegate delegate;
    TCPSocketPosix* socket;
    EngineSocket() : socket(static_cast<TCPSocketPosix*>(CreateTCPSocket(nullptr, &delegate))) {}
    ~EngineSocket() { delete socket; }
    TCPSocketPosix* operator->() const { return socket; }
    std::string ReadAll()
    {
        string bytes;
        socket->ReadDataAll(bytes);
        return std::string(bytes.CString(), (size_t)bytes.Length());
    }
};

// An engine socket connected to a peer of the test's own.
struct Connection {
    Peer listener;
    EngineSocket client;
    Peer server;
    Connection()
    {
        client->Connect(string("127.0.0.1"), listener.Listen());
        server = listener.Accept();
    }
};

class TCPSocketTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(NetInit(), 0); }
};

TEST_F(TCPSocketTest, ConnectsAndFiresItsEventsInOrder)
{
    Connection connection;
    EngineSocket& client = connection.client;
    Peer& server = connection.server;
    ASSERT_TRUE(server.IsOpen());
    ASSERT_TRUE(PumpUntil([&] { return client.delegate.Saw("Connected"); }));
    EXPECT_TRUE(client->IsConnected());
    EXPECT_TRUE(IsRegistered(client.socket));

    // Two writes of the peer that arrive before one pass: one DataAvailable.
    ASSERT_TRUE(server.Send("ab"));
    ASSERT_TRUE(server.Send("cd"));
    ASSERT_TRUE(PumpUntil([&] { return client->BytesAvailable() == 4; }));
    EXPECT_EQ(client.delegate.Count("DataAvailable"), 1);
    EXPECT_EQ(std::string(client->Lookahead().CString()), "abcd");
    EXPECT_EQ(client.ReadAll(), "abcd");

    client->SendData(string("hello"));
    ASSERT_TRUE(PumpUntil([&] { return client.delegate.Saw("SendComplete"); }));
    EXPECT_EQ(server.Receive(5), "hello");
    EXPECT_EQ(client.delegate.sent, 5u);
    EXPECT_EQ(client.delegate.events,
              (std::vector<std::string>{"Connected", "DataAvailable", "SendProgress", "SendComplete"}));
}

TEST_F(TCPSocketTest, ThePeerClosingIsError102AndTheBytesStayReadable)
{
    Connection connection;
    EngineSocket& client = connection.client;
    Peer& server = connection.server;
    ASSERT_TRUE(server.Send("last words"));
    server.Close();
    ASSERT_TRUE(PumpUntil([&] { return client.delegate.Saw("Error"); }));
    EXPECT_EQ(client.delegate.errors, std::vector<long>{LostConnection});
    EXPECT_EQ(client->GetLastError(), LostConnection);
    EXPECT_FALSE(IsRegistered(client.socket));
    EXPECT_EQ(client.ReadAll(), "last words");
}

// The stream of an answer: `size` bytes of the flood pattern, so that a
// byte lost, doubled or moved shows.
std::string Answer(size_t size)
{
    std::string answer(size, '\0');
    for (size_t i = 0; i < size; ++i) answer[i] = nettest::FloodByte((long)i);
    return answer;
}

// A peer that ends its sending after its request (shutdown(SHUT_WR), as
// `nc -N` and many clients that wait for an answer do) still reads: the
// answer that DataAvailable writes reaches it, then the end of the stream,
// and the loss (102) is reported once the answer has gone, after the
// events of its sending, whether the system takes it at once or the peer
// reads it a little at a time, however long that takes, as long as it never
// takes nothing for kPeerEndStallMilliseconds. The stall runs on a
// stand-in clock that moves a step at each turn, and a slow peer reads at
// most so many bytes a turn. The system's send queue holds megabytes, and
// takes more of the application's bytes only once a good part of it has
// gone: a peer reading 16 KiB a turn of 0.1 s empties it within the stall,
// so the stall must start again whenever bytes go; one reading 4 KiB a
// turn of 0.125 s does not, and only the system's queue shows that it
// reads.
TEST_F(TCPSocketTest, APeerThatEndsItsSendingGetsTheAnswerWrittenBeforeItsEndWasSeen)
{
    const struct {
        const char* what;
        size_t answerSize;
        size_t readPerTurn;  // 0: all it can
        int64_t turn;        // microseconds of the stall clock
    } cases[] = {
        {"a short answer", 9, 0, 100 * 1000},
        {"an answer the system cannot take at once", 8 * 1024 * 1024, 0, 100 * 1000},
        {"a peer reading 16 KiB a turn of 0.1 s", 8 * 1024 * 1024, 16 * 1024, 100 * 1000},
        {"a peer reading 4 KiB a turn of 0.125 s", 8 * 1024 * 1024, 4 * 1024, 125 * 1000},
    };
    static int64_t sNow;
    SwappedCall<decltype(gStallClock)> clock(gStallClock, [] { return sNow; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sNow = 0;
        Connection connection;
        EngineSocket& application = connection.client;
        Peer& peer = connection.server;
        ASSERT_TRUE(PumpUntil([&] { return application->IsConnected(); }));
        const std::string answer = Answer(c.answerSize);
        std::string request;
        application.delegate.onData = [&](TCPSocket* socket) {
            string bytes;
            socket->ReadDataAll(bytes);
            request += std::string(bytes.CString(), (size_t)bytes.Length());
            // Its error has not come yet: the peer's end comes after its
            // request.
            EXPECT_FALSE(application.delegate.Saw("Error"));
            socket->SendData(StringFromBytes(answer.data(), (long)answer.size(), kEncodingUnknown));
        };
        ASSERT_TRUE(peer.Send("xyz"));
        ASSERT_EQ(shutdown(peer.fd(), SHUT_WR), 0);

        // The peer reads to the end of the stream while the loop turns.
        fcntl(peer.fd(), F_SETFL, fcntl(peer.fd(), F_GETFL, 0) | O_NONBLOCK);
        std::string received;
        bool ended = false;
        std::vector<char> buffer(c.readPerTurn ? c.readPerTurn : 65536);
        ASSERT_TRUE(PumpUntil(
            [&] {
                sNow += c.turn;
                for (ssize_t n; !ended && (n = recv(peer.fd(), buffer.data(), buffer.size(), 0)) != -1;) {
                    if (n == 0) ended = true;
                    received.append(buffer.data(), (size_t)n);
                    if (c.readPerTurn) break;
                }
                return ended && application.delegate.Saw("Error");
            },
            600))
            << received.size() << " bytes of " << answer.size();
        EXPECT_EQ(request, "xyz");
        EXPECT_EQ(received.size(), answer.size());
        EXPECT_TRUE(received == answer) << "the answer whole and in order";
        EXPECT_EQ(application.delegate.errors, std::vector<long>{LostConnection});
        const std::vector<std::string>& events = application.delegate.events;
        ASSERT_GE(events.size(), 4u);
        EXPECT_EQ(events[1], "DataAvailable");
        EXPECT_EQ(events[events.size() - 2], "SendComplete");
        EXPECT_EQ(events.back(), "Error");
        EXPECT_EQ(application.delegate.sent, answer.size());
        EXPECT_EQ(application->mDescriptor, -1) << "shut down";
        if (c.readPerTurn) {
            EXPECT_GT(sNow, 3 * (int64_t)kPeerEndStallMilliseconds * 1000) << "the reading outlasted the stall";
        }
    }
}

// A peer that ends its sending and never reads what it is sent holds the
// connection only for a stall: when it has taken nothing for
// kPeerEndStallMilliseconds the loss is reported and the connection shut
// down with the rest unsent. The stall runs on a stand-in clock that moves
// a fixed step at each reading.
TEST_F(TCPSocketTest, APeerThatEndsItsSendingAndReadsNothingIsGivenUpAfterAStall)
{
    static int64_t sNow;
    sNow = 0;
    static constexpr int64_t kStep = 50 * 1000;
    SwappedCall<decltype(gStallClock)> clock(gStallClock, [] { return sNow += kStep; });
    Connection connection;
    EngineSocket& application = connection.client;
    Peer& peer = connection.server;
    ASSERT_TRUE(PumpUntil([&] { return application->IsConnected(); }));
    const std::string answer = Answer(8 * 1024 * 1024);
    application.delegate.onData = [&](TCPSocket* socket) {
        socket->SendData(StringFromBytes(answer.data(), (long)answer.size(), kEncodingUnknown));
    };
    ASSERT_TRUE(peer.Send("xyz"));
    ASSERT_EQ(shutdown(peer.fd(), SHUT_WR), 0);
    ASSERT_TRUE(PumpUntil([&] { return application.delegate.Saw("DataAvailable"); }));
    const int64_t endSeen = sNow;
    ASSERT_TRUE(PumpUntil([&] { return application.delegate.Saw("Error"); }));
    EXPECT_GE(sNow - endSeen, (int64_t)kPeerEndStallMilliseconds * 1000 - kStep) << "not before the stall";
    EXPECT_LT(sNow - endSeen, 4 * (int64_t)kPeerEndStallMilliseconds * 1000) << "soon after it";
    EXPECT_EQ(application.delegate.errors, std::vector<long>{LostConnection});
    EXPECT_GT(application->BytesLeftToSend(), 0u) << "the rest given up";
    EXPECT_EQ(application->mDescriptor, -1) << "shut down";
}

TEST_F(TCPSocketTest, ARefusedPortIs103WithoutAFalseConnected)
{
    const int port = nettest::UnusedPort();
    EngineSocket client;
    client->Connect(string("127.0.0.1"), port);
    ASSERT_TRUE(PumpUntil([&] { return client.delegate.Saw("Error"); }));
    EXPECT_EQ(client.delegate.errors, std::vector<long>{NameResolutionError});
    EXPECT_FALSE(client.delegate.Saw("Connected"));
    EXPECT_FALSE(client->IsConnected());
}

// A connection the system reports as in progress, then as ready to write,
// with its failure pending: readiness says the attempt is over, the
// socket's error how it went.
int ConnectInProgress(int, const struct sockaddr*, socklen_t) noexcept
{
    errno = EINPROGRESS;
    return -1;
}

int ReadyToWrite(int count, fd_set* read, fd_set* write, fd_set* exceptional, struct timeval*) noexcept
{
    const int descriptor = count - 1;
    const unsigned long bits = 8 * sizeof(unsigned long);
    unsigned long* sets[3] = {(unsigned long*)read, (unsigned long*)write, (unsigned long*)exceptional};
    for (unsigned long* set : sets) {
        if (set) set[descriptor / bits] &= ~(1UL << (descriptor % bits));
    }
    if (!write) return 0;
    sets[1][descriptor / bits] |= 1UL << (descriptor % bits);
    return 1;
}

int UnreachablePending(int fd, int level, int name, void* value, socklen_t* length) noexcept
{
    if (level == SOL_SOCKET && name == SO_ERROR) {
        *(int*)value = EHOSTUNREACH;
        return 0;
    }
    return ::getsockopt(fd, level, name, value, length);
}

TEST_F(TCPSocketTest, TheOutcomeOfAConnectionInProgressComesFromTheSocketsError)
{
    EngineSocket client;
    {
        SwappedCall<decltype(gSocketFunctions.v_connect)> later(gSocketFunctions.v_connect, ConnectInProgress);
        client->Connect(string("127.0.0.1"), 9);
    }
    EXPECT_TRUE(client.delegate.events.empty()) << "nothing is known yet";
    SwappedCall<decltype(gSocketFunctions.v_select)> ready(gSocketFunctions.v_select, ReadyToWrite);
    SwappedCall<decltype(gSocketFunctions.v_getsockopt)> failed(gSocketFunctions.v_getsockopt, UnreachablePending);
    client->Poll();
    EXPECT_EQ(client.delegate.events, std::vector<std::string>{"Error"});
    EXPECT_EQ(client.delegate.errors, std::vector<long>{EHOSTUNREACH}) << "the attempt's own error";
    EXPECT_FALSE(client->IsConnected());
}

TEST_F(TCPSocketTest, AnUnresolvableNameIs103AtOnce)
{
    EngineSocket client;
    // Not a host name at all: no resolver is asked, so no network is needed.
    client->Connect(string("no such host!.invalid"), 80);
    EXPECT_EQ(client.delegate.events, std::vector<std::string>{"Error"});
    EXPECT_EQ(client.delegate.errors, std::vector<long>{NameResolutionError});
    EXPECT_FALSE(IsRegistered(client.socket));
}

TEST_F(TCPSocketTest, NoDescriptorIsOneErrorNotTwo)
{
    SwappedCall<decltype(gSocketFunctions.v_socket)> none(gSocketFunctions.v_socket, [](int, int, int) noexcept {
        errno = EMFILE;
        return -1;
    });
    EngineSocket client;
    client->Connect(string("127.0.0.1"), 9);
    EXPECT_EQ(client.delegate.errors, std::vector<long>{EMFILE});
    EngineSocket listener;
    listener->Listen(0);
    EXPECT_EQ(listener.delegate.errors, std::vector<long>{EMFILE});
}

TEST_F(TCPSocketTest, SendsNeverRaiseSIGPIPEAndAcceptedConnectionsNeverBlock)
{
    static int sFlags;
    sFlags = -1;
    SwappedCall<decltype(gSocketFunctions.v_send)> flags(
        gSocketFunctions.v_send, [](int fd, const void* bytes, size_t length, int how) noexcept -> ssize_t {
            sFlags = how;
            return ::send(fd, bytes, length, how);
        });
    EngineSocket listener;
    listener->Listen(0);
    Peer client;
    ASSERT_TRUE(client.Connect((int)listener->ActualPortBoundTo()));
    ASSERT_TRUE(PumpUntil([&] { return listener.delegate.Saw("Connected"); }));
    EXPECT_TRUE(fcntl(listener->mDescriptor, F_GETFL, 0) & O_NONBLOCK) << "an accepted connection";
    listener->SendData(string("to a peer that may be gone"));
    ASSERT_TRUE(PumpUntil([&] { return listener->BytesLeftToSend() == 0; }));
    EXPECT_TRUE(sFlags & MSG_NOSIGNAL);
}

TEST(SocketErrorTable, ErrorNumbersMapToTheSocketCodes)
{
    struct Row {
        long error;
        long tcp;
        long udp;
    };
    const Row rows[] = {
        {EPERM, 107, 107},       {EACCES, 107, 107},        {EADDRNOTAVAIL, EADDRNOTAVAIL, 107},
        {ENOENT, 103, ENOENT},   {ENETUNREACH, 103, 103},   {ENOTCONN, 103, 103},
        {ETIMEDOUT, 103, 103},   {ECONNREFUSED, 103, 103},  {ENOMEM, 108, 108},
        {ENFILE, 108, 108},      {ENOBUFS, 108, 108},       {EPIPE, 102, 102},
        {ENETRESET, 102, ENETRESET}, {ECONNABORTED, 102, 102}, {ECONNRESET, 102, ECONNRESET},
        {EADDRINUSE, 105, 105},  {EMFILE, EMFILE, EMFILE},  {EINVAL, EINVAL, EINVAL},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(MapTCPErrorNumber(row.error), row.tcp) << "TCP, error " << row.error;
        EXPECT_EQ(MapUDPErrorNumber(row.error), row.udp) << "UDP, error " << row.error;
    }
}

TEST_F(TCPSocketTest, ReadDataTakesWhatIsAskedAndNoMore)
{
    struct Case {
        long count;
        const char* result;
        const char* left;
    };
    const Case cases[] = {{3, "abc", "def"}, {0, "", "abcdef"}, {-2, "", "abcdef"}, {99, "abcdef", ""}};
    for (const Case& c : cases) {
        EngineSocket socket;
        socket->mReceiveBuffer.Append("abcdef", 6);
        string out;
        socket->ReadData(out, c.count);
        EXPECT_STREQ(out.CString(), c.result) << c.count;
        EXPECT_STREQ(socket->Lookahead().CString(), c.left) << c.count;
    }
}

TEST_F(TCPSocketTest, WritesGoOutAsTheirBytesWhateverTheirEncodings)
{
    Connection connection;
    EngineSocket& client = connection.client;
    Peer& server = connection.server;
    string latin = StringFromBytes("\xe9", 1, 0x0201);      // é in ISO 8859-1
    string utf8 = StringFromBytes("\xc3\xa9", 2, 0x08000100);  // é in UTF-8
    client->SendData(latin);
    client->SendData(utf8);
    ASSERT_TRUE(PumpUntil([&] { return client.delegate.Saw("SendComplete"); }));
    EXPECT_EQ(server.Receive(3), std::string("\xe9\xc3\xa9"));
}

// Writes queued before the loop runs go out whole, every byte in order,
// with no later write to wake the socket: after a piece goes out whole,
// more waiting keeps it asking to write. Small pieces go out gathered
// together, large ones each from its own record; both more than the
// 256 KiB gathered at a time.
TEST_F(TCPSocketTest, EveryQueuedPieceGoesOutWithoutAnotherWrite)
{
    const struct {
        const char* what;
        std::vector<long> pieces;
    } cases[] = {
        {"eight small pieces", std::vector<long>(8, 40 * 1024)},
        {"four large pieces", std::vector<long>(4, 100 * 1024)},
        {"large and small in turn", {100 * 1024, 1000, 100 * 1024, 30 * 1024, 70 * 1024, 5, 100 * 1024}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Connection connection;
        EngineSocket& client = connection.client;
        Peer& server = connection.server;
        ASSERT_TRUE(PumpUntil([&] { return client->IsConnected(); }));
        std::string sent;
        for (long length : c.pieces) {
            std::string piece((size_t)length, '\0');
            for (long i = 0; i < length; ++i) piece[(size_t)i] = nettest::FloodByte((long)sent.size() + i);
            client->SendData(StringFromBytes(piece.data(), length, kEncodingUnknown));
            sent += piece;
        }
        fcntl(server.fd(), F_SETFL, fcntl(server.fd(), F_GETFL, 0) | O_NONBLOCK);
        std::string received;
        std::vector<char> buffer(65536);
        EXPECT_TRUE(PumpUntil([&] {
            for (ssize_t n; (n = recv(server.fd(), buffer.data(), buffer.size(), 0)) > 0;)
                received.append(buffer.data(), (size_t)n);
            return received.size() >= sent.size();
        })) << received.size() << " of " << sent.size() << " bytes arrived";
        EXPECT_TRUE(received == sent) << "the bytes arrived changed";
        EXPECT_EQ(0u, client->BytesLeftToSend());
    }
}

TEST_F(TCPSocketTest, BufferSizesSettleOnTheFirstTheSystemTakesAndLimitEachReceive)
{
    struct Case {
        long largestTaken;
        long settled;
    };
    const Case cases[] = {{2000000, 1048576}, {800000, 786432}, {600000, 589824}, {20000, 18682}, {9000, 8192}};
    static long sLargest;
    static long sMostAsked;
    for (const Case& c : cases) {
        sLargest = c.largestTaken;
        sMostAsked = 0;
        SwappedCall<decltype(gSocketFunctions.v_setsockopt)> refuse(
            gSocketFunctions.v_setsockopt, [](int fd, int level, int name, const void* value, socklen_t length) noexcept {
                if (level == SOL_SOCKET && name == SO_SNDBUF && *(const int*)value > sLargest) {
                    errno = ENOBUFS;
                    return -1;
                }
                return ::setsockopt(fd, level, name, value, length);
            });
        SwappedCall<decltype(gSocketFunctions.v_recv)> count(
            gSocketFunctions.v_recv, [](int fd, void* area, size_t length, int flags) noexcept -> ssize_t {
                if ((long)length > sMostAsked) sMostAsked = (long)length;
                return ::recv(fd, area, length, flags);
            });
        Connection connection;
        EngineSocket& client = connection.client;
        EXPECT_EQ(client->mBufferSize, c.settled) << c.largestTaken;
        Peer& server = connection.server;
        const std::string bytes(600000, 'r');
        ASSERT_TRUE(server.Send(bytes));
        ASSERT_TRUE(PumpUntil([&] { return client->BytesAvailable() == bytes.size(); }));
        EXPECT_LE(sMostAsked, std::min(c.settled, kLargestReceive)) << c.largestTaken;
        EXPECT_EQ(client.ReadAll(), bytes);
    }
}

TEST_F(TCPSocketTest, APlainListenerTakesOneConnectionAndAnAbortedOneDoesNotStopIt)
{
    EngineSocket listener;
    listener->Listen(0);
    const long port = listener->ActualPortBoundTo();
    ASSERT_GT(port, 0);
    // The first connection goes away before it is taken: the system says
    // so when it is accepted, and the listener goes on listening.
    static bool sAborted;
    sAborted = false;
    {
        SwappedCall<decltype(gSocketFunctions.v_accept)> abort(
            gSocketFunctions.v_accept, [](int fd, struct sockaddr* address, socklen_t* length) noexcept {
                if (sAborted) return ::accept(fd, address, length);
                sAborted = true;
                errno = ECONNABORTED;
                return -1;
            });
        Peer first;
        ASSERT_TRUE(first.Connect((int)port));
        ASSERT_TRUE(PumpUntil([&] { return sAborted; }));
        EXPECT_TRUE(listener.delegate.events.empty());
        EXPECT_TRUE(IsRegistered(listener.socket));
        ASSERT_TRUE(PumpUntil([&] { return listener.delegate.Saw("Connected"); }));
    }
    // It became the connection: a second client waits in vain.
    Peer second;
    second.Connect((int)port);
    nettest::Pump(20);
    EXPECT_EQ(listener.delegate.Count("Connected"), 1);
    EXPECT_FALSE(listener->mListeningDescriptor);
}

// Out of descriptors or memory, in the process or the system: the waiting
// connection stays queued until there are some again. The listener reports
// the error as any other (EMFILE as it is, the others as 108), goes on
// listening and, to keep from trying at every turn while its queue stays
// readable, leaves the queue alone for a moment; then it takes the
// connection.
TEST_F(TCPSocketTest, AListenerShortOfDescriptorsOrMemoryReportsItAndGoesOnListening)
{
    const struct {
        int error;
        long code;
    } cases[] = {{EMFILE, EMFILE}, {ENFILE, OutOfMemoryError}, {ENOBUFS, OutOfMemoryError}, {ENOMEM, OutOfMemoryError}};
    static int sError;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        sError = c.error;
        EngineSocket listener;
        listener->Listen(0);
        const long port = listener->ActualPortBoundTo();
        ASSERT_GT(port, 0);
        Peer client;
        {
            SwappedCall<decltype(gSocketFunctions.v_accept)> shortOf(
                gSocketFunctions.v_accept, [](int, struct sockaddr*, socklen_t*) noexcept {
                    errno = sError;
                    return -1;
                });
            ASSERT_TRUE(client.Connect((int)port));
            ASSERT_TRUE(PumpUntil([&] { return listener.delegate.Saw("Error"); }));
            EXPECT_EQ(listener.delegate.events, std::vector<std::string>{"Error"});
            EXPECT_EQ(listener.delegate.errors, std::vector<long>{c.code});
            EXPECT_EQ(listener->GetLastError(), c.code);
            EXPECT_TRUE(IsRegistered(listener.socket));
            EXPECT_TRUE(listener->mListeningDescriptor);
            EXPECT_GT(listener->AcceptPauseLeft(), 0) << "a moment before it tries again";
            EXPECT_FALSE(listener->WantsRead());
        }
        ASSERT_TRUE(PumpUntil([&] { return listener.delegate.Saw("Connected"); }));
        EXPECT_FALSE(listener->mListeningDescriptor) << "a plain listener became its connection";
        ASSERT_TRUE(client.Send("after"));
        ASSERT_TRUE(PumpUntil([&] { return listener->BytesAvailable() == 5; }));
        EXPECT_EQ(listener.ReadAll(), "after");
    }
}

TEST_F(TCPSocketTest, AFloodingPeerIsHeldBackInsteadOfFillingMemory)
{
    Connection connection;
    EngineSocket& client = connection.client;
    Peer& server = connection.server;
    ASSERT_TRUE(PumpUntil([&] { return client->IsConnected(); }));
    fcntl(server.fd(), F_SETFL, fcntl(server.fd(), F_GETFL, 0) | O_NONBLOCK);
    // The application reads nothing; the peer writes while it can.
    const nettest::FloodResult flood = nettest::Flood(server.fd(), 80L * 1024 * 1024, [] { nettest::Pump(2); });
    EXPECT_TRUE(flood.heldBack) << "the peer was never held back; it wrote " << flood.written;
    EXPECT_GE((long)client->BytesAvailable(), kReceiveBufferLimit);
    EXPECT_LE((long)client->BytesAvailable(), kReceiveBufferLimit + client->mBufferSize);
    // Reading lets the rest in.
    client.ReadAll();
    ASSERT_TRUE(PumpUntil([&] { return client->BytesAvailable() > 0; }));
}

// A peer that goes away while the receive buffer is full: nothing more can
// come from it, so what the system still holds is taken and the loss is
// reported, with every byte that came kept readable.
TEST_F(TCPSocketTest, APeerThatGoesWhileTheBufferIsFullIsALostConnectionAndNothingIsLost)
{
    ScratchFolder folder;
    const struct {
        const char* what;
        bool local;
    } cases[] = {{"a TCP peer that resets", false}, {"a local peer that closes", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EngineSocket client;
        nettest::FloodedConnection flooded = nettest::FloodToTheBound(client.socket, c.local ? folder / "full" : "");
        ASSERT_TRUE(flooded.flood.heldBack);
        ASSERT_GE((long)client->BytesAvailable(), kReceiveBufferLimit);
        if (c.local)
            flooded.peer.Close();
        else
            flooded.peer.Reset();
        ASSERT_TRUE(PumpUntil([&] { return client.delegate.Saw("Error"); }, 10));
        EXPECT_EQ(client.delegate.errors, std::vector<long>{LostConnection});
        EXPECT_EQ(client->mDescriptor, -1) << "the socket is shut down";
        const std::string received = client.ReadAll();
        EXPECT_GE((long)received.size(), kReceiveBufferLimit);
        EXPECT_LE((long)received.size(), flooded.flood.written);
        EXPECT_TRUE(nettest::IsFloodStart(received)) << "every byte that came, in order";
        if (c.local) {
            EXPECT_EQ((long)received.size(), flooded.flood.written) << "a local peer's bytes all arrive";
        }
    }
}

TEST_F(TCPSocketTest, APeerThatResetsHalfWayIsALostConnection)
{
    Connection connection;
    EngineSocket& client = connection.client;
    Peer& server = connection.server;
    std::string garbage;
    for (int i = 0; i < 100000; ++i) garbage += (char)(i * 7919 >> 3);
    ASSERT_TRUE(server.Send(garbage));
    client->SendData(string("something for a peer that will not read it"));
    server.Reset();
    ASSERT_TRUE(PumpUntil([&] { return client.delegate.Saw("Error"); }));
    EXPECT_EQ(client.delegate.errors, std::vector<long>{LostConnection});
    EXPECT_LE((long)client->BytesAvailable(), (long)garbage.size());
}

TEST_F(TCPSocketTest, DescriptorsPastTheSelectSetLimitArePolledSafely)
{
    struct rlimit limit;
    getrlimit(RLIMIT_NOFILE, &limit);
    const int high = 1500;
    if (limit.rlim_cur <= (rlim_t)high) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur <= (rlim_t)high) GTEST_SKIP() << "cannot open descriptor " << high;
    Connection connection;
    EngineSocket& client = connection.client;
    Peer& server = connection.server;
    ASSERT_TRUE(PumpUntil([&] { return client->IsConnected(); }));
    ASSERT_EQ(dup2(client->mDescriptor, high), high);
    close(client->mDescriptor);
    client->mDescriptor = high;
    ASSERT_TRUE(server.Send("far"));
    ASSERT_TRUE(PumpUntil([&] { return client->BytesAvailable() == 3; }));
    client->SendData(string("back"));
    ASSERT_TRUE(PumpUntil([&] { return client->BytesLeftToSend() == 0; }));
    EXPECT_EQ(server.Receive(4), "back");
}

}  // namespace
