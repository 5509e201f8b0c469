// The UDPSocket and Datagram classes through their entry points, on
// loopback: binding, datagrams and their address forms, the error of an
// unbound socket, and peers that send empty datagrams or flood.
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/network/SocketAccess.h"
#include "Common/network/UDPSocketPosix.h"
#include "support/HeldObject.h"
#include "tests/Common/network/NetworkTesting.h"
#include "tests/Common/network/SocketObjects.h"

#include <gtest/gtest.h>

namespace {

using namespace sockettest;
using nettest::PumpUntil;

// A datagram socket of the test's own on 127.0.0.1.
struct RawUDP {
    int fd;
    int port;
    RawUDP()
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        struct sockaddr_in local = nettest::Peer::Loopback(0);
        bind(fd, (struct sockaddr*)&local, sizeof local);
        port = nettest::Peer::PortOf(fd);
    }
    ~RawUDP() { close(fd); }
    void SendTo(int to, const std::string& bytes)
    {
        struct sockaddr_in peer = nettest::Peer::Loopback(to);
        sendto(fd, bytes.data(), bytes.size(), 0, (struct sockaddr*)&peer, sizeof peer);
    }
    std::string Receive(double seconds = 30)
    {
        struct pollfd one = {fd, POLLIN, 0};
        if (poll(&one, 1, (int)(seconds * 1000)) <= 0) return "(nothing)";
        char buffer[2048];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        return n < 0 ? "(error)" : std::string(buffer, (size_t)n);
    }
};

class UDPSocketTest : public SocketObjectTest {
protected:
    // A UDPSocket bound to a free port of its own; its number.
    int Bind(RuntimeObject* socket)
    {
        SocketPortSetter(socket, 0, 0);
        SocketConnect(socket);
        EXPECT_TRUE(SocketIsConnected(socket, 0));
        return SocketPortGetter(socket, 0);
    }
    static std::string DatagramText(RuntimeObject* datagram, int32_t offset)
    {
        return Text(stringGetter(datagram, offset));
    }
};

TEST_F(UDPSocketTest, DatagramsArriveWithTheirSourceAndOneEventPerPass)
{
    HeldObject receiver(NewLabelled(UDPSocketSubclass(), "receiver"));
    const int port = Bind(receiver);
    ASSERT_GT(port, 0);
    RawUDP sender;
    sender.SendTo(port, "one");
    sender.SendTo(port, "two");
    // One poll takes what is waiting, however many: one DataAvailable per
    // poll that took any (both, on a loopback that delivers at once).
    UDPSocketPosix* engine = static_cast<UDPSocketPosix*>(AsSocketObject(receiver)->socket);
    ASSERT_TRUE(PumpUntil([&] { return engine->PacketsAvailable() > 0; }));
    const int takingPolls = engine->PacketsAvailable() == 2 ? 1 : 2;
    ASSERT_TRUE(PumpUntil([&] { return PacketsAvailableGetter(receiver, 0) == 2; }));
    EXPECT_EQ(CountOf("receiver DataAvailable"), takingPolls);
    const char* expected[] = {"one", "two"};
    for (const char* text : expected) {
        HeldObject datagram(UDPReadDatagram(receiver, nullptr));
        ASSERT_TRUE(datagram.object);
        EXPECT_EQ(DatagramText(datagram, offsetof(DatagramObject, data)), text);
        EXPECT_EQ(DatagramText(datagram, offsetof(DatagramObject, address)), "127.0.0.1");
        EXPECT_EQ(intGetter(datagram, offsetof(DatagramObject, port)), sender.port);
    }
    EXPECT_EQ(UDPReadDatagram(receiver, nullptr), nullptr);
}

TEST_F(UDPSocketTest, TheAddressFormsOfWrite)
{
    HeldObject socket(NewLabelled(UDPSocketSubclass(), "socket"));
    Bind(socket);
    RawUDP target;
    const std::string portText = std::to_string(target.port);
    struct Case {
        std::string address;
        int32_t datagramPort;
        int32_t socketPort;
        const char* outcome;
    };
    const Case cases[] = {
        // address:port when the datagram has no port of its own
        {"127.0.0.1:" + portText, 0, 0, "delivered"},
        // the socket's Port when neither says one
        {"127.0.0.1", 0, target.port, "delivered"},
        // a name is looked up (as text it would read as the broadcast address)
        {"localhost", target.port, 0, "delivered"},
        // with a port of its own, the text is taken whole: no such host
        {"127.0.0.1:" + portText, target.port, 0, "Error 103"},
    };
    for (const Case& c : cases) {
        Log().clear();
        HeldObject datagram(CreateInstance(DatagramClassLookup()));
        SetString(datagram, offsetof(DatagramObject, address), c.address.c_str());
        SetString(datagram, offsetof(DatagramObject, data), "payload");
        intSetter(datagram, offsetof(DatagramObject, port), c.datagramPort);
        // The socket's Port field only: the bound port stays.
        AsSocketObject(socket)->port = c.socketPort;
        UDPSocketWriteDatagram(socket, datagram);
        if (std::string(c.outcome) == "delivered") {
            EXPECT_EQ(target.Receive(), "payload") << c.address;
            EXPECT_TRUE(Log().empty()) << c.address;
        } else {
            EXPECT_TRUE(Logged("socket " + std::string(c.outcome))) << c.address;
        }
    }
}

TEST_F(UDPSocketTest, SendCompleteFollowsASendOnTheNextPoll)
{
    HeldObject socket(NewLabelled(UDPSocketSubclass(), "socket"));
    Bind(socket);
    RawUDP target;
    string address(("127.0.0.1:" + std::to_string(target.port)).c_str());
    string data("x");
    UDPSocketWrite(socket, address.GetStringStorage(), data.GetStringStorage());
    EXPECT_EQ(target.Receive(), "x");
    ASSERT_TRUE(PumpUntil([&] { return Logged("socket SendComplete done"); }));
}

TEST_F(UDPSocketTest, AnUnboundSocketReports106)
{
    HeldObject socket(NewLabelled(UDPSocketSubclass(), "socket"));
    string address("127.0.0.1:9");
    string data("x");
    UDPSocketWrite(socket, address.GetStringStorage(), data.GetStringStorage());
    EXPECT_EQ(Log(), std::vector<std::string>{"socket Error 106"});
    EXPECT_EQ(UDPSocketPacketsLeftToSend(socket, 0), 0);
    Log().clear();
    string group("239.1.2.3");
    EXPECT_FALSE(SocketJoinMulticastGroup(socket, group.GetStringStorage()));
    EXPECT_EQ(Log(), std::vector<std::string>{"socket Error 106"});
}

// A port outside 1-65535 would be cut to 16 bits, another port: a Write
// to one fires Error 107 and sends nothing, whichever way the port is said
// (and, as after any error, the socket is closed). A bind takes 0, any
// port the system chooses, to 65535.
TEST_F(UDPSocketTest, APortOutsideTheRangeIs107AndNothingIsSent)
{
    static int sSends, sBinds;
    sSends = sBinds = 0;
    nettest::SwappedCall<decltype(gSocketFunctions.v_sendto)> sends(
        gSocketFunctions.v_sendto,
        [](int fd, const void* bytes, size_t n, int flags, const struct sockaddr* to, socklen_t length) noexcept {
            ++sSends;
            return sendto(fd, bytes, n, flags, to, length);
        });
    const struct {
        const char* address;
        int32_t datagramPort;
    } writes[] = {
        {"127.0.0.1:99999", 0}, {"127.0.0.1:65536", 0}, {"127.0.0.1:-1", 0}, {"127.0.0.1:9x", 0},
        {"127.0.0.1: 9", 0},    {"127.0.0.1:", 0},      {"127.0.0.1:0", 0},  {"127.0.0.1", 70000},
        {"127.0.0.1", -1},      {"127.0.0.1", 0},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(std::string(w.address) + " Port " + std::to_string(w.datagramPort));
        HeldObject socket(NewLabelled(UDPSocketSubclass(), "socket"));
        // Bound to a port of its own, its Port field 0 (the last case: the
        // port it falls back on).
        Bind(socket);
        AsSocketObject(socket)->port = 0;
        HeldObject datagram(CreateInstance(DatagramClassLookup()));
        SetString(datagram, offsetof(DatagramObject, address), w.address);
        SetString(datagram, offsetof(DatagramObject, data), "x");
        intSetter(datagram, offsetof(DatagramObject, port), w.datagramPort);
        Log().clear();
        UDPSocketWriteDatagram(socket, datagram);
        EXPECT_EQ(Log(), std::vector<std::string>{"socket Error 107"});
        EXPECT_EQ(socketLastErrorCode(socket, 0), InvalidPortError);
    }
    EXPECT_EQ(sSends, 0) << "datagrams sent";
    // The highest port is one.
    RawUDP target;
    HeldObject socket(NewLabelled(UDPSocketSubclass(), "socket"));
    Bind(socket);
    string address(("127.0.0.1:" + std::to_string(target.port)).c_str());
    string data("in range");
    UDPSocketWrite(socket, address.GetStringStorage(), data.GetStringStorage());
    EXPECT_EQ(target.Receive(), "in range");

    nettest::SwappedCall<decltype(gSocketFunctions.v_bind)> binds(
        gSocketFunctions.v_bind, [](int fd, const struct sockaddr* to, socklen_t length) noexcept {
            ++sBinds;
            return bind(fd, to, length);
        });
    for (int32_t port : {70000, 65536, -5, -1}) {
        SCOPED_TRACE("bound to " + std::to_string(port));
        HeldObject unbound(NewLabelled(UDPSocketSubclass(), "socket"));
        SocketPortSetter(unbound, 0, port);
        Log().clear();
        SocketConnect(unbound);
        EXPECT_EQ(Log(), std::vector<std::string>{"socket Error 107"});
        EXPECT_FALSE(SocketIsConnected(unbound, 0));
    }
    EXPECT_EQ(sBinds, 0) << "binds made";
}

TEST_F(UDPSocketTest, APortInUseIs105)
{
    RawUDP holder;
    HeldObject socket(NewLabelled(UDPSocketSubclass(), "socket"));
    SocketPortSetter(socket, 0, holder.port);
    SocketConnect(socket);
    EXPECT_EQ(Log(), std::vector<std::string>{"socket Error 105"});
    EXPECT_FALSE(SocketIsConnected(socket, 0));
}

// An empty datagram gives the application nothing: the socket takes it from
// the system, so that it holds up none behind it, and drops it without an
// event.
TEST_F(UDPSocketTest, AnEmptyDatagramIsDroppedWithoutBlockingTheOnesBehindIt)
{
    HeldObject receiver(NewLabelled(UDPSocketSubclass(), "receiver"));
    const int port = Bind(receiver);
    const int descriptor = static_cast<UDPSocketPosix*>(AsSocketObject(receiver)->socket)->mDescriptor;
    const auto waiting = [descriptor](int milliseconds) {
        struct pollfd one = {descriptor, POLLIN, 0};
        return poll(&one, 1, milliseconds) > 0;
    };
    RawUDP sender;
    sender.SendTo(port, "");
    ASSERT_TRUE(waiting(30000));
    ASSERT_TRUE(PumpUntil([&] { return !waiting(0); })) << "taken from the system";
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(PacketsAvailableGetter(receiver, 0), 0);

    sender.SendTo(port, "");
    sender.SendTo(port, "after");
    ASSERT_TRUE(PumpUntil([&] { return PacketsAvailableGetter(receiver, 0) == 1; }));
    HeldObject datagram(UDPReadDatagram(receiver, nullptr));
    EXPECT_EQ(DatagramText(datagram, offsetof(DatagramObject, data)), "after");
}

TEST_F(UDPSocketTest, AFloodStopsBeingTakenAtTheQueuesLimit)
{
    HeldObject receiver(NewLabelled(UDPSocketSubclass(), "receiver"));
    const int port = Bind(receiver);
    UDPSocketPosix* engine = static_cast<UDPSocketPosix*>(AsSocketObject(receiver)->socket);
    RawUDP sender;
    const std::string big(60000, 'z');
    const long most = kReceivedBytesLimit / (long)big.size() + 1;
    int quietTurns = 0;
    unsigned long last = 0;
    const double deadline = nettest::Now() + 60;
    while (quietTurns < 30 && nettest::Now() < deadline) {
        for (int i = 0; i < 4; ++i) sender.SendTo(port, big);
        nettest::Pump(2);
        const unsigned long now = engine->PacketsAvailable();
        quietTurns = now == last ? quietTurns + 1 : 0;
        last = now;
    }
    EXPECT_EQ(quietTurns, 30) << "the queue kept growing: " << last;
    EXPECT_LE((long)engine->PacketsAvailable(), most);
    EXPECT_FALSE(engine->WantsRead());
    // Reading makes room again.
    engine->Purge();
    EXPECT_TRUE(engine->WantsRead());
    sender.SendTo(port, "later");
    ASSERT_TRUE(PumpUntil([&] { return engine->PacketsAvailable() > 0; }));
}

TEST_F(UDPSocketTest, DataAvailableDoesNotSwallowAnError)
{
    HeldObject socket(NewLabelled(UDPSocketSubclass(), "socket"));
    Bind(socket);
    UDPSocketPosix* engine = static_cast<UDPSocketPosix*>(AsSocketObject(socket)->socket);
    engine->mEvents |= kSocketDataAvailableEvent;
    engine->FireError(ENOBUFS);
    EXPECT_EQ(Log(), std::vector<std::string>{"socket DataAvailable"});
    ASSERT_TRUE(PumpUntil([&] { return Logged("socket Error 108"); }));
    EXPECT_EQ(socketLastErrorCode(socket, 0), 108);
}

}  // namespace
