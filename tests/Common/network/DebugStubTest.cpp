// The debug stub in this process: the entry points called from functions
// of the test that nest like a program's, with a debugger that answers
// through a script (made by the stub through its connection seam). Where a
// stop happens and where it does not, the step modes across frames, Break,
// exceptions, watched objects and arrays, and the ends of a session: QUIT,
// a debugger that hangs up, and no debugger at all.
#include "Common/kernel/BackgroundTask.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RuntimeMain.h"
#include "tests/Common/network/DebuggerPeer.h"
#include "tests/Common/network/DebuggerTesting.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace {

using namespace debugtest;

// A debugger without transport. It opens at its first poll; every line the
// stub sends goes to the script, whose answer arrives as one packet at a
// later poll. A stop the script leaves unanswered is let go after a while,
// and noted, so that a broken test fails instead of hanging.
class ScriptedDebugger : public DebuggerConnection, public Pollable {
public:
    typedef std::function<std::vector<std::string>(const std::string& sent)> Script;
    explicit ScriptedDebugger(Script script) : mScript(script) {}
    ~ScriptedDebugger() override { RemoveFromPollableList(this); }

    void SendMessage(const string& line) override { Sent(Text(line)); }
    void SendMessage(const string& command, const string& payload) override
    {
        Sent(Text(command) + " " + Text(payload));
    }
    void Listen() override {}
    void Close() override
    {
        ++closes;
        MarkClosed();
    }
    void Connect() override
    {
        MarkOpen();
        AddToPollableList(this);
    }
    void Poll() override
    {
        if (!mOpened) {
            mOpened = true;
            DelegateOpened();
            return;
        }
        if (mPackets.empty()) {
            if (++mIdlePolls > 100000) {
                sent.push_back("(a stop nobody answered)");
                mPackets.push_back({"RUN"});
            }
            return;
        }
        mIdlePolls = 0;
        heldAtDelivery.push_back(IsTimerDispatcherSuspended());
        const std::vector<std::string> packet = mPackets.front();
        mPackets.pop_front();
        if (packet == std::vector<std::string>{"(hang up)"}) {
            DelegateClosed();
            return;
        }
        for (const std::string& line : packet) mTransport.bytes += line + "\r";
        ReadLines(mTransport);
    }

    std::vector<std::string> sent;
    // Whether timers were held when each answer arrived.
    std::vector<bool> heldAtDelivery;
    int closes = 0;

private:
    void Sent(const std::string& line)
    {
        sent.push_back(line);
        std::vector<std::string> answer = mScript(line);
        if (!answer.empty()) mPackets.push_back(answer);
    }
    Script mScript;
    std::deque<std::vector<std::string>> mPackets;
    BytesTransport mTransport;
    bool mOpened = false;
    long mIdlePolls = 0;
};

ScriptedDebugger::Script sNextScript;
ScriptedDebugger* sDebugger;
std::vector<std::string> sAddresses;

Ref<DebuggerConnection> MakeScripted(const string& address)
{
    sAddresses.push_back(Text(address));
    sDebugger = new ScriptedDebugger(sNextScript);
    return Ref<DebuggerConnection>(sDebugger);
}

class DebugStubTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetDebugStub();
        gDebuggerConnectionMaker = MakeScripted;
        sAddresses.clear();
        sDebugger = nullptr;
    }
    void TearDown() override
    {
        ResetDebugStub();
        RemoteDebuggerStartup(nullptr);
    }
    // Answers each line by the table; other lines get nothing.
    static void Answer(std::vector<std::pair<std::string, std::vector<std::string>>> table)
    {
        sNextScript = [table](const std::string& sent) {
            for (const auto& row : table)
                if (row.first == sent) return row.second;
            return std::vector<std::string>();
        };
    }
};

// Functions that nest as a program's do, each line announced to the stub.
volatile int gSink;
void* gMiddleFrame;
void* gOuterFrame;

__attribute__((noinline)) int Inner(int x)
{
    RuntimeDebuggerEntry(20);
    x += 1;
    RuntimeDebuggerEntry(21);
    gSink = gSink + x;
    return x * 2;
}

__attribute__((noinline)) int Middle(int x)
{
    gMiddleFrame = __builtin_frame_address(0);
    RuntimeDebuggerEntry(10);
    int y = Inner(x);
    RuntimeDebuggerEntry(11);
    y += Inner(y);
    RuntimeDebuggerEntry(12);
    gSink = gSink + y;
    return y;
}

__attribute__((noinline)) void Outer()
{
    gOuterFrame = __builtin_frame_address(0);
    RuntimeDebuggerEntry(1);
    gSink = gSink + Middle(1);
    RuntimeDebuggerEntry(2);
    gSink = gSink + 1;
}

TEST_F(DebugStubTest, StepsInOverAndOutThroughNestedFramesAndBreakpointsStopInsideSteppedCalls)
{
    Answer({
        {"BREAK 00000001", {"BRLA 00000040", "BR 00000014", "STEP"}},
        {"BREAK 0000000A", {"SC"}},
        {"SC ", {"STEPOVER"}},
        {"BREAK 00000014", {"BRC 00000014", "STEPOUT"}},
        {"BREAK 0000000B", {"STEPOVER"}},
        {"BREAK 0000000C", {"STEPOVER"}},
        {"BREAK 00000002", {"RUN"}},
    });
    Outer();
    ASSERT_NE(sDebugger, nullptr);
    EXPECT_EQ(sAddresses, std::vector<std::string>{"127.0.0.1"});
    std::vector<std::string> breaks, frames;
    for (const std::string& line : sDebugger->sent) {
        if (line.compare(0, 6, "BREAK ") == 0) breaks.push_back(line);
        if (line.compare(0, 4, "SFR ") == 0) frames.push_back(line);
    }
    EXPECT_EQ(breaks, (std::vector<std::string>{"BREAK 00000001", "BREAK 0000000A", "BREAK 00000014",
                                                "BREAK 0000000B", "BREAK 0000000C", "BREAK 00000002"}))
        << ::testing::PrintToString(sDebugger->sent);
    // The walk at line 10: Middle's frame first, then its caller's. Outside
    // an image no name is known.
    ASSERT_GE(frames.size(), 2u) << ::testing::PrintToString(sDebugger->sent);
    EXPECT_EQ(frames[0], "SFR " + Hex32Of(gMiddleFrame) + " 00000600: 00000000");
    EXPECT_EQ(frames[1], "SFR " + Hex32Of(gOuterFrame) + " 00000600: 00000000");
    // Timers (and threads and serial events) are held during each stop only.
    EXPECT_EQ(sDebugger->heldAtDelivery, std::vector<bool>(7, true));
    EXPECT_FALSE(IsTimerDispatcherSuspended());
}

TEST_F(DebugStubTest, StopsAtTheFirstLineAtBreakpointsAtBreakAndWhenAskedAndNowhereElse)
{
    static int32_t word = 42;
    const std::string w = Hex32Of(&word);
    Answer({
        // A resume followed by another line in the same packet is undone.
        {"BREAK 00000005", {"RUN", "DW " + w}},
        {"VAL32 " + w + " 0000002A", {"RUN"}},
        {"BREAK ", {"RUN"}},
        {"BREAK 00000007", {"RUN"}},
        {"BREAK 00000008", {"RUN"}},
    });
    // Without a debugger Break neither connects nor stops.
    RuntimeDebuggerBreak();
    EXPECT_EQ(sDebugger, nullptr);

    RuntimeDebuggerEntry(5);
    ASSERT_NE(sDebugger, nullptr);
    RuntimeDebuggerEntry(6);
    RuntimeDebuggerEntry(100000);
    RuntimeDebuggerEntry(-3);
    RuntimeDebuggerBreak();
    EXPECT_EQ(TheDebugStub().sStepMode, 0);
    DebugBreakASAP();
    RuntimeDebuggerEntry(7);
    // A step asked for while the program runs stops at the next line.
    EXPECT_TRUE(DispatchDebuggerCommand(string("STEP"), string()));
    RuntimeDebuggerEntry(8);
    RuntimeDebuggerEntry(9);
    EXPECT_EQ(sDebugger->sent,
              (std::vector<std::string>{"BREAK 00000005", "VAL32 " + w + " 0000002A", "BREAK ", "BREAK 00000007",
                                        "BREAK 00000008"}));

    // The end of the program closes the connection and lets it go.
    ScriptedDebugger* debugger = sDebugger;
    Ref<DebuggerConnection> kept = TheDebugStub().sDebugClientSocket;
    EXPECT_EQ(RuntimeDebuggerShutdown(), nullptr);
    EXPECT_EQ(debugger->closes, 1);
    EXPECT_FALSE(TheDebugStub().sDebugClientSocket.IsBound());
    kept.Unbind();

    // A recorded address is where the next session connects.
    RemoteDebuggerStartup(string("10.9.8.7").GetStringStorage());
    Answer({{"BREAK 0000000C", {"RUN"}}});
    RuntimeDebuggerEntry(12);
    EXPECT_EQ(sAddresses, (std::vector<std::string>{"127.0.0.1", "10.9.8.7"}));
}

std::vector<std::string> sUnhandled;
void TakeUnhandled(RuntimeObject* exception)
{
    sUnhandled.push_back(string(exception->objectClass->name).CString());
}

TEST_F(DebugStubTest, ExceptionsStopBeforeTheyAreRaisedExceptTheOneThatEndsTheProgram)
{
    NilObjectExceptionClass();
    sUnhandled.clear();
    SetUnhandledExceptionHook(TakeUnhandled);
    Answer({{"BREAK 00000001", {"RUN"}}, {"TRAP NilObjectException", {"SC"}}, {"SC ", {"RUN"}}});
    RuntimeDebuggerEntry(1);
    RaiseNilObjectException();
    RaiseExceptionClass(EndExceptionClass());
    ASSERT_NE(sDebugger, nullptr);
    std::vector<std::string> stops;
    for (const std::string& line : sDebugger->sent)
        if (line.compare(0, 4, "SFR ") != 0) stops.push_back(line);
    EXPECT_EQ(stops, (std::vector<std::string>{"BREAK 00000001", "TRAP NilObjectException", "SC "}));
    EXPECT_EQ(sUnhandled, (std::vector<std::string>{"NilObjectException", "EndException"}));

    // Once the session is over, an exception goes its way without a stop.
    RuntimeDebuggerShutdown();
    RaiseNilObjectException();
    EXPECT_EQ(sUnhandled.size(), 3u);
    SetUnhandledExceptionHook(nullptr);
}

TEST_F(DebugStubTest, WatchedObjectsAreReportedOnceAndWatchedArraysEveryTime)
{
    Answer({{"BREAK 00000001", {"RUN"}}});
    RuntimeDebuggerEntry(1);
    ASSERT_NE(sDebugger, nullptr);
    RuntimeObject* watched = CreateInstance(ObjectClass());
    RuntimeObject* other = CreateInstance(ObjectClass());
    RuntimeArray* array = CreateArray(1, kArrayInteger, 3);
    char hex[2][16];
    snprintf(hex[0], sizeof hex[0], "%X", (unsigned)(uintptr_t)watched);
    snprintf(hex[1], sizeof hex[1], "%X", (unsigned)(uintptr_t)array);
    DispatchDebuggerCommand(string("OWLS"), string(Hex32Of(watched).c_str()));
    DispatchDebuggerCommand(string("AWLS"), string(Hex32Of(array).c_str()));
    DispatchDebuggerCommand(string("AWLS"), string(Hex32Of(array).c_str()));
    sDebugger->sent.clear();
    RuntimeUnlockObject(other);
    RuntimeUnlockObject(watched);
    RuntimeUnlockArray(array);
    EXPECT_EQ(sDebugger->sent, (std::vector<std::string>{std::string("ODN ") + hex[0], std::string("ADN ") + hex[1],
                                                         std::string("ADN ") + hex[1]}));
    EXPECT_EQ(TheDebugStub().sObjectWatchList.count, 0u);
    EXPECT_EQ(TheDebugStub().sArrayWatchList.count, 2u);
}

// Runs a session in which the debugger ends it at the first stop; the
// process ends with the status of a failure.
void SessionEndedBy(const std::vector<std::string>& ending)
{
    gDebuggerConnectionMaker = MakeScripted;
    sNextScript = [ending](const std::string& sent) {
        return sent == "BREAK 00000001" ? ending : std::vector<std::string>();
    };
    RuntimeDebuggerEntry(1);
    fprintf(stderr, "the program went on\n");
    exit(0);
}

TEST_F(DebugStubTest, QuitOrADebuggerThatHangsUpEndsTheProcessWithStatusOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(SessionEndedBy({"QUIT"}), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(SessionEndedBy({"(hang up)"}), ::testing::ExitedWithCode(1), "");
    // So does a line that breaks the protocol: the debugger is dropped.
    EXPECT_EXIT(SessionEndedBy({"DW"}), ::testing::ExitedWithCode(1), "");
}

double sStart;
void PrintAlert(short number, const char* file, long line, const char* condition, const char* message)
{
    fprintf(stderr, "alert %d %s:%ld [%s] [%s] after %.1f s\n", number, file, line, condition, message,
            Now() - sStart);
}

void StartWithoutDebugger()
{
    gFailedAssertionSeam = PrintAlert;
    gDebuggerConnectionMaker = nullptr;
    sStart = Now();
    RuntimeDebuggerEntry(1);
    fprintf(stderr, "the program went on\n");
    exit(0);
}

TEST_F(DebugStubTest, WithNoDebuggerListeningTheAlertShowsAfterFiveSecondsAndTheProcessEnds)
{
    EndpointLock lock;
    if (SomeoneListensLocally()) GTEST_SKIP() << "another program listens on " << kDebuggerPipePath;
    // Forked, so that the child shares the lock instead of waiting for it.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(StartWithoutDebugger(), ::testing::ExitedWithCode(1),
                "alert 7 DebuggerSupport:0 \\[Could not locate the target IDE for debugging\\.\\] "
                "\\[Since we could not locate the target IDE to start a debug session, this application will "
                "now exit\\.\\] after ([5-9]|[1-5][0-9])\\.[0-9] s\n");
}

}  // namespace
