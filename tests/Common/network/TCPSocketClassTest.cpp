// The TCPSocket and ServerSocket classes through their entry points, as
// compiled code calls them, on loopback: events in their order, reading and
// writing, Disconnect, EOF and the error flags, Flush, the pool of a server.
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/network/NetworkUtilities.h"
#include "Common/network/ServerSocketPackage.h"
#include "Common/network/SocketAccess.h"
#include "Common/network/TCPSocketPosix.h"
#include "support/FreshProcess.h"
#include "support/HeldObject.h"
#include "support/RaiseRecorder.h"
#include "support/ShiftedClock.h"
#include "tests/Common/network/NetworkTesting.h"
#include "tests/Common/network/SocketObjects.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

using namespace sockettest;
using nettest::Peer;
using nettest::PumpUntil;

const int32_t kAddress = offsetof(SocketControl, address);

RuntimeObject* sDropped;
RuntimeObject* sFreed;

std::vector<std::string> EventsOf(const std::string& label)
{
    std::vector<std::string> events;
    for (const std::string& entry : Log()) {
        if (entry.compare(0, label.size() + 1, label + " ") == 0) events.push_back(entry.substr(label.size() + 1));
    }
    return events;
}

class TCPSocketClassTest : public SocketObjectTest {
protected:
    void SetUp() override
    {
        SocketObjectTest::SetUp();
        AbortSending() = false;
    }
    // A TCPSocket listening on a port of its own, and one connected to it.
    void Connect(HeldObject& server, HeldObject& client, const char* address = "127.0.0.1")
    {
        SocketPortSetter(server, 0, 0);
        SocketListen(server);
        const int32_t port = SocketPortGetter(server, 0);
        ASSERT_GT(port, 0) << "Port reads the port bound to";
        SetString(client, kAddress, address);
        SocketPortSetter(client, 0, port);
        SocketConnect(client);
        ASSERT_TRUE(PumpUntil([&] { return SocketIsConnected(server, 0) && Logged("client Connected"); }));
    }
};

TEST_F(TCPSocketClassTest, ExchangesDataWithEventsInTheirOrder)
{
    HeldObject server(NewLabelled(TCPSocketSubclass(), "server"));
    HeldObject client(NewLabelled(TCPSocketSubclass(), "client"));
    EXPECT_EQ(SocketPortGetter(client, 0), 0) << "Port reads the stored port before any bind";
    // "localhost" in any case is the loopback address.
    Connect(server, client, "LocalHost");
    EXPECT_EQ(Text(socketRemoteAddressGetter(client, 0)), "127.0.0.1");
    EXPECT_FALSE(TCPSocketEof(client)) << "connected: not at the end, even with nothing waiting";

    string ping("ping");
    SocketWrite(client, ping.GetStringStorage());
    EXPECT_EQ(TCPSocketBytesLeftToSend(client, 0), 4);
    ASSERT_TRUE(PumpUntil([&] { return SocketBytesAvailable(server, 0) == 4; }));
    EXPECT_EQ(Text(socketLookahead(server, nullptr)), "ping");
    EXPECT_EQ(Text(socketRead(server, 2, nullptr)), "pi");
    EXPECT_EQ(Text(SocketReadAll(server, nullptr)), "ng");
    ASSERT_TRUE(PumpUntil([&] { return Logged("client SendComplete done"); }));
    // How the two sockets' events interleave depends on the turns; each
    // socket's own order is fixed.
    EXPECT_EQ(EventsOf("client"), (std::vector<std::string>{"Connected", "SendProgress 4 0", "SendComplete done"}));
    EXPECT_EQ(EventsOf("server"), (std::vector<std::string>{"Connected", "DataAvailable"}));

    // Each SendProgress counts what went out since the one before, not
    // everything the socket ever sent.
    Log().clear();
    string pong("pong!");
    SocketWrite(client, pong.GetStringStorage());
    ASSERT_TRUE(PumpUntil([&] { return Logged("client SendComplete done") && SocketBytesAvailable(server, 0) == 5; }));
    EXPECT_EQ(EventsOf("client"), (std::vector<std::string>{"SendProgress 5 0", "SendComplete done"}));
    EXPECT_EQ(Text(SocketReadAll(server, nullptr)), "pong!");
}

TEST_F(TCPSocketClassTest, DisconnectEndsBothSidesAndTheFlagsFollowTheError)
{
    HeldObject server(NewLabelled(TCPSocketSubclass(), "server"));
    HeldObject client(NewLabelled(TCPSocketSubclass(), "client"));
    Connect(server, client);
    string bye("bye");
    SocketWrite(client, bye.GetStringStorage());
    TCPSocketFlush(client);
    SocketDisconnect(client);
    EXPECT_TRUE(Logged("client Error 102"));
    EXPECT_EQ(socketLastErrorCode(client, 0), 102);
    EXPECT_FALSE(SocketIsConnected(client, 0));

    ASSERT_TRUE(PumpUntil([&] { return Logged("server Error 102"); }));
    EXPECT_FALSE(TCPSocketEof(server)) << "bytes still wait";
    EXPECT_EQ(Text(SocketReadAll(server, nullptr)), "bye");
    EXPECT_TRUE(TCPSocketEof(server));
    EXPECT_NE(socketLastErrorCode(server, 0), 0) << "ReadError and WriteError answer True";

    // Disconnect on a socket that is not connected does nothing.
    Log().clear();
    SocketDisconnect(client);
    EXPECT_TRUE(Log().empty());

    // The next Listen clears the error.
    SocketPortSetter(server, 0, 0);
    SocketListen(server);
    EXPECT_EQ(socketLastErrorCode(server, 0), 0);
}

// A port outside the range would be cut to 16 bits, another port: Connect
// to one (1-65535) and Listen on one (0, any port, to 65535) fire Error
// 107 from inside the call, and nothing is connected, listened or even
// opened.
TEST_F(TCPSocketClassTest, APortOutsideTheRangeIs107AndNothingConnectsOrListens)
{
    static int sDescriptors;
    sDescriptors = 0;
    nettest::SwappedCall<decltype(gSocketFunctions.v_socket)> descriptors(
        gSocketFunctions.v_socket, [](int family, int type, int protocol) noexcept {
            ++sDescriptors;
            return socket(family, type, protocol);
        });
    const struct {
        bool listen;
        int32_t port;
    } cases[] = {{false, 70000}, {false, 65536}, {false, 0}, {false, -1},
                 {true, 70000},  {true, 65536},  {true, -5}, {true, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.listen ? "Listen on " : "Connect to ") + std::to_string(c.port));
        HeldObject socket(NewLabelled(TCPSocketSubclass(), "socket"));
        SetString(socket, kAddress, "127.0.0.1");
        SocketPortSetter(socket, 0, c.port);
        Log().clear();
        if (c.listen)
            SocketListen(socket);
        else
            SocketConnect(socket);
        EXPECT_EQ(Log(), std::vector<std::string>{"socket Error 107"});
        EXPECT_EQ(socketLastErrorCode(socket, 0), InvalidPortError);
        EXPECT_FALSE(SocketIsConnected(socket, 0));
        EXPECT_FALSE(IsRegistered(AsSocketObject(socket)->socket));
    }
    EXPECT_EQ(sDescriptors, 0) << "descriptors made";
}

// Write with no connection, and none on its way (before Connect, after
// Disconnect), fires Error 106 and keeps nothing. While a connection is on
// its way (just after Connect, or while listening for one) a Write is kept
// and sent once it is there.
TEST_F(TCPSocketClassTest, AWriteWithNoConnectionIs106AndKeepsNothing)
{
    HeldObject server(NewLabelled(TCPSocketSubclass(), "server"));
    HeldObject client(NewLabelled(TCPSocketSubclass(), "client"));
    string early("early");
    SocketWrite(client, early.GetStringStorage());
    EXPECT_EQ(Log(), std::vector<std::string>{"client Error 106"});
    EXPECT_EQ(socketLastErrorCode(client, 0), InvalidStateError);
    EXPECT_EQ(TCPSocketBytesLeftToSend(client, 0), 0) << "nothing kept";

    Log().clear();
    SocketPortSetter(server, 0, 0);
    SocketListen(server);
    string greeting("greeting ");
    SocketWrite(server, greeting.GetStringStorage());
    SetString(client, kAddress, "127.0.0.1");
    SocketPortSetter(client, 0, SocketPortGetter(server, 0));
    SocketConnect(client);
    string request("request");
    SocketWrite(client, request.GetStringStorage());
    ASSERT_TRUE(PumpUntil([&] { return SocketBytesAvailable(server, 0) == 7 && SocketBytesAvailable(client, 0) == 9; }));
    EXPECT_EQ(Text(SocketReadAll(server, nullptr)), "request");
    EXPECT_EQ(Text(SocketReadAll(client, nullptr)), "greeting ");
    EXPECT_FALSE(Logged("client Error 106") || Logged("server Error 106"));

    SocketDisconnect(client);
    Log().clear();
    string late("late");
    SocketWrite(client, late.GetStringStorage());
    EXPECT_EQ(Log(), std::vector<std::string>{"client Error 106"});
    EXPECT_EQ(TCPSocketBytesLeftToSend(client, 0), 0) << "nothing kept";
}

TEST_F(TCPSocketClassTest, ASendProgressThatAnswersTrueDropsTheRest)
{
    HeldObject server(NewLabelled(TCPSocketSubclass(), "server"));
    HeldObject client(NewLabelled(TCPSocketSubclass(), "client"));
    Connect(server, client);
    // More than the system takes in one go, so that bytes are left.
    std::string big(32 * 1024 * 1024, 'x');
    string text = StringFromBytes(big.data(), (long)big.size(), kEncodingUnknown);
    AbortSending() = true;
    SocketWrite(client, text.GetStringStorage());
    ASSERT_TRUE(PumpUntil([&] { return Logged("client SendComplete aborted"); }));
    EXPECT_EQ(TCPSocketBytesLeftToSend(client, 0), 0);
    EXPECT_EQ(CountOf("client SendComplete done"), 0);
    // The flag was the last handler's answer, for that SendComplete only.
    AbortSending() = false;
    string more("more");
    SocketWrite(client, more.GetStringStorage());
    ASSERT_TRUE(PumpUntil([&] { return Logged("client SendComplete done"); }));
}

TEST_F(TCPSocketClassTest, FlushSendsEverythingOrGivesUpOnAPeerThatTakesNothing)
{
    HeldObject client(NewLabelled(TCPSocketSubclass(), "client"));
    Peer listener;
    const int port = listener.Listen();
    SetString(client, kAddress, "127.0.0.1");
    SocketPortSetter(client, 0, port);
    SocketConnect(client);
    Peer peer = listener.Accept();
    ASSERT_TRUE(PumpUntil([&] { return Logged("client Connected"); }));

    string small("flushed");
    SocketWrite(client, small.GetStringStorage());
    TCPSocketFlush(client);
    EXPECT_EQ(TCPSocketBytesLeftToSend(client, 0), 0);
    EXPECT_TRUE(Logged("client SendProgress 7 0"));
    EXPECT_FALSE(Logged("client SendComplete done")) << "SendComplete comes with a later poll";
    EXPECT_EQ(peer.Receive(7), "flushed");

    // A peer that reads nothing: Flush returns once nothing went out for a
    // while, and what is left stays queued.
    std::string big(48 * 1024 * 1024, 'y');
    string text = StringFromBytes(big.data(), (long)big.size(), kEncodingUnknown);
    SocketWrite(client, text.GetStringStorage());
    const double start = nettest::Now();
    TCPSocketFlush(client);
    const double took = nettest::Now() - start;
    EXPECT_GE(took, kFlushStallMilliseconds / 1000.0 * 0.9);
    EXPECT_LT(took, 60.0);
    EXPECT_GT(TCPSocketBytesLeftToSend(client, 0), 0);
    EXPECT_EQ(socketLastErrorCode(client, 0), 0);
}

// A peer that keeps reading, however slowly: every time bytes go out the
// stall starts again, so a flush that lasts two stalls in all sends
// everything. The stall runs on a stand-in clock that moves only as the
// peer reads, a second for every 4 MiB, so the peer is as slow as that
// whatever the machine's load; it also pauses after every MiB, so that
// Flush finds nothing gone at some of its looks, past the first stall too.
// The system's buffers are kept small on both ends: the system takes more
// of the flush after the peer has read well under a MiB (a quarter of a
// second of that clock), while the whole flush takes four seconds of it.
TEST_F(TCPSocketClassTest, FlushWaitsForAPeerThatKeepsReading)
{
    static std::atomic<int64_t> sNow;
    sNow = 0;
    const int64_t kMicrosecondsPer4MiB = 1000 * 1000;
    const long kSize = 16L * 1024 * 1024;
    const long kPauseEvery = 1024 * 1024;
    HeldObject client(NewLabelled(TCPSocketSubclass(), "client"));
    Peer listener;
    const int port = listener.Listen();
    const int receiveBuffer = 128 * 1024;
    ASSERT_EQ(setsockopt(listener.fd(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer), 0);
    SetString(client, kAddress, "127.0.0.1");
    SocketPortSetter(client, 0, port);
    SocketConnect(client);
    Peer peer = listener.Accept();
    ASSERT_TRUE(PumpUntil([&] { return Logged("client Connected"); }));
    const int sendBuffer = 128 * 1024;
    ASSERT_EQ(setsockopt(static_cast<TCPSocketPosix*>(TCPEngineOf(client))->mDescriptor, SOL_SOCKET, SO_SNDBUF,
                         &sendBuffer, sizeof sendBuffer),
              0);

    std::atomic<long> received{0};
    std::thread reader([&] {
        std::vector<char> buffer(64 * 1024);
        for (ssize_t n; received < kSize && (n = recv(peer.fd(), buffer.data(), buffer.size(), 0)) > 0;) {
            received += (long)n;
            sNow += (int64_t)n * kMicrosecondsPer4MiB / (4 * 1024 * 1024);
            // A pause of the peer's, long enough for Flush to look a few
            // times and find nothing gone: the stand-in clock stands still
            // meanwhile.
            if (received / kPauseEvery != (received - (long)n) / kPauseEvery) usleep(50 * 1000);
        }
    });
    std::string big((size_t)kSize, 'f');
    string text = StringFromBytes(big.data(), (long)big.size(), kEncodingUnknown);
    SocketWrite(client, text.GetStringStorage());
    {
        nettest::SwappedCall<decltype(gStallClock)> clock(gStallClock, [] { return sNow.load(); });
        TCPSocketFlush(client);
    }
    const int64_t flushEnded = sNow;
    EXPECT_EQ(TCPSocketBytesLeftToSend(client, 0), 0)
        << "given up after " << flushEnded / 1000 << " ms of the peer's reading";
    EXPECT_EQ(socketLastErrorCode(client, 0), 0);
    // What the flush left, if anything, goes with the main loop's turns.
    const bool whole = PumpUntil([&] { return received >= kSize; }, 60);
    if (!whole) shutdown(peer.fd(), SHUT_RDWR);
    reader.join();
    EXPECT_TRUE(whole) << received << " bytes of " << kSize;
}

// Flush measures a stall on the monotonic clock, which reads past 2^31
// milliseconds from some 24.8 days after boot on: a flush whose stall spans
// that point gives up after the stall as any other.
class FlushAcrossTheClockMarkTest : public TCPSocketClassTest {
protected:
    // A stand-in for the clock that Flush reads: it moves a fixed step at
    // each reading, so a stall takes its time on this clock, not the
    // machine's.
    static constexpr int64_t kStepMicroseconds = 50 * 1000;
    static int64_t sNow;
    static int64_t StandInClock() { return sNow += kStepMicroseconds; }

    // A client whose peer takes nothing any more (the server is not polled
    // again), with what the system holds already full: its next flush
    // stalls at once.
    void ConnectAStalledClient(HeldObject& server, HeldObject& client)
    {
        Connect(server, client);
        std::string big(16 * 1024 * 1024, 'y');
        string text = StringFromBytes(big.data(), (long)big.size(), kEncodingUnknown);
        SocketWrite(client, text.GetStringStorage());
        nettest::SwappedCall<decltype(gStallClock)> clock(gStallClock, StandInClock);
        TCPSocketFlush(client);
        ASSERT_GT(TCPSocketBytesLeftToSend(client, 0), 0);
    }
    static bool KeptTheRest(RuntimeObject* client)
    {
        return TCPSocketBytesLeftToSend(client, 0) > 0 && socketLastErrorCode(client, 0) == 0;
    }
};
int64_t FlushAcrossTheClockMarkTest::sNow;

// The monotonic clock itself moved, in a time namespace.
TEST_F(FlushAcrossTheClockMarkTest, TheMachinesClock)
{
    HeldObject server(NewLabelled(TCPSocketSubclass(), "server"));
    HeldObject client(NewLabelled(TCPSocketSubclass(), "client"));
    ConnectAStalledClient(server, client);
    if (HasFatalFailure()) return;

    const auto stalledFlush = [&] {
        const int64_t before = MonotonicClockMilliseconds();
        if (before >= kMillisecondsPast31Bits) return (int)kShiftedClockLate;
        TCPSocketFlush(client);
        const int64_t after = MonotonicClockMilliseconds();
        const bool spanned = after >= kMillisecondsPast31Bits;
        const bool waitedTheStall = after - before >= kFlushStallMilliseconds * 9 / 10 && after - before < 60000;
        if (!spanned || !waitedTheStall || !KeptTheRest(client))
            fprintf(stderr, "flush from %lld to %lld ms, %d bytes left, error %d\n", (long long)before,
                    (long long)after, (int)TCPSocketBytesLeftToSend(client, 0), (int)socketLastErrorCode(client, 0));
        return spanned && waitedTheStall && KeptTheRest(client) ? (int)kShiftedClockPassed
                                                                : (int)kShiftedClockFailed;
    };
    // The flush starts half a stall before the mark.
    int outcome = kShiftedClockLate;
    for (int attempt = 0; attempt < 3 && outcome == kShiftedClockLate; ++attempt)
        outcome = RunWithMonotonicClockAt(kMillisecondsPast31Bits - kFlushStallMilliseconds / 2, stalledFlush);
    if (outcome == kShiftedClockUnavailable)
        GTEST_SKIP() << "no time namespace can be made here (it takes the administrator and a kernel that has "
                        "them); FlushAcrossTheClockMarkTest.AStandInClock tries the same stall on a stand-in clock";
    // A machine so loaded that the child never reached the flush before the
    // mark proves nothing either way; the stand-in clock still tries it.
    if (outcome == kShiftedClockLate)
        GTEST_SKIP() << "the child reached the flush only past the mark, three times; "
                        "FlushAcrossTheClockMarkTest.AStandInClock tries the same stall on a stand-in clock";
    EXPECT_EQ(outcome, kShiftedClockPassed);
}

// The stand-in clock, which runs wherever the test does, from just before
// the mark (of 31 bits of milliseconds, and of 32): the flush ends after
// the stall time of that clock, neither sooner nor never.
TEST_F(FlushAcrossTheClockMarkTest, AStandInClock)
{
    const struct {
        const char* mark;
        int64_t milliseconds;
    } cases[] = {{"2^31 ms", kMillisecondsPast31Bits}, {"2^32 ms", kMillisecondsPast31Bits * 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mark);
        HeldObject server(NewLabelled(TCPSocketSubclass(), "server"));
        HeldObject client(NewLabelled(TCPSocketSubclass(), "client"));
        ConnectAStalledClient(server, client);
        if (HasFatalFailure()) return;

        const int64_t start = (c.milliseconds - kFlushStallMilliseconds / 2) * 1000;
        sNow = start;
        {
            nettest::SwappedCall<decltype(gStallClock)> clock(gStallClock, StandInClock);
            TCPSocketFlush(client);
        }
        const int64_t stalled = sNow - start;
        EXPECT_GT(sNow, c.milliseconds * 1000) << "the stall spanned the mark";
        EXPECT_GE(stalled, kFlushStallMilliseconds * 1000) << "it waited the stall";
        // A peer that still took a little as the flush began restarts the
        // stall once or twice; one that took nothing ends it at the first
        // reading past the stall time.
        EXPECT_LT(stalled, 10 * kFlushStallMilliseconds * 1000);
        EXPECT_TRUE(KeptTheRest(client));
    }
}

TEST_F(TCPSocketClassTest, ASocketThatOnlyItsConnectionHoldsGoesWithTheConnection)
{
    HeldObject server(NewLabelled(TCPSocketSubclass(), "server"));
    RuntimeObject* client = NewLabelled(TCPSocketSubclass(), "client");
    HeldObject clientHeld(client);
    Connect(server, clientHeld);
    EXPECT_EQ(client->refCount, 2) << "the connection holds its object";
    clientHeld.object = nullptr;
    RuntimeUnlockObject(client);
    sFreed = nullptr;
    SetObjectDestructionMonitor([](RuntimeObject* object) {
        if (Labels()[object] == "client") sFreed = object;
    });
    CloseSocketObject(server);
    const bool freed = PumpUntil([&] { return sFreed != nullptr; });
    SetObjectDestructionMonitor(nullptr);
    EXPECT_TRUE(freed);
    EXPECT_TRUE(Logged("client Error 102"));
    EXPECT_EQ(EventsOf("client").back(), "Error 102") << "nothing fires after the error";
}

// Closes its socket and lets the test's reference to it go, from inside
// the socket's own event pass.
void ClosesAndDrops(RuntimeObject* self)
{
    Note(self, "DataAvailable");
    socketClose(self);
    RuntimeObject* dropped = sDropped;
    sDropped = nullptr;
    RuntimeUnlockObject(dropped);
}

TEST_F(TCPSocketClassTest, AHandlerThatDropsTheLastReferenceEndsItsSocketAfterThePass)
{
    CompiledSubclass dropping(TCPSocketClass());
    dropping.Handle(EventIndex(SocketCoreHooks[kSocketDataAvailable]), (void*)ClosesAndDrops);
    HeldObject server(NewLabelled(dropping, "server"));
    HeldObject client(NewLabelled(TCPSocketSubclass(), "client"));
    Connect(server, client);
    sDropped = server.object;
    server.object = nullptr;
    SocketCore* engine = AsSocketObject(sDropped)->socket;
    sFreed = nullptr;
    SetObjectDestructionMonitor([](RuntimeObject* object) {
        if (Labels()[object] == "server") sFreed = object;
    });
    string data("data");
    SocketWrite(client, data.GetStringStorage());
    const bool freed = PumpUntil([&] { return sFreed != nullptr; });
    SetObjectDestructionMonitor(nullptr);
    ASSERT_TRUE(freed);
    EXPECT_FALSE(IsRegistered(engine));
    ASSERT_TRUE(PumpUntil([&] { return Logged("client Error 102"); }));
}

TEST_F(TCPSocketClassTest, TheRowsForPluginsAndTheDebugger)
{
    HeldObject server(NewLabelled(TCPSocketSubclass(), "server"));
    HeldObject client(NewLabelled(TCPSocketSubclass(), "client"));
    SocketPortSetter(server, 0, 0);
    pluginSocketListen(server);
    string loopback("127.0.0.1");
    socketDirectConnect(client, loopback.GetStringStorage(), SocketPortGetter(server, 0));
    ASSERT_TRUE(PumpUntil([&] { return SocketIsConnected(server, 0) && SocketIsConnected(client, 0); }));
    EXPECT_EQ(Text(stringGetter(client, kAddress)), "127.0.0.1");
    EXPECT_TRUE(socketGetEvents(client) & kSocketConnectedEvent);
    EXPECT_EQ(socketGetEvents(client), 0) << "collected and cleared";
    string text("plug-in");
    SocketWrite(client, text.GetStringStorage());
    ASSERT_TRUE(PumpUntil([&] { return SocketBytesAvailable(server, 0) == 7; }));
    EXPECT_EQ(Text(pluginSocketLookahead(server)), "plug-in");
    EXPECT_EQ(Text(pluginSocketRead(server, 4)), "plug");
    EXPECT_EQ(Text(pluginSocketReadAll(server)), "-in");
    EXPECT_EQ(Text(socketLocalAddressGetter(client, 0)), std::string(DottedAddress(GetLocalIPAddress(-1)).CString()));

    // The debugger sees the registered sockets that have an owner.
    int32_t owned = 0;
    for (unsigned long i = 0; i < gSocketList.count; ++i) owned += gSocketList.items[i]->mOwner != nullptr;
    EXPECT_EQ(DebuggerSocketCount(), owned);
    bool sawClient = false;
    for (int32_t i = 0; i < owned; ++i) {
        RuntimeObject* found = DebuggerSocketLookup(i);
        sawClient = sawClient || found == client.object;
        RuntimeUnlockObject(found);
    }
    EXPECT_TRUE(sawClient);
    EXPECT_EQ(DebuggerSocketLookup(owned), nullptr);
}

TEST_F(TCPSocketClassTest, AnObjectMadeFromAConnectedDescriptorIsServed)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    HeldObject socket(MakeFromStream(pair[0]));
    ASSERT_TRUE(socket.object);
    EXPECT_TRUE(SocketIsConnected(socket, 0));
    ASSERT_EQ(write(pair[1], "made", 4), 4);
    ASSERT_TRUE(PumpUntil([&] { return SocketBytesAvailable(socket, 0) == 4; }));
    close(pair[1]);
}

// ---------------------------------------------------------------------------
// ServerSocket.

RuntimeObject* sServer;
int sAddSocketCalls;
bool sAddNil;
std::vector<RuntimeObject*> sSupplied;

RuntimeObject* OnAddSocket(RuntimeObject*)
{
    ++sAddSocketCalls;
    if (sAddNil) return nullptr;
    RuntimeObject* socket = NewLabelled(TCPSocketSubclass(), "pooled" + std::to_string(sSupplied.size()));
    sSupplied.push_back(socket);
    return socket;
}

void OnServerError(RuntimeObject*, int32_t code)
{
    Log().push_back("server Error " + std::to_string(code));
}

class ServerSocketTest : public TCPSocketClassTest {
protected:
    void SetUp() override
    {
        TCPSocketClassTest::SetUp();
        sAddSocketCalls = 0;
        sAddNil = false;
        sSupplied.clear();
        static CompiledSubclass* subclass = nullptr;
        if (!subclass) {
            subclass = new CompiledSubclass(ServerSocketClass());
            subclass->Handle(EventIndex(ServerSocketHooks[kServerSocketAddSocket]), (void*)OnAddSocket);
            subclass->Handle(EventIndex(ServerSocketHooks[kServerSocketError]), (void*)OnServerError);
        }
        sServer = subclass->New();
    }
    void TearDown() override
    {
        RuntimeUnlockObject(sServer);
        TCPSocketClassTest::TearDown();
    }
    ServerSocketControl* Server() const { return reinterpret_cast<ServerSocketControl*>(sServer); }
    TCPSocket* Listener() const { return static_cast<TCPSocket*>(Server()->core.socket); }
    long Waiting() const { return Listener()->mPool ? (long)Listener()->mPool->pool.count : -1; }
    int Listen(int minimum)
    {
        ServerSocketSetMinSockets(sServer, 0, minimum);
        Server()->core.port = 0;
        ServerSocketListen(sServer);
        EXPECT_TRUE(serverSocketIsListening(sServer, 0));
        return (int)Listener()->ActualPortBoundTo();
    }
};

TEST_F(ServerSocketTest, ANewServerReadsOneForItsLimits)
{
    EXPECT_EQ(Server()->minimumSocketsAvailable, 1);
    EXPECT_EQ(Server()->maximumSocketsConnected, 1);
    EXPECT_FALSE(serverSocketIsListening(sServer, 0));
}

TEST_F(ServerSocketTest, ThePoolFillsHandsOutConnectionsAndRefills)
{
    const int port = Listen(2);
    ServerSocketSetMaxSockets(sServer, 0, 1);  // limits nothing
    nettest::Pump(1);
    EXPECT_EQ(sAddSocketCalls, 12);
    EXPECT_EQ(Waiting(), 12);

    std::vector<Peer> peers(11);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(peers[i].Connect(port));
        ASSERT_TRUE(PumpUntil([&] { return Waiting() == 11 - i; })) << i;
    }
    EXPECT_EQ(sAddSocketCalls, 12) << "ten hand-offs, with two or more left: no AddSocket";
    ASSERT_TRUE(peers[10].Connect(port));
    ASSERT_TRUE(PumpUntil([&] { return sAddSocketCalls > 12; }));
    EXPECT_EQ(sAddSocketCalls, 22);
    EXPECT_EQ(Waiting(), 11);
    for (int i = 0; i < 11; ++i) EXPECT_TRUE(Logged("pooled" + std::to_string(11 - i) + " Connected")) << i;
    TCPSocketPosix* handedEngine = static_cast<TCPSocketPosix*>(AsSocketObject(sSupplied[11])->socket);
    EXPECT_TRUE(fcntl(handedEngine->mDescriptor, F_GETFL, 0) & O_NONBLOCK) << "a handed-off connection";

    // StopListening lets the waiting sockets go; the connections stay.
    RuntimeObject* handed = sSupplied[11];
    RuntimeLockObject(handed);
    ServerSocketClose(sServer);
    EXPECT_FALSE(serverSocketIsListening(sServer, 0));
    EXPECT_EQ(Waiting(), 0);
    EXPECT_TRUE(SocketIsConnected(handed, 0));
    ASSERT_TRUE(peers[0].Send("still here"));
    ASSERT_TRUE(PumpUntil([&] { return SocketBytesAvailable(handed, 0) == 10; }));
    RuntimeUnlockObject(handed);
}

TEST_F(ServerSocketTest, AHandlerThatReturnsNilRaisesForEachTryAndNeverLoops)
{
    RaiseRecorder raises;
    sAddNil = true;
    const int port = Listen(2);
    nettest::Pump(3);
    EXPECT_EQ(sAddSocketCalls, 12) << "the first fill, once";
    EXPECT_EQ(raises.count("NilObjectException"), 12);
    // A connection that finds the pool empty asks for a refill first: ten
    // more tries, no more, and without a socket it is turned away.
    Peer peer;
    ASSERT_TRUE(peer.Connect(port));
    ASSERT_TRUE(PumpUntil([&] { return sAddSocketCalls > 12; }));
    nettest::Pump(3);
    EXPECT_EQ(sAddSocketCalls, 22);
    EXPECT_EQ(raises.count("NilObjectException"), 22);
    EXPECT_TRUE(peer.SeesClose());
    // The handler supplies sockets again: the next connection is served.
    sAddNil = false;
    Peer second;
    ASSERT_TRUE(second.Connect(port));
    ASSERT_TRUE(PumpUntil([&] { return Logged("pooled9 Connected"); }));
    EXPECT_EQ(sAddSocketCalls, 32);
}

// A pool the handler could not refill (it returned Nil) is refilled when
// one of the connections it served is released, without waiting for the
// next connection to find the pool empty.
TEST_F(ServerSocketTest, AReleasedConnectionRefillsAPoolLeftShort)
{
    const int port = Listen(1);
    nettest::Pump(1);
    ASSERT_EQ(Waiting(), 11);
    std::vector<Peer> peers(11);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(peers[i].Connect(port));
        ASSERT_TRUE(PumpUntil([&] { return Waiting() == 10 - i; })) << i;
    }
    RaiseRecorder raises;
    sAddNil = true;
    ASSERT_TRUE(peers[10].Connect(port));
    ASSERT_TRUE(PumpUntil([&] { return sAddSocketCalls > 11; }));
    nettest::Pump(2);
    EXPECT_EQ(sAddSocketCalls, 21) << "one refill of ten tries";
    EXPECT_EQ(Waiting(), 0);
    ASSERT_TRUE(Logged("pooled0 Connected")) << "the last pooled socket served the eleventh connection";

    sAddNil = false;
    RuntimeObject* handed = sSupplied[10];  // the first connection's
    RuntimeLockObject(handed);
    SocketDisconnect(handed);
    ASSERT_TRUE(PumpUntil([&] { return sAddSocketCalls > 21; })) << "the release asks for sockets";
    EXPECT_EQ(sAddSocketCalls, 31);
    EXPECT_EQ(Waiting(), 10);
    RuntimeUnlockObject(handed);
}

TEST_F(ServerSocketTest, AConnectionBeforeTheFirstFillIsServed)
{
    const int port = Listen(1);
    Peer early;
    ASSERT_TRUE(early.Connect(port));
    ASSERT_TRUE(PumpUntil([&] { return Logged("pooled10 Connected"); }));
    EXPECT_EQ(sAddSocketCalls, 11) << "the first fill, made for the connection";
    EXPECT_EQ(Waiting(), 10);
}

// An error that ends the listener (accept fails for a reason that does not
// pass) leaves a ServerSocket the application still holds not listening:
// IsListening reads False, the listener is out of the polled sockets, and
// LastErrorCode keeps the error. A new Listen listens again and serves.
TEST_F(ServerSocketTest, AnErrorThatEndsTheListenerEndsIsListening)
{
    const struct {
        int error;
        int32_t code;
    } cases[] = {{EPERM, InvalidPortError}, {EINVAL, EINVAL}};
    static int sError;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        Log().clear();
        sError = c.error;
        const int port = Listen(1);
        nettest::Pump(1);
        {
            nettest::SwappedCall<decltype(gSocketFunctions.v_accept)> failing(
                gSocketFunctions.v_accept, [](int, struct sockaddr*, socklen_t*) noexcept {
                    errno = sError;
                    return -1;
                });
            Peer client;
            ASSERT_TRUE(client.Connect(port));
            ASSERT_TRUE(PumpUntil([] { return !EventsOf("server").empty(); }));
        }
        EXPECT_EQ(EventsOf("server"), std::vector<std::string>{"Error " + std::to_string(c.code)});
        EXPECT_EQ(Server()->core.lastErrorCode, c.code);
        EXPECT_FALSE(serverSocketIsListening(sServer, 0)) << "it listens no more";
        EXPECT_FALSE(IsRegistered(Listener()));

        const int again = Listen(1);
        Peer newcomer;
        ASSERT_TRUE(newcomer.Connect(again));
        ASSERT_TRUE(PumpUntil([] { return Logged("pooled" + std::to_string(sSupplied.size() - 1) + " Connected"); }));
        EXPECT_EQ(Server()->core.lastErrorCode, c.code) << "LastErrorCode keeps the last error";
        ServerSocketClose(sServer);
    }
}

TEST_F(ServerSocketTest, APortOutsideTheRangeIs107AndNothingListens)
{
    for (int32_t port : {70000, 65536, -5}) {
        SCOPED_TRACE(port);
        Log().clear();
        Server()->core.port = port;
        ServerSocketListen(sServer);
        EXPECT_EQ(EventsOf("server"), std::vector<std::string>{"Error 107"});
        EXPECT_EQ(Server()->core.lastErrorCode, InvalidPortError);
        EXPECT_FALSE(serverSocketIsListening(sServer, 0));
        EXPECT_FALSE(IsRegistered(Listener()));
    }
    EXPECT_EQ(sAddSocketCalls, 0) << "no socket is asked for a listener that is not there";
}

TEST_F(ServerSocketTest, StoppingFromInsideAddSocketEndsTheFill)
{
    static int sCalls;
    sCalls = 0;
    CompiledSubclass stopping(ServerSocketClass());
    stopping.Handle(EventIndex(ServerSocketHooks[kServerSocketAddSocket]), (void*)+[](RuntimeObject* server) {
        if (++sCalls == 3) ServerSocketClose(server);
        return CreateInstance(TCPSocketClass());
    });
    HeldObject server(stopping.New());
    ServerSocketListen(server);
    nettest::Pump(2);
    EXPECT_EQ(sCalls, 3) << "nothing more is asked of a server that stopped";
    EXPECT_FALSE(serverSocketIsListening(server, 0));
    TCPSocket* listener = static_cast<TCPSocket*>(AsSocketObject(server)->socket);
    EXPECT_EQ(listener->mPool->pool.count, 0u);
}

TEST_F(ServerSocketTest, TheSameSocketReturnedTwiceWaitsOnce)
{
    static RuntimeObject* sOnly;
    sOnly = NewLabelled(TCPSocketSubclass(), "only");
    CompiledSubclass same(ServerSocketClass());
    same.Handle(EventIndex(ServerSocketHooks[kServerSocketAddSocket]), (void*)+[](RuntimeObject*) {
        RuntimeLockObject(sOnly);
        return sOnly;
    });
    HeldObject server(same.New());
    reinterpret_cast<ServerSocketControl*>(server.object)->minimumSocketsAvailable = 1;
    ServerSocketListen(server);
    nettest::Pump(1);
    TCPSocket* listener = static_cast<TCPSocket*>(AsSocketObject(server)->socket);
    EXPECT_EQ(listener->mPool->pool.count, 1u);
    EXPECT_EQ(sOnly->refCount, 2) << "the caller's and the pool's";
    ServerSocketClose(server);
    EXPECT_EQ(sOnly->refCount, 1);
    RuntimeUnlockObject(sOnly);
}

// Running out of descriptors. The server runs in a process of its own, so
// that the limit starves nothing else; its clients run in processes of
// their own, made before the limit was lowered or raising it again.

// A process made by fork that runs `work` and ends; killed if still there
// when it goes out of scope.
class HelperProcess {
public:
    explicit HelperProcess(const std::function<void()>& work) : mPid(fork())
    {
        if (mPid == 0) {
            work();
            _exit(0);
        }
    }
    ~HelperProcess()
    {
        if (mPid > 0 && !Ended()) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
    }
    bool Started() const { return mPid > 0; }
    bool Ended()
    {
        if (mPid <= 0 || waitpid(mPid, nullptr, WNOHANG) == mPid) mPid = -1;
        return mPid < 0;
    }

private:
    pid_t mPid;
};

// The limit of descriptors below which exactly `room` numbers are free (a
// new descriptor takes the lowest free number below the limit).
rlim_t LimitLeavingRoomFor(int room)
{
    int number = 0;
    for (; room > 0; ++number) room -= fcntl(number, F_GETFD) == -1;
    return (rlim_t)number;
}

class ServerSocketDeathTest : public ServerSocketTest {};

// A hostile client opens 60 connections and holds them: the server takes
// what its descriptors allow, reports Error 24 (EMFILE) for the rest and
// goes on listening. Once the hostile connections have closed, a new client
// is served.
TEST_F(ServerSocketDeathTest, RunningOutOfDescriptorsStopsNothingOnceTheyAreFreeAgain)
{
    RunInFreshProcess([this] {
        const int port = Listen(2);
        nettest::Pump(1);
        ASSERT_EQ(Waiting(), 12);

        int letGo[2];
        ASSERT_EQ(pipe(letGo), 0);
        HelperProcess hostile([&] {
            close(letGo[1]);
            const struct sockaddr_in server = Peer::Loopback(port);
            for (int i = 0; i < 60; ++i) {
                const int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
                connect(descriptor, (const struct sockaddr*)&server, sizeof server);
            }
            // Holds them until the test lets go (or ends); ending closes them.
            char byte;
            while (read(letGo[0], &byte, 1) < 0 && errno == EINTR) {
            }
        });
        ASSERT_TRUE(hostile.Started());
        close(letGo[0]);

        struct rlimit normal;
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &normal), 0);
        // Room for four connections.
        struct rlimit lowered = normal;
        lowered.rlim_cur = LimitLeavingRoomFor(4);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);

        ASSERT_TRUE(PumpUntil([] { return Logged("server Error 24"); }));
        EXPECT_EQ(Server()->core.lastErrorCode, EMFILE);
        EXPECT_TRUE(serverSocketIsListening(sServer, 0));
        EXPECT_TRUE(IsRegistered(Listener())) << "still listening";
        for (int i = 11; i > 7; --i) EXPECT_TRUE(Logged("pooled" + std::to_string(i) + " Connected")) << i;
        EXPECT_FALSE(Logged("pooled7 Connected")) << "no descriptor for a fifth";

        close(letGo[1]);
        ASSERT_TRUE(PumpUntil([&] { return hostile.Ended(); }));

        // The newcomer sends a word and waits for the server to close.
        HelperProcess newcomer([&] {
            setrlimit(RLIMIT_NOFILE, &normal);
            Peer client;
            if (!client.Connect(port) || !client.Send("hello")) _exit(1);
            client.SeesClose(60);
        });
        ASSERT_TRUE(newcomer.Started());
        // (The pooled objects whose hostile connections ended are gone: the
        // connections are found among the registered sockets.)
        TCPSocket* served = nullptr;
        ASSERT_TRUE(PumpUntil([&] {
            for (unsigned long i = 0; i < gSocketList.count; ++i) {
                TCPSocket* socket = dynamic_cast<TCPSocket*>(gSocketList.items[i]);
                if (socket && socket->mServerLink == Listener() && socket->BytesAvailable() == 5) served = socket;
            }
            return served != nullptr;
        })) << "a new client is served";
        string word;
        served->ReadDataAll(word);
        EXPECT_STREQ(word.CString(), "hello");
        EXPECT_TRUE(serverSocketIsListening(sServer, 0));
        ServerSocketClose(sServer);
        CloseEverySocket();
        EXPECT_TRUE(PumpUntil([&] { return newcomer.Ended(); }));
    });
}

}  // namespace
