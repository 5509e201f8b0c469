/*
 * Wraps a TCP engine socket so that it talks through a socket file, and hands the engine's events
 * to an outer delegate. Calls go down to the engine; its reports come back through the
 * TCPSocketDelegate overrides and are passed on with this object as the sender. SetPipeName has to
 * come before Connect or Listen, which do nothing while the path is empty.
 */
#include "Common/network/IPCSocket.h"

#include "Common/network/TCPSocketPosix.h"

// The static_cast checks nothing at run time, so CreateTCPSocket must yield a TCPSocketPosix here.
IPCSocket::IPCSocket(IPCSocketDelegate* delegate)
    : mEngine(static_cast<TCPSocketPosix*>(CreateTCPSocket(nullptr, this))), mDelegate(delegate)
{
}

IPCSocket::~IPCSocket()
{
    // The engine may be in the middle of a pass that called out to here:
    // it reports to nobody from now on and goes when the pass is over.
    mEngine->mDelegate = nullptr;
    DisposeSocket(mEngine);
}

void IPCSocket::SocketConnected(TCPSocket*)
{
    if (mDelegate) mDelegate->IPCSocketConnected(this);
}

void IPCSocket::SocketDataReceived(TCPSocket*)
{
    if (mDelegate) mDelegate->IPCSocketDataReceived(this);
}

void IPCSocket::SocketError(TCPSocket*, long code)
{
    if (mDelegate) mDelegate->IPCSocketError(this, code);
}

void IPCSocket::Poll()
{
    mEngine->Poll();
}

void IPCSocket::SetPipeName(const string& path)
{
    mEngine->mPath = path;
    mEngine->mLocalMode = true;
    mPath = path;
}

void IPCSocket::Connect()
{
    // Host and port stay blank because an engine in local mode goes by its path.
    if (!mPath.IsEmpty()) mEngine->Connect(string(), 0);
}

void IPCSocket::Listen()
{
    if (!mPath.IsEmpty()) mEngine->Listen(0);
}

void IPCSocket::SendData(const string& text)
{
    mEngine->SendData(text);
}

void IPCSocket::ReadData(string& out, long count)
{
    mEngine->ReadData(out, count);
}

void IPCSocket::ReadDataAll(string& out)
{
    mEngine->ReadDataAll(out);
}

void IPCSocket::ClearSendBuffer()
{
    mEngine->ClearSendBuffer();
}

string IPCSocket::Lookahead()
{
    return mEngine ? mEngine->Lookahead() : string();
}

unsigned long IPCSocket::BytesAvailable()
{
    return mEngine ? mEngine->BytesAvailable() : 0;
}

long IPCSocket::GetLastError()
{
    return mEngine ? mEngine->GetLastError() : 0;
}

bool IPCSocket::IsConnected()
{
    return mEngine && mEngine->IsConnected();
}

void IPCSocket::Close()
{
    mEngine->Shutdown(false);
    mEngine->Reset(true);
}
