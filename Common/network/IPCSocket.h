// A stream connection between processes of this machine through a socket
// file at a path: a TCP engine socket in local mode, reporting through
// IPCSocketDelegate. The IPCSocket class and the debugger's local transport
// use it.
#pragma once

#include "Common/kernel/BackgroundTask.h"
#include "Common/network/TCPSocket.h"

class IPCSocket;
class TCPSocketPosix;

class IPCSocketDelegate {
public:
    virtual ~IPCSocketDelegate() {}
    virtual void IPCSocketConnected(IPCSocket*) {}
    virtual void IPCSocketDataReceived(IPCSocket*) {}
    virtual void IPCSocketError(IPCSocket*, long /*code*/) {}
};

class IPCSocket : public TCPSocketDelegate, public Pollable {
public:
    explicit IPCSocket(IPCSocketDelegate* delegate);
    ~IPCSocket() override;
    IPCSocket(const IPCSocket&) = delete;
    IPCSocket& operator=(const IPCSocket&) = delete;

    void SocketConnected(TCPSocket*) override;
    void SocketDataReceived(TCPSocket*) override;
    void SocketError(TCPSocket*, long code) override;
    // One poll of the engine socket.
    void Poll() override;

    // The socket file's path; the engine works in local mode from then on.
    void SetPipeName(const string& path);
    // Connect to, or listen at, the path (nothing without one).
    void Connect();
    void Listen();
    void SendData(const string& text);
    void ReadData(string& out, long count);
    void ReadDataAll(string& out);
    void ClearSendBuffer();
    string Lookahead();
    unsigned long BytesAvailable();
    long GetLastError();
    bool IsConnected();
    void Close();

    TCPSocketPosix* mEngine;
    string mPath;
    IPCSocketDelegate* mDelegate;
};
