/*
 * Holds the platform-independent half of a UDP socket: the queues of received and unsent
 * datagrams, and the firing of events. Incoming datagrams enter through AddReceived and leave
 * oldest first through Read, while Send only queues, leaving transmission to other code. The
 * received queue is an array plus a head index, and its live part runs from mReceivedHead to the
 * end. Each queue owns the datagrams in it, so whatever is still queued at a purge, reset or
 * destruction is deleted here.
 */
#include "Common/network/UDPSocket.h"

#include <string.h>

#include "Common/network/FrontQueue.h"
#include "Common/network/SocketControls.h"
#include "Common/network/SocketEvents.h"

// Copies both address and bytes, so the caller keeps its buffers. A negative count becomes 0. One
// extra zero byte follows the data but is not counted: 3 bytes allocate 4, with length 3 and
// data[3] zero.
Datagram::Datagram(const char* from, long portNumber, const void* bytes, long count)
    : address(nullptr), port(portNumber), data(nullptr), length(count > 0 ? count : 0)
{
    const size_t addressLength = from ? strlen(from) : 0;
    address = new char[addressLength + 1];
    if (addressLength) memcpy(address, from, addressLength);
    address[addressLength] = 0;
    data = new unsigned char[length + 1];
    if (bytes && length) memcpy(data, bytes, (size_t)length);
    data[length] = 0;
}

Datagram::~Datagram()
{
    delete[] address;
    delete[] data;
}

UDPSocket::UDPSocket(UDPSocketControl* owner)
    : SocketCore(reinterpret_cast<SocketCoreControl*>(owner)),
      mMulticastTTL(0),
      mMulticastLoopback(true),
      mDelegate(nullptr),
      mReceivedHead(0),
      mReceivedBytes(0)
{
    NetInit();
    // A hard reset runs Purge, which reads mReceivedHead, so the head must already be set.
    UDPSocket::Reset(true);
}

UDPSocket::~UDPSocket()
{
    Discard(mReceived, mReceivedHead);
    Discard(mSendQueue);
}

// Deletes from index `from` on; entries before it were handed out by Read and belong to their
// callers, so deleting them would free them twice.
void UDPSocket::Discard(SimpleVector<Datagram*>& queue, unsigned long from)
{
    for (unsigned long i = from; i < queue.count; ++i) delete queue.items[i];
    queue.count = 0;
    queue.resize(0);
}

void UDPSocket::AddReceived(Datagram* datagram)
{
    // Takes ownership, and counts the payload so that Read can subtract the same length later.
    mReceived.push_back(datagram);
    mReceivedBytes += datagram->length;
}

bool UDPSocket::MoreDataToSend()
{
    return mSendQueue.count != 0;
}

void UDPSocket::Purge()
{
    Discard(mReceived, mReceivedHead);
    mReceivedHead = 0;
    mReceivedBytes = 0;
}

void UDPSocket::ClearSendBuffer()
{
    Discard(mSendQueue);
}

// Fires at most one event a pass, in the order data, error, send complete; the others keep their
// bits for later passes.
void UDPSocket::FireEvents()
{
    SocketBusyGuard busy(this);
    // Kept in a local so that the unlock matches this lock even if a handler changes the owner.
    RuntimeObject* held = OwnerObject();
    RuntimeLockObject(held);
    if (mEvents & kSocketDataAvailableEvent) {
        if (mDelegate) mDelegate->UDPDataAvailable(this);
        if (mOwner) socketFireDataReceivedEvent(mOwner);
        mEvents &= ~kSocketDataAvailableEvent;
    } else if (mEvents & kSocketErrorEvent) {
        mConnected = false;
        if (mDelegate) mDelegate->UDPError(this, mLastError);
        if (mOwner) socketFireErrorEvent(mOwner);
        mEvents &= ~kSocketErrorEvent;
    } else if (mEvents & kSocketSendCompleteEvent) {
        if (mDelegate) mDelegate->UDPSendComplete(this);
        if (mOwner) socketFireSendCompleteEvent(mOwner, false);
        mEvents &= ~kSocketSendCompleteEvent;
    }
    RuntimeUnlockObject(held);
    // An Error that DataAvailable kept from this pass fires on the next
    // one: it is not dropped, and the socket is not closed unannounced.
}

void UDPSocket::Reset(unsigned char hard)
{
    SocketCore::Reset(hard);
    mMulticastTTL = 0;
    mMulticastLoopback = true;
    // A soft reset leaves received datagrams readable, but unsent ones are dropped either way.
    if (hard) Purge();
    ClearSendBuffer();
}

void UDPSocket::Shutdown(unsigned char destroying)
{
    SocketCore::Shutdown(destroying);
}

void UDPSocket::Open(unsigned long port)
{
    SocketCore::Listen(port);
}

void UDPSocket::Send(Datagram* datagram)
{
    // The queue owns the datagram from here on; null is ignored.
    if (datagram) mSendQueue.push_back(datagram);
}

// Passes ownership to the caller, who must delete the datagram; null when nothing waits.
Datagram* UDPSocket::Read()
{
    if (mReceivedHead >= mReceived.count) return nullptr;
    Datagram* oldest = mReceived.items[mReceivedHead];
    mReceivedBytes -= oldest->length;
    DropFront(mReceived, mReceivedHead);
    return oldest;
}

bool UDPSocket::JoinMulticastGroup(const string&)
{
    return false;
}

void UDPSocket::LeaveMulticastGroup(const string&) {}

void UDPSocket::SetMulticastLoopback(unsigned char)
{
    mMulticastLoopback = true;
}

void UDPSocket::SetMulticastTTL(unsigned long ttl)
{
    mMulticastTTL = ttl;
}

string UDPSocket::GetBroadcastAddress()
{
    return string();
}

unsigned long UDPSocket::PacketsAvailable()
{
    // With 5 entries and the head at 2, 3 are still unread.
    return mReceived.count - mReceivedHead;
}

unsigned long UDPSocket::PacketsLeftToSend()
{
    return mSendQueue.count;
}
