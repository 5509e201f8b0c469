// The socket engine's core: the list network idle polls and the base
// behaviour of every engine socket.
#include "Common/network/SocketCore.h"

#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/network/NetworkClasses.h"

#include "support/FreshProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string gPolled;

struct FakeSocket : SocketCore {
    FakeSocket(char l, SocketCoreControl* owner = nullptr) : SocketCore(owner), label(l) {}
    void Poll() override
    {
        gPolled += label;
        if (shutDownOnPoll) shutDownOnPoll->Shutdown(false);
        if (listenOnPoll) listenOnPoll->Listen(1);
    }
    bool MoreDataToSend() override { return pending; }
    char label;
    bool pending = false;
    SocketCore* shutDownOnPoll = nullptr;
    SocketCore* listenOnPoll = nullptr;
};

// Idle turns come from the main loop of every application, with sockets or
// without: before anything starts the network layer, a turn reports
// nothing to do and leaves the layer down. Other tests start the layer
// for the rest of their process, so this one runs in a process of its own.
TEST(SocketCoreDeathTest, IdleBeforeStartUpPollsNothing)
{
    RunInFreshProcess([] {
        ASSERT_FALSE(IsNetInitialized());
        EXPECT_FALSE(NetIdle(false));
        EXPECT_FALSE(NetIdle(true));
        EXPECT_FALSE(IsNetInitialized()) << "an idle turn does not start the layer";
    });
}

TEST(SocketCoreTest, NetIdlePollsFromTheLastRegisteredAndNotSocketsAddedMeanwhile)
{
    EXPECT_EQ(NetInit(), 0);
    EXPECT_EQ(NetInit(), 0) << "a second call does nothing";
    EXPECT_TRUE(IsNetInitialized());
    EXPECT_EQ(gSocketFunctions.v_socket, &::socket);
    gPolled.clear();
    FakeSocket a('a'), b('b'), c('c'), late('l');
    a.Listen(80);
    b.Listen(81);
    b.Listen(82);  // listed once
    c.Listen(83);
    EXPECT_EQ(gSocketList.count, 3u);
    EXPECT_EQ(b.mPort, 82u);
    c.shutDownOnPoll = &b;
    a.listenOnPoll = &late;
    a.pending = true;
    // Down the list as it is after each poll: c shuts b down, so c moves to
    // b's place and is polled again; nothing is skipped or read past.
    EXPECT_TRUE(NetIdle(false)) << "a still has data to send";
    EXPECT_EQ(gPolled, "cca");
    gPolled.clear();
    c.shutDownOnPoll = nullptr;
    a.listenOnPoll = nullptr;
    a.pending = false;
    // The socket a registered during the last walk is polled now, first.
    EXPECT_FALSE(NetIdle(false));
    EXPECT_EQ(gPolled, "lca");
    late.Shutdown(true);
}

TEST(SocketCoreTest, IdleForOwnerlessSocketsOnlySkipsOwnedOnes)
{
    NetInit();
    gPolled.clear();
    RuntimeObject* owner = CreateInstance(SocketCoreClass());
    FakeSocket owned('o', reinterpret_cast<SocketCoreControl*>(owner));
    FakeSocket free('f');
    owned.Listen(1);
    free.Listen(2);
    EXPECT_FALSE(owned.mHoldsOwnerReference) << "only a TCPSocket owner is held";
    NetIdle(true);
    EXPECT_EQ(gPolled, "f");
    owned.Shutdown(true);
    free.Shutdown(true);
    RuntimeUnlockObject(owner);
}

TEST(SocketCoreTest, AnErrorShutsDownAndResetsASocketStillReferenced)
{
    NetInit();
    RuntimeObject* owner = CreateInstance(TCPSocketClass());
    FakeSocket s('s', reinterpret_cast<SocketCoreControl*>(owner));
    s.Listen(7);
    EXPECT_TRUE(s.mHoldsOwnerReference);
    EXPECT_EQ(owner->refCount, 2);
    s.mDataPending = true;
    s.mLastError = LostConnection;
    s.mEvents = kSocketErrorEvent;
    s.FireEvents();
    EXPECT_EQ(owner->refCount, 1) << "the socket's reference went with the shutdown";
    EXPECT_FALSE(s.mHoldsOwnerReference);
    EXPECT_EQ(s.GetEvents(), 0u);
    EXPECT_EQ(s.GetLastError(), 0);
    EXPECT_TRUE(s.mDataPending) << "received data stays readable";
    for (unsigned long i = 0; i < gSocketList.count; ++i) EXPECT_NE(gSocketList.items[i], &s);
    RuntimeUnlockObject(owner);
}

}  // namespace
