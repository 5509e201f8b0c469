// The debugger's connection: the transfer encodings, the line reader, the
// delegates, the lines the debugger's end sends, the choice of transport,
// both transports carrying lines between two connections of this process,
// and the counted handle that holds a connection.
#include "Common/network/DebuggerConnection.h"
#include "Common/network/DebuggerRequests.h"
#include "support/AlertRecorder.h"
#include "tests/Common/network/DebuggerPeer.h"
#include "tests/Common/network/DebuggerTesting.h"
#include "tests/Common/network/NetworkTesting.h"

#include <gtest/gtest.h>

#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <functional>

namespace {

using namespace debugtest;

// Hands enhex's result over as a std::string, so that the expectations can compare it with
// literals and print it on failure.
std::string Encoded(const void* data, unsigned n)
{
    return Text(DebuggerConnection::enhex(data, n));
}

// Each byte gives two digits, taken from the highest address down. On a little-endian machine an
// integer or a double therefore reads as it is usually written: 42 lies in memory as 2A 00 00 00
// and comes out as 0000002A.
TEST(DebuggerCodec, EnhexWritesTheHighestByteFirst)
{
    const int32_t fortyTwo = 42, minusOne = -1;
    const double one = 1.0;
    const float half = 0.5f;
    const uint8_t byte = 0x2A;
    const uint8_t bytes[3] = {0x01, 0xAB, 0xF0};
    EXPECT_EQ(Encoded(&fortyTwo, 4), "0000002A");
    EXPECT_EQ(Encoded(&minusOne, 4), "FFFFFFFF");
    EXPECT_EQ(Encoded(&one, 8), "3FF0000000000000");
    EXPECT_EQ(Encoded(&half, 4), "3F000000");
    EXPECT_EQ(Encoded(&byte, 1), "2A");
    // A plain byte array is turned round as well: 01 AB F0 in memory becomes F0AB01. A caller that
    // needs the bytes in memory order can't use enhex for them; the transfer strings further down
    // keep that order.
    EXPECT_EQ(Encoded(bytes, 3), "F0AB01");
    EXPECT_EQ(Encoded(bytes, 0), "");
}

// Digits fill the target from its lowest byte up. A short text leaves the upper bytes zero, and a
// long one loses its leading digits: 123456789A into four bytes gives 3456789A. A character that
// is no upper-case digit counts as zero but keeps its place, so 2a gives 20 and G1 gives 01.
TEST(DebuggerCodec, DehexPadsShortTextsKeepsTheLastDigitsAndReadsOnlyUpperCaseDigits)
{
    struct Row {
        const char* text;
        uint32_t value;
    };
    const Row rows[] = {
        {"2A", 42},                     {"0000002A", 42},   {"123456789A", 0x3456789A},
        {"2a", 0x20},                   {"", 0},            {"FFFFFFFF", 0xFFFFFFFF},
        {"G1", 0x01},                   {"0804A0F0", 0x0804A0F0},
    };
    for (const Row& row : rows) {
        // Starts with a pattern that is no row's result, so a byte that dehex left unwritten would
        // show. The empty text has to clear all four bytes.
        uint32_t value = 0xDEADBEEF;
        DebuggerConnection::dehex(string(row.text), &value, 4);
        EXPECT_EQ(value, row.value) << row.text;
    }
    double real = 0;
    DebuggerConnection::dehex(string("3FF0000000000000"), &real, 8);
    EXPECT_EQ(real, 1.0);
    // The size is that of the target, not of the text: of 0000012A only the last two digits fit
    // into one byte.
    uint8_t low = 0;
    DebuggerConnection::dehex(string("0000012A"), &low, 1);
    EXPECT_EQ(low, 0x2A);
}

// A transfer string is the encoding as eight hex digits, a colon, and then two digits for each
// byte in memory order, so C3 A9 stays C3A9. Even an empty string is sent with its encoding and
// colon.
TEST(DebuggerCodec, TransferStringsCarryTheirEncodingBothWays)
{
    const string ascii("abc");
    const string utf8 = StringFromBytes("\xC3\xA9", 2, kEncodingUTF8);
    // The length is passed explicitly because the first byte is zero; read as a C string, the text
    // would end before it began.
    const string raw = StringFromBytes("\x00\xFF\x7F", 3, kEncodingUnknown);
    EXPECT_EQ(Text(DebuggerConnection::TransferEncodeString(string())), "00000600:");
    EXPECT_EQ(Text(DebuggerConnection::TransferEncodeString(ascii)), "00000600:616263");
    EXPECT_EQ(Text(DebuggerConnection::TransferEncodeString(utf8)), "08000100:C3A9");
    EXPECT_EQ(Text(DebuggerConnection::TransferEncodeString(raw)), "0000FFFF:00FF7F");

    struct Row {
        const char* text;
        std::string bytes;
        unsigned long encoding;
    };
    // The decoder takes more than the encoder writes. The encoding may be shorter than eight
    // digits, blanks and tabs at the end are dropped, and a lone last digit counts as the upper
    // half of a byte: 616 gives 61 and 60. Without a colon, as in 0600, the result is empty.
    const Row rows[] = {
        {"08000100:C3A9", "\xC3\xA9", kEncodingUTF8},
        {"00000600:", "", kEncodingASCII},
        {"00000600:6162 \t ", "ab", kEncodingASCII},
        {"600:616", "a\x60", kEncodingASCII},
        {"0000FFFF:00FF7F", std::string("\x00\xFF\x7F", 3), kEncodingUnknown},
        {"0600", "", kEncodingASCII},
    };
    for (const Row& row : rows) {
        const string decoded = DebuggerConnection::TransferDecodeString(string(row.text));
        EXPECT_EQ(Text(decoded), row.bytes) << row.text;
        // The encoding is compared only for results with bytes in them, so the encoding given in
        // the two rows with an empty result is not checked.
        if (!row.bytes.empty()) {
            EXPECT_EQ(decoded.GetEncoding(), row.encoding) << row.text;
        }
    }
}

// Writes down every delegate call of a connection.
struct LineLog : DebuggerConnectionDelegate {
    std::vector<std::string> calls;
    // Runs after the line has been written down, so the function can look at calls.back() to see
    // which line it was called for.
    std::function<void()> onMessage;
    void DebuggerConnectionMessage(const string& command, const string& payload) override
    {
        // The brackets keep the two parts apart and make an empty one visible: RUN without a
        // payload is written as [RUN][].
        calls.push_back("[" + Text(command) + "][" + Text(payload) + "]");
        if (onMessage) onMessage();
    }
    void DebuggerConnectionOpened() override { calls.push_back("opened"); }
    void DebuggerConnectionClosed() override { calls.push_back("closed"); }
};

// A line ends at CR, and its first blank parts the command from the payload. Later blanks belong
// to the payload, as in the DPVI row. A line that starts with a blank has an empty command, and a
// lone CR is still delivered, with both parts empty.
TEST(DebuggerLineReader, DeliversEveryCompleteLineInOrderAndKeepsTheRest)
{
    struct Row {
        std::vector<std::string> packets;
        std::vector<std::string> delivered;
        std::string left;
    };
    const Row rows[] = {
        {{"RUN\r"}, {"[RUN][]"}, ""},
        {{"BR 0000002A\r"}, {"[BR][0000002A]"}, ""},
        {{"DPVI 00000001 intGetter 00000018\r"}, {"[DPVI][00000001 intGetter 00000018]"}, ""},
        {{"RUN\rDW 0804A0F0\r"}, {"[RUN][]", "[DW][0804A0F0]"}, ""},
        {{"DW 08", "04A0F0\r"}, {"[DW][0804A0F0]"}, ""},
        {{"RUN"}, {}, "RUN"},
        {{"STEP\rDW 1"}, {"[STEP][]"}, "DW 1"},
        // A line feed is no separator: it begins the next line.
        {{"RUN\r\nSTEP\r"}, {"[RUN][]", "[\nSTEP][]"}, ""},
        {{"PID \r"}, {"[PID][]"}, ""},
        {{" X\r"}, {"[][X]"}, ""},
        {{"\r"}, {"[][]"}, ""},
        {{"SS 1 \xFF\x01\r"}, {"[SS][1 \xFF\x01]"}, ""},
    };
    for (const Row& row : rows) {
        RecordingConnection connection;
        LineLog log;
        connection.AddDelegate(&log);
        // Each packet is handed over on its own, so the reader runs between them. The row that
        // cuts DW 08|04A0F0 in two shows that a half line waits for its rest and is delivered
        // once.
        for (const std::string& packet : row.packets) connection.Receive(packet);
        EXPECT_EQ(log.calls, row.delivered) << row.packets[0];
        // Bytes after the last CR must remain in the transport, since the next packet continues
        // them.
        EXPECT_EQ(connection.transport.bytes, row.left) << row.packets[0];
        EXPECT_EQ(connection.closes, 0);
    }
}

TEST(DebuggerLineReader, ALineLongerThanTheLimitRefusesThePeer)
{
    // Exactly as long as allowed: delivered.
    {
        RecordingConnection connection;
        LineLog log;
        connection.AddDelegate(&log);
        // The prefix "SS 1 " has five characters, so the text adds up to exactly the limit. The CR
        // is not counted.
        connection.Receive("SS 1 " + std::string(kMaxDebuggerLineLength - 5, 'A') + "\r");
        ASSERT_EQ(log.calls.size(), 1u);
        EXPECT_EQ(connection.closes, 0);
    }
    // One byte more, with or without its CR yet: refused, and the line
    // after it is not delivered.
    for (const char* end : {"", "\rRUN\r"}) {
        RecordingConnection connection;
        LineLog log;
        connection.AddDelegate(&log);
        // With the empty ending no CR ever comes, so the reader has to judge by the bytes waiting.
        // If it looked only at finished lines, a peer could make it buffer without end. The log
        // then holds nothing but "closed": neither the long line nor RUN got through.
        connection.Receive(std::string(kMaxDebuggerLineLength + 1, 'A') + end);
        EXPECT_EQ(log.calls, std::vector<std::string>{"closed"});
        EXPECT_EQ(connection.closes, 1);
        EXPECT_TRUE(connection.IsClosed());
    }
    // A delegate that closes the connection stops the delivery.
    RecordingConnection connection;
    LineLog log;
    // Refuse is called while the reader is still delivering XX. RUN is already complete in the
    // buffer by then, so the reader has to look at the connection's state again after each
    // delegate call.
    log.onMessage = [&] { connection.Refuse(); };
    connection.AddDelegate(&log);
    connection.Receive("XX\rRUN\r");
    EXPECT_EQ(log.calls, (std::vector<std::string>{"[XX][]", "closed"}));
}

TEST(DebuggerLineReader, ADelegateThatReadsOnInsideALineGetsTheNextLinesThereAndOnlyOnce)
{
    // As a stop reached from a command's code pumps the connection: the
    // lines after the one being handled arrive inside it, and the outer
    // reader goes on after them.
    RecordingConnection connection;
    LineLog log;
    log.onMessage = [&] {
        // Only GETTER reads on. The lines delivered inside it call this function too and return
        // here, which keeps the nesting at one level.
        if (log.calls.back() != "[GETTER][]") return;
        log.calls.push_back("stop begins");
        // An empty packet adds no bytes and only makes the reader run again. For DW 1 to be the
        // next line here, GETTER must have left the buffer before the delegate was called;
        // otherwise it would be delivered a second time.
        connection.Receive("");
        log.calls.push_back("stop ends");
    };
    connection.AddDelegate(&log);
    connection.Receive("GETTER\rDW 1\rRUN\rTOC");
    EXPECT_EQ(log.calls, (std::vector<std::string>{"[GETTER][]", "stop begins", "[DW][1]", "[RUN][]", "stop ends"}));
    // Back in the outer reader, only the unfinished TOC is left. The outer reader must not go on
    // from a position or a copy it took before the call, or DW 1 and RUN would come twice.
    EXPECT_EQ(connection.transport.bytes, "TOC");
    connection.Receive("\r");
    EXPECT_EQ(log.calls.back(), "[TOC][]");
    EXPECT_EQ(log.calls.size(), 6u);
}

TEST(DebuggerConnectionDelegates, AreCalledLastAddedFirstAndMayRemoveThemselves)
{
    RecordingConnection connection;
    std::vector<std::string> order;
    struct Named : DebuggerConnectionDelegate {
        std::string name;
        std::vector<std::string>* order = nullptr;
        DebuggerConnection* connection = nullptr;
        bool leave = false;
        void DebuggerConnectionMessage(const string&, const string&) override { Note("message"); }
        void DebuggerConnectionOpened() override { Note("opened"); }
        void DebuggerConnectionClosed() override { Note("closed"); }
        void Note(const std::string& what)
        {
            order->push_back(name + " " + what);
            // Removes the delegate from within its own call, while the connection is still going
            // through its delegates.
            if (leave) connection->RemoveDelegate(this);
        }
    } a, b, c;
    for (Named* d : {&a, &b, &c}) {
        d->order = &order;
        d->connection = &connection;
    }
    a.name = "a";
    b.name = "b";
    c.name = "c";
    connection.AddDelegate(&a);
    // A null delegate is ignored, whereas b, added twice below, is kept twice and called twice for
    // each event.
    connection.AddDelegate(nullptr);
    connection.AddDelegate(&b);
    connection.AddDelegate(&b);
    connection.AddDelegate(&c);
    connection.DelegateOpened();
    EXPECT_EQ(order, (std::vector<std::string>{"c opened", "b opened", "b opened", "a opened"}));

    order.clear();
    // c is called first, so its removal happens with three calls still to come. Those must neither
    // be skipped nor repeated.
    c.leave = true;
    connection.DelegateMessage(string("RUN"), string());
    EXPECT_EQ(order, (std::vector<std::string>{"c message", "b message", "b message", "a message"}));

    order.clear();
    // One removal takes out both entries of b. As c left during the message before, only a hears
    // of the closing.
    connection.RemoveDelegate(&b);
    connection.DelegateClosed();
    EXPECT_EQ(order, std::vector<std::string>{"a closed"});
}

// Each row is checked from both ends: the sender must produce exactly these bytes, and the same
// bytes, read as lines and parsed, must give back the command and its numbers. A change to the
// format on one side alone therefore fails here.
TEST(DebuggerSenders, WriteTheExactLinesOfTheProtocolAndReadBackAsTheirRequests)
{
    const int address = 0x0804A0F0;
    struct Row {
        std::function<void(DebuggerConnection&)> send;
        std::string bytes;
        DebuggerCommand command;
        int32_t number;
        // Compared with the request's integer value. The rows that write a double or a string
        // expect 0, so what they carry is checked only in the bytes sent. For SB the whole
        // 0000012A is expected back, not cut to a byte.
        int32_t value;
    };
    const Row rows[] = {
        {[](DebuggerConnection& c) { c.SendRun(); }, "RUN\r", DebuggerCommand::kRun, 0, 0},
        {[](DebuggerConnection& c) { c.SendStepInto(); }, "STEP\r", DebuggerCommand::kStep, 0, 0},
        {[](DebuggerConnection& c) { c.SendStepOver(); }, "STEPOVER\r", DebuggerCommand::kStepOver, 0, 0},
        {[](DebuggerConnection& c) { c.SendStepOut(); }, "STEPOUT\r", DebuggerCommand::kStepOut, 0, 0},
        {[](DebuggerConnection& c) { c.SendQuit(); }, "QUIT\r", DebuggerCommand::kQuit, 0, 0},
        {[](DebuggerConnection& c) { c.SendGetPID(); }, "PID\r", DebuggerCommand::kProcessID, 0, 0},
        {[](DebuggerConnection& c) { c.SendGetGlobalBase(); }, "TOC\r", DebuggerCommand::kGlobalBase, 0, 0},
        {[](DebuggerConnection& c) { c.SendStackCrawl(); }, "SC\r", DebuggerCommand::kStackCrawl, 0, 0},
        {[](DebuggerConnection& c) { c.SendSetBreakpoint(42); }, "BR 0000002A\r", DebuggerCommand::kSetBreakpoint,
         42, 0},
        {[](DebuggerConnection& c) { c.SendClearBreakpoint(7); }, "BRC 00000007\r", DebuggerCommand::kClearBreakpoint,
         7, 0},
        {[](DebuggerConnection& c) { c.SendBreakLineAllocate(10); }, "BRLA 0000000A\r",
         DebuggerCommand::kAllocateBreakpoints, 10, 0},
        {[=](DebuggerConnection& c) { c.SendGetMemoryByte(address); }, "DB 0804A0F0\r", DebuggerCommand::kReadByte,
         address, 0},
        {[=](DebuggerConnection& c) { c.SendGetMemoryWord(address); }, "DW 0804A0F0\r", DebuggerCommand::kReadWord,
         address, 0},
        {[=](DebuggerConnection& c) { c.SendGetMemoryLong(address); }, "DL 0804A0F0\r", DebuggerCommand::kReadDouble,
         address, 0},
        {[=](DebuggerConnection& c) { c.SendGetMemoryString(address); }, "DS 0804A0F0\r",
         DebuggerCommand::kReadString, address, 0},
        {[=](DebuggerConnection& c) { c.SendGetMemoryObject(address); }, "DO 0804A0F0\r",
         DebuggerCommand::kReadObject, address, 0},
        {[=](DebuggerConnection& c) { c.SendGetMemoryVariant(address); }, "DV 0804A0F0\r",
         DebuggerCommand::kReadVariant, address, 0},
        {[=](DebuggerConnection& c) { c.SendGetObjectClass(address); }, "DOC 0804A0F0\r",
         DebuggerCommand::kObjectClass, address, 0},
        {[=](DebuggerConnection& c) { c.SendGetArrayBufferAndBounds(address); }, "DABB 0804A0F0\r",
         DebuggerCommand::kArrayBounds, address, 0},
        {[=](DebuggerConnection& c) { c.SendSetMemoryByte(address, 0x12A); }, "SB 0804A0F0 0000012A\r",
         DebuggerCommand::kWriteByte, address, 0x12A},
        {[=](DebuggerConnection& c) { c.SendSetMemoryWord(address, -2); }, "SW 0804A0F0 FFFFFFFE\r",
         DebuggerCommand::kWriteWord, address, -2},
        {[=](DebuggerConnection& c) { c.SendSetMemoryLong(address, 2.5); }, "SL 0804A0F0 4004000000000000\r",
         DebuggerCommand::kWriteDouble, address, 0},
        {[=](DebuggerConnection& c) { c.SendSetMemoryString(address, string("abc")); },
         "SS 0804A0F0 00000600:616263\r", DebuggerCommand::kWriteString, address, 0},
        {[=](DebuggerConnection& c) { c.SendObjectWatchListSet(address); }, "OWLS 0804A0F0\r",
         DebuggerCommand::kWatchObject, address, 0},
        {[=](DebuggerConnection& c) { c.SendObjectWatchListRemove(address); }, "OWLR 0804A0F0\r",
         DebuggerCommand::kUnwatchObject, address, 0},
        {[=](DebuggerConnection& c) { c.SendArrayWatchListSet(address); }, "AWLS 0804A0F0\r",
         DebuggerCommand::kWatchArray, address, 0},
        {[=](DebuggerConnection& c) { c.SendArrayWatchListRemove(address); }, "AWLR 0804A0F0\r",
         DebuggerCommand::kUnwatchArray, address, 0},
        {[=](DebuggerConnection& c) { c.SendCallByteGetter(address, string("boolGetter"), 28); },
         "DPVB 0804A0F0 boolGetter 0000001C\r", DebuggerCommand::kCallBooleanGetter, address, 28},
        {[=](DebuggerConnection& c) { c.SendCallIntegerGetter(address, string("intGetter"), 24); },
         "DPVI 0804A0F0 intGetter 00000018\r", DebuggerCommand::kCallIntegerGetter, address, 24},
        {[=](DebuggerConnection& c) { c.SendCallSingleGetter(address, string("singleGetter"), 40); },
         "DPVF 0804A0F0 singleGetter 00000028\r", DebuggerCommand::kCallSingleGetter, address, 40},
        {[=](DebuggerConnection& c) { c.SendCallDoubleGetter(address, string("doubleGetter"), 32); },
         "DPVD 0804A0F0 doubleGetter 00000020\r", DebuggerCommand::kCallDoubleGetter, address, 32},
        {[=](DebuggerConnection& c) { c.SendCallStringGetter(address, string("stringGetter"), 44); },
         "DPVS 0804A0F0 stringGetter 0000002C\r", DebuggerCommand::kCallStringGetter, address, 44},
        {[=](DebuggerConnection& c) { c.SendCallObjectGetter(address, string("objGetter"), 48); },
         "DPVO 0804A0F0 objGetter 00000030\r", DebuggerCommand::kCallObjectGetter, address, 48},
        {[=](DebuggerConnection& c) { c.SendCallVariantGetter(address, string("objGetter"), 52); },
         "DPVV 0804A0F0 objGetter 00000034\r", DebuggerCommand::kCallVariantGetter, address, 52},
    };
    for (const Row& row : rows) {
        RecordingConnection sender;
        row.send(sender);
        ASSERT_EQ(sender.sent.size(), 1u);
        EXPECT_EQ(sender.sent[0], row.bytes);

        // What the runtime's reader makes of the line.
        RecordingConnection receiver;
        LineLog log;
        std::vector<DebuggerRequest> requests;
        struct Reader : DebuggerConnectionDelegate {
            std::vector<DebuggerRequest>* requests;
            void DebuggerConnectionMessage(const string& command, const string& payload) override
            {
                DebuggerRequest request;
                // A line the parser turns down adds no request, and the size check below then
                // names the line.
                if (ParseDebuggerRequest(command, payload, request)) requests->push_back(request);
            }
            void DebuggerConnectionOpened() override {}
            void DebuggerConnectionClosed() override {}
        } reader;
        reader.requests = &requests;
        receiver.AddDelegate(&reader);
        receiver.Receive(row.bytes);
        ASSERT_EQ(requests.size(), 1u) << row.bytes;
        EXPECT_EQ(requests[0].command, row.command) << row.bytes;
        EXPECT_EQ(requests[0].number, row.number) << row.bytes;
        EXPECT_EQ(requests[0].value, row.value) << row.bytes;
        // The command word runs up to the first blank or, for a command without arguments, up to
        // the CR: BR from "BR 0000002A", RUN from "RUN".
        EXPECT_STREQ(DebuggerCommandWord(row.command), row.bytes.substr(0, row.bytes.find_first_of(" \r")).c_str());
    }
    // A reply without payload still has its blank.
    RecordingConnection replies;
    replies.SendMessage(string("SC"), string());
    replies.SendMessage(string("TRAP"), StringFromBytes("\xC3\xA9", 2, kEncodingUTF8));
    // Text in another encoding is converted to UTF-8 on its way out: the single byte E9 leaves as
    // C3 A9, the same line as the one before it.
    replies.SendMessage(string("TRAP"), StringFromBytes("\xE9", 1, 0x0201));  // ISO 8859-1
    EXPECT_EQ(replies.sent, (std::vector<std::string>{"SC \r", "TRAP \xC3\xA9\r", "TRAP \xC3\xA9\r"}));
}

TEST(DebuggerConnectionNew, ChoosesTheLocalSocketOnlyForTheLoopbackAddress)
{
    Ref<DebuggerConnection> local = DebuggerConnection::New(string("127.0.0.1"));
    EXPECT_NE(dynamic_cast<IPCSocketConnection*>(local.Get()), nullptr);
    for (const char* address : {"localhost", "10.1.2.3", "127.0.0.10", "debugger.example", ""}) {
        Ref<DebuggerConnection> remote = DebuggerConnection::New(string(address));
        TCPSocketConnection* tcp = dynamic_cast<TCPSocketConnection*>(remote.Get());
        ASSERT_NE(tcp, nullptr) << address;
        EXPECT_EQ(Text(tcp->mAddress), address);
    }
}

// Two connections of this process over one transport: the debugger's end
// listens, the runtime's end connects, lines go both ways, and the
// runtime's end learns when the debugger's end goes.
TEST(DebuggerTransports, CarryLinesBothWaysAndReportThePeerGone)
{
    // The socket file has one fixed path for the whole machine, so the lock is taken before
    // anything is probed and held until the test ends.
    EndpointLock lock;
    for (const char* address : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(address);
        const bool local = strcmp(address, "127.0.0.1") == 0;
        // GTEST_SKIP leaves the whole test, so a busy socket file skips the TCP round as well.
        if (local && SomeoneListensLocally()) GTEST_SKIP() << "another program listens on " << kDebuggerPipePath;
        if (!local) {
            std::string why;
            // The probe lives only in this block and is gone before the debugger's end starts to
            // listen.
            DebuggerPeer probe;
            if (!probe.ListenTCP(why)) GTEST_SKIP() << why;
        }
        Ref<DebuggerConnection> debugger = DebuggerConnection::New(string(address));
        Ref<DebuggerConnection> program = DebuggerConnection::New(string(address));
        LineLog atDebugger, atProgram;
        debugger->AddDelegate(&atDebugger);
        program->AddDelegate(&atProgram);
        debugger->Listen();
        program->Connect();
        // Both ends live in this process and move on only while events are pumped, so the test
        // waits for a condition covering both. Checking one end as soon as the other has opened
        // could come too early.
        ASSERT_TRUE(nettest::PumpUntil([&] { return !atDebugger.calls.empty() && !atProgram.calls.empty(); }));
        EXPECT_EQ(atDebugger.calls, std::vector<std::string>{"opened"});
        EXPECT_EQ(atProgram.calls, std::vector<std::string>{"opened"});

        program->SendMessage(string("BREAK"), string("0000000A"));
        debugger->SendMessage(string("DW 0804A0F0"));
        debugger->SendMessage(string("RUN"));
        // The counts include the earlier "opened": one more line for the debugger's end, two more
        // for the program's. The two lines sent back to back must also arrive as two, in that
        // order.
        ASSERT_TRUE(nettest::PumpUntil([&] { return atDebugger.calls.size() == 2 && atProgram.calls.size() == 3; }));
        EXPECT_EQ(atDebugger.calls[1], "[BREAK][0000000A]");
        EXPECT_EQ(atProgram.calls[1], "[DW][0804A0F0]");
        EXPECT_EQ(atProgram.calls[2], "[RUN][]");

        debugger->Close();
        // Lets go of the debugger's end altogether, so that the program's end has only the
        // transport to learn the closing from.
        debugger.Unbind();
        ASSERT_TRUE(nettest::PumpUntil([&] { return atProgram.calls.back() == "closed"; }));
        program->Close();
    }
}

// Whoever listens on the socket file as another user is no debugger: the
// runtime's end hangs up at once and never reports the connection opened.
TEST(DebuggerTransports, TheLocalSocketOpensOnlyToAProgramOfTheSameUser)
{
    // Only root may switch to another user, which the child below has to do.
    if (geteuid() != 0) GTEST_SKIP() << "needs to listen as another user";
    EndpointLock lock;
    if (SomeoneListensLocally()) GTEST_SKIP() << "another program listens on " << kDebuggerPipePath;
    const pid_t stranger = fork();
    ASSERT_GE(stranger, 0);
    // The child gives up its group before its user, because after setuid it would no longer have
    // the right to change the group. It leaves through _exit so that it doesn't run the test
    // framework's exit code copied from the parent. The statuses 2, 3 and 4 tell which step
    // failed.
    if (stranger == 0) {
        // Listens as nobody; ends with 0 when the connection it takes is
        // closed from the other side, with nothing read.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        DebuggerPeer peer;
        std::string why;
        if (!peer.ListenLocal(why) || !peer.Accept(60)) _exit(3);
        _exit(peer.SeesEnd(60) && peer.Unread().empty() ? 0 : 4);
    }
    // The stranger's socket file appears once it listens (it may not be
    // probed: it takes one connection only).
    struct stat file;
    // The wait is bounded, as a child that failed early may never create the file. poll without
    // descriptors merely sleeps for ten milliseconds per round.
    const double deadline = Now() + 60;
    while (stat(kDebuggerPipePath, &file) != 0 && Now() < deadline) poll(nullptr, 0, 10);

    Ref<DebuggerConnection> program = DebuggerConnection::New(string("127.0.0.1"));
    LineLog log;
    program->AddDelegate(&log);
    program->Connect();
    int status = -1;
    // WNOHANG lets the wait share the loop with the event pump. A blocking waitpid would stop the
    // events through which this end connects and hangs up, while the child waits for just that.
    // The 120 seconds cover the child's two waits of 60.
    ASSERT_TRUE(nettest::PumpUntil([&] { return waitpid(stranger, &status, WNOHANG) == stranger; }, 120));
    // Pumps on after the child has gone, so that a late "opened" would still reach the log before
    // it is compared with the empty list.
    nettest::Pump(10);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(log.calls, std::vector<std::string>{});
    program->Close();
    // The child ended through _exit, which runs no destructors, so a socket file it left behind is
    // removed here.
    unlink(kDebuggerPipePath);
}

// Objects that say when they go, and may let go of further handles then.
struct Counted {
    static std::vector<std::string> log;
    // Counts the destructors of this type running at the moment. A destructor entered from within
    // another one would log depth 2.
    static int depth;
    std::string name;
    Ref<Counted> inner;
    explicit Counted(const std::string& n) : name(n) {}
    ~Counted()
    {
        ++depth;
        log.push_back(name + " goes at depth " + std::to_string(depth));
        // Unbinds by hand while depth is still raised. Left to the member's own destruction, the
        // release would come after the decrement, and a recursive deletion would go unnoticed at
        // depth 1.
        inner.Unbind();
        --depth;
    }
};
std::vector<std::string> Counted::log;
int Counted::depth;

TEST(DebuggerRef, CountsHandlesDefersDeletionPastLocksAndNeverDestroysRecursively)
{
    Counted::log.clear();
    {
        Ref<Counted> a(new Counted("a"));
        Ref<Counted> b = a;
        Ref<Counted> c;
        c = b;
        a.Unbind();
        b.Unbind();
        // c alone still holds the object, which shows that copying and assigning each counted. It
        // goes when c leaves the scope.
        EXPECT_TRUE(Counted::log.empty());
        EXPECT_EQ(c->name, "a");
    }
    EXPECT_EQ(Counted::log, std::vector<std::string>{"a goes at depth 1"});

    // Deleted while locked: it goes with the last lock; the handles stay
    // bound to nothing.
    Counted::log.clear();
    Ref<Counted> held(new Counted("held"));
    Ref<Counted> locker = held;
    // The lock belongs to the object and not to the handle: taken through locker, it holds back
    // the deletion asked for through held.
    locker.Lock();
    held.DeleteObject();
    EXPECT_TRUE(Counted::log.empty());
    locker.Unlock();
    EXPECT_EQ(Counted::log, std::vector<std::string>{"held goes at depth 1"});
    // held lost its object even though it was never unbound itself, so code that keeps a handle
    // across DeleteObject has to expect null from it.
    EXPECT_EQ(held.Get(), nullptr);
    held.Unbind();
    locker.Unbind();

    // A chain of objects each holding the next: each goes after the one
    // before it has gone, never inside its destructor.
    Counted::log.clear();
    {
        Ref<Counted> first(new Counted("first"));
        first->inner = Ref<Counted>(new Counted("second"));
        first->inner->inner = Ref<Counted>(new Counted("third"));
    }
    // Unbinding inner inside first's destructor drops the last handle to second, yet second logs
    // depth 1, so its deletion was put off until first was done. This keeps the stack flat however
    // long a chain is; direct deletion would log depths 1, 2 and 3.
    EXPECT_EQ(Counted::log, (std::vector<std::string>{"first goes at depth 1", "second goes at depth 1",
                                                      "third goes at depth 1"}));
}

TEST(DebuggerRef, ReportsUseOfAnEmptyHandle)
{
    AlertRecorder alerts;
    Ref<Counted> empty;
    // Using an empty handle raises an alert and returns null, so the caller still has to cope with
    // the null pointer.
    EXPECT_EQ(empty.operator->(), nullptr);
    EXPECT_TRUE(alerts.firedOnce("Compiler/SmartRef", 0, "mRep"));
    alerts.clear();
    empty.Lock();
    EXPECT_TRUE(alerts.firedOnce("Compiler/SmartRef", 0, "mRep"));
    alerts.clear();
    // Unbind and Unlock accept an empty handle silently, unlike Lock. Cleanup code may therefore
    // call them without checking whether the handle still holds anything.
    empty.Unbind();
    empty.Unlock();
    EXPECT_EQ(alerts.count(), 0u);
}

}  // namespace
