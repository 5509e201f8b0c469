// The remote debugger's commands as the runtime carries them out, with the
// stub connected to a connection that writes down the replies: queries of
// this process's own variables and objects and their exact replies, writes,
// breakpoints, stepping, watch lists, getter calls, and lines that break
// the protocol (the debugger is dropped, nothing is answered) or point at
// nothing the program could use (nothing is answered, nothing changes).
#include "Common/builtins/RuntimeArray.h"
#include "Common/builtins/Variant.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/network/DebuggerRequests.h"
#include "Universal/StringEntryPoints.h"
#include "support/AlertRecorder.h"
#include "support/CompiledSubclass.h"
#include "tests/Common/network/DebuggerTesting.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

namespace {

using namespace debugtest;

// The probe's fields after the object header.
enum { kNumber = 24, kFlag = 28, kReal = 32, kSingle = 40, kName = 44, kObject = 48, kBoxed = 52, kEnd = 56 };

// Each test starts with a reset stub, a new recording connection and a new probe object. A test
// passes a line to Ask, which dispatches it as if it had been received; the stub replies through
// sDebugClientSocket, and Ask returns what the connection wrote down. Tests then compare those
// lines, or look at the variables and the stub's own state.
class DebuggerCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetDebugStub();
        // The fixture keeps only a bare pointer and never deletes it. The connection's lifetime
        // rests on the Ref stored in the stub, so mConnection must not be used after the stub is
        // reset.
        mConnection = new RecordingConnection();
        TheDebugStub().sDebugClientSocket = Ref<DebuggerConnection>(mConnection);
        // Built by the first test that needs it and then shared by every later one; only the
        // instances are made anew. The name set here is the one that object replies end with, as
        // in "VALO ... Probe".
        static CompiledSubclass* probeClass = nullptr;
        if (!probeClass) {
            probeClass = new CompiledSubclass(ObjectClass(), kEnd - 24);
            probeClass->runtimeClass()->name = string("Probe").ExtractStringStorage();
        }
        mProbe = probeClass->New();
        // These values reappear in the expected replies: 7 as 00000007, 2.5 as 4004000000000000,
        // 0.5f as 3F000000 and "probe" as 70726F6265. kObject is left unset on purpose, so that
        // its getter answers with a null reference.
        intSetter(mProbe, kNumber, 7);
        boolSetter(mProbe, kFlag, 1);
        doubleSetter(mProbe, kReal, 2.5);
        singleSetter(mProbe, kSingle, 0.5f);
        stringSetter(mProbe, kName, string("probe").GetStringStorage());
        RuntimeObject* boxed = intToVariant(9);
        objSetter(mProbe, kBoxed, boxed);
        // Gives up the reference that came with the new variant. From here on the probe's field is
        // what keeps it alive.
        RuntimeUnlockObject(boxed);
    }
    void TearDown() override
    {
        RuntimeUnlockObject(mProbe);
        ResetDebugStub();
    }
    // What the runtime sends back for one received line (CRs dropped).
    std::vector<std::string> Ask(const std::string& line)
    {
        // Without this, replies to an earlier line would be returned again with those of the new
        // one.
        mConnection->sent.clear();
        // The line is cut at its first blank only: "DW 0804A0F0" becomes the command "DW" and the
        // payload "0804A0F0". Further blanks stay in the payload, so a doubled blank reaches the
        // parser as a leading one. A line without a blank has an empty payload. The bytes are
        // passed with no known encoding, so that malformed text can be sent as well.
        mResumed = DispatchDebuggerCommand(string(line.substr(0, line.find(' ')).c_str()),
                                           line.find(' ') == std::string::npos
                                               ? string()
                                               : StringFromBytes(line.data() + line.find(' ') + 1,
                                                                 (long)(line.size() - line.find(' ') - 1),
                                                                 kEncodingUnknown));
        return mConnection->Lines();
    }
    std::string ProbeHex() const { return Hex32Of(mProbe); }

    RecordingConnection* mConnection = nullptr;
    RuntimeObject* mProbe = nullptr;
    // What the dispatcher returned for the latest line: true when the command lets the stopped
    // program go on. Each Ask overwrites it, so it must be checked before the next one.
    bool mResumed = false;
};

using Lines = std::vector<std::string>;

// The table covers each kind of variable with a value and, for references, with null. A null
// reference inside a variable is answered with 00000000, whereas a null address gets no reply at
// all.
TEST_F(DebuggerCommandsTest, QueriesOfVariablesAnswerWithTheirExactReplyLines)
{
    static int32_t word = 42;
    static double real = 1.0;
    static stringStorage* nilText = nullptr;
    static stringStorage* text = nullptr;
    static RuntimeObject* nilObject = nullptr;
    static RuntimeObject* object = nullptr;
    static RuntimeObject* integerVariant = nullptr;
    const string accented = StringFromBytes("\xC3\xA9", 2, kEncodingUTF8);
    text = accented.GetStringStorage();
    // DO and DV take the address of a variable that holds a reference, while DOC takes the object
    // itself. That is why both &object and the probe's own address are needed below.
    object = mProbe;
    integerVariant = intToVariant(1234);
    RuntimeArray* array = CreateArray(2, kArrayDouble, 2, 3);
    // TOC reports this field as it stands, so any recognisable number will do.
    TheDebugStub().sTargetGlobalDataAddr = 0x0804A000;

    const std::string w = Hex32Of(&word), r = Hex32Of(&real), nt = Hex32Of(&nilText), t = Hex32Of(&text),
                      no = Hex32Of(&nilObject), o = Hex32Of(&object), iv = Hex32Of(&integerVariant),
                      p = ProbeHex(), a = Hex32Of(array);
    struct Row {
        std::string request;
        Lines replies;
    };
    // Numbers come back as fixed-width hex: 42 is 0000002A for DW and 2A for DB, which reads just
    // the lowest byte. Strings are sent as encoding, colon and the bytes in hex, so the variant
    // holding 1234 ends in 31323334. The request's own spelling of its fields is echoed, but the
    // command word is matched without regard to case.
    const Row rows[] = {
        {"DW " + w, {"VAL32 " + w + " 0000002A"}},
        {"dw " + w, {"VAL32 " + w + " 0000002A"}},
        {"DB " + w, {"VAL8 " + w + " 2A"}},
        {"DL " + r, {"VAL64 " + r + " 3FF0000000000000"}},
        {"DS " + nt, {"VALS " + nt + " 00000600:"}},
        {"DS " + t, {"VALS " + t + " 08000100:C3A9"}},
        {"DO " + no, {"VALO " + no + " 00000000"}},
        {"DO " + o, {"VALO " + o + " " + p + " Probe"}},
        {"DO 00000000", {}},
        {"DV " + no, {"VALV " + no + " 00000000"}},
        {"DV " + iv, {"VALV " + iv + " 00000002 00000600:31323334"}},
        {"DV " + o, {"VALV " + o + " 00000009 " + p + " Probe"}},
        {"DV 00000000", {}},
        {"DOC " + p, {"VALOC " + p + " Probe"}},
        {"DOC 00000000", {}},
        {"DABB " + a, {"VALABB " + a + " " + Hex32Of(array->buffer) + " 00000002 00000003"}},
        {"DABB 00000000", {}},
        {"PID", {"PID "}},
        {"TOC", {"TOC 0804A000"}},
        // Trailing blanks and tabs are no fields; the echo keeps them.
        {"DW " + w + " \t", {"VAL32 " + w + " \t 0000002A"}},
        // Non-digits count as 0 ("2a" is 0x20), as the hex fields are read.
        {"DW 2a", {}},
        {"XYZZY 1 2 3", {}},
        {"SwitchToDebugger anything at all", {}},
        {"GetHWND", {}},
    };
    for (const Row& row : rows) EXPECT_EQ(Ask(row.request), row.replies) << row.request;
    RuntimeUnlockArray(array);
    RuntimeUnlockObject(integerVariant);
}

// A getter is found by its name and called with the object and a number, here the offset of a
// field. The offsets are the probe's constants in hex: 00000018 is 24, kNumber, and 00000034 is
// 52, kBoxed.
TEST_F(DebuggerCommandsTest, GetterCallsAnswerByResultTypeAndKeepAnObjectNobodyElseHolds)
{
    const std::string p = ProbeHex();
    struct Row {
        std::string request;
        Lines replies;
    };
    // OBJGETTER shows that getter names match in any case and are echoed as sent. Offset 1D is the
    // byte after the flag, still inside the object, so it reads as 0. Offset 38 is 56, the first
    // byte past the probe, and FFFFFFFC is -4; both are refused. Reading kNumber as an object or a
    // string would take the 7 for a reference, which is refused too.
    const Row rows[] = {
        {"DPVI " + p + " intGetter 00000018", {"VALPVI " + p + " intGetter 00000018 00000007"}},
        {"DPVB " + p + " boolGetter 0000001C", {"VALPVB " + p + " boolGetter 0000001C 01"}},
        {"DPVB " + p + " boolGetter 0000001D", {"VALPVB " + p + " boolGetter 0000001D 00"}},
        {"DPVD " + p + " doubleGetter 00000020", {"VALPVD " + p + " doubleGetter 00000020 4004000000000000"}},
        {"DPVF " + p + " singleGetter 00000028", {"VALPVF " + p + " singleGetter 00000028 3F000000"}},
        {"DPVS " + p + " stringGetter 0000002C", {"VALPVS " + p + " stringGetter 0000002C 00000600:70726F6265"}},
        {"DPVO " + p + " objGetter 00000030", {"VALPVO " + p + " objGetter 00000030 00000000"}},
        {"DPVV " + p + " OBJGETTER 00000034", {"VALPVV " + p + " OBJGETTER 00000034 00000002 00000600:39"}},
        {"DPVI " + p + " NoSuchGetter 00000018", {}},
        // Fields outside the object, and references that are not there.
        {"DPVI " + p + " intGetter 00000038", {}},
        {"DPVI " + p + " intGetter FFFFFFFC", {}},
        {"DPVO " + p + " objGetter 00000018", {}},
        {"DPVS " + p + " stringGetter 00000018", {}},
        {"DPVI 00000000 intGetter 00000018", {}},
        {"DPVI " + Hex32Of(&mResumed) + " intGetter 00000018", {}},
    };
    for (const Row& row : rows) EXPECT_EQ(Ask(row.request), row.replies) << row.request;

    // A getter that returns an object only the call holds: no reply, and
    // the reference is kept so that the object lives on.
    RuntimeObject* kept = nullptr;
    struct Maker {
        static RuntimeObject* Fresh(RuntimeObject*, int32_t) { return CreateInstance(ObjectClass()); }
    };
    // DPVO looks getters up by name, so the function has to be registered before the request can
    // reach it.
    AddRelocEntry("DebuggerTestFreshObject", (void*)&Maker::Fresh);
    // Taken right before the call, so that the one object made by the getter is the whole
    // difference.
    const long before = CountAllocatedObjects();
    EXPECT_EQ(Ask("DPVO " + p + " DebuggerTestFreshObject 00000000"), Lines{});
    EXPECT_EQ(CountAllocatedObjects(), before + 1);
    // The newest object is at the head of the list, so this is the one the getter made. Its count
    // of 1 is the reference the call returned, which the test releases at the end.
    kept = GetActiveObjectListHead();
    EXPECT_EQ(kept->refCount, 1);
    RuntimeUnlockObject(kept);
}

// Follows one variable of each size through a write and checks the memory itself, since a write
// sends no reply.
TEST_F(DebuggerCommandsTest, WritesChangeTheVariablesAndKeepStringReferencesRight)
{
    // Locals, so that every run of the test starts from zero.
    int32_t word = 0;
    double real = 0;
    stringStorage* text = nullptr;
    // Only the low byte of the value is stored: 0000012A writes 2A. As the word started at zero
    // and its lowest byte comes first, the whole word then reads 0x2A.
    EXPECT_EQ(Ask("SB " + Hex32Of(&word) + " 0000012A"), Lines{});
    EXPECT_EQ(word, 0x2A);
    Ask("SW " + Hex32Of(&word) + " FFFFFFFE");
    EXPECT_EQ(word, -2);
    Ask("SL " + Hex32Of(&real) + " 4004000000000000");
    EXPECT_EQ(real, 2.5);

    // The variable is null beforehand, so there is no old string to release. The bytes 6E 65 77
    // spell "new", and the single reference belongs to the variable.
    Ask("SS " + Hex32Of(&text) + " 00000600:6E6577");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Text(string(text)), "new");
    EXPECT_EQ(text->refCount, 1);
    // The old string loses the variable's reference.
    stringStorage* old = text;
    // A second reference keeps the old string alive through the replacement, so that its count can
    // still be read. It goes from 2 to 1 when the variable lets go.
    RuntimeLockString(old);
    Ask("SS " + Hex32Of(&text) + " 08000100:C3A9");
    EXPECT_EQ(old->refCount, 1);
    RuntimeUnlockString(old);
    EXPECT_EQ(Text(string(text)), "\xC3\xA9");
    EXPECT_EQ(text->encoding, kEncodingUTF8);
    // No bytes after the colon means the empty string, which is stored as a null reference.
    Ask("SS " + Hex32Of(&text) + " 00000600:");
    EXPECT_EQ(text, nullptr);
}

// Every request here is well formed and fails only because of what its address points at. That is
// the difference from a protocol error: the debugger stays connected, as the last check shows.
TEST_F(DebuggerCommandsTest, AddressesThatDesignateNothingUsableGetNoReplyAndChangeNothing)
{
    // A page that can be read but not written, and one that is not there.
    const long page = sysconf(_SC_PAGESIZE);
    // Two pages are mapped together and the second is then removed, which leaves an address known
    // to be unmapped right behind a readable page.
    char* area = static_cast<char*>(mmap(nullptr, (size_t)page * 2, PROT_READ | PROT_WRITE,
                                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(area, MAP_FAILED);
    // Has to come before mprotect, after which a write to the page would fault.
    memset(area, 0x11, (size_t)page);
    mprotect(area, (size_t)page, PROT_READ);
    munmap(area + page, (size_t)page);
    // The straddling address lies two bytes before the end of the first page, so a four-byte
    // access needs two bytes from each page. Checking only the first byte's page would miss it.
    const std::string readOnly = Hex32Of(area), missing = Hex32Of(area + page),
                      straddling = Hex32Of(area + page - 2);
    // The variable can be read and written, but the reference in it leads nowhere. The zeroed
    // integers are the other case: memory that can be read but holds no object, string or array.
    static void* garbage = (void*)0x10;
    static int32_t notAnObject[8] = {};
    static void* pointsAtInts = notAnObject;
    const std::string g = Hex32Of(&garbage), n = Hex32Of(&pointsAtInts);

    const std::vector<std::string> reads = {
        "DW " + missing, "DW " + straddling, "DB 00000010", "DL " + missing, "DS " + g, "DS " + n, "DO " + g,
        "DO " + n, "DV " + n, "DOC " + Hex32Of(notAnObject), "DABB " + Hex32Of(notAnObject), "DABB " + missing,
        "DPVI " + Hex32Of(notAnObject) + " intGetter 00000000"};
    for (const std::string& request : reads) EXPECT_EQ(Ask(request), Lines{}) << request;
    EXPECT_EQ(Ask("DW " + readOnly), Lines{"VAL32 " + readOnly + " 11111111"});

    // The SS lines for g and n aim at writable variables. They are refused because the old value,
    // whose reference a replacement would have to release, is no string.
    const std::vector<std::string> writes = {
        "SW " + readOnly + " 00000000",  "SB " + readOnly + " 00000000", "SL " + readOnly + " 0000000000000000",
        "SW " + missing + " 00000000",   "SW " + straddling + " 00000000", "SS " + g + " 00000600:41",
        "SS " + n + " 00000600:41",      "SS " + readOnly + " 00000600:41"};
    for (const std::string& request : writes) EXPECT_EQ(Ask(request), Lines{}) << request;
    EXPECT_EQ(area[0], 0x11);
    EXPECT_EQ(area[page - 1], 0x11);
    EXPECT_EQ(garbage, (void*)0x10);
    EXPECT_EQ(pointsAtInts, (void*)notAnObject);
    munmap(area, (size_t)page);
    EXPECT_FALSE(mConnection->IsClosed());
}

TEST_F(DebuggerCommandsTest, BreakpointsLiveInATableOfTheSizeTheDebuggerAllocates)
{
    AlertRecorder alerts;
    DebugStub& stub = TheDebugStub();
    // Must match the text of the runtime's assertion character for character, since the recorder
    // compares it.
    const char* condition = "breakline >= 0 && breakline < sBreakpointsLen";
    Ask("BR 00000000");
    EXPECT_TRUE(alerts.firedOnce("Common/DebuggerSupport", 0, condition));
    alerts.clear();
    Ask("BRLA 00000000");
    Ask("BR 00000000");
    EXPECT_TRUE(alerts.firedOnce("Common/DebuggerSupport", 0, condition));
    alerts.clear();

    Ask("BRLA 0000000A");
    ASSERT_EQ(stub.sBreakpointsLen, 10);
    Ask("BR 00000000");
    Ask("BR 00000009");
    Ask("BR 00000005");
    Ask("BRC 00000005");
    EXPECT_EQ(alerts.count(), 0u);
    EXPECT_EQ(std::vector<int>(stub.sBreakpoints, stub.sBreakpoints + 10),
              (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    // 0000000A is 10, one past the end, and FFFFFFFF is read as -1. Each raises one alert, which
    // covers both halves of the condition.
    Ask("BR 0000000A");
    Ask("BRC FFFFFFFF");
    EXPECT_EQ(alerts.count(), 2u);
    // A new table starts clear.
    Ask("BRLA 00000003");
    EXPECT_EQ(std::vector<int>(stub.sBreakpoints, stub.sBreakpoints + 3), (std::vector<int>{0, 0, 0}));
    EXPECT_FALSE(mResumed);
}

// A step command records its mode and the frame it is measured against. STEP stops in whatever
// frame comes next and stores 0; STEPOVER and STEPOUT store the frame of the function that is
// stopped.
TEST_F(DebuggerCommandsTest, StepCommandsResumeWithTheFrameOfTheStoppedFunction)
{
    DebugStub& stub = TheDebugStub();
    stub.sStoppedFunctionFrame = 0x0BFFF000;
    struct Row {
        const char* request;
        int32_t mode;
        int32_t frame;
    };
    const Row rows[] = {{"STEP", 1, 0}, {"STEPOVER", 2, 0x0BFFF000}, {"stepout", 3, 0x0BFFF000}};
    for (const Row& row : rows) {
        // A value no row expects, so that the 0 of STEP is seen to be written and not just left
        // over.
        stub.sSavedStepStackFrame = 77;
        Ask(row.request);
        EXPECT_TRUE(mResumed) << row.request;
        EXPECT_EQ(stub.sStepMode, row.mode) << row.request;
        EXPECT_EQ(stub.sSavedStepStackFrame, row.frame) << row.request;
    }
    for (const char* word : {"RUN", "run", "Run"}) {
        Ask(word);
        EXPECT_TRUE(mResumed) << word;
    }
    // None of these may let the program go on. RUNNING shows that the command must match as a
    // whole word, not by its beginning.
    for (const char* word : {"TOC", "BRLA 00000001", "RUNNING", "XYZ"}) {
        Ask(word);
        EXPECT_FALSE(mResumed) << word;
    }
}

TEST_F(DebuggerCommandsTest, WatchListsAddReferencesAndRemoveEveryOccurrence)
{
    DebugStub& stub = TheDebugStub();
    // Adding does not look for duplicates, so the same reference is listed twice, while the null
    // one is ignored: three requests leave two entries. A single OWLR then takes out both.
    Ask("OWLS 0804A0F0");
    Ask("OWLS 0804A0F0");
    Ask("OWLS 00000000");
    Ask("AWLS 00001000");
    ASSERT_EQ(stub.sObjectWatchList.count, 2u);
    EXPECT_EQ(stub.sObjectWatchList.items[1], 0x0804A0F0);
    ASSERT_EQ(stub.sArrayWatchList.count, 1u);
    Ask("OWLR 0804A0F0");
    Ask("AWLR 00001000");
    EXPECT_EQ(stub.sObjectWatchList.count, 0u);
    EXPECT_EQ(stub.sArrayWatchList.count, 0u);
}

TEST_F(DebuggerCommandsTest, ALineThatBreaksTheProtocolDropsTheDebuggerUnanswered)
{
    static int32_t word = 42;
    const std::string w = Hex32Of(&word);
    // The lines break the form in different ways: missing, empty or surplus fields, more digits
    // than the field holds (9 for 32 bits, 17 for 64), control or non-ASCII characters, a table
    // length that is negative or too large, a string without its colon or encoding, and a getter
    // name of 256 characters.
    const std::vector<std::string> broken = {
        "DW",
        "DW ",
        "DW " + w + " 1",
        "DW 123456789",
        "DW  " + w,
        "DW " + w.substr(0, 4) + "\x01" + w.substr(5),
        "DW \xC3\xA9",
        "BR",
        "BRLA FFFFFFFF",
        "BRLA 01000001",
        "SW " + w,
        "SB " + w + " 123456789",
        "SL " + w + " 12345678901234567",
        "SS " + w + " 0600616263",
        "SS " + w + " :6162",
        "SS " + w + " 123456789:61",
        "DPVI " + ProbeHex() + " intGetter",
        "DPVI " + ProbeHex() + " " + std::string(256, 'g') + " 00000018",
        "OWLS",
    };
    bool first = true;
    for (const std::string& line : broken) {
        // Each line meets a connection of its own.
        if (!first) {
            // The previous line has closed its connection, so the fixture is rebuilt by hand. The
            // first round skips this because the framework has already called SetUp.
            TearDown();
            SetUp();
        }
        first = false;
        RecordingConnection* connection = mConnection;
        // Closing the connection is not enough: its delegates must be told as well, since that is
        // how the rest of the runtime learns that the debugger is gone.
        struct Watcher : DebuggerConnectionDelegate {
            bool closed = false;
            void DebuggerConnectionMessage(const string&, const string&) override {}
            void DebuggerConnectionOpened() override {}
            void DebuggerConnectionClosed() override { closed = true; }
        } watcher;
        connection->AddDelegate(&watcher);
        EXPECT_EQ(Ask(line), Lines{}) << line;
        EXPECT_FALSE(mResumed) << line;
        // Exactly one close, so the drop is neither left out nor repeated.
        EXPECT_EQ(connection->closes, 1) << line;
        EXPECT_TRUE(watcher.closed) << line;
        EXPECT_EQ(word, 42);
    }
}

}  // namespace
