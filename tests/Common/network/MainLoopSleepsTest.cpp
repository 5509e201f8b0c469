// The main loop sleeps while nothing arrives, whatever state its serial
// ports, sockets and threads are in: idle, a line that went away, a peer
// that went away while the application was not reading, a listener the
// system has no descriptor for, a thread that ended or sleeps. The main
// loop's own turn runs for a second and its turns are counted: a handful
// (the turns that take what was left and report it), not thousands.
#include "Common/kernel/RuntimeMain.h"
#include "Common/kernel/RuntimeThread.h"
#include "Common/kernel/ThreadClass.h"
#include "Common/kernel/ThreadStack.h"
#include "Common/network/SerialControl.h"
#include "Common/network/SerialPorts.h"
#include "Common/network/TCPSocketPosix.h"
#include "Common/network/UDPSocketPosix.h"
#include "support/CompiledSubclass.h"
#include "support/HeldObject.h"
#include "support/ProgramRun.h"
#include "tests/Common/network/NetworkTesting.h"
#include "tests/Common/network/PseudoTerminal.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using nettest::Peer;

// More turns than this in a second is a loop that does not sleep.
const int kHandfulOfTurns = 20;

// The Error events of each Serial object, with LastErrorCode at the time.
std::map<RuntimeObject*, std::vector<int>>& SerialErrors()
{
    static std::map<RuntimeObject*, std::vector<int>> errors;
    return errors;
}

void OnSerialError(RuntimeObject* self)
{
    SerialErrors()[self].push_back(reinterpret_cast<SerialControl*>(self)->lastErrorCode);
}

CompiledSubclass& RecordingSerial()
{
    static CompiledSubclass* subclass = nullptr;
    if (!subclass) {
        subclass = new CompiledSubclass(SerialControlClass());
        subclass->Handle(SerialHooks[kSerialError].hook->eventIndex, (void*)OnSerialError);
    }
    return *subclass;
}

// Runs the main loop's turn until a timer `seconds` away has fired (its
// firing ends the last wait); the number of turns.
int TurnsIn(double seconds)
{
    static bool sDue;
    sDue = false;
    g_timeout_add((guint)(seconds * 1000), [](gpointer) -> gboolean { return sDue = true, G_SOURCE_REMOVE; },
                  nullptr);
    int turns = 0;
    while (!sDue) {
        ModalEvents(true);
        ++turns;
    }
    return turns;
}

// An open serial port on a line where nothing arrives; with `lineGoes`,
// the device side then goes away.
struct SerialScene {
    PseudoTerminal line;
    HeldObject serial;
    bool lineGoes;
    explicit SerialScene(bool goes) : serial(RecordingSerial().New()), lineGoes(goes)
    {
        line.Attach(serial);
        EXPECT_TRUE(serialOpen(serial));
        if (lineGoes) line.CloseDevice();
    }
    void Check()
    {
        SerialControl* control = reinterpret_cast<SerialControl*>(serial.object);
        EXPECT_TRUE(control->isOpen);
        if (lineGoes) {
            EXPECT_EQ(SerialErrors()[serial], std::vector<int>{EIO}) << "the line's loss, reported once";
            EXPECT_EQ(control->lastErrorCode, EIO);
        } else {
            EXPECT_TRUE(SerialErrors()[serial].empty());
            EXPECT_EQ(control->lastErrorCode, 0);
        }
    }
};

// An engine socket whose peer flooded it until the application's buffer
// was full and the peer was held back, then went away: a TCP peer with a
// reset, a local one by closing.
struct GonePeerScene {
    nettest::RecordingDelegate delegate;
    std::unique_ptr<TCPSocketPosix> socket;
    long written = 0;
    GonePeerScene(bool local, const std::string& path)
        : socket(static_cast<TCPSocketPosix*>(CreateTCPSocket(nullptr, &delegate)))
    {
        nettest::FloodedConnection flooded = nettest::FloodToTheBound(socket.get(), local ? path : "");
        EXPECT_TRUE(flooded.flood.heldBack);
        EXPECT_GE((long)socket->BytesAvailable(), kReceiveBufferLimit);
        written = flooded.flood.written;
        if (local)
            flooded.peer.Close();
        else
            flooded.peer.Reset();
    }
    void Check()
    {
        EXPECT_EQ(delegate.errors, std::vector<long>{LostConnection});
        string bytes;
        socket->ReadDataAll(bytes);
        EXPECT_GE(bytes.Length(), kReceiveBufferLimit);
        EXPECT_LE(bytes.Length(), written);
        EXPECT_TRUE(nettest::IsFloodStart(std::string(bytes.CString(), (size_t)bytes.Length())));
    }
};

// Sockets of each kind with nothing arriving: a connection, a listener and
// a bound UDP socket.
struct IdleSocketsScene {
    nettest::RecordingDelegate delegate, listenerDelegate;
    std::unique_ptr<TCPSocketPosix> connection, listener;
    std::unique_ptr<UDPSocket> udp;
    Peer peerListener, peer;
    IdleSocketsScene()
        : connection(static_cast<TCPSocketPosix*>(CreateTCPSocket(nullptr, &delegate))),
          listener(static_cast<TCPSocketPosix*>(CreateTCPSocket(nullptr, &listenerDelegate))),
          udp(CreateUDPSocket(nullptr, nullptr))
    {
        connection->Connect(string("127.0.0.1"), peerListener.Listen());
        peer = peerListener.Accept();
        EXPECT_TRUE(nettest::PumpUntil([&] { return connection->IsConnected(); }));
        listener->Listen(0);
        udp->Open(0);
        EXPECT_TRUE(udp->IsConnected());
    }
    void Check()
    {
        EXPECT_TRUE(connection->IsConnected());
        EXPECT_FALSE(delegate.Saw("Error"));
        EXPECT_FALSE(listenerDelegate.Saw("Error"));
        EXPECT_TRUE(udp->IsConnected());
    }
};

// A listener whose waiting connection the system has no descriptor for
// (accept fails with EMFILE for as long as the scene lasts): the queue stays
// readable, and the listener reports each try and goes on listening.
struct ShortOfDescriptorsScene {
    nettest::RecordingDelegate delegate;
    std::unique_ptr<TCPSocketPosix> listener;
    nettest::SwappedCall<decltype(gSocketFunctions.v_accept)> noDescriptor;
    Peer client;
    ShortOfDescriptorsScene()
        : listener(static_cast<TCPSocketPosix*>(CreateTCPSocket(nullptr, &delegate))),
          noDescriptor(gSocketFunctions.v_accept, [](int, struct sockaddr*, socklen_t*) noexcept {
              errno = EMFILE;
              return -1;
          })
    {
        listener->Listen(0);
        EXPECT_TRUE(client.Connect((int)listener->ActualPortBoundTo()));
        EXPECT_TRUE(nettest::PumpUntil([&] { return delegate.Saw("Error"); }));
    }
    void Check()
    {
        EXPECT_TRUE(IsRegistered(listener.get()));
        EXPECT_TRUE(listener->mListeningDescriptor) << "still listening";
        EXPECT_EQ(delegate.errors, std::vector<long>(delegate.errors.size(), EMFILE));
        EXPECT_LE(delegate.errors.size(), (size_t)kHandfulOfTurns) << "a try now and then, not at every turn";
    }
};

// Language threads: one that ended at once, one that sleeps 100 s and one
// that wakes every 200 ms, which the loop must still wake.
struct ThreadScene {
    enum Kind { kEnds, kSleeps100Seconds, kWakesOften };
    static std::map<RuntimeObject*, ThreadScene*>& Scenes()
    {
        static std::map<RuntimeObject*, ThreadScene*> scenes;
        return scenes;
    }
    static CompiledSubclass& SceneThread()
    {
        static CompiledSubclass* subclass = nullptr;
        if (!subclass) {
            subclass = new CompiledSubclass(ThreadClass());
            subclass->Handle(0, (void*)+[](RuntimeObject* self) { Scenes()[self]->Run(); });
        }
        return *subclass;
    }

    Kind kind;
    bool stop = false;
    int runs = 0;
    HeldObject thread;
    explicit ThreadScene(Kind k) : kind(k), thread(SceneThread().New())
    {
        Scenes()[thread] = this;
        threadRun(thread);  // runs up to its first sleep, or to its end
    }
    ~ThreadScene()
    {
        stop = true;
        // Woken early, the thread sees that it is to stop.
        if (RuntimeThread* running = reinterpret_cast<ThreadObject*>(thread.object)->running) running->wakeTime = 0;
        while (ThreadGetID(thread, 0)) ThreadSleep(0);
        ThreadSleep(0);  // frees its stack
        Scenes().erase(thread);
    }
    void Run()
    {
        for (++runs; kind != kEnds && !stop; ++runs) ThreadSleep(kind == kSleeps100Seconds ? 100000 : 200);
    }
    void Check()
    {
        switch (kind) {
        case kEnds:
            EXPECT_EQ(ThreadGetID(thread, 0), 0) << "ended";
            EXPECT_EQ(CountThreadStacks(), (long)DebuggerThreadCount()) << "the loop freed its stack";
            break;
        case kSleeps100Seconds:
            EXPECT_EQ(runs, 1) << "still asleep";
            break;
        case kWakesOften:
            EXPECT_GE(runs, 2) << "the loop woke it";
            break;
        }
    }
};

class MainLoopSleepsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(NetInit(), 0);
        ASSERT_TRUE(SerialBackEndUsable());
        SerialErrors().clear();
        // Whatever earlier work left for the loop is done first.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }
    ScratchFolder mFolder;
};

TEST_F(MainLoopSleepsTest, ASecondWithNothingArrivingIsAHandfulOfTurns)
{
    enum {
        kIdlePort = 1,
        kLostLine = 2,
        kResetPeer = 4,
        kClosedLocalPeer = 8,
        kIdleSockets = 16,
        kShortOfDescriptors = 32,
        kEndedThread = 64,
        kSleepingThread = 128,
        kWakingThread = 256,
        kEverything = 511,
    };
    const struct {
        const char* what;
        int scenes;
    } cases[] = {
        {"an open serial port with nothing arriving", kIdlePort},
        {"a serial line whose device side went away", kLostLine},
        {"a TCP peer that reset with 16 MiB unread", kResetPeer},
        {"a local peer that closed with 16 MiB unread", kClosedLocalPeer},
        {"a connection, a listener and a UDP socket with nothing arriving", kIdleSockets},
        {"a listener with a connection waiting and no descriptor for it", kShortOfDescriptors},
        {"a thread that ended", kEndedThread},
        {"a thread that sleeps 100 s", kSleepingThread},
        {"a thread that wakes every 200 ms", kWakingThread},
        {"all of them at once", kEverything},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SerialErrors().clear();
        std::unique_ptr<SerialScene> idle, lost;
        std::unique_ptr<GonePeerScene> reset, closed;
        std::unique_ptr<IdleSocketsScene> sockets;
        std::unique_ptr<ShortOfDescriptorsScene> shortOfDescriptors;
        std::unique_ptr<ThreadScene> ended, sleeping, waking;
        if (c.scenes & kIdlePort) idle.reset(new SerialScene(false));
        if (c.scenes & kLostLine) lost.reset(new SerialScene(true));
        if (c.scenes & kResetPeer) reset.reset(new GonePeerScene(false, ""));
        if (c.scenes & kClosedLocalPeer) closed.reset(new GonePeerScene(true, mFolder / "local"));
        if (c.scenes & kIdleSockets) sockets.reset(new IdleSocketsScene());
        if (c.scenes & kShortOfDescriptors) shortOfDescriptors.reset(new ShortOfDescriptorsScene());
        if (c.scenes & kEndedThread) ended.reset(new ThreadScene(ThreadScene::kEnds));
        if (c.scenes & kSleepingThread) sleeping.reset(new ThreadScene(ThreadScene::kSleeps100Seconds));
        if (c.scenes & kWakingThread) waking.reset(new ThreadScene(ThreadScene::kWakesOften));

        const int turns = TurnsIn(1.0);
        EXPECT_LE(turns, kHandfulOfTurns);

        if (idle) idle->Check();
        if (lost) lost->Check();
        if (reset) reset->Check();
        if (closed) closed->Check();
        if (sockets) sockets->Check();
        if (shortOfDescriptors) shortOfDescriptors->Check();
        if (ended) ended->Check();
        if (sleeping) sleeping->Check();
        if (waking) waking->Check();
        unlink((mFolder / "local").c_str());
    }
}

}  // namespace
