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
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Universal/SimpleVector.h"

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
};

// The registered sockets, in the order they were registered; not owned.
extern SimpleVector<SocketCore*> gSocketList;
extern bool gNetConnected;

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
};
extern SocketFunctions gSocketFunctions;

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
