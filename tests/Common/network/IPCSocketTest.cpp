// The IPCSocket class through its entry points, on socket files in a
// scratch folder: a pair that exchanges data, who removes the socket file,
// paths the address cannot hold, and the error of an empty Path.
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/network/IPCSocket.h"
#include "Common/network/TCPSocketPosix.h"
#include "support/HeldObject.h"
#include "support/ProgramRun.h"
#include "tests/Common/network/NetworkTesting.h"
#include "tests/Common/network/SocketObjects.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace {

using namespace sockettest;
using nettest::PumpUntil;

// SetString is given this to say which string of the socket object takes the Path; New is where
// that happens.
const int32_t kPath = 32;
const int32_t kLastErrorCode = 36;

// These are the event indexes handed to Handle in SetUp, so their order must match the order of
// the class's events: 0, 1, 2.
enum { kConnected, kDataAvailable, kError };

// Each handler adds one line to the shared Log, the object's label and then the event, such as
// "client Connected". The tests wait for and compare exactly these texts, so a change of wording
// here has to be made there too.
void OnIPCConnected(RuntimeObject* self) { Note(self, "Connected"); }
void OnIPCData(RuntimeObject* self) { Note(self, "DataAvailable"); }
// LastErrorCode as the application reads it in its handler: through the
// property's getter.
void OnIPCError(RuntimeObject* self) { Note(self, "Error " + std::to_string(IPCSocketLastErrorGetter(self, 0))); }

// Asks for the flags of each descriptor number from 0 to 4095; fcntl gives -1 for a number that is
// not open. Higher numbers are not counted, so the result serves for comparing a before with an
// after.
long OpenDescriptors()
{
    long count = 0;
    for (int fd = 0; fd < 4096; ++fd) count += fcntl(fd, F_GETFD) != -1;
    return count;
}

bool Exists(const std::string& path)
{
    // lstat looks at the name itself and does not follow a symbolic link, so a link counts as
    // existing even when its target is gone.
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

// Gives each test a scratch folder for its socket files and sockets whose events go to the Log
// under a label. Tests make their sockets with New, hold them in a HeldObject, and use Pair when
// they need both ends connected.
class IPCSocketTest : public SocketObjectTest {
protected:
    void SetUp() override
    {
        SocketObjectTest::SetUp();
        // Made by the first test that runs and kept for the life of the process; later tests reuse
        // the same subclass with its handlers.
        static CompiledSubclass* subclass = nullptr;
        if (!subclass) {
            subclass = new CompiledSubclass(IPCSocketClass());
            RuntimeClass* runtime = subclass->runtimeClass();
            (void)runtime;
            subclass->Handle(kConnected, (void*)OnIPCConnected);
            subclass->Handle(kDataAvailable, (void*)OnIPCData);
            subclass->Handle(kError, (void*)OnIPCError);
        }
        mSubclass = subclass;
    }
    // Sets the Path before the caller can listen or connect. The label becomes the start of the
    // socket's Log lines, so sockets in one scene need different labels; the caller is to hold the
    // returned object.
    RuntimeObject* New(const std::string& label, const std::string& path)
    {
        RuntimeObject* socket = NewLabelled(*mSubclass, label);
        SetString(socket, kPath, path.c_str());
        return socket;
    }
    // A listener at the path and a client connected to it.
    void Pair(HeldObject& listener, HeldObject& client)
    {
        // Listening comes first, because a connect to a path without a listener ends in Error 103.
        // Both Connected events come while PumpUntil runs the loop. A failed ASSERT leaves only
        // this helper, not the test that called it.
        IPCSocketListen(listener);
        IPCSocketConnect(client);
        ASSERT_TRUE(PumpUntil([&] { return Logged("listener Connected") && Logged("client Connected"); }));
    }
    ScratchFolder mFolder;
    // Points to the subclass that SetUp shares between tests; the fixture does not own it.
    CompiledSubclass* mSubclass;
};

TEST_F(IPCSocketTest, APairExchangesDataAndOnlyTheListenerRemovesTheFile)
{
    const std::string path = mFolder / "pipe";
    HeldObject listener(New("listener", path));
    HeldObject client(New("client", path));
    Pair(listener, client);
    EXPECT_TRUE(IPCSocketIsConnected(client, 0));
    EXPECT_FALSE(Exists(path)) << "the listener became its connection: it listens there no more";

    string question("question");
    IPCSocketWrite(client, question.GetStringStorage());
    IPCSocketFlush(client);
    ASSERT_TRUE(PumpUntil([&] { return Logged("listener DataAvailable"); }));
    // Lookahead leaves the bytes in the buffer: after it, Read of 3 still gets "que" and ReadAll
    // the remaining "stion".
    EXPECT_EQ(Text(IPCSocketLookahead(listener, nullptr)), "question");
    EXPECT_EQ(Text(IPCSocketRead(listener, 3, nullptr)), "que");
    EXPECT_EQ(Text(IPCSocketReadAll(listener, nullptr)), "stion");
    string answer("answer");
    IPCSocketWrite(listener, answer.GetStringStorage());
    // No Flush this time: running the loop is enough to send what Write has queued.
    ASSERT_TRUE(PumpUntil([&] { return Logged("client DataAvailable"); }));
    EXPECT_EQ(Text(IPCSocketReadAll(client, nullptr)), "answer");

    IPCSocketClose(client);
    // The closing end gets no check here; it is the other end that learns of the loss, as Error
    // 102.
    ASSERT_TRUE(PumpUntil([&] { return Logged("listener Error 102"); }));
    EXPECT_TRUE(IPCSocketHadError(listener));
    EXPECT_TRUE(IPCSocketEOF(listener));
}

// A socket file is the listener's while it listens there: the end that made
// it removes it when it stops listening, and only while the path still
// names that file. A client never removes it; a listener that became its
// connection, or whose file another program replaced, leaves alone what
// is at the path by then.
TEST_F(IPCSocketTest, AnEndRemovesOnlyTheSocketFileItMadeAndOnlyWhileItListensThere)
{
    const std::string path = mFolder / "shared";
    {
        SCOPED_TRACE("a second listener takes the path while the first serves its connection");
        // The scenes reuse labels, so a line left from an earlier scene would satisfy a later wait
        // at once.
        Log().clear();
        HeldObject first(New("listener", path));
        HeldObject client(New("client", path));
        Pair(first, client);
        // This can bind only because the first listener removed its file when it took its
        // connection.
        HeldObject second(New("second", path));
        IPCSocketListen(second);
        EXPECT_FALSE(Logged("second Error 105")) << "the path is free for the second listener";
        EXPECT_TRUE(Exists(path));
        IPCSocketClose(client);
        ASSERT_TRUE(PumpUntil([&] { return Logged("listener Error 102"); }));
        EXPECT_TRUE(Exists(path)) << "the first one's connection ended without removing the second one's file";
        // That a file exists does not show whose it is; a connection that reaches the second
        // listener does.
        HeldObject newcomer(New("newcomer", path));
        IPCSocketConnect(newcomer);
        EXPECT_TRUE(PumpUntil([&] { return Logged("second Connected") && Logged("newcomer Connected"); }));
        EXPECT_FALSE(Logged("newcomer Error 103"));
    }
    // The scene's sockets went with its block. Whatever is still at the path is removed so that
    // the next scene starts with a free name; when nothing is there, the call fails without
    // effect.
    unlink(path.c_str());
    {
        SCOPED_TRACE("another program replaces the file while the listener listens");
        Log().clear();
        HeldObject listener(New("listener", path));
        IPCSocketListen(listener);
        ASSERT_TRUE(Exists(path));
        // The listener still has its descriptor open, but its name is gone. The next bind makes a
        // different file under the same path, which the listener must tell from its own when it
        // closes.
        ASSERT_EQ(unlink(path.c_str()), 0);
        nettest::Peer other = nettest::LocalListener(path);
        ASSERT_TRUE(other.IsOpen());
        IPCSocketClose(listener);
        EXPECT_TRUE(Exists(path)) << "the other program's file";
        HeldObject client(New("client", path));
        IPCSocketConnect(client);
        EXPECT_TRUE(PumpUntil([&] { return Logged("client Connected"); })) << "the other program is still reached";
    }
    unlink(path.c_str());
    {
        SCOPED_TRACE("a client of a listener that goes on listening");
        Log().clear();
        // A plain test listener, unlike an IPCSocket, keeps its listening socket and its file
        // after a connection, so a removal could only be the client's doing.
        nettest::Peer other = nettest::LocalListener(path);
        ASSERT_TRUE(other.IsOpen());
        HeldObject client(New("client", path));
        IPCSocketConnect(client);
        ASSERT_TRUE(PumpUntil([&] { return Logged("client Connected"); }));
        IPCSocketClose(client);
        EXPECT_TRUE(Exists(path)) << "the client leaves the listener's file where it is";
    }
    unlink(path.c_str());
}

TEST_F(IPCSocketTest, ConnectCloseConnectAgain)
{
    const std::string path = mFolder / "again";
    HeldObject listener(New("listener", path));
    HeldObject client(New("client", path));
    IPCSocketListen(listener);
    IPCSocketConnect(client);
    // Closed before the test runs the loop, so the listener must still be there for the second
    // Connect.
    IPCSocketClose(client);
    EXPECT_FALSE(IPCSocketIsConnected(client, 0));
    // Only a Connected from the second attempt can now end the wait below.
    Log().clear();
    IPCSocketConnect(client);
    ASSERT_TRUE(PumpUntil([&] { return Logged("client Connected"); }));
    EXPECT_EQ(IPCSocketLastErrorGetter(client, 0), 0);
}

TEST_F(IPCSocketTest, NoListenerIs103AndAnEmptyPathIs106)
{
    HeldObject nobody(New("nobody", mFolder / "nobody"));
    IPCSocketConnect(nobody);
    // The whole Log is compared without running the loop: the error is fired within Connect, once,
    // and nothing else is.
    EXPECT_EQ(Log(), std::vector<std::string>{"nobody Error 103"});
    HeldObject empty(New("empty", ""));
    IPCSocketListen(empty);
    EXPECT_TRUE(Logged("empty Error 106"));
    // ReadError reads what the last Error left.
    EXPECT_TRUE(IPCSocketHadError(empty));
    // The handler has returned by now, so this shows that the code outlasts its event.
    EXPECT_EQ(IPCSocketLastErrorGetter(empty, 0), InvalidStateError) << "read after the event too";
}

// Write with no connection on its way fires Error 106 and keeps nothing,
// as a TCPSocket's does.
TEST_F(IPCSocketTest, AWriteWithNoConnectionIs106)
{
    HeldObject listener(New("listener", mFolder / "socket"));
    HeldObject client(New("client", mFolder / "socket"));
    string early("early");
    IPCSocketWrite(client, early.GetStringStorage());
    // One refusal gives one event, fired within Write itself.
    EXPECT_EQ(Log(), std::vector<std::string>{"client Error 106"});
    Pair(listener, client);
    string text("text");
    IPCSocketWrite(client, text.GetStringStorage());
    ASSERT_TRUE(PumpUntil([&] { return Logged("listener DataAvailable"); }));
    // Had the refused bytes been kept, the listener would read "earlytext" here.
    EXPECT_EQ(Text(IPCSocketReadAll(listener, nullptr)), "text") << "what was refused is not sent";
}

TEST_F(IPCSocketTest, APathLongerThanTheAddressHoldsIsRefused)
{
    // The address holds 107 bytes and a NUL; cut short, a longer path would
    // name another file.
    std::string path = mFolder.path() + "/";
    while (path.size() < 107) path += 'p';
    // With the folder's path shorter than that, this name is exactly 107 bytes long; the seven of
    // "-beyond" make 114. A name cut at 107 would be this one, so its absence below shows that no
    // shortened address was bound.
    const std::string fits = path;
    path += "-beyond";
    HeldObject listener(New("listener", path));
    IPCSocketListen(listener);
    // The system's own error number is passed on here, not one of the 10x codes.
    EXPECT_EQ(Log(), std::vector<std::string>{"listener Error " + std::to_string(ENAMETOOLONG)});
    EXPECT_FALSE(Exists(fits));
    HeldObject client(New("client", path));
    IPCSocketConnect(client);
    EXPECT_TRUE(Logged("client Error " + std::to_string(ENAMETOOLONG)));
}

// What a listener finds at its path. A socket file that nobody accepts on
// is what a killed listener leaves: it is taken over. Anything else stays
// as it is and the listener is refused.
TEST_F(IPCSocketTest, AStaleSocketFileIsTakenOverAndAnythingElseIsRefusedUntouched)
{
    // Each kind says what is put at the path before the listener tries it. A link is refused even
    // when it names a stale socket file, which would be taken over if it stood at the path itself.
    enum Kind { kStale, kLive, kPlainFile, kFolder, kDanglingLink, kLinkToStale };
    const struct {
        const char* what;
        Kind kind;
        bool listens;
    } cases[] = {
        {"a socket file its killed listener left", kStale, true},
        {"a socket file a listener accepts on", kLive, false},
        {"a plain file", kPlainFile, false},
        {"a folder", kFolder, false},
        {"a dangling symbolic link", kDanglingLink, false},
        {"a symbolic link to a stale socket file", kLinkToStale, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Log().clear();
        // Every case uses the same two names, so the clean-up at the end of the loop must free
        // both.
        const std::string path = mFolder / "taken";
        const std::string stale = mFolder / "stale";
        // Declared outside the switch so that the live listener stays open until the checks are
        // done.
        nettest::Peer live;
        switch (c.kind) {
        case kStale:
        case kLinkToStale:
            // Bound and listening, then gone without removing its file.
            nettest::LocalListener(c.kind == kStale ? path : stale).Close();
            if (c.kind == kLinkToStale) {
                ASSERT_EQ(symlink(stale.c_str(), path.c_str()), 0);
            }
            break;
        case kLive:
            live = nettest::LocalListener(path);
            ASSERT_TRUE(live.IsOpen());
            break;
        case kPlainFile:
            ASSERT_TRUE(WriteTestFile(path, "keep me"));
            break;
        case kFolder:
            ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
            break;
        case kDanglingLink:
            ASSERT_EQ(symlink((mFolder / "nowhere").c_str(), path.c_str()), 0);
            break;
        }
        // Describes the entry at the path itself, for a link the link and not its target, to
        // compare with what is there after the attempt.
        struct stat before;
        ASSERT_EQ(lstat(path.c_str(), &before), 0);
        {
            HeldObject listener(New("listener", path));
            IPCSocketListen(listener);
            if (c.listens) {
                // Listening with success fires no event, so an empty Log is the sign of it.
                EXPECT_TRUE(Log().empty());
                HeldObject client(New("client", path));
                IPCSocketConnect(client);
                EXPECT_TRUE(PumpUntil([&] { return Logged("listener Connected") && Logged("client Connected"); }));
            } else {
                EXPECT_EQ(Log(), std::vector<std::string>{"listener Error 105"});
                struct stat after;
                ASSERT_EQ(lstat(path.c_str(), &after), 0) << "still there";
                // A file removed and made anew could have the same name and mode; the inode number
                // is compared to tell them apart.
                EXPECT_EQ(after.st_ino, before.st_ino) << "the same file";
                EXPECT_EQ(after.st_mode, before.st_mode);
            }
        }
        if (c.kind == kPlainFile) {
            // Inode and mode would stay the same if the file had been emptied or written over, so
            // its content is checked as well.
            EXPECT_EQ(ReadTestFile(path), "keep me");
        }
        if (c.kind == kLive) {
            // Looking at the path made no connection to the other listener.
            fcntl(live.fd(), F_SETFL, O_NONBLOCK);
            // With the descriptor non-blocking, accept returns -1 at once when no connection is
            // queued; otherwise the test would hang here in the good case.
            const int accepted = accept(live.fd(), nullptr, nullptr);
            EXPECT_LT(accepted, 0) << "the listener there was sent a connection";
            if (accepted >= 0) close(accepted);
        }
        if (c.kind == kLinkToStale) {
            EXPECT_TRUE(Exists(stale)) << "the file the link names is not touched either";
        }
        live.Close();
        // unlink does not remove a folder, so that case needs rmdir.
        if (c.kind == kFolder)
            rmdir(path.c_str());
        else
            unlink(path.c_str());
        unlink(stale.c_str());
    }
}

TEST_F(IPCSocketTest, FlushKeepsWhatThePeerCouldNotTakeYet)
{
    const std::string path = mFolder / "flush";
    HeldObject listener(New("listener", path));
    HeldObject client(New("client", path));
    Pair(listener, client);
    // More than the system's buffers hold while nobody reads.
    const std::string big(4 * 1024 * 1024, 'q');
    string text = StringFromBytes(big.data(), (long)big.size(), kEncodingUnknown);
    IPCSocketWrite(client, text.GetStringStorage());
    // Returns although the listener has read nothing yet; what the system does not take stays
    // queued in the engine socket.
    IPCSocketFlush(client);
    // Reaches the implementation through the pointer at index 7 of the object, so this line
    // depends on the object's layout.
    IPCSocket* imp = reinterpret_cast<IPCSocket**>(client.object)[7];
    EXPECT_GT(imp->mEngine->BytesLeftToSend(), 0u) << "kept for later polls, not thrown away";
    std::string received;
    // Each try empties the listener's buffer, which makes room for the client to send more while
    // the loop runs. The 4194304 bytes come in pieces, so they are gathered until all are there.
    ASSERT_TRUE(PumpUntil([&] {
        received += Text(IPCSocketReadAll(listener, nullptr));
        return received.size() >= big.size();
    }));
    // Comparing lengths as well as bytes, this also catches a piece sent twice.
    EXPECT_EQ(received, big);
}

TEST_F(IPCSocketTest, AnEngineSocketConnectedTwiceIsListedOnceAndGoesWithItsOwner)
{
    const std::string path = mFolder / "twice";
    HeldObject listener(New("listener", path));
    IPCSocketListen(listener);
    // Counted after Listen, so the listener's own descriptor is in the number and only the
    // client's can change it.
    const long descriptorsBefore = OpenDescriptors();
    {
        IPCSocket socket(nullptr);
        // The loop is not run between the two connects or before the count: a connection accepted
        // by the listener would add a descriptor of its own.
        for (int i = 0; i < 2; ++i) {
            socket.SetPipeName(string(path.c_str()));
            socket.Connect();
        }
        int listed = 0;
        // Adds 1 for each entry that is this engine socket; a second Connect that listed it again
        // would give 2.
        for (unsigned long i = 0; i < gSocketList.count; ++i) listed += gSocketList.items[i] == socket.mEngine;
        EXPECT_EQ(listed, 1);
        EXPECT_EQ(OpenDescriptors(), descriptorsBefore + 1) << "the first connection was closed, not lost";
    }
    // The socket was destroyed at the end of the block without a Close call, so its destruction
    // must have released the descriptor.
    EXPECT_EQ(OpenDescriptors(), descriptorsBefore);
    EXPECT_TRUE(Exists(path)) << "the listener's file";
}

}  // namespace
