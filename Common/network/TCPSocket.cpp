/*
 * Keeps the state of a stream connection and turns its pending flags into events. Connecting,
 * listening and the back end's polling raise the flags; FireEvents takes them in a fixed order,
 * tells the delegate before the language object where both hear of an event, and ends in
 * SocketCore::FireEvents for the follow-up. Bytes wait in the send buffer until a poll sends them
 * and in the receive buffer until they are read. On a server's socket mPool holds the spare
 * sockets, and a socket given a connection points back through mServerLink, so that its shutdown
 * asks for a refill.
 */
#include "Common/network/TCPSocket.h"

#include "Common/network/NetworkClasses.h"
#include "Common/network/ServerSocketPackage.h"
#include "Common/network/SocketEvents.h"

bool gSocketUserAborted;

TCPSocket::TCPSocket(SocketControl* owner)
    : SocketCore(reinterpret_cast<SocketCoreControl*>(owner)),
      mDelegate(nullptr),
      mServing(false),
      mListening(false),
      mErrorPasses(false),
      mPool(nullptr),
      mServerLink(nullptr)
{
    // Virtual dispatch stops at this class during construction, hence the qualified call. The
    // derived constructor resets again afterwards, which replaces a pool made here.
    TCPSocket::Reset(true);
}

TCPSocket::~TCPSocket()
{
    TCPSocket::Shutdown(true);
    // A socket destroyed without being stopped still holds its pool.
    ReleaseSocketPool(mPool);
    mPool = nullptr;
}

void TCPSocket::Listen(unsigned long port)
{
    SocketCore::Listen(port);
    mListening = true;
    if (mPool) {
        // The target size comes from the control at this moment; a pool without a control aims for
        // 0.
        mPool->minimum = mPool->mServerSocketControl
                             ? (unsigned long)mPool->mServerSocketControl->minimumSocketsAvailable
                             : 0;
        mAddSocketPending = true;
    }
}

void TCPSocket::Poll() {}

void TCPSocket::FireEvents()
{
    // Members are still read after each handler returns, so the socket must not be deleted before
    // the pass is over, even if a handler lets go of it.
    SocketBusyGuard busy(this);
    // The pass holds the owner: its handlers may drop every other reference.
    RuntimeObject* held = OwnerObject();
    RuntimeLockObject(held);

    // This flag, like the others except mAddSocketPending, is cleared before the handlers are
    // called: an event they cause anew stays pending, and a nested pass does not deliver this one
    // twice.
    if (mConnectPending) {
        mConnectPending = false;
        mConnected = true;
        mEvents |= kSocketConnectedEvent;
        if (mDelegate) mDelegate->SocketConnected(this);
        if (mOwner) socketFireConnectedEvent(reinterpret_cast<SocketControl*>(mOwner));
    }
    if (mDataPending) {
        mDataPending = false;
        mEvents |= kSocketDataAvailableEvent;
        if (mDelegate) mDelegate->SocketDataReceived(this);
        if (mOwner) socketFireDataReceivedEvent(mOwner);
    }
    if (mSendCompletePending) {
        mSendCompletePending = false;
        mEvents |= kSocketSendCompleteEvent;
        if (mDelegate) mDelegate->SocketSendComplete(this);
        if (mOwner) socketFireSendCompleteEvent(mOwner, gSocketUserAborted);
        // The answer belongs to one completed send only; the next one starts from false.
        gSocketUserAborted = false;
    }
    if (mAddSocketPending) {
        mEvents |= kSocketAddSocketEvent;
        // A refill that falls short is tried again at once while it still
        // gains sockets; when a try gains none (the handler returns Nil),
        // the next hand-off, release or dropped connection asks again.
        for (;;) {
            ServerSocketPackage* pool = mPool;
            if (!pool) break;
            // Shows whether the try gained anything: from 2 sockets to 3 the loop goes on, still
            // at 2 it ends.
            const unsigned long before = pool->pool.count;
            if (pool->AddSocketEvent()) break;
            // The handler may have closed or reset this server, which gives up the pool. The
            // pointers are therefore compared before the count is read through the local one.
            if (mPool != pool || pool->pool.count <= before || mErrorPending) break;
        }
        mAddSocketPending = false;
    }
    if (mSendProgressPending) {
        mSendProgressPending = false;
        mEvents |= kSocketSendProgressEvent;
        // Both figures are taken before any handler runs, so the delegate and the language handler
        // are told the same, even if the first of them writes more.
        const unsigned long left = (unsigned long)mSendBuffer.Length();
        const unsigned long sent = mSentCount;
        if (mDelegate) mDelegate->SocketSendProgress(this, sent, left);
        if (mOwner) gSocketUserAborted = socketFireSendProgressEvent(reinterpret_cast<SocketControl*>(mOwner), sent, left);
        mSentCount = 0;
        // The step that delivers SendComplete lies above, so it follows in a later pass. An abort
        // gets there too, after the unsent bytes are dropped.
        if (mSendBuffer.IsEmpty() || gSocketUserAborted) {
            if (gSocketUserAborted) mSendBuffer.Clear();
            mSendCompletePending = true;
            mEvents |= kSocketSendCompleteEvent;
        }
    }
    if (mErrorPending) {
        mErrorPending = false;
        // The error follow-up below shuts the socket down for the Error bit.
        if (!mErrorPasses) {
            mEvents |= kSocketErrorEvent;
            mConnected = false;
        }
        mErrorPasses = false;
        if (mDelegate) mDelegate->SocketError(this, mLastError);
        // An attached server control decides which Error event is fired; it is one or the other,
        // not both.
        if (mPool && mPool->mServerSocketControl)
            ServerSocketFireErrorEvent(mPool->mServerSocketControl, mLastError);
        else if (mOwner)
            socketFireErrorEvent(mOwner);
    }

    // May end the owner, and with it this socket (once the guard ends).
    RuntimeUnlockObject(held);
    SocketCore::FireEvents();
}

bool TCPSocket::MoreDataToSend()
{
    return !mSendBuffer.IsEmpty();
}

void TCPSocket::Purge()
{
    mReceiveBuffer.Clear();
}

void TCPSocket::ClearSendBuffer()
{
    mSendBuffer.Clear();
}

void TCPSocket::Shutdown(unsigned char destroying)
{
    // The connections this socket handed out stay open without it.
    for (unsigned long i = 0; i < gSocketList.count; ++i) {
        TCPSocket* other = dynamic_cast<TCPSocket*>(gSocketList.items[i]);
        if (other && other->mServerLink == this) other->mServerLink = nullptr;
    }
    if (!destroying && mPool) {
        ServerSocketPackage* pool = mPool;
        // Cleared before the release, so that code reached from it finds no pool here rather than
        // one half gone.
        mPool = nullptr;
        ReleaseSocketPool(pool);
    }
    if (TCPSocket* server = mServerLink) {
        // Cleared first, so the server is told once even if Shutdown runs again.
        mServerLink = nullptr;
        server->SocketBeingReleased();
    }
    SocketCore::Shutdown(destroying);
}

void TCPSocket::Reset(unsigned char hard)
{
    SocketCore::Reset(hard);
    mAddress = string();
    mListening = false;
    mErrorPasses = false;
    mSendBuffer.Clear();
    // A soft reset leaves received bytes readable; unsent ones go in either case.
    if (hard) mReceiveBuffer.Clear();
    mServerLink = nullptr;
    mServing = false;
    ReplacePool();
}

void TCPSocket::ReplacePool()
{
    if (mPool) {
        ServerSocketPackage* old = mPool;
        mPool = nullptr;
        ReleaseSocketPool(old);
    }
    RuntimeObject* owner = OwnerObject();
    // The class test is what makes the cast below valid, since a plain TCPSocket owner has no
    // ServerSocketControl behind it.
    if (owner && IsObjectOf(owner, ServerSocketClass()))
        mPool = new ServerSocketPackage(this, reinterpret_cast<ServerSocketControl*>(mOwner));
}

void TCPSocket::Connect(const string& address, long port)
{
    HoldOwner();
    Register();
    mListening = false;
    mPort = (uint32_t)port;
    mAddress = address;
}

void TCPSocket::SendData(const string& text)
{
    mSendBuffer.Append(text);
}

void TCPSocket::ReadData(string& out, long count)
{
    out = mReceiveBuffer.Front(count, true);
}

void TCPSocket::ReadDataAll(string& out)
{
    out = mReceiveBuffer.Front(mReceiveBuffer.Length(), true);
}

string TCPSocket::GetRemoteAddress()
{
    return string();
}

bool TCPSocket::SocketError(long code)
{
    if (code) mLastError = (int32_t)code;
    return false;
}

void TCPSocket::SocketBeingReleased()
{
    // Only a flag is raised: the AddSocket handler runs in the server's own event pass, not in the
    // middle of the other socket's shutdown.
    mAddSocketPending = true;
}

unsigned long TCPSocket::BytesAvailable()
{
    return (unsigned long)mReceiveBuffer.Length();
}

unsigned long TCPSocket::BytesLeftToSend()
{
    // Bytes the system has already accepted no longer count, even if the peer has not received
    // them yet.
    return (unsigned long)mSendBuffer.Length();
}

string TCPSocket::Lookahead()
{
    return mReceiveBuffer.Front(mReceiveBuffer.Length(), false);
}
