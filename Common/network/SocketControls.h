// The language objects of the socket classes. Compiled images and the
// generic field accessors reach their fields by byte offset, so the
// layouts are fixed.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/StringStorage.h"

class SocketCore;

// SocketCore, and the first 40 bytes of every socket object.
struct SocketCoreControl {
    RuntimeObject header;
    SocketCore* socket;
    int32_t port;
    int32_t lastErrorCode;
    RuntimeObject* networkInterface;  // a NetworkInterface, or nil
};
static_assert(sizeof(SocketCoreControl) == 40, "a SocketCore is 40 bytes");
static_assert(offsetof(SocketCoreControl, socket) == 24 && offsetof(SocketCoreControl, port) == 28 &&
                  offsetof(SocketCoreControl, lastErrorCode) == 32 &&
                  offsetof(SocketCoreControl, networkInterface) == 36,
              "SocketCore: socket, Port, LastErrorCode, NetworkInterface");

// TCPSocket and Socket.
struct SocketControl {
    SocketCoreControl core;
    stringStorage* address;
    uint8_t reserved[40];  // never read or written by the runtime
};
static_assert(sizeof(SocketControl) == 84, "a TCPSocket is 84 bytes");
static_assert(offsetof(SocketControl, address) == 40, "TCPSocket: Address");

// ServerSocket: its first 40 bytes are those of a SocketCore (the listening
// engine socket's owner is read as one).
struct ServerSocketControl {
    SocketCoreControl core;
    int32_t reserved;
    int32_t minimumSocketsAvailable;
    int32_t maximumSocketsConnected;
};
static_assert(sizeof(ServerSocketControl) == 52, "a ServerSocket is 52 bytes");
static_assert(offsetof(ServerSocketControl, minimumSocketsAvailable) == 44 &&
                  offsetof(ServerSocketControl, maximumSocketsConnected) == 48,
              "ServerSocket: MinimumSocketsAvailable, MaximumSocketsConnected");

struct UDPSocketControl {
    SocketCoreControl core;
    int32_t routerHops;
    uint8_t sendToSelf;
    uint8_t reserved[43];
};
static_assert(sizeof(UDPSocketControl) == 88, "a UDPSocket is 88 bytes");
static_assert(offsetof(UDPSocketControl, routerHops) == 40 && offsetof(UDPSocketControl, sendToSelf) == 44,
              "UDPSocket: RouterHops, SendToSelf");

struct DatagramObject {
    RuntimeObject header;
    stringStorage* address;
    stringStorage* data;
    int32_t port;
};
static_assert(sizeof(DatagramObject) == 36, "a Datagram is 36 bytes");
static_assert(offsetof(DatagramObject, address) == 24 && offsetof(DatagramObject, data) == 28 &&
                  offsetof(DatagramObject, port) == 32,
              "Datagram: Address, Data, Port");

// The interface index a NetworkInterface object holds (its one field), or
// -1 (the default interface) for nil.
inline int32_t NetworkInterfaceIndex(RuntimeObject* networkInterface)
{
    return networkInterface ? *reinterpret_cast<int32_t*>(networkInterface + 1) : -1;
}
