/*
 * Runs a bound IPv4 datagram socket through the gSocketFunctions table and turns its results into
 * queued datagrams and event bits. Open binds the descriptor and sets mConnected last, and
 * sending, receiving and the multicast calls depend on both. Poll moves waiting datagrams into the
 * received queue, sends one queued datagram, then lets FireEvents report the bits collected in
 * mEvents. Failures pass through FireError, which maps system error numbers, or FireEngineError,
 * which keeps the engine's own codes. Reset only forgets the descriptor while Shutdown closes it,
 * so an open socket needs Shutdown before it is opened again.
 */
#include "Common/network/UDPSocketPosix.h"

#include <errno.h>
#include <netinet/in.h>

#include "Common/network/NetworkUtilities.h"
#include "Common/network/SocketControls.h"

// Applied to errno values, not to the engine's own codes. For example, EACCES from binding a port
// the process may not use is reported as InvalidPortError.
long MapUDPErrorNumber(long error)
{
    // Unlike TCP's: ENOENT, ENETRESET and ECONNRESET stay as they are, and
    // an address not available is a port error.
    static const SocketErrorMapping kTable[] = {
        {EPERM, InvalidPortError},           {EACCES, InvalidPortError},      {EADDRNOTAVAIL, InvalidPortError},
        {ENETUNREACH, NameResolutionError},  {ENOTCONN, NameResolutionError}, {ETIMEDOUT, NameResolutionError},
        {ECONNREFUSED, NameResolutionError}, {ENOMEM, OutOfMemoryError},      {ENFILE, OutOfMemoryError},
        {ENOBUFS, OutOfMemoryError},         {EPIPE, LostConnection},         {ECONNABORTED, LostConnection},
        {EADDRINUSE, AddressInUseError},
    };
    return MapErrorNumber(error, kTable, sizeof kTable / sizeof kTable[0]);
}

UDPSocket* CreateUDPSocket(UDPSocketControl* owner, UDPSocketDelegate* delegate)
{
    UDPSocket* socket = new UDPSocketPosix(owner);
    socket->mDelegate = delegate;
    return socket;
}

namespace {

// The address of the interface the owner names, or any.
uint32_t OwnerInterfaceAddress(SocketCoreControl* owner)
{
    // Either result is already in network byte order, ready to be stored in s_addr. Open and
    // ChangeMembership both use it, so binding and group membership follow the same interface.
    if (owner && owner->networkInterface) return GetLocalIPAddress(NetworkInterfaceIndex(owner->networkInterface));
    return gSocketFunctions.v_htonl(INADDR_ANY);
}

}  // namespace

UDPSocketPosix::UDPSocketPosix(UDPSocketControl* owner) : UDPSocket(owner), mDescriptor(-1), mEngineCode(false)
{
    UDPSocketPosix::Reset(true);
}

UDPSocketPosix::~UDPSocketPosix()
{
    // The descriptor has to be closed here: once this destructor ends, the base class destructor
    // can no longer reach this class's Shutdown.
    UDPSocketPosix::Shutdown(true);
}

void UDPSocketPosix::Reset(unsigned char hard)
{
    // Nothing is closed here. A descriptor still held at this point would be lost, so Shutdown has
    // to come first.
    mDescriptor = -1;
    UDPSocket::Reset(hard);
}

void UDPSocketPosix::Shutdown(unsigned char destroying)
{
    if (mDescriptor >= 0) gSocketFunctions.v_close(mDescriptor);
    // Setting -1 makes a second Shutdown, such as the destructor's after an explicit one, close
    // nothing. The system may have given the same number to another file by then.
    mDescriptor = -1;
    UDPSocket::Shutdown(destroying);
}

void UDPSocketPosix::FireError(long code)
{
    // The flag is read and cleared before anything else, even for code 0. If it stayed set, the
    // next system error, perhaps one raised during the event pass below, would go out unmapped.
    const bool engineCode = mEngineCode;
    mEngineCode = false;
    if (code == 0) return;
    mLastError = (int32_t)(engineCode ? code : MapUDPErrorNumber(code));
    if (mOwner) mOwner->lastErrorCode = mLastError;
    mEvents |= kSocketErrorEvent;
    FireEvents();
}

void UDPSocketPosix::FireEngineError(long code)
{
    // Marks the next code as the engine's own. The two number ranges overlap: on Linux 103 is also
    // ECONNABORTED, which the table would turn into LostConnection.
    mEngineCode = true;
    FireError(code);
}

void UDPSocketPosix::Open(unsigned long port)
{
    SocketBusyGuard busy(this);
    Reset(true);
    // This test must precede the narrowing to 16 bits below, where a port of 65616 would quietly
    // become 80.
    if (!IsLocalPort(port)) {
        FireEngineError(InvalidPortError);
        return;
    }
    UDPSocket::Open(port);
    if (NetInit() != 0) {
        FireEngineError(OpenDriverError);
        return;
    }
    mDescriptor = gSocketFunctions.v_socket(AF_INET, SOCK_DGRAM, 0);
    if (mDescriptor < 0) {
        FireEngineError(OpenDriverError);
        return;
    }
    struct sockaddr_in local = sockaddr_in();
    local.sin_family = AF_INET;
    local.sin_port = gSocketFunctions.v_htons((uint16_t)port);
    local.sin_addr.s_addr = OwnerInterfaceAddress(mOwner);
    if (gSocketFunctions.v_bind(mDescriptor, (struct sockaddr*)&local, sizeof local) != 0) {
        // After a failure from here on the descriptor stays held with mConnected unset, so sends
        // are refused and Shutdown still has something to close.
        FireError(errno);
        return;
    }
    // Without this option the system refuses to send to a broadcast address, with EACCES.
    int broadcast = 1;
    if (gSocketFunctions.v_setsockopt(mDescriptor, SOL_SOCKET, SO_BROADCAST, &broadcast, sizeof broadcast) != 0) {
        FireError(errno);
        return;
    }
    // Blocking: a receive is made only when a datagram is known to wait.
    const int flags = gSocketFunctions.v_fcntl(mDescriptor, F_GETFL, 0);
    if (flags >= 0) gSocketFunctions.v_fcntl(mDescriptor, F_SETFL, flags & ~O_NONBLOCK);
    mConnected = true;
}

void UDPSocketPosix::Send(Datagram* datagram)
{
    SocketBusyGuard busy(this);
    if (!datagram) return;
    if (!mConnected) {
        // Send owns the datagram from the moment it is called, so a refused one is deleted here,
        // before the error is reported.
        delete datagram;
        FireEngineError(InvalidStateError);
        return;
    }
    if (!IsPeerPort(datagram->port)) {
        delete datagram;
        FireEngineError(InvalidPortError);
        return;
    }
    UDPSocket::Send(datagram);
    // This sends the head of the queue, which is the new datagram only if none was waiting. Later
    // ones go out one per Poll. A success only sets the SendComplete bit, which a later event pass
    // reports.
    DoSend();
}

void UDPSocketPosix::DoSend()
{
    if (mDescriptor < 0 || !mSendQueue.count || !mConnected) return;
    Datagram* datagram = mSendQueue.items[0];
    // Taken off before the lookup and the send, so a datagram that fails is dropped and not
    // retried, and the event pass run by an error sees a queue without it.
    mSendQueue.deleteIdx(0);
    // A name is looked up as a connect's is: taken as numeric text, it
    // would read as 255.255.255.255 and go to every host of the network.
    const uint32_t* resolved = ResolveHostAddress(datagram->address);
    if (!resolved) {
        delete datagram;
        FireEngineError(NameResolutionError);
        return;
    }
    struct sockaddr_in peer = sockaddr_in();
    peer.sin_family = AF_INET;
    peer.sin_port = gSocketFunctions.v_htons((uint16_t)datagram->port);
    peer.sin_addr.s_addr = *resolved;
    const long sent = (long)gSocketFunctions.v_sendto(mDescriptor, datagram->data, (size_t)datagram->length, 0,
                                                      (struct sockaddr*)&peer, sizeof peer);
    delete datagram;
    if (sent < 0) {
        FireError(errno);
        return;
    }
    mEvents |= kSocketSendCompleteEvent;
}

bool UDPSocketPosix::ReceiveQueueFull() const
{
    // Either limit alone stops reading. The test comes before each datagram, so the byte total can
    // pass the limit by one datagram: with 16777215 bytes waiting, one of 1000 bytes is still
    // taken.
    return WaitingDatagrams() >= kReceivedDatagramLimit || mReceivedBytes >= kReceivedBytesLimit;
}

bool UDPSocketPosix::WantsRead() const
{
    // While the queue is full the descriptor is not waited on; unread data would otherwise keep it
    // readable and wake the loop again and again.
    return mDescriptor >= 0 && mConnected && !ReceiveQueueFull();
}

bool UDPSocketPosix::HasEventsDue() const
{
    // A non-empty send queue counts as due because DoSend handles one datagram per call, and the
    // rest need further Polls.
    return mSendQueue.count != 0 ||
           (mEvents & (kSocketDataAvailableEvent | kSocketErrorEvent | kSocketSendCompleteEvent)) != 0;
}

void UDPSocketPosix::DoRcv()
{
    while (mDescriptor >= 0 && !ReceiveQueueFull()) {
        int waiting = 0;
        // On Linux this gives the size of the next datagram, so the buffer made below fits it
        // exactly.
        if (gSocketFunctions.v_ioctl(mDescriptor, FIONREAD, &waiting) != 0) waiting = 0;
        if (waiting <= 0) {
            // The count reads 0 both for nothing and for an empty datagram;
            // the next datagram's own length tells them apart, and an empty
            // one is taken off (and dropped) so it blocks none behind it.
            unsigned char probe;
            // MSG_PEEK leaves the datagram in place, MSG_TRUNC returns its real length although
            // the buffer size is 0, and MSG_DONTWAIT is needed because the descriptor is blocking.
            const long next = (long)gSocketFunctions.v_recvfrom(mDescriptor, &probe, 0,
                                                                MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT, nullptr, nullptr);
            if (next < 0) {
                // These three mean that nothing could be read just now, which ends the pass
                // without an error.
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) FireError(errno);
                return;
            }
            if (next == 0) {
                gSocketFunctions.v_recvfrom(mDescriptor, &probe, 0, MSG_DONTWAIT, nullptr, nullptr);
                return;
            }
            waiting = (int)next;
        }
        Datagram* datagram = new Datagram(nullptr, 0, nullptr, waiting);
        struct sockaddr_in source = sockaddr_in();
        socklen_t sourceLength = sizeof source;
        const long received = (long)gSocketFunctions.v_recvfrom(mDescriptor, datagram->data, (size_t)waiting, 0,
                                                                (struct sockaddr*)&source, &sourceLength);
        if (received <= 0) {
            delete datagram;
            if (received < 0) FireError(errno);
            return;
        }
        // At most `waiting` bytes were received and the buffer has one byte more than that, so
        // this index stays inside it. The length is then cut to what really arrived.
        datagram->data[received] = 0;
        datagram->length = received;
        datagram->port = gSocketFunctions.v_ntohs(source.sin_port);
        delete[] datagram->address;
        datagram->address = new char[16];
        const char* text = gSocketFunctions.v_inet_ntoa(source.sin_addr);
        size_t i = 0;
        for (; text && text[i] && i < 15; ++i) datagram->address[i] = text[i];
        datagram->address[i] = 0;
        AddReceived(datagram);
        // One bit stands for however many datagrams this pass takes in.
        mEvents |= kSocketDataAvailableEvent;
    }
}

void UDPSocketPosix::Poll()
{
    SocketBusyGuard busy(this);
    if (mDescriptor < 0) return;
    bool incoming = false;
    if (WantsRead()) {
        int waiting = 0;
        if (gSocketFunctions.v_ioctl(mDescriptor, FIONREAD, &waiting) == 0 && waiting > 0) {
            incoming = true;
        } else {
            // An empty datagram reads as no bytes waiting.
            bool readable = true, writable = false, exceptional = false;
            // A zero timeout makes this a question and not a wait; the descriptor counts as
            // incoming only if it comes back readable.
            incoming = SelectDescriptor(mDescriptor, readable, writable, exceptional, 0) > 0 && readable;
        }
    }
    // With a full received queue nothing counts as incoming, but due events still go out, which
    // gives a handler the chance to read and make room.
    if (!incoming && !HasEventsDue()) return;
    if (incoming) DoRcv();
    if (mSendQueue.count) DoSend();
    FireEvents();
}

long UDPSocketPosix::ActualPortBoundTo()
{
    return BoundPort(mDescriptor);
}

bool UDPSocketPosix::ChangeMembership(const string& group, int option)
{
    if (mDescriptor < 0 || !mConnected) {
        FireEngineError(InvalidStateError);
        return false;
    }
    struct ip_mreq request = ip_mreq();
    request.imr_multiaddr.s_addr = gSocketFunctions.v_inet_addr(group.CString());
    request.imr_interface.s_addr = OwnerInterfaceAddress(mOwner);
    if (gSocketFunctions.v_setsockopt(mDescriptor, IPPROTO_IP, option, &request, sizeof request) != 0) {
        FireError(errno);
        return false;
    }
    return true;
}

bool UDPSocketPosix::JoinMulticastGroup(const string& group)
{
    SocketBusyGuard busy(this);
    return ChangeMembership(group, IP_ADD_MEMBERSHIP);
}

void UDPSocketPosix::LeaveMulticastGroup(const string& group)
{
    SocketBusyGuard busy(this);
    // The result is not needed: a failure has already been reported as an Error event.
    ChangeMembership(group, IP_DROP_MEMBERSHIP);
}

bool UDPSocketPosix::CanSetOption()
{
    // Without a bound port the refusal is silent, so setting a property before binding raises no
    // Error event. The error below is for a socket that has a port but did not finish opening.
    if (ActualPortBoundTo() == -1) return false;
    if (mDescriptor < 0 || !mConnected) {
        FireEngineError(InvalidStateError);
        return false;
    }
    return true;
}

void UDPSocketPosix::SetMulticastLoopback(unsigned char on)
{
    SocketBusyGuard busy(this);
    if (!CanSetOption()) return;
    mMulticastLoopback = on != 0;
    int value = on ? 1 : 0;
    if (gSocketFunctions.v_setsockopt(mDescriptor, IPPROTO_IP, IP_MULTICAST_LOOP, &value, sizeof value) != 0)
        FireError(errno);
}

void UDPSocketPosix::SetMulticastTTL(unsigned long ttl)
{
    SocketBusyGuard busy(this);
    if (!CanSetOption()) return;
    mMulticastTTL = ttl;
    // Linux accepts 0 to 255 here, or -1 for its default; other values fail and are reported.
    int value = (int)ttl;
    if (gSocketFunctions.v_setsockopt(mDescriptor, IPPROTO_IP, IP_MULTICAST_TTL, &value, sizeof value) != 0)
        FireError(errno);
}

string UDPSocketPosix::GetBroadcastAddress()
{
    const long index = mOwner && mOwner->networkInterface ? NetworkInterfaceIndex(mOwner->networkInterface) : -1;
    // The leading :: is needed to call the global function, which this method's own name would
    // otherwise hide.
    return DottedAddress(::GetBroadcastAddress(index));
}
