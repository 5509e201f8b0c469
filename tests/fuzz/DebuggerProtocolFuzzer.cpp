// Feeds any bytes to the debugger connection's line reader, in packets whose
// size the first byte chooses, and reads every delivered line as a request.
// No delivered line may be longer than the limit or hold its CR; a request
// the reader accepts, written again by the debugger's own senders, must
// read back as the same request; transferred strings must survive the way
// back and forth.
#include "Common/network/DebuggerConnection.h"
#include "Common/network/DebuggerRequests.h"
#include "Universal/FailedAssertion.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Installed as the failed-assertion handler, so a failed internal check in the connection or the
// request parser ends the run as a finding and does not pass unseen.
void AbortOnAlert(short, const char*, long, const char*, const char*)
{
    abort();
}

// The transport that ReadLines reads from. It borrows its bytes, so the buffer must outlive it.
// Lookahead shows all that has arrived without using it up, and ReadData takes bytes from the
// front.
struct Bytes {
    const uint8_t* data;
    size_t size;
    string Lookahead() const { return StringFromBytes(data, (long)size, kEncodingUnknown); }
    void ReadData(string& out, long count)
    {
        // Asking for more than has arrived is a finding in the reader, since Lookahead already
        // showed it how much there is.
        if (count > (long)size) abort();
        out = StringFromBytes(data, count, kEncodingUnknown);
        // The pointer and the size move together, so data + size stays the end of what has
        // arrived; the packet loop relies on this when it only raises size.
        data += count;
        size -= (size_t)count;
    }
};

// Keeps the one line it is asked to send.
class Capture : public DebuggerConnection {
public:
    // Both overloads frame the line as a real connection would but store it, each replacing the
    // last, so Rewrite needs senders that send one line per call.
    void SendMessage(const string& line) override { sent = FramedLine(line); }
    void SendMessage(const string& command, const string& payload) override { sent = FramedLine(command, payload); }
    void Listen() override {}
    void Close() override { MarkClosed(); }
    void Connect() override { MarkOpen(); }
    template <class T>
    void Feed(T& transport)
    {
        ReadLines(transport);
    }
    string sent;
};

// The request written again as the debugger's end writes it.
string Rewrite(const DebuggerRequest& r)
{
    Capture c;
    const int n = r.number, v = r.value;
    // Every command goes through its own sender, so a sender and the parser that disagree on a
    // command's word or the order of its fields show up when the line is read back.
    switch (r.command) {
    case DebuggerCommand::kRun: c.SendRun(); break;
    case DebuggerCommand::kQuit: c.SendQuit(); break;
    case DebuggerCommand::kSetBreakpoint: c.SendSetBreakpoint(n); break;
    case DebuggerCommand::kClearBreakpoint: c.SendClearBreakpoint(n); break;
    case DebuggerCommand::kAllocateBreakpoints: c.SendBreakLineAllocate(n); break;
    case DebuggerCommand::kStep: c.SendStepInto(); break;
    case DebuggerCommand::kStepOver: c.SendStepOver(); break;
    case DebuggerCommand::kStepOut: c.SendStepOut(); break;
    case DebuggerCommand::kReadWord: c.SendGetMemoryWord(n); break;
    // The senders say Long where the commands say Double; the command comparison in Checker would
    // catch a wrong pairing.
    case DebuggerCommand::kReadDouble: c.SendGetMemoryLong(n); break;
    case DebuggerCommand::kReadString: c.SendGetMemoryString(n); break;
    case DebuggerCommand::kReadObject: c.SendGetMemoryObject(n); break;
    case DebuggerCommand::kReadVariant: c.SendGetMemoryVariant(n); break;
    case DebuggerCommand::kObjectClass: c.SendGetObjectClass(n); break;
    case DebuggerCommand::kWriteByte: c.SendSetMemoryByte(n, v); break;
    case DebuggerCommand::kWriteWord: c.SendSetMemoryWord(n, v); break;
    case DebuggerCommand::kWriteDouble: c.SendSetMemoryLong(n, r.real); break;
    case DebuggerCommand::kWriteString: c.SendSetMemoryString(n, r.text); break;
    case DebuggerCommand::kProcessID: c.SendGetPID(); break;
    case DebuggerCommand::kGlobalBase: c.SendGetGlobalBase(); break;
    case DebuggerCommand::kStackCrawl: c.SendStackCrawl(); break;
    case DebuggerCommand::kWatchObject: c.SendObjectWatchListSet(n); break;
    case DebuggerCommand::kUnwatchObject: c.SendObjectWatchListRemove(n); break;
    case DebuggerCommand::kArrayBounds: c.SendGetArrayBufferAndBounds(n); break;
    case DebuggerCommand::kWatchArray: c.SendArrayWatchListSet(n); break;
    case DebuggerCommand::kUnwatchArray: c.SendArrayWatchListRemove(n); break;
    case DebuggerCommand::kCallBooleanGetter: c.SendCallByteGetter(n, r.text, v); break;
    case DebuggerCommand::kCallIntegerGetter: c.SendCallIntegerGetter(n, r.text, v); break;
    case DebuggerCommand::kCallSingleGetter: c.SendCallSingleGetter(n, r.text, v); break;
    case DebuggerCommand::kCallDoubleGetter: c.SendCallDoubleGetter(n, r.text, v); break;
    case DebuggerCommand::kCallObjectGetter: c.SendCallObjectGetter(n, r.text, v); break;
    case DebuggerCommand::kCallVariantGetter: c.SendCallVariantGetter(n, r.text, v); break;
    case DebuggerCommand::kCallStringGetter: c.SendCallStringGetter(n, r.text, v); break;
    case DebuggerCommand::kReadByte: c.SendGetMemoryByte(n); break;
    // These two are sent as the bare command word, with no payload.
    case DebuggerCommand::kSwitchToDebugger:
    case DebuggerCommand::kGetHWND: c.SendMessage(string(DebuggerCommandWord(r.command))); break;
    // Checker rules out kUnknown before it calls Rewrite, so getting here is itself a finding.
    case DebuggerCommand::kUnknown: abort();
    }
    return c.sent;
}

// Lengths come first, so memcmp stays within both strings and bytes after a NUL count too.
// Encodings must match only when there is text: two empty strings are the same whatever their
// encodings.
bool SameText(const string& a, const string& b)
{
    if (a.Length() != b.Length() || memcmp(a.CString(), b.CString(), (size_t)a.Length()) != 0) return false;
    return a.IsEmpty() || a.GetEncoding() == b.GetEncoding();
}

// Reads one request back from the bytes of a written line.
bool ReadBack(const string& bytes, DebuggerRequest& out)
{
    struct One : DebuggerConnectionDelegate {
        DebuggerRequest* request;
        int lines = 0;
        bool parsed = false;
        void DebuggerConnectionMessage(const string& command, const string& payload) override
        {
            ++lines;
            parsed = ParseDebuggerRequest(command, payload, *request);
        }
        void DebuggerConnectionOpened() override {}
        void DebuggerConnectionClosed() override {}
    } one;
    // Must be set before Feed, because the delegate parses straight into it.
    one.request = &out;
    Capture c;
    c.AddDelegate(&one);
    Bytes transport = {reinterpret_cast<const uint8_t*>(bytes.CString()), (size_t)bytes.Length()};
    c.Feed(transport);
    // The written line must arrive as exactly one line, parse, and leave nothing over. A CR let
    // through inside a text would split it, giving a second line or unread bytes.
    return one.lines == 1 && one.parsed && transport.size == 0;
}

// Checks each line while the connection delivers it, so a finding stops at the line that caused
// it.
class Checker : public DebuggerConnectionDelegate {
public:
    void DebuggerConnectionMessage(const string& command, const string& payload) override
    {
        if (command.Length() + payload.Length() > kMaxDebuggerLineLength) abort();
        // Searching by length also finds a CR that lies behind a NUL.
        if (memchr(command.CString(), '\r', (size_t)command.Length()) ||
            memchr(payload.CString(), '\r', (size_t)payload.Length()))
            abort();
        DebuggerRequest request;
        // A line that is no request is not a finding; it only skips the rewriting, and the payload
        // checks below still run.
        if (ParseDebuggerRequest(command, payload, request) && request.command != DebuggerCommand::kUnknown) {
            if (request.text.Length() > kMaxDebuggerLineLength) abort();
            DebuggerRequest again;
            if (!ReadBack(Rewrite(request), again)) abort();
            // The real number is compared by its bytes: a NaN would never equal itself with ==,
            // and 0.0 and -0.0 would pass as the same.
            if (again.command != request.command || again.number != request.number || again.value != request.value ||
                memcmp(&again.real, &request.real, sizeof request.real) != 0 || !SameText(again.text, request.text))
                abort();
        }
        // Whatever the payload, a transferred string goes there and back.
        const string decoded = DebuggerConnection::TransferDecodeString(payload);
        // The comparison starts from the decoded string, not the payload, as arbitrary payload
        // text need not be what the encoder would write.
        if (!SameText(DebuggerConnection::TransferDecodeString(DebuggerConnection::TransferEncodeString(decoded)),
                      decoded))
            abort();
        uint32_t word;
        DebuggerConnection::dehex(payload, &word, 4);
        uint32_t back;
        DebuggerConnection::dehex(DebuggerConnection::enhex(&word, 4), &back, 4);
        if (back != word) abort();
        ++lines;
    }
    void DebuggerConnectionOpened() override {}
    void DebuggerConnectionClosed() override { closed = true; }
    long lines = 0;
    bool closed = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gFailedAssertionSeam = AbortOnAlert;
    // The first byte is needed for the packet size; inputs over 2 MiB are skipped.
    if (size < 1 || size > (1u << 21)) return 0;
    // The first byte: how many bytes arrive at a time.
    const size_t packet = (size_t)data[0] + 1;
    Capture connection;
    Checker checker;
    connection.AddDelegate(&checker);
    // Nothing has arrived yet: the size starts at 0 and the loop below adds to it.
    Bytes received = {data + 1, 0};
    size_t left = size - 1;
    while (left > 0 && !connection.IsClosed()) {
        // The last packet may be short: a first byte of 3 means 4 at a time, so 10 bytes arrive as
        // 4, 4 and 2.
        const size_t piece = left < packet ? left : packet;
        // Bytes the reader left stay in front of the new ones, so a line cut by a packet's end is
        // whole once its rest arrives.
        received.size += piece;
        left -= piece;
        connection.Feed(received);
    }
    // What stays unread is an incomplete line within the limit, or the
    // connection refused its sender.
    if (!connection.IsClosed() && (memchr(received.data, '\r', received.size) ||
                                   received.size > (size_t)kMaxDebuggerLineLength))
        abort();
    // The delegate must have been told of a close exactly when the connection is closed.
    if (connection.IsClosed() != checker.closed) abort();
    return 0;
}
