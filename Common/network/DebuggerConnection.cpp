/*
 * Carries the debugger protocol as text lines, each a command word, perhaps a blank and a payload,
 * and a closing carriage return. New picks the transport, a local socket file or TCP, and Listen
 * or Connect then opens it. The Send methods turn their arguments into hex digits and pass them to
 * the transport's SendMessage, which frames the line and queues it on the socket. In the other
 * direction DeliverLine splits a received line and hands it to the delegates, which are also told
 * when the connection opens or is lost.
 */
#include "Common/network/DebuggerConnection.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Common/network/TCPSocketPosix.h"
#include "Universal/ByteOrder.h"
#include "Universal/FailedAssertion.h"

// Listen and Connect of the local transport must name the same path, or the two ends do not meet.
const char kDebuggerPipePath[] = "/tmp/QZLocalDebug";

namespace {

const char kConnectionFile[] = "Common/Debugger/DebuggerConnection";
const char kDigits[] = "0123456789ABCDEF";

// A digit's value; any other character counts as 0.
unsigned DigitValue(unsigned char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// Waits at most `milliseconds` for what the engine socket's next poll looks
// at; at once when an event is due anyway. Without a descriptor (not
// connected, or given up) there is nothing to wait for but time.
void WaitForEngine(TCPSocket* socket, long milliseconds)
{
    TCPSocketPosix* engine = static_cast<TCPSocketPosix*>(socket);
    if (!engine || engine->HasEventsDue()) return;
    if (engine->mDescriptor < 0) {
        // Polling no descriptors is a plain sleep, which keeps a caller that waits in a loop from
        // spinning.
        poll(nullptr, 0, (int)milliseconds);
        return;
    }
    bool read = engine->WantsRead();
    // Asked for only when the engine wants it: a connected socket with room in its send buffer
    // counts as writable, and the wait would end at once.
    bool write = engine->WantsWrite();
    bool exceptional = true;
    SelectDescriptor(engine->mDescriptor, read, write, exceptional, milliseconds);
}

// The socket file lies in a folder every user may write to, and the end at
// the other side of it may read and write all of the program's memory: it
// must run as this user, or as the administrator.
bool PeerIsThisUser(int descriptor)
{
    struct ucred peer;
    socklen_t length = sizeof peer;
    // Every doubt counts as a stranger: no descriptor, a failed query or a result of the wrong
    // size.
    if (descriptor < 0 || getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
        length != sizeof peer)
        return false;
    return peer.uid == geteuid() || peer.uid == 0;
}

}  // namespace

// --- Transfer encodings ---------------------------------------------------

string DebuggerConnection::enhex(const void* data, unsigned n)
{
    // The bytes are written last to first, so a little-endian number reads in the usual order: the
    // int 10, stored as 0A 00 00 00, becomes "0000000A".
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    string text;
    if (n == 0) return text;
    text.AllocateBuffer((long)n * 2);
    // Filled from its end: the first byte's digits come last.
    unsigned long at = (unsigned long)n * 2;
    // The low digit goes in before the high one because the position runs downwards.
    for (unsigned i = 0; i < n; ++i) {
        *text.MutableChar((long)--at) = kDigits[bytes[i] & 0x0F];
        *text.MutableChar((long)--at) = kDigits[bytes[i] >> 4];
    }
    text.SetEncoding(kEncodingASCII);
    return text;
}

// The inverse of enhex, for text of any length. With n = 4, "1F4" is read as "000001F4", giving
// the bytes 00 00 01 F4; the final swap makes them F4 01 00 00, the int 500. Of "123456789" the
// last eight digits count, "23456789".
void DebuggerConnection::dehex(const string& text, void* out, unsigned n)
{
    unsigned char* bytes = static_cast<unsigned char*>(out);
    const unsigned char* digits = text.PString() + 1;
    const unsigned long length = (unsigned long)text.Length();
    const unsigned long wanted = (unsigned long)n * 2;
    // The text as exactly 2n digits: leading zeros in front of a shorter
    // one, only the last 2n digits of a longer one.
    auto digit = [&](unsigned long k) -> unsigned {
        if (length >= wanted) return DigitValue(digits[length - wanted + k]);
        const unsigned long zeros = wanted - length;
        return k < zeros ? 0 : DigitValue(digits[k - zeros]);
    };
    for (unsigned i = 0; i < n; ++i) bytes[i] = (unsigned char)(digit(2 * i) << 4 | digit(2 * i + 1));
    swapBytes(bytes, (long)n);
}

// The result is the encoding as eight digits, a colon, and two digits for each byte of the text.
// An empty text ends at the colon.
string DebuggerConnection::TransferEncodeString(const string& text)
{
    // A string without storage has no encoding to ask for and is sent as ASCII.
    const uint32_t encoding = text.GetStringStorage() ? (uint32_t)text.GetEncoding() : (uint32_t)kEncodingASCII;
    string result = enhex(&encoding, 4);
    result += ":";
    const long length = text.Length();
    if (length == 0) return result;
    string digits;
    digits.AllocateBuffer(length * 2);
    const unsigned char* bytes = text.PString() + 1;
    // Text keeps its byte order, unlike the numbers enhex writes: "Hi" becomes "4869".
    for (long i = 0; i < length; ++i) {
        *digits.MutableChar(2 * i) = kDigits[bytes[i] >> 4];
        *digits.MutableChar(2 * i + 1) = kDigits[bytes[i] & 0x0F];
    }
    digits.SetEncoding(kEncodingASCII);
    result += digits;
    return result;
}

// Reads what TransferEncodeString writes. Without a colon the whole text is taken for the
// encoding, and the result is an empty string.
string DebuggerConnection::TransferDecodeString(const string& text)
{
    const unsigned char* bytes = text.PString() + 1;
    const long length = text.Length();
    const void* colon = length > 0 ? memchr(bytes, ':', (size_t)length) : nullptr;
    const long split = colon ? (long)((const unsigned char*)colon - bytes) : length;
    uint32_t encoding = 0;
    dehex(StringFromBytes(bytes, split, kEncodingASCII), &encoding, 4);
    // Blanks at the end must go, since each would count as a digit of value 0 and add to the text.
    const string digits =
        rtrim(colon ? StringFromBytes(bytes + split + 1, length - split - 1, kEncodingASCII) : string());
    const long count = digits.Length();
    if (count == 0) return string();
    string result;
    // An odd last digit gets a byte of its own as the high half: "486" needs (3 + 1) / 2 = 2 bytes
    // and gives 48 60.
    result.AllocateBuffer((count + 1) / 2);
    // If the allocation left nothing to write into, stop before the loop stores its first byte.
    if (result.IsEmpty()) return result;
    const unsigned char* d = digits.PString() + 1;
    for (long i = 0; i < count; i += 2) {
        const unsigned high = DigitValue(d[i]);
        const unsigned low = i + 1 < count ? DigitValue(d[i + 1]) : 0;
        *result.MutableChar(i / 2) = (unsigned char)(high << 4 | low);
    }
    result.SetEncoding(encoding);
    return result;
}

string DebuggerConnection::FramedLine(const string& line)
{
    string bytes = line.GetUTF8String();
    bytes += "\r";
    return bytes;
}

// The blank is written even when the payload is empty; DeliverLine then finds the same command
// with an empty payload.
string DebuggerConnection::FramedLine(const string& command, const string& payload)
{
    string bytes = command.GetUTF8String();
    bytes += " ";
    bytes += payload.GetUTF8String();
    bytes += "\r";
    return bytes;
}

// --- The connection -------------------------------------------------------

DebuggerConnection::DebuggerConnection() : mClosed(false), mReadPasses(0) {}

DebuggerConnection::~DebuggerConnection() {}

// Only the exact loopback text selects the local transport; any other address, a host name for
// this machine included, goes over TCP.
Ref<DebuggerConnection> DebuggerConnection::New(const string& address)
{
    // The same machine: the debugger is reached through the socket file.
    // The comparison is by bytes, without regard to case.
    static const char kLoopback[] = "127.0.0.1";
    // The lengths are compared first because strncasecmp looks at just the leading characters: a
    // longer address that begins the same way would match too.
    const bool local = address.Length() == (long)sizeof kLoopback - 1 &&
                       strncasecmp(address.CString(), kLoopback, sizeof kLoopback - 1) == 0;
    if (local) return Ref<DebuggerConnection>(new IPCSocketConnection());
    return Ref<DebuggerConnection>(new TCPSocketConnection(address));
}

// Returns at once here; each transport has its own version that waits on its socket.
void DebuggerConnection::WaitForTraffic(long) {}

// Null is ignored. A delegate added twice is called twice for each event, until RemoveDelegate
// takes out all of its entries.
void DebuggerConnection::AddDelegate(DebuggerConnectionDelegate* delegate)
{
    if (delegate) mDelegates.push_back(delegate);
}

void DebuggerConnection::RemoveDelegate(DebuggerConnectionDelegate* delegate)
{
    // From the end, so that a deletion does not move an entry still to be looked at.
    for (unsigned long i = mDelegates.count; i-- > 0;) {
        if (mDelegates.items[i] == delegate) mDelegates.deleteIdx(i);
    }
}

// Every call re-reads the count: a delegate may have removed itself.
void DebuggerConnection::DelegateMessage(const string& command, const string& payload)
{
    // The latest delegate is called first. If the last of three removes itself and the second, the
    // count drops to 1, index 1 is skipped and index 0 is still called.
    for (unsigned long i = mDelegates.count; i-- > 0;) {
        if (i >= mDelegates.count) continue;
        mDelegates.items[i]->DebuggerConnectionMessage(command, payload);
    }
}

void DebuggerConnection::DelegateOpened()
{
    for (unsigned long i = mDelegates.count; i-- > 0;) {
        if (i >= mDelegates.count) continue;
        mDelegates.items[i]->DebuggerConnectionOpened();
    }
}

// Reached from Refuse and from the transports' error handlers when the connection is lost; neither
// Close calls it directly.
void DebuggerConnection::DelegateClosed()
{
    for (unsigned long i = mDelegates.count; i-- > 0;) {
        if (i >= mDelegates.count) continue;
        mDelegates.items[i]->DebuggerConnectionClosed();
    }
}

void DebuggerConnection::Refuse()
{
    Close();
    // Set here as well because Close returns early, before its own marking, when the transport has
    // no socket. The delegates are told last, when the connection already counts as closed.
    mClosed = true;
    DelegateClosed();
}

void DebuggerConnection::DeliverLine(const unsigned char* bytes, long length)
{
    // The command is the line up to its first blank; the payload what
    // follows that blank. Bytes are handed on as they came.
    const void* blank = length > 0 ? memchr(bytes, ' ', (size_t)length) : nullptr;
    // "SW 00001000 0000002A" gives the command "SW" and the payload "00001000 0000002A": later
    // blanks stay in the payload. An empty line gives two empty strings.
    const long commandLength = blank ? (long)((const unsigned char*)blank - bytes) : length;
    const string command = StringFromBytes(bytes, commandLength, kEncodingUnknown);
    const string payload =
        blank ? StringFromBytes(bytes + commandLength + 1, length - commandLength - 1, kEncodingUnknown) : string();
    DelegateMessage(command, payload);
}

// --- The debugger's commands ----------------------------------------------

void DebuggerConnection::SendHex32(const char* command, int value)
{
    SendMessage(string(command), enhex(&value, 4));
}

// The getter's name travels as it is, between two blanks: object 4096, "intGetter" and selector 24
// give the payload "00001000 intGetter 00000018".
void DebuggerConnection::SendGetter(const char* command, int object, const string& getter, int selector)
{
    string payload = enhex(&object, 4);
    payload += " ";
    payload += getter;
    payload += " ";
    payload += enhex(&selector, 4);
    SendMessage(string(command), payload);
}

// Commands without arguments use the one-argument SendMessage, so the word is followed directly by
// the carriage return, with no blank.
void DebuggerConnection::SendRun() { SendMessage(string("RUN")); }
void DebuggerConnection::SendStepInto() { SendMessage(string("STEP")); }
void DebuggerConnection::SendStepOver() { SendMessage(string("STEPOVER")); }
void DebuggerConnection::SendStepOut() { SendMessage(string("STEPOUT")); }
void DebuggerConnection::SendQuit() { SendMessage(string("QUIT")); }
void DebuggerConnection::SendGetPID() { SendMessage(string("PID")); }
void DebuggerConnection::SendGetGlobalBase() { SendMessage(string("TOC")); }
void DebuggerConnection::SendStackCrawl() { SendMessage(string("SC")); }
void DebuggerConnection::SendSetBreakpoint(int line) { SendHex32("BR", line); }
void DebuggerConnection::SendClearBreakpoint(int line) { SendHex32("BRC", line); }
void DebuggerConnection::SendBreakLineAllocate(int count) { SendHex32("BRLA", count); }
// Addresses are 32-bit patterns held in an int. One from 0x80000000 up is negative here, yet its
// digits are the same, and the runtime casts it back to unsigned before it reads.
void DebuggerConnection::SendGetMemoryByte(int address) { SendHex32("DB", address); }
void DebuggerConnection::SendGetMemoryWord(int address) { SendHex32("DW", address); }
void DebuggerConnection::SendGetMemoryLong(int address) { SendHex32("DL", address); }
void DebuggerConnection::SendGetMemoryString(int address) { SendHex32("DS", address); }
void DebuggerConnection::SendGetMemoryObject(int address) { SendHex32("DO", address); }
void DebuggerConnection::SendGetMemoryVariant(int address) { SendHex32("DV", address); }
void DebuggerConnection::SendGetObjectClass(int object) { SendHex32("DOC", object); }
void DebuggerConnection::SendGetArrayBufferAndBounds(int array) { SendHex32("DABB", array); }
void DebuggerConnection::SendObjectWatchListSet(int object) { SendHex32("OWLS", object); }
void DebuggerConnection::SendObjectWatchListRemove(int object) { SendHex32("OWLR", object); }
void DebuggerConnection::SendArrayWatchListSet(int array) { SendHex32("AWLS", array); }
void DebuggerConnection::SendArrayWatchListRemove(int array) { SendHex32("AWLR", array); }

// The value goes out in full, eight digits, although one byte is meant: 321 is sent as "00000141",
// and a byte write in the runtime keeps the low eight bits, 41 in hex.
void DebuggerConnection::SendSetMemoryByte(int address, int value)
{
    SendMessage(string("SB"), enhex(&address, 4) + string(" ") + enhex(&value, 4));
}

void DebuggerConnection::SendSetMemoryWord(int address, int value)
{
    SendMessage(string("SW"), enhex(&address, 4) + string(" ") + enhex(&value, 4));
}

// Despite the name the value is a double, sent as the 16 digits of its bit pattern: 1.0 becomes
// "3FF0000000000000".
void DebuggerConnection::SendSetMemoryLong(int address, double value)
{
    SendMessage(string("SL"), enhex(&address, 4) + string(" ") + enhex(&value, 8));
}

void DebuggerConnection::SendSetMemoryString(int address, const string& value)
{
    // Encoding the text keeps a blank or carriage return inside it from being taken for a
    // separator or the end of the line.
    SendMessage(string("SS"), enhex(&address, 4) + string(" ") + TransferEncodeString(value));
}

// The getter commands share one payload layout and differ in the word alone, which must match the
// getter's result type because the runtime calls it through that type.
void DebuggerConnection::SendCallByteGetter(int o, const string& g, int s) { SendGetter("DPVB", o, g, s); }
void DebuggerConnection::SendCallIntegerGetter(int o, const string& g, int s) { SendGetter("DPVI", o, g, s); }
void DebuggerConnection::SendCallSingleGetter(int o, const string& g, int s) { SendGetter("DPVF", o, g, s); }
void DebuggerConnection::SendCallDoubleGetter(int o, const string& g, int s) { SendGetter("DPVD", o, g, s); }
void DebuggerConnection::SendCallStringGetter(int o, const string& g, int s) { SendGetter("DPVS", o, g, s); }
void DebuggerConnection::SendCallObjectGetter(int o, const string& g, int s) { SendGetter("DPVO", o, g, s); }
void DebuggerConnection::SendCallVariantGetter(int o, const string& g, int s) { SendGetter("DPVV", o, g, s); }

// --- The local transport --------------------------------------------------

IPCSocketConnection::IPCSocketConnection() : mSocket(new IPCSocket(this)) {}

// The connection owns its socket and deletes it directly, whereas the TCP transport hands its own
// to DisposeSocket.
IPCSocketConnection::~IPCSocketConnection()
{
    delete mSocket;
}

// Callers give up when this is false, so a missing socket ends in a reported assertion and not in
// a null dereference.
bool IPCSocketConnection::Checked() const
{
    if (mSocket) return true;
    DisplayRuntimeError(4, kConnectionFile, 0, "mSocket", nullptr);
    return false;
}

void IPCSocketConnection::SendMessage(const string& line)
{
    if (Checked()) mSocket->SendData(FramedLine(line));
}

void IPCSocketConnection::SendMessage(const string& command, const string& payload)
{
    if (Checked()) mSocket->SendData(FramedLine(command, payload));
}

void IPCSocketConnection::Listen()
{
    if (!Checked()) return;
    // Marked open before the socket starts, so that the state is already set if the socket calls
    // back. The path must be set before the socket can listen on it.
    MarkOpen();
    mSocket->SetPipeName(string(kDebuggerPipePath));
    mSocket->Listen();
}

void IPCSocketConnection::Close()
{
    if (!Checked()) return;
    // Marked first, so a callback made while the socket closes finds the connection already
    // closed.
    MarkClosed();
    mSocket->Close();
}

void IPCSocketConnection::Connect()
{
    if (!Checked()) return;
    MarkOpen();
    mSocket->SetPipeName(string(kDebuggerPipePath));
    mSocket->Connect();
}

void IPCSocketConnection::WaitForTraffic(long milliseconds)
{
    // No assertion here: without a socket the call returns at once, as there is nothing to wait
    // for.
    if (mSocket) WaitForEngine(mSocket->mEngine, milliseconds);
}

void IPCSocketConnection::IPCSocketConnected(IPCSocket* socket)
{
    // Events of a socket other than this connection's own are ignored, here and in the other
    // callbacks.
    if (socket != mSocket) return;
    // Another user's program at the other end is not the debugger: it is
    // let go as a place nobody answers at, so the connection never opens.
    if (!PeerIsThisUser(mSocket->mEngine ? mSocket->mEngine->mDescriptor : -1)) {
        mSocket->Close();
        return;
    }
    DelegateOpened();
}

void IPCSocketConnection::IPCSocketDataReceived(IPCSocket* socket)
{
    if (socket == mSocket) ReadLines(*mSocket);
}

void IPCSocketConnection::IPCSocketError(IPCSocket* socket, long code)
{
    if (socket != mSocket) return;
    // Only a lost connection is passed on; any other error closes the socket without a word to the
    // delegates. They are told before the socket is closed.
    if (code == LostConnection) DelegateClosed();
    mSocket->Close();
}

// --- The TCP transport ----------------------------------------------------

TCPSocketConnection::TCPSocketConnection(const string& address)
    : mWire(CreateTCPSocket(nullptr, this)), mAddress(address)
{
}

TCPSocketConnection::~TCPSocketConnection()
{
    // The socket may be null, as Checked allows for; then nothing is left to dispose of.
    if (mWire) {
        // The socket may be in the middle of a pass that called out to
        // here: it reports to nobody from now on and goes when it is done.
        mWire->mDelegate = nullptr;
        DisposeSocket(mWire);
        mWire = nullptr;
    }
}

bool TCPSocketConnection::Checked() const
{
    if (mWire) return true;
    DisplayRuntimeError(4, kConnectionFile, 0, "mWire", nullptr);
    return false;
}

void TCPSocketConnection::SendMessage(const string& line)
{
    if (Checked()) mWire->SendData(FramedLine(line));
}

void TCPSocketConnection::SendMessage(const string& command, const string& payload)
{
    if (Checked()) mWire->SendData(FramedLine(command, payload));
}

void TCPSocketConnection::Listen()
{
    if (!Checked()) return;
    MarkOpen();
    mWire->Listen(kDebuggerPort);
}

void TCPSocketConnection::Close()
{
    if (!Checked()) return;
    MarkClosed();
    // The mark above is set even when no connection was made; shutting down and resetting is left
    // to a connected socket.
    if (!mWire->IsConnected()) return;
    mWire->Shutdown(false);
    mWire->Reset(false);
}

void TCPSocketConnection::Connect()
{
    if (!Checked()) return;
    MarkOpen();
    mWire->Connect(mAddress, kDebuggerPort);
}

void TCPSocketConnection::WaitForTraffic(long milliseconds)
{
    // A null socket needs no test here, since WaitForEngine returns at once for it.
    WaitForEngine(mWire, milliseconds);
}

void TCPSocketConnection::SocketConnected(TCPSocket* socket)
{
    if (socket == mWire) DelegateOpened();
}

void TCPSocketConnection::SocketDataReceived(TCPSocket* socket)
{
    if (socket == mWire) ReadLines(*mWire);
}

void TCPSocketConnection::SocketError(TCPSocket* socket, long code)
{
    if (socket != mWire) return;
    // As in the local transport, the delegates hear of a lost connection alone, and before the
    // socket is shut down and reset.
    if (code == LostConnection) DelegateClosed();
    mWire->Shutdown(false);
    mWire->Reset(false);
}
