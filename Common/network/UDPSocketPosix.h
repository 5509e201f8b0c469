// UDPSocket on an IPv4 datagram socket, bound to a port, with broadcasting
// allowed and optional multicast membership.
#pragma once

#include "Common/network/UDPSocket.h"

class UDPSocketPosix : public UDPSocket {
public:
    explicit UDPSocketPosix(UDPSocketControl* owner);
    ~UDPSocketPosix() override;

    // Receives what is waiting, sends the oldest queued datagram, and runs
    // the event pass when anything happened or an event is due.
    void Poll() override;
    long ActualPortBoundTo() override;
    void Shutdown(unsigned char destroying) override;
    void Reset(unsigned char hard) override;
    void Open(unsigned long port) override;
    void Send(Datagram* datagram) override;
    bool JoinMulticastGroup(const string& group) override;
    void LeaveMulticastGroup(const string& group) override;
    void SetMulticastLoopback(unsigned char on) override;
    void SetMulticastTTL(unsigned long ttl) override;
    string GetBroadcastAddress() override;

    // Maps and records a non-zero code and runs the event pass.
    void FireError(long code);
    // Sends at most one queued datagram.
    void DoSend();
    // Takes the waiting datagrams into the received queue.
    void DoRcv();

    int mDescriptor;

    // What network idle waits for: reading while bound and not full; an
    // event pass is due without the descriptor.
    bool WantsRead() const;
    bool HasEventsDue() const;

private:
    // Reports one of the engine's own codes (100, 103, 106), unmapped.
    void FireEngineError(long code);
    bool ReceiveQueueFull() const;
    // Membership of the group on the owner's interface (or any).
    bool ChangeMembership(const string& group, int option);
    // The multicast options need a bound descriptor: false (106 reported
    // when there is none) otherwise.
    bool CanSetOption();

    bool mEngineCode;
};

// The UDP mapping of error numbers to the socket error codes.
long MapUDPErrorNumber(long error);

// A new engine datagram socket for the owner and the delegate.
UDPSocket* CreateUDPSocket(UDPSocketControl* owner, UDPSocketDelegate* delegate);
