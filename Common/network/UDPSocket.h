// The portable datagram socket: a queue of datagrams received and one of
// datagrams to send, with the events DataAvailable, Error and SendComplete.
// UDPSocketPosix puts it on a bound IPv4 datagram socket.
#pragma once

#include "Common/network/SocketCore.h"
#include "Universal/QZString.h"

struct UDPSocketControl;

// One datagram: its destination (sending) or source (received).
struct Datagram {
    Datagram(const char* address, long port, const void* data, long length);
    ~Datagram();
    Datagram(const Datagram&) = delete;
    Datagram& operator=(const Datagram&) = delete;

    char* address;  // NUL-terminated
    long port;      // host order
    // The payload, followed by one NUL byte that `length` does not count.
    unsigned char* data;
    long length;
};

class UDPSocket;

// How an engine datagram socket would report to other parts of the system;
// nothing in the system supplies one.
class UDPSocketDelegate {
public:
    virtual ~UDPSocketDelegate() {}
    virtual void UDPDataAvailable(UDPSocket*) {}
    virtual void UDPError(UDPSocket*, long /*code*/) {}
    virtual void UDPSendComplete(UDPSocket*) {}
};

class UDPSocket : public SocketCore {
public:
    explicit UDPSocket(UDPSocketControl* owner);
    ~UDPSocket() override;

    bool MoreDataToSend() override;
    void Purge() override;
    void ClearSendBuffer() override;
    // Fires the first due event of DataAvailable, Error, SendComplete.
    void FireEvents() override;
    void Reset(unsigned char hard) override;
    void Shutdown(unsigned char destroying) override;

    // Registers the socket and keeps the port.
    virtual void Open(unsigned long port);
    // Takes the datagram into the send queue.
    virtual void Send(Datagram* datagram);
    // The oldest received datagram, for the caller to delete; none when
    // the queue is empty.
    virtual Datagram* Read();
    virtual bool JoinMulticastGroup(const string& group);
    virtual void LeaveMulticastGroup(const string& group);
    virtual void SetMulticastLoopback(unsigned char on);
    virtual void SetMulticastTTL(unsigned long ttl);
    virtual string GetBroadcastAddress();
    virtual unsigned long PacketsAvailable();
    virtual unsigned long PacketsLeftToSend();

    unsigned long WaitingDatagrams() const { return mReceived.count - mReceivedHead; }

    unsigned long mMulticastTTL;
    bool mMulticastLoopback;
    // Oldest first, from mReceivedHead: reading the oldest moves nothing.
    SimpleVector<Datagram*> mReceived;
    SimpleVector<Datagram*> mSendQueue;
    UDPSocketDelegate* mDelegate;
    unsigned long mReceivedHead;
    // The payload bytes of the received queue.
    long mReceivedBytes;

protected:
    // Deletes the queue's datagrams from `from` on and empties it.
    static void Discard(SimpleVector<Datagram*>& queue, unsigned long from = 0);
    void AddReceived(Datagram* datagram);
};

// Received datagrams stop being taken from the system while this many, or
// this many payload bytes, wait unread: a flood then costs the system's
// buffer (which drops what does not fit), not memory without bound.
const unsigned long kReceivedDatagramLimit = 65536;
const long kReceivedBytesLimit = 16L * 1024 * 1024;
