// The portable half of a TCP stream connection: its address, its send and
// receive buffers, its pending events and the fixed order of the event pass
// that fires them to the owning language object and to a delegate. The
// operating-system half (TCPSocketPosix) derives from it.
#pragma once

#include "Common/network/SocketByteBuffer.h"
#include "Common/network/SocketCore.h"
#include "Universal/QZString.h"

class TCPSocket;
struct SocketControl;
struct ServerSocketPackage;

// How an engine socket reports to parts of the system other than the
// language classes (the IPC sockets, the debugger's connection). Every
// operation does nothing unless overridden.
class TCPSocketDelegate {
public:
    virtual ~TCPSocketDelegate() {}
    virtual void SocketConnected(TCPSocket*) {}
    virtual void SocketDataReceived(TCPSocket*) {}
    virtual void SocketSendComplete(TCPSocket*) {}
    virtual void SocketError(TCPSocket*, long /*code*/) {}
    virtual void SocketSendProgress(TCPSocket*, unsigned long /*sent*/, unsigned long /*left*/) {}
};

class TCPSocket : public SocketCore {
public:
    explicit TCPSocket(SocketControl* owner);
    ~TCPSocket() override;

    // Registers the socket, marks it listening and, on a server's socket,
    // asks for the pool to be filled on the next event pass.
    void Listen(unsigned long port) override;
    void Poll() override;
    // The event pass (see the source for its fixed order).
    void FireEvents() override;
    bool MoreDataToSend() override;
    void Purge() override;
    void ClearSendBuffer() override;
    // Releases the pool and the server link, then unregisters.
    void Shutdown(unsigned char destroying) override;
    void Reset(unsigned char hard) override;

    // Registers the socket (holding its owner) and keeps the address and
    // port; the back end opens the connection.
    virtual void Connect(const string& address, long port);
    // Appends to the send buffer; later polls send it.
    virtual void SendData(const string& text);
    // The first `count` received bytes (all when fewer; none for count <=
    // 0), taken out of the receive buffer.
    virtual void ReadData(string& out, long count);
    virtual void ReadDataAll(string& out);
    virtual string GetRemoteAddress();
    // Records a non-zero code as the last error; false.
    virtual bool SocketError(long code);
    // On a listening socket: a socket it handed a connection to shut down.
    virtual void SocketBeingReleased();
    virtual unsigned long BytesAvailable();
    virtual unsigned long BytesLeftToSend();
    // The received bytes, left in the buffer.
    virtual string Lookahead();

    string mAddress;
    // Raw bytes: what is written goes out as it is, whatever the encoding
    // of the text it came in.
    SocketByteBuffer mSendBuffer;
    SocketByteBuffer mReceiveBuffer;
    TCPSocketDelegate* mDelegate;
    bool mServing;
    bool mListening;
    // The pending error is one the socket outlives (a listener short of
    // descriptors or memory for a connection): the Error event reports it,
    // but it ends nothing and adds no Error bit to the events word.
    bool mErrorPasses;
    ServerSocketPackage* mPool;
    TCPSocket* mServerLink;

private:
    // The pool of a server's listening socket, new and empty, when the
    // owner is a ServerSocket; none otherwise.
    void ReplacePool();
};

// The answer of the last SendProgress handler, held for the SendComplete it
// causes; one for the whole process.
extern bool gSocketUserAborted;

// A new engine socket (a TCPSocketPosix) for the owner and the delegate;
// both may be none.
TCPSocket* CreateTCPSocket(SocketControl* owner, TCPSocketDelegate* delegate);
