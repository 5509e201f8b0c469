// The polled socket engine's core: the base of every engine socket, the
// list of registered sockets that network idle polls once per main-loop
// turn, the start-up and shut-down of the network layer, and the table of
// system socket functions every network call goes through.
#pragma once

#include <stdint.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Universal/SimpleVector.h"

struct RuntimeObject;

// The language object that owns a socket (TCPSocket, UDPSocket or
// ServerSocket); it begins with the object header.
struct SocketCoreControl;

// Socket error codes (besides the operating system's error numbers).
enum : int32_t {
    OpenDriverError = 100,
    LostConnection = 102,
    NameResolutionError = 103,
    AddressInUseError = 105,
    InvalidStateError = 106,
    InvalidPortError = 107,
    OutOfMemoryError = 108,
};

// The highest port number: the system keeps 16 bits of a port, so a larger
// number, or a negative one, would be cut to another port.
const long kHighestPort = 65535;
// A port a connection or a datagram can go to: 1 to 65535.
inline bool IsPeerPort(long port)
{
    return port >= 1 && port <= kHighestPort;
}
// A port a socket can listen on or be bound to: 1 to 65535, or 0 for any
// port the system chooses. The language's Integer comes as unsigned here:
// a negative one lies far beyond.
inline bool IsLocalPort(unsigned long port)
{
    return port <= (unsigned long)kHighestPort;
}

// One row of a back end's table from error numbers to socket error codes.
struct SocketErrorMapping {
    long error;
    long code;
};
// The code of the error number in the table; the number itself when the
// table does not list it.
long MapErrorNumber(long error, const SocketErrorMapping* table, unsigned long count);

// Bits of the events word.
enum : uint32_t {
    kSocketConnectedEvent = 0x01,
    kSocketErrorEvent = 0x02,
    kSocketDataAvailableEvent = 0x04,
    kSocketSendCompleteEvent = 0x08,
    kSocketAddSocketEvent = 0x10,
    kSocketSendProgressEvent = 0x20,
};

class SocketCore {
public:
    explicit SocketCore(SocketCoreControl* owner);
    virtual ~SocketCore();
    SocketCore(const SocketCore&) = delete;
    SocketCore& operator=(const SocketCore&) = delete;

    // Registers the socket for polling (see the algorithm in the source).
    virtual void Listen(unsigned long port);
    virtual void Poll();
    // Derived classes fire their events and call this last: the error
    // follow-up.
    virtual void FireEvents();
    virtual bool MoreDataToSend();
    virtual bool MoreDataToReceive();
    virtual void Purge();
    virtual void ClearSendBuffer();
    virtual long ActualPortBoundTo();
    // Takes the socket out of the list; unless destroying, releases the
    // reference it held on its owner.
    virtual void Shutdown(unsigned char destroying);
    // Clears the pending flags (data pending only when hard), the last
    // error, the events word, the port, the sent count and the flags.
    virtual void Reset(unsigned char hard);

    // Enters the socket in the socket list unless it is there already.
    void Register();
    // Takes one reference on the owner, unless the socket holds one.
    void HoldOwner();
    // The owner as the language object it is (nil when none).
    RuntimeObject* OwnerObject() const { return reinterpret_cast<RuntimeObject*>(mOwner); }

    int32_t GetLastError() const { return mLastError; }
    bool IsConnected() const { return mConnected; }
    // The events word; cleared by reading.
    uint32_t GetEvents();

    SocketCoreControl* mOwner;
    uint32_t mSentCount;
    uint32_t mPort;
    bool mConnectPending;
    bool mDataPending;
    bool mSendCompletePending;
    bool mErrorPending;
    bool mAddSocketPending;
    bool mSendProgressPending;
    int32_t mLastError;
    uint32_t mEvents;
    bool mConnected;
    bool mHoldsOwnerReference;

    // Handlers run inside the socket's own operations and may drop the last
    // reference to the socket's owner, whose destroy hook disposes of the
    // socket: while an operation runs (mBusy), the deletion waits for it.
    uint16_t mBusy;
    bool mDisposeRequested;
};

// Held by every socket operation that runs handlers, for its whole length
// (declare it first): when the outermost one ends on a socket whose disposal
// was asked for meanwhile, the socket is deleted then, so the operation must
// not touch it after the guard's end.
class SocketBusyGuard {
public:
    explicit SocketBusyGuard(SocketCore* socket) : mSocket(socket) { ++socket->mBusy; }
    ~SocketBusyGuard()
    {
        if (--mSocket->mBusy == 0 && mSocket->mDisposeRequested) delete mSocket;
    }
    SocketBusyGuard(const SocketBusyGuard&) = delete;
    SocketBusyGuard& operator=(const SocketBusyGuard&) = delete;

private:
    SocketCore* mSocket;
};

// What the destroy hook of a socket's owner does with the socket: it forgets
// the owner (which is going) and is deleted now, or when the operation
// running its handlers ends. Nil is ignored.
void DisposeSocket(SocketCore* socket);

// The registered sockets, in the order they were registered; not owned.
extern SimpleVector<SocketCore*> gSocketList;
extern bool gNetConnected;
bool IsRegistered(const SocketCore* socket);

// Every call into the system's socket library goes through this table.
struct SocketFunctions {
    decltype(&::inet_addr) v_inet_addr;
    decltype(&::gethostbyname) v_gethostbyname;
    decltype(&::socket) v_socket;
    decltype(&::connect) v_connect;
    uint16_t (*v_htons)(uint16_t);
    uint32_t (*v_htonl)(uint32_t);
    uint16_t (*v_ntohs)(uint16_t);
    uint32_t (*v_ntohl)(uint32_t);
    decltype(&::bind) v_bind;
    decltype(&::listen) v_listen;
    decltype(&::getpeername) v_getpeername;
    decltype(&::inet_ntoa) v_inet_ntoa;
    decltype(&::select) v_select;
    decltype(&::close) v_close;
    int (*v_fcntl)(int, int, ...);
    decltype(&::send) v_send;
    decltype(&::recv) v_recv;
    decltype(&::accept) v_accept;
    decltype(&::recvfrom) v_recvfrom;
    decltype(&::sendto) v_sendto;
    decltype(&::getsockname) v_getsockname;
    decltype(&::getsockopt) v_getsockopt;
    decltype(&::setsockopt) v_setsockopt;
    int (*v_ioctl)(int, unsigned long, ...);
    decltype(&::unlink) v_unlink;
    decltype(&::getifaddrs) v_getifaddrs;
    decltype(&::freeifaddrs) v_freeifaddrs;
    decltype(&::getaddrinfo) v_getaddrinfo;
    decltype(&::freeaddrinfo) v_freeaddrinfo;
    decltype(&::inet_ntop) v_inet_ntop;
    // Asks about descriptors that a select set cannot hold.
    decltype(&::poll) v_poll;
};
extern SocketFunctions gSocketFunctions;

// Which of reading, writing and an exceptional condition one descriptor is
// ready for, asked through the table's select (each flag asks on the way in
// and answers on the way out), waiting at most `milliseconds` (0: not at
// all). The select's result: above 0 ready, 0 not, below 0 failed (errno).
// Descriptors of any number are asked safely, also those past FD_SETSIZE.
int SelectDescriptor(int descriptor, bool& read, bool& write, bool& exceptional, long milliseconds);

// What a descriptor reports whatever it is asked: POLLERR and POLLHUP (one
// zero-time-out poll through the table); 0 for neither.
short ErrorOrHangUp(int descriptor);

// The local port of an IPv4 descriptor (host order), or -1.
long BoundPort(int descriptor);

// 0 when the network layer is ready (also when it already was), 100
// (OpenDriverError) when the socket function table cannot be set up.
long NetInit();
bool IsNetInitialized();
// Fills the socket function table on the first call; true when it could.
bool SetupSocketCompat();
void CleanupSocketCompat();
// Polls the registered sockets when the network layer is up (only those
// without an owner when asked); false when it is not.
bool NetIdle(bool ownerlessOnly);
bool DoNetIdle(bool ownerlessOnly);
// Shuts the network layer down when it is up.
void NetTerm();
long DoNetTerm();
int our_errno();
