#include "Common/network/TCPSocketPosix.h"

#include <errno.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <glib.h>

#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/network/NetworkClasses.h"
#include "Common/network/NetworkUtilities.h"
#include "Common/network/ServerSocketPackage.h"
#include "Common/network/SocketControls.h"
#include "Common/network/SocketEntryPoints.h"

namespace {

// Small pieces waiting to be sent go out together, gathered into one area
// shared by every socket; a large piece is sent from its own record.
const long kGatherAreaSize = 256 * 1024;
const long kGatherBelow = 64 * 1024;
unsigned char* sGatherArea;

bool WouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EALREADY || error == EINPROGRESS;
}

// A socket file whose listener was killed stays behind and would refuse
// every later listener with "address in use". Where the path is a socket
// file (not a link to one) that refuses a connection, nobody listens there
// any more: it is removed and true returned. Anything else at the path is
// left as it is. The probe is a datagram socket: its connect makes no
// connection, so a live listener there is sent nothing (it answers with
// EPROTOTYPE, a stale file with ECONNREFUSED).
bool RemoveStaleSocketFile(const struct sockaddr_un& address, socklen_t length)
{
    struct stat status;
    if (lstat(address.sun_path, &status) != 0 || !S_ISSOCK(status.st_mode)) return false;
    // The caller reports the bind's failure, whatever the probe met.
    const int bindError = errno;
    const int probe = gSocketFunctions.v_socket(AF_UNIX, SOCK_DGRAM, 0);
    if (probe < 0) return false;
    gSocketFunctions.v_fcntl(probe, F_SETFL, O_NONBLOCK);
    const bool refused =
        gSocketFunctions.v_connect(probe, (const struct sockaddr*)&address, length) != 0 && errno == ECONNREFUSED;
    gSocketFunctions.v_close(probe);
    const bool removed = refused && gSocketFunctions.v_unlink(address.sun_path) == 0;
    if (!removed) errno = bindError;
    return removed;
}

// Failures of accept that concern one incoming connection only (it went
// away before it was taken): the listening socket goes on listening.
bool ConnectionLevelAcceptError(int error)
{
    return WouldBlock(error) || error == ECONNABORTED || error == EINTR || error == EPROTO;
}

// Failures of accept for want of descriptors or memory, in the process or
// the system: they pass as connections close, and the connection waits in
// the queue meanwhile.
bool ShortOfResourcesAcceptError(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

// How long a listener short of resources waits before it accepts again:
// long enough that a listener that stays readable does not keep the main
// loop turning, short enough that clients hardly notice.
const int64_t kAcceptPauseMicroseconds = 250 * 1000;

// Milliseconds from `now` until `until` (both microseconds), rounded up; 0
// once it has come.
long MillisecondsLeft(int64_t until, int64_t now)
{
    const int64_t left = until - now;
    return left > 0 ? (long)((left + 999) / 1000) : 0;
}

int SendWithoutSignal(int descriptor, const void* bytes, size_t length)
{
    // A peer that has gone must not end the process with SIGPIPE: the send
    // reports EPIPE instead.
    return (int)gSocketFunctions.v_send(descriptor, bytes, length, MSG_NOSIGNAL);
}

}  // namespace

long MapTCPErrorNumber(long error)
{
    static const SocketErrorMapping kTable[] = {
        {EPERM, InvalidPortError},           {EACCES, InvalidPortError},        {ENOENT, NameResolutionError},
        {ENETUNREACH, NameResolutionError},  {ENOTCONN, NameResolutionError},   {ETIMEDOUT, NameResolutionError},
        {ECONNREFUSED, NameResolutionError}, {ENOMEM, OutOfMemoryError},        {ENFILE, OutOfMemoryError},
        {ENOBUFS, OutOfMemoryError},         {EPIPE, LostConnection},           {ENETRESET, LostConnection},
        {ECONNABORTED, LostConnection},      {ECONNRESET, LostConnection},      {EADDRINUSE, AddressInUseError},
    };
    return MapErrorNumber(error, kTable, sizeof kTable / sizeof kTable[0]);
}

TCPSocket* CreateTCPSocket(SocketControl* owner, TCPSocketDelegate* delegate)
{
    TCPSocket* socket = new TCPSocketPosix(owner);
    socket->mDelegate = delegate;
    return socket;
}

TCPSocketPosix::TCPSocketPosix(SocketControl* owner)
    : TCPSocket(owner),
      mDescriptor(-1),
      mBufferSize(8192),
      mLocalMode(false),
      mListeningDescriptor(false),
      mWantWrite(false),
      mSocketFileDevice(0),
      mSocketFileInode(0),
      mPeerGone(false),
      mPeerEnded(false),
      mSendStalledSince(0),
      mSystemUnsent(0),
      mEngineCode(false),
      mAcceptResumes(0)
{
    TCPSocketPosix::Reset(true);
}

TCPSocketPosix::~TCPSocketPosix()
{
    TCPSocketPosix::Shutdown(true);
}

void TCPSocketPosix::Reset(unsigned char hard)
{
    TCPSocket::Reset(hard);
    mListeningDescriptor = false;
    mWantWrite = false;
    mPeerGone = false;
    mPeerEnded = false;
    mSendStalledSince = 0;
    mSystemUnsent = 0;
    mAcceptResumes = 0;
    mDescriptor = -1;
}

void TCPSocketPosix::CloseDescriptor()
{
    RemoveSocketFile();
    if (mDescriptor >= 0) gSocketFunctions.v_close(mDescriptor);
    mDescriptor = -1;
}

void TCPSocketPosix::RemoveSocketFile()
{
    // Only the listening end made the socket file, and only while it listens
    // there is the path its own: a client that removed it would take the
    // path from under the listener, and so would a listener that became its
    // connection, once another listener had taken the path over. While this
    // end is bound the system keeps its file's inode, so a file at the path
    // with that device and inode is the one it made.
    if (mSocketFile.IsEmpty()) return;
    struct stat status;
    if (lstat(mSocketFile.CString(), &status) == 0 && S_ISSOCK(status.st_mode) &&
        status.st_dev == mSocketFileDevice && status.st_ino == mSocketFileInode)
        gSocketFunctions.v_unlink(mSocketFile.CString());
    mSocketFile = string();
}

void TCPSocketPosix::Shutdown(unsigned char destroying)
{
    CloseDescriptor();
    mPath = string();
    TCPSocket::Shutdown(destroying);
}

bool TCPSocketPosix::SetupSocketDescriptor()
{
    mDescriptor = gSocketFunctions.v_socket(mLocalMode ? AF_UNIX : AF_INET, SOCK_STREAM, 0);
    if (mDescriptor < 0) {
        SocketError(errno);
        return false;
    }
    SetupBufferSizes(1048576);
    SetBlocking(false);
    return true;
}

void TCPSocketPosix::SetupBufferSizes(long size)
{
    if (size <= 8192) return;
    int value = (int)size;
    if (gSocketFunctions.v_setsockopt(mDescriptor, SOL_SOCKET, SO_SNDBUF, &value, sizeof value) != 0) {
        SetupBufferSizes((long)(size * 0.75));
        return;
    }
    gSocketFunctions.v_setsockopt(mDescriptor, SOL_SOCKET, SO_RCVBUF, &value, sizeof value);
    mBufferSize = size;
}

void TCPSocketPosix::SetBlocking(long blocking)
{
    int flags = gSocketFunctions.v_fcntl(mDescriptor, F_GETFL, 0);
    if (flags < 0) return;
    flags = blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
    gSocketFunctions.v_fcntl(mDescriptor, F_SETFL, flags);
}

bool TCPSocketPosix::LocalAddress(struct sockaddr_un& address, socklen_t& length)
{
    // The path and its NUL must fit the address: a longer one would be cut
    // and name another file.
    const long pathLength = mPath.Length();
    if (pathLength == 0 || pathLength >= (long)sizeof address.sun_path) {
        SocketError(pathLength == 0 ? ENOENT : ENAMETOOLONG);
        return false;
    }
    address = sockaddr_un();
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, mPath.CString(), (size_t)pathLength);
    length = (socklen_t)(pathLength + 2);
    return true;
}

void TCPSocketPosix::Connect(const string& address, long port)
{
    SocketBusyGuard busy(this);
    // Connected again without a shutdown (the IPC sockets may): the old
    // connection ends here rather than staying open, unreachable.
    CloseDescriptor();
    Reset(true);
    if (!mLocalMode && !IsPeerPort(port)) {
        ReportEngineError(InvalidPortError);
        return;
    }
    TCPSocket::Connect(address, port);
    // No descriptor: the error is reported, and connecting nothing would
    // only report a second, misleading one.
    if (!SetupSocketDescriptor()) return;

    uint32_t host = 0;
    if (!mLocalMode) {
        const uint32_t* resolved = ResolveHostAddress(address.CString());
        if (!resolved) {
            ReportEngineError(NameResolutionError);
            return;
        }
        host = *resolved;
        if (mOwner && mOwner->networkInterface) {
            struct sockaddr_in local = sockaddr_in();
            local.sin_family = AF_INET;
            local.sin_addr.s_addr = GetLocalIPAddress(NetworkInterfaceIndex(mOwner->networkInterface));
            if (gSocketFunctions.v_bind(mDescriptor, (struct sockaddr*)&local, sizeof local) != 0) {
                SocketError(errno);
                return;
            }
        }
    }

    int result;
    if (mLocalMode) {
        struct sockaddr_un peer;
        socklen_t length;
        if (!LocalAddress(peer, length)) return;
        result = gSocketFunctions.v_connect(mDescriptor, (struct sockaddr*)&peer, length);
    } else {
        struct sockaddr_in peer = sockaddr_in();
        peer.sin_family = AF_INET;
        peer.sin_port = gSocketFunctions.v_htons((uint16_t)port);
        peer.sin_addr.s_addr = host;
        result = gSocketFunctions.v_connect(mDescriptor, (struct sockaddr*)&peer, sizeof peer);
    }
    if (result == 0) {
        mConnected = true;
        mConnectPending = true;
        FireEvents();
        return;
    }
    if (WouldBlock(errno)) return;
    SocketError(errno);
}

void TCPSocketPosix::Listen(unsigned long port)
{
    SocketBusyGuard busy(this);
    CloseDescriptor();
    Reset(true);
    if (!mLocalMode && !IsLocalPort(port)) {
        ReportEngineError(InvalidPortError);
        return;
    }
    TCPSocket::Listen(port);
    if (!SetupSocketDescriptor()) return;

    int reuse = 1;
    if (gSocketFunctions.v_setsockopt(mDescriptor, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0) {
        SocketError(errno);
        return;
    }
    int result;
    if (mLocalMode) {
        struct sockaddr_un local;
        socklen_t length;
        if (!LocalAddress(local, length)) return;
        result = gSocketFunctions.v_bind(mDescriptor, (struct sockaddr*)&local, length);
        if (result != 0 && errno == EADDRINUSE && RemoveStaleSocketFile(local, length))
            result = gSocketFunctions.v_bind(mDescriptor, (struct sockaddr*)&local, length);
        struct stat made;
        if (result == 0 && lstat(mPath.CString(), &made) == 0) {
            mSocketFile = mPath;
            mSocketFileDevice = made.st_dev;
            mSocketFileInode = made.st_ino;
        }
    } else {
        struct sockaddr_in local = sockaddr_in();
        local.sin_family = AF_INET;
        local.sin_port = gSocketFunctions.v_htons((uint16_t)port);
        local.sin_addr.s_addr = mOwner && mOwner->networkInterface
                                    ? GetLocalIPAddress(NetworkInterfaceIndex(mOwner->networkInterface))
                                    : gSocketFunctions.v_htonl(INADDR_ANY);
        result = gSocketFunctions.v_bind(mDescriptor, (struct sockaddr*)&local, sizeof local);
    }
    if (result != 0) {
        SocketError(errno);
        return;
    }
    mListeningDescriptor = true;
    if (gSocketFunctions.v_listen(mDescriptor, 5) != 0) {
        SocketError(errno);
        return;
    }
    if (mPool) mServing = true;
}

bool TCPSocketPosix::WantsRead() const
{
    if (mListeningDescriptor) return AcceptPauseLeft() == 0;
    // Nothing more comes from a peer that ended its sending: its end would
    // only be found again and again.
    return mConnected && !mPeerEnded && (mReceiveBuffer.Length() < kReceiveBufferLimit || mPeerGone);
}

bool TCPSocketPosix::HasEventsDue() const
{
    return mConnectPending || mDataPending || mSendCompletePending || mErrorPending || mAddSocketPending ||
           mSendProgressPending;
}

long TCPSocketPosix::AcceptPauseLeft() const
{
    if (!mAcceptResumes) return 0;
    return MillisecondsLeft(mAcceptResumes, g_get_monotonic_time());
}

long TCPSocketPosix::PeerEndStallLeft() const
{
    if (!mPeerEnded) return 0;
    const long left =
        MillisecondsLeft(mSendStalledSince + (int64_t)kPeerEndStallMilliseconds * 1000, gStallClock());
    // Passed: the next poll reports the loss.
    return left > 0 ? left : 1;
}

void TCPSocketPosix::Poll()
{
    SocketBusyGuard busy(this);
    if (mDescriptor < 0) return;
    // A full receive buffer is not read, so a peer that goes meanwhile
    // shows only as a hang-up or an error, which would end every wait of
    // the main loop from then on.
    if (mConnected && !WantsRead()) {
        const short trouble = ErrorOrHangUp(mDescriptor);
        if ((trouble & POLLHUP) && mPeerEnded) {
            // It no longer reads either: nothing more can be sent to it.
            ReportEngineError(LostConnection);
            return;
        }
        if (trouble & POLLHUP) {
            mPeerGone = true;
        } else if (trouble & POLLERR) {
            int error = 0;
            socklen_t length = sizeof error;
            if (gSocketFunctions.v_getsockopt(mDescriptor, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error) {
                SocketError(error);
                return;
            }
        }
    }
    bool readable = WantsRead();
    bool writable = WantsWrite();
    bool exceptional = true;
    const uint32_t sentBefore = mSentCount;
    const int ready = SelectDescriptor(mDescriptor, readable, writable, exceptional, 0);
    if (ready < 0 && errno != EINTR) SocketError(errno);
    if (ready > 0) {
        if (readable) {
            if (mListeningDescriptor) {
                DoAccept();
            } else if (mConnected) {
                if (!ReceiveWaiting()) return;
            } else {
                CompleteConnection();
            }
        }
        // The steps above may have closed the descriptor or put another in
        // its place: what it was ready for no longer says anything.
        if (mDescriptor >= 0 && writable) {
            if (mConnected || (mEvents & kSocketErrorEvent)) {
                mWantWrite = false;
                SendFromBuffer();
            } else {
                CompleteConnection();
            }
        }
        if (mDescriptor >= 0 && exceptional) ReportEngineError(mConnected ? LostConnection : NameResolutionError);
    }
    if (mDescriptor >= 0 && mPeerEnded) SendToEndedPeer(mSentCount - sentBefore);
    FireEvents();
}

bool TCPSocketPosix::PeerEnded()
{
    if (mSendBuffer.IsEmpty()) {
        ReportEngineError(LostConnection);
        return false;
    }
    // A peer that shut down only its sending side (a request and its
    // end, then the wait for the answer) still reads: what the application
    // wrote goes to it before the connection ends.
    mPeerEnded = true;
    mSendStalledSince = gStallClock();
    mSystemUnsent = SystemUnsent();
    return true;
}

long TCPSocketPosix::SystemUnsent() const
{
    int unsent = 0;
    if (gSocketFunctions.v_ioctl(mDescriptor, SIOCOUTQ, &unsent) != 0 || unsent < 0) return 0;
    return unsent;
}

void TCPSocketPosix::SendToEndedPeer(uint32_t sent)
{
    const int64_t now = gStallClock();
    // The system's queue takes more of the application's bytes only once
    // the peer has emptied a good part of it: a slow reader shows long
    // before that as the queue holding less than at the last look, with
    // this poll's sending added.
    const long unsent = SystemUnsent();
    const bool taken = unsent < mSystemUnsent + (long)sent;
    mSystemUnsent = unsent;
    if (sent || taken) mSendStalledSince = now;
    if (mSendBuffer.IsEmpty()) {
        // What went is reported before the loss: SendProgress now, then
        // SendComplete in the pass that reports the loss.
        FireEvents();
        // A handler may have closed the socket, or written more.
        if (mDescriptor < 0 || !mPeerEnded || !mSendBuffer.IsEmpty()) return;
    } else if (now - mSendStalledSince < (int64_t)kPeerEndStallMilliseconds * 1000) {
        return;
    }
    // The system sends what it took before it closes the connection.
    ReportEngineError(LostConnection);
}

void TCPSocketPosix::CompleteConnection()
{
    // Ready to read or write is how the system says the attempt is over,
    // not how it went: the outcome is the socket's pending error.
    int error = 0;
    socklen_t length = sizeof error;
    if (gSocketFunctions.v_getsockopt(mDescriptor, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error) {
        SocketError(error);
        return;
    }
    mConnected = true;
    mConnectPending = true;
}

void TCPSocketPosix::SendFromBuffer()
{
    const long total = mSendBuffer.Length();
    long length;
    const unsigned char* bytes = mSendBuffer.FirstPiece(length);
    if (!bytes) return;
    if (length < kGatherBelow && total > length) {
        if (!sGatherArea) sGatherArea = static_cast<unsigned char*>(malloc(kGatherAreaSize));
        if (sGatherArea) {
            string front = mSendBuffer.Front(total < kGatherAreaSize ? total : kGatherAreaSize, false);
            length = front.Length();
            memcpy(sGatherArea, front.CString(), (size_t)length);
            bytes = sGatherArea;
        }
    }
    const int sent = SendWithoutSignal(mDescriptor, bytes, (size_t)length);
    if (sent < 0) {
        if (WouldBlock(errno))
            mWantWrite = true;
        else
            SocketError(errno);
        return;
    }
    mSendBuffer.Consume(sent);
    mWantWrite = sent != total;
    mSentCount += (uint32_t)sent;
    mSendProgressPending = true;
}

bool TCPSocketPosix::RecvToBuffer()
{
    // The bytes land in a record of their own, sized to what waits: a read
    // of everything hands that record over as it is, and an idle socket
    // holds no large area.
    int waiting = 0;
    if (gSocketFunctions.v_ioctl(mDescriptor, FIONREAD, &waiting) != 0 || waiting < 1) waiting = 1;
    long wanted = waiting < mBufferSize ? waiting : mBufferSize;
    if (wanted > kLargestReceive) wanted = kLargestReceive;
    stringStorage* record = stringStorage::Allocate(wanted);
    if (!record) {
        SocketError(ENOMEM);
        return false;
    }
    const long received = (long)gSocketFunctions.v_recv(mDescriptor, record->buffer + 1, (size_t)wanted, 0);
    if (received > 0) {
        if (received < wanted && !stringStorage::Resize(record, received)) {
            SocketError(ENOMEM);
            return false;
        }
        mReceiveBuffer.Adopt(record);
        mDataPending = true;
        return true;
    }
    stringStorage::RemoveReference(record);
    if (received == 0) return PeerEnded();
    if (WouldBlock(errno) || errno == EINTR) return true;
    SocketError(errno);
    return false;
}

bool TCPSocketPosix::ReceiveWaiting()
{
    if (!mPeerGone) return RecvToBuffer();
    // What the system holds for a peer that has gone is all there will be:
    // taken in one poll, it ends with the lost connection at once.
    for (;;) {
        const long before = mReceiveBuffer.Length();
        if (!RecvToBuffer()) return false;
        if (mReceiveBuffer.Length() == before) return true;
    }
}

void TCPSocketPosix::DoAccept()
{
    const int accepted = gSocketFunctions.v_accept(mDescriptor, nullptr, nullptr);
    if (accepted < 0) {
        const int error = errno;
        if (ConnectionLevelAcceptError(error)) return;
        if (ShortOfResourcesAcceptError(error)) {
            // The connection stays queued and the descriptor readable: the
            // listener reports the error and goes on listening, but leaves
            // the queue alone for a moment.
            mAcceptResumes = g_get_monotonic_time() + kAcceptPauseMicroseconds;
            mErrorPasses = true;
        }
        SocketError(error);
        return;
    }
    mAcceptResumes = 0;
    if (!mPool) {
        // It stops listening: the socket file goes with the listening
        // descriptor.
        RemoveSocketFile();
        gSocketFunctions.v_close(mDescriptor);
        mListeningDescriptor = false;
        TakeConnection(accepted, mBufferSize, nullptr);
        return;
    }
    // A connection that finds the pool empty (not filled yet, or run dry)
    // asks for sockets before it is turned away: one that comes before the
    // first fill, or after the handler once had none to give, is served.
    RuntimeObject* waiting = mPool->TakeLast();
    if (!waiting) {
        mPool->AddSocketEvent();
        waiting = mPool ? mPool->TakeLast() : nullptr;
    }
    if (!waiting) {
        gSocketFunctions.v_close(accepted);
        return;
    }
    mAddSocketPending = true;
    TCPSocketPosix* pooled =
        static_cast<TCPSocketPosix*>(reinterpret_cast<SocketCoreControl*>(waiting)->socket);
    pooled->TakeConnection(accepted, mBufferSize, this);
}

void TCPSocketPosix::TakeConnection(int descriptor, long bufferSize, TCPSocket* server)
{
    mDescriptor = descriptor;
    // An accepted descriptor blocks whatever its listener does; it has the
    // listener's buffers.
    SetBlocking(false);
    mBufferSize = bufferSize;
    mConnected = true;
    mConnectPending = true;
    if (!server) return;
    mServerLink = server;
    FireEvents();
}

void TCPSocketPosix::SendData(const string& text)
{
    TCPSocket::SendData(text);
    mWantWrite = true;
}

bool TCPSocketPosix::MoreDataToReceive()
{
    int waiting = 0;
    return mDescriptor >= 0 && gSocketFunctions.v_ioctl(mDescriptor, FIONREAD, &waiting) == 0 && waiting != 0;
}

long TCPSocketPosix::ActualPortBoundTo()
{
    return BoundPort(mDescriptor);
}

string TCPSocketPosix::GetRemoteAddress()
{
    SocketBusyGuard busy(this);
    if (mDescriptor < 0) return string();
    if (mLocalMode) return mPath;
    struct sockaddr_in peer;
    socklen_t length = sizeof peer;
    if (gSocketFunctions.v_getpeername(mDescriptor, (struct sockaddr*)&peer, &length) != 0) {
        SocketError(errno);
        return string();
    }
    return string(gSocketFunctions.v_inet_ntoa(peer.sin_addr));
}

void TCPSocketPosix::ReportEngineError(long code)
{
    mEngineCode = true;
    SocketError(code);
}

bool TCPSocketPosix::SocketError(long code)
{
    const bool engineCode = mEngineCode;
    mEngineCode = false;
    TCPSocket::SocketError(code);
    if (code == 0) return false;
    if (!engineCode) mLastError = (int32_t)MapTCPErrorNumber(code);
    mErrorPending = true;
    if (mOwner) mOwner->lastErrorCode = mLastError;
    FireEvents();
    return true;
}

RuntimeObject* MakeFromStream(long descriptor)
{
    RuntimeObject* object = CreateInstance(TCPSocketClass());
    if (!object) return nullptr;
    TCPSocketPosix* socket = static_cast<TCPSocketPosix*>(reinterpret_cast<SocketCoreControl*>(object)->socket);
    // Registered and holding its object as after a connect, so that network
    // idle serves the connection.
    socket->TCPSocket::Connect(string(), 0);
    socket->mDescriptor = (int)descriptor;
    socket->SetBlocking(false);
    socket->mConnected = true;
    return object;
}
