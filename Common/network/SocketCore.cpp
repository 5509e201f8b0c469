#include "Common/network/SocketCore.h"

#include <errno.h>
#include <stdarg.h>

#include "Common/kernel/CompiledCodeBarrier.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RuntimeObject.h"
#include "Common/network/NetworkClasses.h"
#include "Common/network/NetworkWake.h"

SimpleVector<SocketCore*> gSocketList;
bool gNetConnected;
SocketFunctions gSocketFunctions;

namespace {

bool sSocketCompatTried;
bool sSocketCompatReady;

// Byte-order helpers may be macros: wrap them so the table holds functions.
uint16_t HostToNetShort(uint16_t value) { return htons(value); }
uint32_t HostToNetLong(uint32_t value) { return htonl(value); }
uint16_t NetToHostShort(uint16_t value) { return ntohs(value); }
uint32_t NetToHostLong(uint32_t value) { return ntohl(value); }
int IoControl(int fd, unsigned long request, ...)
{
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    return ioctl(fd, request, argument);
}
int FileControl(int fd, int command, ...)
{
    va_list arguments;
    va_start(arguments, command);
    long argument = va_arg(arguments, long);
    va_end(arguments);
    return fcntl(fd, command, argument);
}

}  // namespace

SocketCore::SocketCore(SocketCoreControl* owner)
    : mOwner(owner),
      mSentCount(0),
      mPort(0),
      mConnectPending(false),
      mDataPending(false),
      mSendCompletePending(false),
      mErrorPending(false),
      mAddSocketPending(false),
      mSendProgressPending(false),
      mLastError(0),
      mEvents(0),
      mConnected(false),
      mHoldsOwnerReference(false),
      mBusy(0),
      mDisposeRequested(false)
{
    NetInit();
    // The base's own reset: a derived reset cannot run before the derived
    // part exists.
    SocketCore::Reset(true);
}

SocketCore::~SocketCore()
{
    // Derived destructors have run already: only the base's removal is left.
    SocketCore::Shutdown(true);
}

bool IsRegistered(const SocketCore* socket)
{
    for (unsigned long i = 0; i < gSocketList.count; ++i) {
        if (gSocketList.items[i] == socket) return true;
    }
    return false;
}

void SocketCore::Register()
{
    if (!IsRegistered(this)) gSocketList.push_back(this);
}

void SocketCore::HoldOwner()
{
    // A socket registered again without a shutdown keeps the one reference
    // it holds: a second one would never be given back.
    if (!mOwner || mHoldsOwnerReference) return;
    RuntimeLockObject(OwnerObject());
    mHoldsOwnerReference = true;
}

void SocketCore::Listen(unsigned long port)
{
    RuntimeObject* owner = OwnerObject();
    if (owner && RuntimeObjectIsa(owner, LookupObjectDefinition(TCPSocketClass()))) HoldOwner();
    Register();
    mPort = (uint32_t)port;
}

void SocketCore::Poll() {}

void SocketCore::FireEvents()
{
    if (!(mEvents & kSocketErrorEvent)) return;
    // The owner outlives the shutdown when a reference other than this
    // socket's own holds it. A socket that holds none (a ServerSocket's
    // listener) gives nothing back, so its owner stays, and the reset
    // clears what would still say that it listens.
    RuntimeObject* owner = OwnerObject();
    const bool referenced = owner && owner->refCount > (mHoldsOwnerReference ? 1 : 0);
    Shutdown(false);
    // Without another holder the owner, and this socket with it, may be gone.
    if (referenced) Reset(false);
}

bool SocketCore::MoreDataToSend() { return false; }

bool SocketCore::MoreDataToReceive() { return false; }

void SocketCore::Purge() {}

void SocketCore::ClearSendBuffer() {}

long SocketCore::ActualPortBoundTo() { return -1; }

void SocketCore::Shutdown(unsigned char destroying)
{
    for (unsigned long i = gSocketList.count; i-- > 0;) {
        if (gSocketList.items[i] == this) {
            gSocketList.deleteIdx(i);
            break;
        }
    }
    if (destroying || !mHoldsOwnerReference) return;
    mHoldsOwnerReference = false;
    // May destroy the owner and, through it, this socket: touch nothing after.
    RuntimeUnlockObject(OwnerObject());
}

void SocketCore::Reset(unsigned char hard)
{
    mConnectPending = false;
    if (hard) mDataPending = false;
    mSendCompletePending = false;
    mErrorPending = false;
    mAddSocketPending = false;
    mSendProgressPending = false;
    mLastError = 0;
    mEvents = 0;
    mPort = 0;
    mSentCount = 0;
    mConnected = false;
    mHoldsOwnerReference = false;
}

long MapErrorNumber(long error, const SocketErrorMapping* table, unsigned long count)
{
    for (unsigned long i = 0; i < count; ++i) {
        if (table[i].error == error) return table[i].code;
    }
    return error;
}

void DisposeSocket(SocketCore* socket)
{
    if (!socket) return;
    // The owner is on its way out: nothing may reach it any more, and its
    // reference is not the socket's to give back.
    socket->mOwner = nullptr;
    socket->mHoldsOwnerReference = false;
    if (socket->mBusy)
        socket->mDisposeRequested = true;
    else
        delete socket;
}

uint32_t SocketCore::GetEvents()
{
    const uint32_t events = mEvents;
    mEvents = 0;
    return events;
}

bool SetupSocketCompat()
{
    if (sSocketCompatTried) return sSocketCompatReady;
    sSocketCompatTried = true;
    SocketFunctions& f = gSocketFunctions;
    f.v_inet_addr = &::inet_addr;
    f.v_gethostbyname = &::gethostbyname;
    f.v_socket = &::socket;
    f.v_connect = &::connect;
    f.v_htons = HostToNetShort;
    f.v_htonl = HostToNetLong;
    f.v_ntohs = NetToHostShort;
    f.v_ntohl = NetToHostLong;
    f.v_bind = &::bind;
    f.v_listen = &::listen;
    f.v_getpeername = &::getpeername;
    f.v_inet_ntoa = &::inet_ntoa;
    f.v_select = &::select;
    f.v_close = &::close;
    f.v_fcntl = FileControl;
    f.v_send = &::send;
    f.v_recv = &::recv;
    f.v_accept = &::accept;
    f.v_recvfrom = &::recvfrom;
    f.v_sendto = &::sendto;
    f.v_getsockname = &::getsockname;
    f.v_getsockopt = &::getsockopt;
    f.v_setsockopt = &::setsockopt;
    f.v_ioctl = IoControl;
    f.v_unlink = &::unlink;
    f.v_getifaddrs = &::getifaddrs;
    f.v_freeifaddrs = &::freeifaddrs;
    f.v_getaddrinfo = &::getaddrinfo;
    f.v_freeaddrinfo = &::freeaddrinfo;
    f.v_inet_ntop = &::inet_ntop;
    f.v_poll = &::poll;
    sSocketCompatReady = true;
    return sSocketCompatReady;
}

void CleanupSocketCompat() {}

int SelectDescriptor(int descriptor, bool& read, bool& write, bool& exceptional, long milliseconds)
{
    if (descriptor < 0) {
        errno = EBADF;
        return -1;
    }
    const int timeout = (int)milliseconds;
    if (descriptor >= FD_SETSIZE) {
        // A select set holds no bit for it: ask poll, and read its answer as
        // select would give it (an error or hang-up is ready to read, an
        // error ready to write).
        struct pollfd one = {descriptor, (short)((read ? POLLIN : 0) | (write ? POLLOUT : 0) | (exceptional ? POLLPRI : 0)), 0};
        const int result = gSocketFunctions.v_poll(&one, 1, timeout);
        const short got = result > 0 ? one.revents : 0;
        read = read && (got & (POLLIN | POLLHUP | POLLERR));
        write = write && (got & (POLLOUT | POLLERR));
        exceptional = exceptional && (got & POLLPRI);
        return result < 0 ? result : (read || write || exceptional ? 1 : 0);
    }
    fd_set sets[3];
    const bool asked[3] = {read, write, exceptional};
    fd_set* chosen[3];
    for (int k = 0; k < 3; ++k) {
        FD_ZERO(&sets[k]);
        if (asked[k]) FD_SET(descriptor, &sets[k]);
        chosen[k] = asked[k] ? &sets[k] : nullptr;
    }
    struct timeval wait = {timeout / 1000, (timeout % 1000) * 1000};
    const int result = gSocketFunctions.v_select(descriptor + 1, chosen[0], chosen[1], chosen[2], &wait);
    read = result > 0 && asked[0] && FD_ISSET(descriptor, &sets[0]);
    write = result > 0 && asked[1] && FD_ISSET(descriptor, &sets[1]);
    exceptional = result > 0 && asked[2] && FD_ISSET(descriptor, &sets[2]);
    return result;
}

short ErrorOrHangUp(int descriptor)
{
    struct pollfd one = {descriptor, 0, 0};
    if (descriptor < 0 || gSocketFunctions.v_poll(&one, 1, 0) <= 0) return 0;
    return (short)(one.revents & (POLLERR | POLLHUP));
}

long BoundPort(int descriptor)
{
    struct sockaddr_storage local;
    socklen_t length = sizeof local;
    if (descriptor < 0 || gSocketFunctions.v_getsockname(descriptor, (struct sockaddr*)&local, &length) != 0 ||
        local.ss_family != AF_INET)
        return -1;
    return gSocketFunctions.v_ntohs(((struct sockaddr_in*)&local)->sin_port);
}

long NetInit()
{
    if (gNetConnected) return 0;
    if (!SetupSocketCompat()) return OpenDriverError;
    gNetConnected = true;
    StartNetworkWake();
    return 0;
}

bool IsNetInitialized()
{
    return gNetConnected;
}

bool NetIdle(bool ownerlessOnly)
{
    if (!gNetConnected) return false;
    return DoNetIdle(ownerlessOnly);
}

bool DoNetIdle(bool ownerlessOnly)
{
    bool busy = false;
    if (gSocketList.count == 0) return false;
    // The runtime polls on its own account: what the handlers fired below
    // leave unhandled goes no further than here.
    CompiledCodeBarrier barrier(__builtin_frame_address(0));
    for (unsigned long i = gSocketList.count; i-- > 0;) {
        // Handlers may remove sockets: the index is checked against the
        // list as it is now.
        if (i >= gSocketList.count) continue;
        SocketCore* socket = gSocketList.items[i];
        if (ownerlessOnly && socket->mOwner) continue;
        socket->Poll();
        // Once one socket is busy the answer is known: the others are not
        // asked (asking what waits to be received costs a system call).
        if (!busy && i < gSocketList.count) {
            SocketCore* now = gSocketList.items[i];
            if (now->MoreDataToSend() || now->MoreDataToReceive()) busy = true;
        }
    }
    return busy;
}

void NetTerm()
{
    if (gNetConnected) DoNetTerm();
}

long DoNetTerm()
{
    return 0;
}

int our_errno()
{
    return errno;
}
