// The main loop sleeps while nothing arrives, whatever state its serial
// ports, sockets and threads are in: idle, a line that went away, a port on
// a file at its end, a peer that went away while the application was not
// reading, a peer that ended its sending and reads nothing of the answer
// sent to it, a listener the system has no descriptor for, a thread that
// ended or sleeps, threads that wait for one another. The main loop's own
// turn runs for a second and its turns are counted: a handful (the turns
// that take what was left and report it), not thousands; and the process's
// processor time is measured over a second after that. A thread's wait for
// a semaphore or critical section sleeps too, and ends as soon as it is let
// go, whoever lets it go.
#include "Common/kernel/CriticalSectionClass.h"
#include "Common/kernel/RuntimeMain.h"
#include "Common/kernel/RuntimeThread.h"
#include "Common/kernel/SemaphoreClass.h"
#include "Common/kernel/ThreadClass.h"
#include "Common/kernel/ThreadStack.h"
#include "Common/kernel/Timer.h"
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

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using nettest::Peer;

// More turns than this in a second is a loop that does not sleep.
const int kHandfulOfTurns = 20;
// A process that sleeps uses less of the processor than this share of the
// time that passed, even on a loaded machine and under an emulator.
const double kSleepingShare = 0.10;

// The processor time the whole process has used, in seconds.
double ProcessorSeconds()
{
    struct timespec used;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return (double)used.tv_sec + (double)used.tv_nsec / 1e9;
}

// Measures the share of the processor the process uses from its making to
// Share().
class ProcessorShare {
public:
    ProcessorShare() : mWallStart(nettest::Now()), mUsedStart(ProcessorSeconds()) {}
    double Share() const { return (ProcessorSeconds() - mUsedStart) / (nettest::Now() - mWallStart); }

private:
    double mWallStart, mUsedStart;
};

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

// Language threads whose Run handler is a test function (see StartSceneThread).
std::map<RuntimeObject*, std::function<void()>>& RunHandlers()
{
    static std::map<RuntimeObject*, std::function<void()>> handlers;
    return handlers;
}

// A language Thread that runs `run` and is started at once (it runs up to
// its first sleep or wait, or to its end); the caller holds it.
RuntimeObject* StartSceneThread(std::function<void()> run)
{
    static CompiledSubclass* subclass = nullptr;
    if (!subclass) {
        subclass = new CompiledSubclass(ThreadClass());
        subclass->Handle(0, (void*)+[](RuntimeObject* self) { RunHandlers()[self](); });
    }
    RuntimeObject* thread = subclass->New();
    RunHandlers()[thread] = std::move(run);
    threadRun(thread);
    return thread;
}

bool IsRunning(RuntimeObject* thread)
{
    return ThreadGetID(thread, 0) != 0;
}

// Lets the other threads run until `done` holds or the deadline passes
// (far beyond what a loaded machine needs); whether it holds.
bool YieldUntil(const std::function<bool()>& done, double seconds = 60)
{
    const double deadline = nettest::Now() + seconds;
    while (!done() && nettest::Now() < deadline) ThreadSleep(1);
    return done();
}

// Once the thread has ended (and its stack is freed), forgets its handler.
void FinishSceneThread(RuntimeObject* thread)
{
    EXPECT_TRUE(YieldUntil([&] { return !IsRunning(thread); })) << "the thread ends";
    ThreadSleep(0);  // frees its stack
    if (!IsRunning(thread)) RunHandlers().erase(thread);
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

// A serial port opened on something that is no terminal, so the settings
// could not be applied (ENOTTY): a regular file, which it has read to its
// end, or /dev/null (empty path), which is always ready and gives nothing.
// The port stays open and holds what the file held.
struct FileSerialScene {
    HeldObject serial;
    std::string held;
    explicit FileSerialScene(const std::string& path) : serial(RecordingSerial().New())
    {
        if (!path.empty()) {
            held = "file bytes";
            EXPECT_TRUE(WriteTestFile(path, held));
        }
        AttachSerialTo(serial, path.empty() ? "/dev/null" : path);
        EXPECT_TRUE(serialOpen(serial));
    }
    void Check()
    {
        SerialControl* control = reinterpret_cast<SerialControl*>(serial.object);
        EXPECT_TRUE(control->isOpen);
        EXPECT_EQ(SerialErrors()[serial], std::vector<int>{ENOTTY}) << "the settings, at Open";
        EXPECT_EQ(string(control->received), string(held.c_str()));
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

// A peer that ended its sending after its request and reads nothing, while
// an answer larger than the system takes at once waits to be sent to it:
// the connection neither reads the peer's end again and again nor gives up
// before the peer has stalled for kPeerEndStallMilliseconds.
struct EndedPeerScene {
    nettest::RecordingDelegate delegate;
    std::unique_ptr<TCPSocketPosix> socket;
    Peer listener, peer;
    const std::string answer;
    EndedPeerScene()
        : socket(static_cast<TCPSocketPosix*>(CreateTCPSocket(nullptr, &delegate))),
          answer(8 * 1024 * 1024, 'a')
    {
        delegate.onData = [this](TCPSocket* connection) {
            connection->SendData(StringFromBytes(answer.data(), (long)answer.size(), kEncodingUnknown));
        };
        socket->Connect(string("127.0.0.1"), listener.Listen());
        peer = listener.Accept();
        EXPECT_TRUE(nettest::PumpUntil([&] { return socket->IsConnected(); }));
        EXPECT_TRUE(peer.Send("xyz"));
        EXPECT_EQ(shutdown(peer.fd(), SHUT_WR), 0);
        EXPECT_TRUE(nettest::PumpUntil([&] { return socket->mPeerEnded; }));
    }
    void Check()
    {
        EXPECT_TRUE(delegate.errors.empty()) << "not given up before the stall";
        EXPECT_GE(socket->mDescriptor, 0);
        EXPECT_GT(socket->BytesLeftToSend(), 0u);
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

    Kind kind;
    bool stop = false;
    int runs = 0;
    HeldObject thread;
    explicit ThreadScene(Kind k) : kind(k), thread(StartSceneThread([this] { Run(); })) {}
    ~ThreadScene()
    {
        stop = true;
        WakeEarly(thread);
        FinishSceneThread(thread);
    }
    // Woken early, a sleeping thread sees that it is to stop.
    static void WakeEarly(RuntimeObject* thread)
    {
        if (RuntimeThread* running = reinterpret_cast<ThreadObject*>(thread)->running) running->wakeTime = 0;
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

// What a thread holds and waits for: a semaphore or a critical section.
struct Lock {
    bool semaphore;
    HeldObject object;
    explicit Lock(bool isSemaphore)
        : semaphore(isSemaphore), object(CreateInstance(isSemaphore ? SemaphoreClass() : CriticalSectionClass()))
    {
    }
    void Take() const { semaphore ? Semaphore_Signal(object) : criticalsection_enter(object); }
    void LetGo() const { semaphore ? semaphore_release(object) : criticalsection_leave(object); }
};

// Language threads that wait for one another: one waits for a semaphore or
// a critical section that a thread holds while it sleeps 100 s, or one
// signals a semaphore it holds itself (only another thread can end that
// wait). At the end the holder lets go (or the main thread releases the
// semaphore), and the waiter takes it at once.
struct WaitScene {
    enum Kind { kSemaphoreHolderSleeps, kSectionOwnerSleeps, kSemaphoreItHolds };
    Kind kind;
    Lock lock;
    bool stop = false, holderHas = false, waiterHas = false;
    HeldObject holder, waiter;
    explicit WaitScene(Kind k)
        : kind(k),
          lock(k != kSectionOwnerSleeps),
          holder(k == kSemaphoreItHolds ? nullptr : StartSceneThread([this] {
              lock.Take();
              holderHas = true;
              while (!stop) ThreadSleep(100000);
              holderHas = false;
              lock.LetGo();
          })),
          waiter(StartSceneThread([this] {
              if (kind == kSemaphoreItHolds) lock.Take();
              lock.Take();
              waiterHas = true;
              lock.LetGo();
          }))
    {
        EXPECT_TRUE(IsRunning(waiter)) << "waits";
        EXPECT_FALSE(waiterHas);
    }
    ~WaitScene()
    {
        stop = true;
        if (holder) {
            ThreadScene::WakeEarly(holder);
        } else {
            semaphore_release(lock.object);
        }
        EXPECT_TRUE(YieldUntil([&] { return waiterHas; })) << "the waiter takes what was let go";
        if (holder) FinishSceneThread(holder);
        FinishSceneThread(waiter);
    }
    void Check()
    {
        EXPECT_EQ(holderHas, kind != kSemaphoreItHolds);
        EXPECT_FALSE(waiterHas) << "still waiting";
        EXPECT_TRUE(IsRunning(waiter));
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
        kSemaphoreWait = 512,
        kSectionWait = 1024,
        kWaitForItself = 2048,
        kFilePort = 4096,
        kEndedPeer = 8192,
        kNullPort = 16384,
        kEverything = 32767,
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
        {"a thread waiting for a semaphore whose holder sleeps", kSemaphoreWait},
        {"a thread waiting for a critical section whose owner sleeps", kSectionWait},
        {"a thread signalling a semaphore it holds itself", kWaitForItself},
        {"a serial port on a regular file, read to its end", kFilePort},
        {"a peer that ended its sending and reads nothing of its answer", kEndedPeer},
        {"a serial port on /dev/null", kNullPort},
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
        std::unique_ptr<WaitScene> semaphoreWait, sectionWait, itselfWait;
        std::unique_ptr<FileSerialScene> file, null;
        std::unique_ptr<EndedPeerScene> endedPeer;
        if (c.scenes & kIdlePort) idle.reset(new SerialScene(false));
        if (c.scenes & kLostLine) lost.reset(new SerialScene(true));
        if (c.scenes & kResetPeer) reset.reset(new GonePeerScene(false, ""));
        if (c.scenes & kClosedLocalPeer) closed.reset(new GonePeerScene(true, mFolder / "local"));
        if (c.scenes & kIdleSockets) sockets.reset(new IdleSocketsScene());
        if (c.scenes & kShortOfDescriptors) shortOfDescriptors.reset(new ShortOfDescriptorsScene());
        if (c.scenes & kEndedThread) ended.reset(new ThreadScene(ThreadScene::kEnds));
        if (c.scenes & kSleepingThread) sleeping.reset(new ThreadScene(ThreadScene::kSleeps100Seconds));
        if (c.scenes & kWakingThread) waking.reset(new ThreadScene(ThreadScene::kWakesOften));
        if (c.scenes & kSemaphoreWait) semaphoreWait.reset(new WaitScene(WaitScene::kSemaphoreHolderSleeps));
        if (c.scenes & kSectionWait) sectionWait.reset(new WaitScene(WaitScene::kSectionOwnerSleeps));
        if (c.scenes & kWaitForItself) itselfWait.reset(new WaitScene(WaitScene::kSemaphoreItHolds));
        if (c.scenes & kFilePort) file.reset(new FileSerialScene(mFolder / "file"));
        if (c.scenes & kNullPort) null.reset(new FileSerialScene(""));
        // Last: its stall runs on the machine's clock from here.
        if (c.scenes & kEndedPeer) endedPeer.reset(new EndedPeerScene());

        const int turns = TurnsIn(1.0);
        EXPECT_LE(turns, kHandfulOfTurns);
        // What is left was taken in the first turns: from now on the
        // process sleeps.
        ProcessorShare used;
        TurnsIn(1.0);
        EXPECT_LT(used.Share(), kSleepingShare);

        if (idle) idle->Check();
        if (lost) lost->Check();
        if (reset) reset->Check();
        if (closed) closed->Check();
        if (sockets) sockets->Check();
        if (shortOfDescriptors) shortOfDescriptors->Check();
        if (ended) ended->Check();
        if (sleeping) sleeping->Check();
        if (waking) waking->Check();
        if (semaphoreWait) semaphoreWait->Check();
        if (sectionWait) sectionWait->Check();
        if (itselfWait) itselfWait->Check();
        if (file) file->Check();
        if (null) null->Check();
        if (endedPeer) endedPeer->Check();
        unlink((mFolder / "local").c_str());
        unlink((mFolder / "file").c_str());
    }
}

// A thread waits for a semaphore the main thread holds while the main loop
// runs, until it is let go a second and a half later: by another thread
// after its sleep, by a Timer's Action, or by the DataAvailable of a socket
// whose peer then sends. Meanwhile the process sleeps, and the waiter has
// the semaphore as soon as it is let go.
TEST_F(MainLoopSleepsTest, AWaitSleepsUntilAThreadATimerOrASocketLetsGo)
{
    enum Releaser { kThread, kTimer, kSocket };
    const struct {
        const char* what;
        Releaser releaser;
    } cases[] = {
        {"let go by another thread", kThread},
        {"let go by a Timer's Action", kTimer},
        {"let go when data arrives on a socket", kSocket},
    };
    const int kDelay = 1500;  // milliseconds
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Lock lock(true);
        lock.Take();
        double letGo = 0, taken = 0;
        const auto release = [&] {
            letGo = nettest::Now();
            lock.LetGo();
        };
        HeldObject waiter(StartSceneThread([&] {
            lock.Take();
            taken = nettest::Now();
            lock.LetGo();
        }));
        ASSERT_EQ(taken, 0.0) << "waits";

        HeldObject releaser(nullptr), timer(nullptr);
        nettest::RecordingDelegate delegate;
        std::unique_ptr<TCPSocket> socket;
        nettest::Peer listener, peer;
        guint send = 0;
        switch (c.releaser) {
        case kThread:
            releaser.object = StartSceneThread([&] {
                ThreadSleep(kDelay);
                release();
            });
            break;
        case kTimer: {
            static CompiledSubclass timers(TimerClass());
            static std::function<void()> action;
            timers.Handle(0, (void*)+[](RuntimeObject*) { action(); });
            action = release;
            timer.object = timers.New();
            timerPeriodSetter(timer, offsetof(TimerObject, period), kDelay);
            timerModeSetter(timer, offsetof(TimerObject, mode), ModeSingle);
            break;
        }
        case kSocket:
            socket.reset(CreateTCPSocket(nullptr, &delegate));
            delegate.onData = [&](TCPSocket*) { release(); };
            socket->Connect(string("127.0.0.1"), listener.Listen());
            peer = listener.Accept();
            ASSERT_TRUE(nettest::PumpUntil([&] { return socket->IsConnected(); }));
            send = g_timeout_add(kDelay, [](gpointer p) -> gboolean {
                static_cast<nettest::Peer*>(p)->Send("x");
                return G_SOURCE_REMOVE;
            }, &peer);
            break;
        }

        // The loop ends its wait by itself at the latest at the deadline.
        static bool sLate;
        sLate = false;
        const guint deadline = g_timeout_add(60000, [](gpointer) -> gboolean { return sLate = true, G_SOURCE_REMOVE; },
                                             nullptr);
        ProcessorShare used;
        while (letGo == 0 && !sLate) ModalEvents(true);
        const double share = used.Share();
        while (taken == 0 && !sLate) ModalEvents(false);
        if (!sLate) g_source_remove(deadline);
        if (c.releaser == kSocket && letGo == 0) g_source_remove(send);

        ASSERT_GT(letGo, 0) << "let go";
        EXPECT_LT(share, kSleepingShare) << "while it waited";
        ASSERT_GT(taken, 0) << "taken";
        EXPECT_LT(taken - letGo, 1.0) << "taken as soon as it was let go";
        if (releaser) FinishSceneThread(releaser);
        FinishSceneThread(waiter);
    }
}

// The main thread waits for a semaphore or a critical section that a thread
// holds while it sleeps, or while it runs a loop of its own that serves
// what comes in (a source of the main context standing in for the user's
// input) and then lets go. Meanwhile the process sleeps, the holder's loop
// serves what comes, and the wait ends as soon as the holder lets go.
TEST_F(MainLoopSleepsTest, TheMainThreadsWaitSleepsAndLetsTheHoldersLoopServe)
{
    const int kDelay = 1500;  // milliseconds
    for (bool semaphore : {true, false}) {
        for (bool holderLoops : {false, true}) {
            SCOPED_TRACE(std::string(semaphore ? "a semaphore" : "a critical section") +
                         (holderLoops ? ", its holder serving a loop" : ", its holder asleep"));
            Lock lock(semaphore);
            bool served = false;
            double letGo = 0;
            HeldObject holder(StartSceneThread([&] {
                lock.Take();
                if (holderLoops) {
                    g_timeout_add(kDelay, [](gpointer p) -> gboolean {
                        *static_cast<bool*>(p) = true;
                        return G_SOURCE_REMOVE;
                    }, &served);
                    while (!served) g_main_context_iteration(nullptr, TRUE);
                } else {
                    ThreadSleep(kDelay);
                }
                letGo = nettest::Now();
                lock.LetGo();
            }));
            ProcessorShare used;
            lock.Take();
            const double taken = nettest::Now();
            EXPECT_LT(used.Share(), kSleepingShare);
            ASSERT_GT(letGo, 0);
            EXPECT_LT(taken - letGo, 1.0) << "taken as soon as it was let go";
            EXPECT_EQ(served, holderLoops);
            lock.LetGo();
            FinishSceneThread(holder);
        }
    }
}

// A wait that nothing can end: the program's only thread signals a
// semaphore it holds. The whole process sleeps for good. It is tried in a
// child process, whose processor time over two seconds of its wait is
// measured once it has been killed.
TEST_F(MainLoopSleepsTest, AWaitNothingCanEndSleepsForGood)
{
    ASSERT_EQ(DebuggerThreadCount(), 0) << "no thread but the main thread";
    struct rusage before;
    getrusage(RUSAGE_CHILDREN, &before);
    const double start = nettest::Now();
    const pid_t child = fork();
    if (child == 0) {
        RuntimeObject* semaphore = CreateInstance(SemaphoreClass());
        Semaphore_Signal(semaphore);
        Semaphore_Signal(semaphore);
        _exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    pid_t ended = 0;
    while (ended == 0 && nettest::Now() - start < 2.0) {
        poll(nullptr, 0, 100);
        ended = waitpid(child, &status, WNOHANG);
    }
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    const double wall = nettest::Now() - start;
    struct rusage after;
    getrusage(RUSAGE_CHILDREN, &after);
    const auto seconds = [](const struct timeval& t) { return (double)t.tv_sec + (double)t.tv_usec / 1e6; };
    const double used = seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) -
                        seconds(before.ru_stime);
    EXPECT_TRUE(WIFSIGNALED(status)) << "still waiting when it was killed";
    EXPECT_LT(used / wall, kSleepingShare);
}

}  // namespace
