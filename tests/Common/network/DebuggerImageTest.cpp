// A debug build run by apphost (images/debug_image.c) under the tests' own
// remote debugger: a whole session over the socket file, the TCP transport
// ended by QUIT, and a debugger that goes away while the program is
// stopped. The debugger runs on a thread of its own while the program runs.
#include "support/ProgramRun.h"
#include "tests/Common/network/DebuggerPeer.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace debugtest;

// One side of a conversation: every line received is written down, and a
// line that is not what the script expects ends the script (the debugger
// then hangs up, which ends the program).
class Script {
public:
    explicit Script(DebuggerPeer& peer) : mPeer(peer) {}

    std::string Next()
    {
        std::string line;
        if (!mPeer.ReadLine(line)) throw std::runtime_error("the connection ended or fell silent");
        transcript.push_back(line);
        return line;
    }
    void Expect(const std::string& line)
    {
        const std::string got = Next();
        if (got != line) throw std::runtime_error("expected [" + line + "], got [" + got + "]");
    }
    void Send(const std::string& line) { mPeer.Send(line); }
    // The program closes the connection with nothing more to say.
    void ExpectEnd()
    {
        if (!mPeer.SeesEnd()) throw std::runtime_error("the connection stayed open");
        if (!mPeer.Unread().empty()) throw std::runtime_error("more came: [" + mPeer.Unread() + "]");
    }
    std::string Ask(const std::string& request)
    {
        Send(request);
        return Next();
    }
    void ExpectReply(const std::string& request, const std::string& answer)
    {
        const std::string got = Ask(request);
        const std::string wanted = ReplyWord(request) + " " + request.substr(request.find(' ') + 1) + " " + answer;
        if (got != wanted)
            throw std::runtime_error("to [" + request + "] expected [" + wanted + "], got [" + got + "]");
    }
    // The value a reply ends with (after its last blank).
    static std::string LastField(const std::string& line) { return line.substr(line.rfind(' ') + 1); }
    // The names of the frames of one stack walk, innermost first.
    std::vector<std::string> StackNames()
    {
        Send("SC");
        std::vector<std::string> names;
        for (;;) {
            const std::string line = Next();
            if (line == "SC ") return names;
            // SFR frame tstr offset; the tstr's text is ASCII here.
            const size_t colon = line.find(':');
            const size_t end = line.rfind(' ');
            if (line.compare(0, 4, "SFR ") != 0 || colon == std::string::npos || end < colon)
                throw std::runtime_error("not a frame: [" + line + "]");
            std::string name;
            for (size_t i = colon + 1; i + 1 < end; i += 2)
                name += (char)strtol(line.substr(i, 2).c_str(), nullptr, 16);
            names.push_back(name);
        }
    }

    std::vector<std::string> transcript;

private:
    static std::string ReplyWord(const std::string& request)
    {
        const std::string word = request.substr(0, request.find(' '));
        if (word == "DB") return "VAL8";
        if (word == "DW") return "VAL32";
        if (word == "DL") return "VAL64";
        if (word == "DOC") return "VALOC";
        if (word == "DABB") return "VALABB";
        if (word.compare(0, 3, "DPV") == 0) return "VALPV" + word.substr(3);
        return "VAL" + word.substr(1);
    }
    DebuggerPeer& mPeer;
};

struct SessionRun {
    ProgramResult result;
    std::string failure;
    std::vector<std::string> transcript;
    std::string Report() const
    {
        std::string text = "debugger: " + (failure.empty() ? std::string("script completed") : failure);
        text += "\nreceived:\n";
        for (const std::string& line : transcript) text += "  " + line + "\n";
        return text + "output:\n" + result.out + "errors:\n" + result.err;
    }
};

// Runs the image in `scenario` while the script plays the debugger.
SessionRun RunUnderDebugger(DebuggerPeer& peer, const char* scenario, const std::function<void(Script&)>& play)
{
    SessionRun run;
    Script script(peer);
    if (scenario)
        setenv("QZ_DEBUG_SCENARIO", scenario, 1);
    else
        unsetenv("QZ_DEBUG_SCENARIO");
    std::thread debugger([&] {
        try {
            if (!peer.Accept()) throw std::runtime_error("the program never connected");
            play(script);
        } catch (const std::exception& e) {
            run.failure = e.what();
        }
        peer.Close();
    });
    ScratchFolder folder;
    run.result = RunProgram(DEBUG_IMAGE, DEBUG_IMAGE, {}, folder.path());
    debugger.join();
    unsetenv("QZ_DEBUG_SCENARIO");
    run.transcript = script.transcript;
    return run;
}

std::string HexNoZeros(uint32_t value)
{
    char text[9];
    snprintf(text, sizeof text, "%X", value);
    return text;
}

uint32_t ValueOf(const std::string& hex)
{
    return (uint32_t)strtoul(hex.c_str(), nullptr, 16);
}

// The first stop: breakpoints, the data section's base, reads of the
// variables as they start, and writes the program prints later. Returns the
// base.
uint32_t FirstStop(Script& s)
{
    // The first line reached stops, breakpoint or not.
    s.Expect("BREAK 00000001");
    s.Send("BRLA 00000040");
    s.Send("BR 00000004");
    s.Send("BR 00000014");
    const std::string toc = s.Ask("TOC");
    if (toc.size() != 12 || toc.compare(0, 4, "TOC ") != 0) throw std::runtime_error("TOC answered [" + toc + "]");
    const uint32_t base = ValueOf(toc.substr(4));
    const std::string counter = Hex32(base), ratio = Hex32(base + 8), text = Hex32(base + 16),
                      thingVariable = Hex32(base + 20), variant = Hex32(base + 24);
    s.ExpectReply("DW " + counter, "0000002A");
    s.ExpectReply("DB " + counter, "2A");
    s.ExpectReply("DL " + ratio, "3FF0000000000000");
    s.ExpectReply("DS " + text, "00000600:");
    s.ExpectReply("DO " + thingVariable, "00000000");
    s.ExpectReply("DV " + variant, "00000000");
    s.Send("SW " + counter + " 00000064");
    s.Send("SL " + ratio + " 4004000000000000");
    s.Send("RUN");
    return base;
}

// The breakpoint on line 4: strings, objects, Variants, arrays and getters;
// the thing and the array are watched. Returns their references.
std::pair<std::string, std::string> StopAtLine4(Script& s, uint32_t base)
{
    const std::string text = Hex32(base + 16), thingVariable = Hex32(base + 20), variant = Hex32(base + 24),
                      list = Hex32(base + 28);
    s.Expect("BREAK 00000004");
    s.ExpectReply("DS " + text, "08000100:68C3A96C6C6F");
    s.Send("SS " + text + " 00000600:6E6577");
    s.ExpectReply("DS " + text, "00000600:6E6577");
    const std::string thing = Script::LastField(s.Ask("DW " + thingVariable));
    s.ExpectReply("DO " + thingVariable, thing + " Thing");
    s.ExpectReply("DOC " + thing, "Thing");
    s.ExpectReply("DV " + variant, "00000002 00000600:37");
    const std::string array = Script::LastField(s.Ask("DW " + list));
    const std::string bounds = s.Ask("DABB " + array);
    if (bounds.compare(0, 16, "VALABB " + array + " ") != 0 || bounds.size() != 33 ||
        bounds.compare(24, 9, " 00000003") != 0)
        throw std::runtime_error("DABB answered [" + bounds + "]");
    s.ExpectReply("DPVI " + thing + " intGetter 00000018", "00000007");
    s.ExpectReply("DPVB " + thing + " boolGetter 0000001C", "01");
    s.ExpectReply("DPVD " + thing + " doubleGetter 00000020", "4004000000000000");
    s.ExpectReply("DPVF " + thing + " singleGetter 00000028", "3F000000");
    s.ExpectReply("DPVS " + thing + " stringGetter 0000002C", "00000600:7468696E67");
    s.ExpectReply("DPVO " + thing + " objGetter 00000030", "00000000");
    s.ExpectReply("DPVV " + thing + " objGetter 00000034", "00000002 00000600:39");
    // A new object that only the call holds gets no answer and is kept;
    // asked again, it is answered.
    s.Send("DPVO " + thing + " RuntimeDebugInstance 00000000");
    const std::string runtime = s.Ask("DPVO " + thing + " RuntimeDebugInstance 00000000");
    const std::string echoed = "VALPVO " + thing + " RuntimeDebugInstance 00000000 ";
    if (runtime.compare(0, echoed.size(), echoed) != 0 ||
        runtime.compare(runtime.size() - 8, 8, " Runtime") != 0)
        throw std::runtime_error("the second DPVO answered [" + runtime + "]");
    s.Send("OWLS " + thing);
    s.Send("AWLS " + array);
    if (s.Ask("PID") != "PID ") throw std::runtime_error("PID is answered with an empty payload");
    if (s.StackNames() != std::vector<std::string>{"Session", "ImageMain", ""})
        throw std::runtime_error("the walk at line 4 is wrong");
    return {thing, array};
}

// Steps through the nested functions.
void Stepping(Script& s)
{
    // Into the call on line 4; over Inner (whose breakpoint stops all
    // the same); out of Inner; over Inner, now without breakpoint; over
    // the end of Middle into its caller.
    s.Send("STEP");
    s.Expect("BREAK 0000000A");
    if (s.StackNames() != std::vector<std::string>{"Middle", "Session", "ImageMain", ""})
        throw std::runtime_error("the walk in Middle is wrong");
    s.Send("STEPOVER");
    s.Expect("BREAK 00000014");
    s.Send("BRC 00000014");
    s.Send("STEPOUT");
    s.Expect("BREAK 0000000B");
    s.Send("STEPOVER");
    s.Expect("BREAK 0000000C");
    s.Send("STEPOVER");
    s.Expect("BREAK 00000005");
    s.Send("RUN");
}

// What the rest of the program reports.
void ToTheEnd(Script& s, const std::pair<std::string, std::string>& watched)
{
    const std::string& thing = watched.first;
    const std::string& array = watched.second;
    // The watched object and array die on line 6; line 7 raises.
    s.Expect("ODN " + HexNoZeros(ValueOf(thing)));
    s.Expect("ADN " + HexNoZeros(ValueOf(array)));
    s.Expect("TRAP NilObjectException");
    const std::vector<std::string> names = s.StackNames();
    if (names.size() < 3 || names[names.size() - 3] != "Session" || names[names.size() - 2] != "ImageMain")
        throw std::runtime_error("the walk at the exception is wrong");
    s.Send("RUN");
    s.ExpectEnd();
}

TEST(DebuggerImage, ASessionReadsAndWritesVariablesStepsThroughFramesAndRunsToTheEnd)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    EndpointLock lock;
    DebuggerPeer peer;
    std::string why;
    if (!peer.ListenLocal(why)) GTEST_SKIP() << why;

    const SessionRun run = RunUnderDebugger(peer, nullptr, [](Script& s) {
        const uint32_t base = FirstStop(s);
        const std::pair<std::string, std::string> watched = StopAtLine4(s, base);
        Stepping(s);
        ToTheEnd(s, watched);
    });
    const std::string report = run.Report();
    EXPECT_EQ(run.failure, "") << report;
    ASSERT_TRUE(run.result.exited) << report;
    EXPECT_EQ(run.result.status, 0) << report;
    EXPECT_EQ(SplitLines(run.result.out), (std::vector<std::string>{
                                              "counter 100 ratio 2.5",
                                              "text new, Middle gave 26",
                                              "exception NilObjectException handled",
                                              "done",
                                          }))
        << report;
}

TEST(DebuggerImage, OverTCPBreakStopsOnlyWhenConnectedAndQuitEndsWithStatusOne)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    EndpointLock lock;
    DebuggerPeer peer;
    std::string why;
    if (!peer.ListenTCP(why)) GTEST_SKIP() << why;

    const SessionRun run = RunUnderDebugger(peer, "tcp", [](Script& s) {
        s.Expect("BREAK 00000001");
        s.Send("RUN");
        s.Expect("BREAK ");
        s.Send("QUIT");
        s.ExpectEnd();
    });
    const std::string report = run.Report();
    EXPECT_EQ(run.failure, "") << report;
    ASSERT_TRUE(run.result.exited) << report;
    EXPECT_EQ(run.result.status, 1) << report;
    EXPECT_EQ(SplitLines(run.result.out), std::vector<std::string>{"Break without a debugger went on"}) << report;
}

TEST(DebuggerImage, ADebuggerThatHangsUpWhileStoppedEndsTheProgramWithStatusOne)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    EndpointLock lock;
    DebuggerPeer peer;
    std::string why;
    if (!peer.ListenLocal(why)) GTEST_SKIP() << why;

    const SessionRun run = RunUnderDebugger(peer, nullptr, [](Script& s) { s.Expect("BREAK 00000001"); });
    const std::string report = run.Report();
    EXPECT_EQ(run.failure, "") << report;
    ASSERT_TRUE(run.result.exited) << report;
    EXPECT_EQ(run.result.status, 1) << report;
    EXPECT_EQ(run.result.out, "") << report;
}

TEST(DebuggerImage, WithNoDebuggerListeningTheAlertComesAfterFiveSecondsAndTheProgramEndsWithStatusOne)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    EndpointLock lock;
    if (SomeoneListensLocally()) GTEST_SKIP() << "another program listens on " << kDebuggerPipePath;

    setenv("QZ_DEBUG_SCENARIO", "nopeer", 1);
    ScratchFolder folder;
    const ProgramResult result = RunProgram(DEBUG_IMAGE, DEBUG_IMAGE, {}, folder.path());
    unsetenv("QZ_DEBUG_SCENARIO");
    const std::string report = "output:\n" + result.out + "errors:\n" + result.err;
    ASSERT_TRUE(result.exited) << report;
    EXPECT_EQ(result.status, 1) << report;
    const std::vector<std::string> lines = SplitLines(result.out);
    ASSERT_GE(lines.size(), 2u) << report;
    // Whole seconds of the wall clock: five ticks of 300 may read as 4 or
    // more; an emulated run may take much longer.
    const long seconds = strtol(lines[0].c_str() + strlen("alert after "), nullptr, 10);
    EXPECT_EQ(lines[0].compare(0, 12, "alert after "), 0) << report;
    EXPECT_GE(seconds, 4) << report;
    EXPECT_LT(seconds, 120) << report;
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
              (std::vector<std::string>{
                  "Failed Assertion: 7",
                  "Press OK to Continue",
                  "Press Cancel to Quit.",
                  "",
                  "Please report what caused this error",
                  "along with the information below.",
                  "",
                  "DebuggerSupport: 0",
                  "Failure Condition: Could not locate the target IDE for debugging.",
                  "Since we could not locate the target IDE to start a debug session, this application will now exit.",
              }))
        << report;
}

}  // namespace
