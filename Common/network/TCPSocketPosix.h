// The only concrete TCP engine socket: TCPSocket on a non-blocking BSD
// stream socket. Each poll asks the system with a zero-time-out select what
// the descriptor is ready for, then accepts, receives, sends or completes
// the connection, and fires the events. In local mode it is a stream
// socket on a file-system path (the IPC sockets).
#pragma once

#include <sys/types.h>

#include "Common/network/ReceiveBufferLimit.h"
#include "Common/network/TCPSocket.h"

class TCPSocketPosix : public TCPSocket {
public:
    explicit TCPSocketPosix(SocketControl* owner);
    ~TCPSocketPosix() override;

    void Listen(unsigned long port) override;
    void Poll() override;
    bool MoreDataToReceive() override;
    long ActualPortBoundTo() override;
    // In local mode the end that made the socket file removes it, if it
    // still listens there.
    void Shutdown(unsigned char destroying) override;
    void Reset(unsigned char hard) override;
    void Connect(const string& address, long port) override;
    void SendData(const string& text) override;
    string GetRemoteAddress() override;
    // Maps an error number, records it, copies it to the owner and runs
    // the event pass; false for 0.
    bool SocketError(long code) override;

    // A stream socket of the mode's family, with large buffers, not
    // blocking; false (the error reported) when none can be made.
    bool SetupSocketDescriptor();
    void SetupBufferSizes(long size);
    void SetBlocking(long blocking);
    void SendFromBuffer();
    // False when the socket can no longer be used (the error is reported).
    bool RecvToBuffer();
    // One receive; from a peer that has gone, receives until the system
    // holds nothing more. False as RecvToBuffer.
    bool ReceiveWaiting();
    void DoAccept();
    // Reports one of the engine's own codes (102, 103, 107), unmapped.
    void ReportEngineError(long code);
    // Connecting, connected, or listening for a connection: what is written
    // goes to a peer, now or once it is there.
    bool IsOpen() const { return mDescriptor >= 0; }

    int mDescriptor;
    // The socket buffer size in effect; one receive takes at most this
    // much (and at most kLargestReceive).
    long mBufferSize;
    bool mLocalMode;
    string mPath;
    bool mListeningDescriptor;
    bool mWantWrite;
    // The socket file this end made by binding, while it listens there (it
    // removes it when it stops listening), with its device and inode then;
    // empty when it made none or listens no more.
    string mSocketFile;
    dev_t mSocketFileDevice;
    ino_t mSocketFileInode;

    // The peer has gone (the connection hung up) while the receive buffer
    // was full: nothing more can come from it, so what the system still
    // holds is read past the bound, and the read that finds nothing left
    // reports the loss.
    bool mPeerGone;
    // The peer has ended its sending (an orderly end, a half-close) while
    // bytes the application wrote wait to be sent: it may still read them.
    // Nothing more is read; the bytes go on being sent, and the loss is
    // reported once they have all gone, or once the peer has taken none
    // for kPeerEndStallMilliseconds (timed from mSendStalledSince on
    // gStallClock). What the peer takes shows first in the system's
    // own send queue, which holds megabytes: mSystemUnsent is what that
    // queue held at the last look.
    bool mPeerEnded;
    int64_t mSendStalledSince;
    long mSystemUnsent;

    // What the descriptor is watched for: reading, unless the receive
    // buffer is full (and the peer still there); writing while connecting
    // or with bytes waiting.
    bool WantsRead() const;
    bool WantsWrite() const { return !mConnected || mWantWrite; }
    // A poll would fire an event whatever the descriptor is ready for.
    bool HasEventsDue() const;
    // A listener that could not take a connection for want of descriptors
    // or memory waits a moment before it tries again: the milliseconds left
    // (rounded up), 0 when it does not wait.
    long AcceptPauseLeft() const;
    // A connection sending to a peer that has ended its sending gives up
    // when the peer has taken nothing for a while: the milliseconds left
    // (rounded up), 0 when it is not sending so.
    long PeerEndStallLeft() const;

private:
    bool mEngineCode;
    // When accepting may be tried again (g_get_monotonic_time, in
    // microseconds); 0: at once.
    int64_t mAcceptResumes;
    // Closes the descriptor (removing the socket file this end made).
    void CloseDescriptor();
    // Removes the socket file this end made, if the path still names that
    // file, and forgets it; called when this end stops listening there.
    void RemoveSocketFile();
    // The connection attempt's outcome once the descriptor is ready:
    // connected, or the failure reported (SO_ERROR).
    void CompleteConnection();
    // Whether the path fits a local address (the error reported if not);
    // fills the address and its length.
    bool LocalAddress(struct sockaddr_un& address, socklen_t& length);
    // Hands an accepted descriptor to this socket (a plain listener) or to
    // a pooled socket of the server.
    void TakeConnection(int descriptor, long bufferSize, TCPSocket* server);
    // The peer ended its sending: the loss is reported at once, unless bytes
    // wait to be sent (see mPeerEnded). False when it was reported.
    bool PeerEnded();
    // After a poll's sending, while the peer has ended: the loss is reported
    // once nothing waits to be sent, or once the peer stalled too long.
    // `sent` is what this poll handed to the system.
    void SendToEndedPeer(uint32_t sent);
    // The bytes the system holds that the peer has not taken yet (its send
    // queue: SIOCOUTQ); 0 when the system cannot tell.
    long SystemUnsent() const;
};

// How long a peer that ended its sending may take none of the bytes still
// to be sent to it before the connection gives them up and reports the loss.
const long kPeerEndStallMilliseconds = 10000;


// The most one receive takes, whatever the buffer size. A larger record
// would be memory new from the system at every receive (blocks this large
// are mapped and unmapped each time), which costs far more than the extra
// receives it saves.
const long kLargestReceive = 256L * 1024;

// The TCP mapping of error numbers to the socket error codes.
long MapTCPErrorNumber(long error);

// A TCPSocket object whose engine socket is connected on the descriptor.
struct RuntimeObject;
RuntimeObject* MakeFromStream(long descriptor);
