// The one text connection between a debug build and the development
// environment's remote debugger: lines of a command word, a blank and a
// payload, each ended by CR, over a local stream socket or TCP. Delegates
// receive every incoming line split into its command and payload. The class
// serves both ends: the runtime connects; listening and the command senders
// belong to the debugger's end.
#pragma once

#include "Common/network/IPCSocket.h"
#include "Common/network/SmartRef.h"
#include "Common/network/TCPSocket.h"
#include "Universal/QZString.h"
#include "Universal/SimpleVector.h"

// Where the debugger listens: a socket file on this machine, or this TCP
// port of the debugger's host.
extern const char kDebuggerPipePath[];
const long kDebuggerPort = 13897;

// The longest line either end accepts, CR not counted. The longest lines
// carry a string to store in a variable, two digits per byte; a peer whose
// line grows past this is dropped.
const long kMaxDebuggerLineLength = 1L << 20;

// Receives what the connection reports. The connection does not own it.
class DebuggerConnectionDelegate {
public:
    // One received line: its first blank-separated field, and what follows
    // that field's blank (empty when the line is the command alone).
    virtual void DebuggerConnectionMessage(const string& command, const string& payload) = 0;
    // The transport is connected.
    virtual void DebuggerConnectionOpened() = 0;
    // The peer is gone.
    virtual void DebuggerConnectionClosed() = 0;

protected:
    ~DebuggerConnectionDelegate() = default;
};

class DebuggerConnection {
public:
    // The connection for the debugger at `address`: through the local
    // socket when the address is "127.0.0.1" (the debugger runs on this
    // machine), otherwise over TCP to port 13897 of that host. Not yet
    // connected.
    static Ref<DebuggerConnection> New(const string& address);

    // `n` bytes as 2n upper-case hexadecimal digits, the byte at the
    // highest address first: a little-endian integer reads most significant
    // digit first.
    static string enhex(const void* data, unsigned n);
    // The inverse, into `n` bytes. A shorter text counts as having leading
    // zeros, of a longer one only the last 2n digits count; only "0"-"9" and
    // "A"-"F" are digits, any other character counts as 0.
    static void dehex(const string& text, void* out, unsigned n);
    // A string as plain text: the hex of its encoding code, ":", two digits
    // per byte. And back.
    static string TransferEncodeString(const string& text);
    static string TransferDecodeString(const string& text);

    // The bytes that carry a line: its UTF-8 form, then CR.
    static string FramedLine(const string& line);
    static string FramedLine(const string& command, const string& payload);

    DebuggerConnection();
    virtual ~DebuggerConnection();
    DebuggerConnection(const DebuggerConnection&) = delete;
    DebuggerConnection& operator=(const DebuggerConnection&) = delete;

    // Sending only queues the line; it leaves when the socket engine polls
    // the transport. A line sent while the transport is down stays queued.
    virtual void SendMessage(const string& line) = 0;
    // The command, one blank (also before an empty payload), the payload.
    virtual void SendMessage(const string& command, const string& payload) = 0;
    // The debugger's end: waits for the runtime to connect.
    virtual void Listen() = 0;
    virtual void Close() = 0;
    virtual void Connect() = 0;
    // Waits at most `milliseconds` for the transport to have something for
    // its next poll (bytes to read or send, the end of an attempt to
    // connect), so that loops pumping the connection do not spin. Returns at
    // once when there is no transport to wait for.
    virtual void WaitForTraffic(long milliseconds);

    // A null delegate is ignored; the same one may be added twice.
    void AddDelegate(DebuggerConnectionDelegate* delegate);
    // Removes every occurrence.
    void RemoveDelegate(DebuggerConnectionDelegate* delegate);
    // Each calls every delegate, the last added first; a delegate may
    // remove itself (or others) while it is called.
    void DelegateMessage(const string& command, const string& payload);
    void DelegateOpened();
    void DelegateClosed();

    // Drops a peer that broke the protocol: the transport is closed and the
    // delegates are told that the peer is gone.
    void Refuse();
    // True from Close() (or a refusal) until the next Connect() or Listen().
    bool IsClosed() const { return mClosed; }

    // The debugger's commands, as its end sends them: the word alone, or the
    // word, a blank and the payload (numbers as 8 or 16 hex digits, strings
    // transfer-encoded).
    void SendRun();
    void SendStepInto();
    void SendStepOver();
    void SendStepOut();
    void SendQuit();
    void SendGetPID();
    void SendGetGlobalBase();
    void SendStackCrawl();
    void SendSetBreakpoint(int line);
    void SendClearBreakpoint(int line);
    void SendBreakLineAllocate(int count);
    void SendGetMemoryByte(int address);
    void SendGetMemoryWord(int address);
    void SendGetMemoryLong(int address);
    void SendGetMemoryString(int address);
    void SendGetMemoryObject(int address);
    void SendGetMemoryVariant(int address);
    void SendGetObjectClass(int object);
    void SendGetArrayBufferAndBounds(int array);
    void SendSetMemoryByte(int address, int value);
    void SendSetMemoryWord(int address, int value);
    void SendSetMemoryLong(int address, double value);
    void SendSetMemoryString(int address, const string& value);
    void SendObjectWatchListSet(int object);
    void SendObjectWatchListRemove(int object);
    void SendArrayWatchListSet(int array);
    void SendArrayWatchListRemove(int array);
    void SendCallByteGetter(int object, const string& getter, int selector);
    void SendCallIntegerGetter(int object, const string& getter, int selector);
    void SendCallSingleGetter(int object, const string& getter, int selector);
    void SendCallDoubleGetter(int object, const string& getter, int selector);
    void SendCallStringGetter(int object, const string& getter, int selector);
    void SendCallObjectGetter(int object, const string& getter, int selector);
    void SendCallVariantGetter(int object, const string& getter, int selector);

    // The line reader of both transports, given what received the bytes
    // (anything with `string Lookahead()` and `void ReadData(string&,
    // long)`): every complete line is taken from it and delivered, in
    // order; an incomplete one waits for more bytes. A line longer than
    // kMaxDebuggerLineLength refuses the peer.
    template <class Transport>
    void ReadLines(Transport& transport);

protected:
    void MarkOpen() { mClosed = false; }
    void MarkClosed() { mClosed = true; }

private:
    void SendHex32(const char* command, int value);
    void SendGetter(const char* command, int object, const string& getter, int selector);
    // Delivers one line of `length` bytes.
    void DeliverLine(const unsigned char* bytes, long length);

    SimpleVector<DebuggerConnectionDelegate*> mDelegates;
    bool mClosed;
    // Readers begun so far: one that sees the count move while it handles
    // a line knows that a reader inside it took further bytes.
    unsigned long mReadPasses;
};

// The local transport: a stream socket on the file "/tmp/QZLocalDebug".
class IPCSocketConnection : public DebuggerConnection, public IPCSocketDelegate {
public:
    IPCSocketConnection();
    ~IPCSocketConnection() override;

    void SendMessage(const string& line) override;
    void SendMessage(const string& command, const string& payload) override;
    void Listen() override;
    void Close() override;
    void Connect() override;
    void WaitForTraffic(long milliseconds) override;

    void IPCSocketConnected(IPCSocket* socket) override;
    void IPCSocketDataReceived(IPCSocket* socket) override;
    void IPCSocketError(IPCSocket* socket, long code) override;

    IPCSocket* mSocket;

private:
    bool Checked() const;
};

// The TCP transport to port 13897 of the debugger's host.
class TCPSocketConnection : public DebuggerConnection, public TCPSocketDelegate {
public:
    explicit TCPSocketConnection(const string& address);
    ~TCPSocketConnection() override;

    void SendMessage(const string& line) override;
    void SendMessage(const string& command, const string& payload) override;
    void Listen() override;
    void Close() override;
    void Connect() override;
    void WaitForTraffic(long milliseconds) override;

    void SocketConnected(TCPSocket* socket) override;
    void SocketDataReceived(TCPSocket* socket) override;
    void SocketError(TCPSocket* socket, long code) override;

    TCPSocket* mWire;
    string mAddress;

private:
    bool Checked() const;
};

template <class Transport>
void DebuggerConnection::ReadLines(Transport& transport)
{
    // A delegate may read on inside a line (a stop reached from a command's
    // code pumps the connection for the debugger's next lines): every
    // reader counts itself, and one that finds that another ran while its
    // line was handled looks again at what is left instead of at bytes
    // already taken.
    unsigned long pass = ++mReadPasses;
    bool look = true;
    while (look && !mClosed) {
        look = false;
        // One look at what waits serves every line in it while nothing
        // else takes bytes from the transport.
        const string waiting = transport.Lookahead();
        const unsigned char* bytes = waiting.PString() + 1;
        const long length = waiting.Length();
        long start = 0;
        while (!mClosed) {
            const void* cr = start < length ? memchr(bytes + start, '\r', (size_t)(length - start)) : nullptr;
            const long lineLength = cr ? (long)((const unsigned char*)cr - bytes) - start : length - start;
            if (lineLength > kMaxDebuggerLineLength) {
                Refuse();
                break;
            }
            if (!cr) break;
            string taken;
            transport.ReadData(taken, lineLength + 1);
            DeliverLine(bytes + start, lineLength);
            start += lineLength + 1;
            if (mReadPasses != pass) {
                pass = mReadPasses;
                look = true;
                break;
            }
        }
    }
}
