// The entry points of the socket classes: accessors and methods compiled
// code binds by name (each called with the object first), and the rows
// plug-ins call. Strings and objects they return carry one reference for
// the caller; the string arguments are borrowed.
#pragma once

#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Common/network/SocketClose.h"
#include "Universal/StringStorage.h"

extern "C" {

// SocketCore.
int32_t SocketPortGetter(RuntimeObject* socket, int32_t);
void SocketPortSetter(RuntimeObject* socket, int32_t, int32_t port);
stringStorage* socketLocalAddressGetter(RuntimeObject* socket, int32_t);
int32_t socketLastErrorCode(RuntimeObject* socket, int32_t);
int32_t SocketIsConnected(RuntimeObject* socket, int32_t);
void socketPoll(RuntimeObject* socket);
void SocketPurge(RuntimeObject* socket);
void SocketConnect(RuntimeObject* socket);

// TCPSocket.
stringStorage* socketRemoteAddressGetter(RuntimeObject* socket, int32_t);
int32_t socketPPPStatus(RuntimeObject* object, int32_t);
void socketPPPConnect(RuntimeObject* object);
void socketPPPDisconnect(RuntimeObject* object);
int32_t SocketBytesAvailable(RuntimeObject* socket, int32_t);
int32_t TCPSocketBytesLeftToSend(RuntimeObject* socket, int32_t);
void SocketListen(RuntimeObject* socket);
stringStorage* socketRead(RuntimeObject* socket, int32_t count, RuntimeObject* encoding);
stringStorage* SocketReadAll(RuntimeObject* socket, RuntimeObject* encoding);
stringStorage* socketLookahead(RuntimeObject* socket, RuntimeObject* encoding);
void SocketWrite(RuntimeObject* socket, stringStorage* text);
void SocketDisconnect(RuntimeObject* socket);
int32_t TCPSocketEof(RuntimeObject* socket);
void TCPSocketFlush(RuntimeObject* socket);

// Rows of the static table for plug-ins.
void socketDirectConnect(RuntimeObject* socket, stringStorage* address, int32_t port);
stringStorage* pluginSocketReadAll(RuntimeObject* socket);
stringStorage* pluginSocketRead(RuntimeObject* socket, int32_t count);
stringStorage* pluginSocketLookahead(RuntimeObject* socket);
int32_t socketGetEvents(RuntimeObject* socket);
void pluginSocketListen(RuntimeObject* socket);

// ServerSocket.
void ServerSocketListen(RuntimeObject* server);
int32_t serverSocketIsListening(RuntimeObject* server, int32_t);
void ServerSocketSetMinSockets(RuntimeObject* server, int32_t, int32_t count);
void ServerSocketSetMaxSockets(RuntimeObject* server, int32_t, int32_t count);

// UDPSocket.
void UDPSocketRouterHops(RuntimeObject* socket, int32_t, int32_t hops);
void UDPSocketSetLoopback(RuntimeObject* socket, int32_t, int32_t on);
int32_t PacketsAvailableGetter(RuntimeObject* socket, int32_t);
stringStorage* UDPSocketGetBroadcast(RuntimeObject* socket, int32_t);
int32_t UDPSocketPacketsLeftToSend(RuntimeObject* socket, int32_t);
int32_t SocketJoinMulticastGroup(RuntimeObject* socket, stringStorage* group);
void SocketLeaveMulticastGroup(RuntimeObject* socket, stringStorage* group);
void UDPSocketWrite(RuntimeObject* socket, stringStorage* address, stringStorage* data);
void UDPSocketWriteDatagram(RuntimeObject* socket, RuntimeObject* datagram);
RuntimeObject* UDPReadDatagram(RuntimeObject* socket, RuntimeObject* encoding);

// The debugger's view: the registered engine sockets that have an owner.
int32_t DebuggerSocketCount();
RuntimeObject* DebuggerSocketLookup(int32_t index);

// IPCSocket.
void IPCSocketClose(RuntimeObject* socket);
void IPCSocketPoll(RuntimeObject* socket);
void IPCSocketConnect(RuntimeObject* socket);
void IPCSocketListen(RuntimeObject* socket);
stringStorage* IPCSocketRead(RuntimeObject* socket, int32_t count, RuntimeObject* encoding);
stringStorage* IPCSocketReadAll(RuntimeObject* socket, RuntimeObject* encoding);
void IPCSocketWrite(RuntimeObject* socket, stringStorage* text);
stringStorage* IPCSocketLookahead(RuntimeObject* socket, RuntimeObject* encoding);
int32_t IPCSocketIsConnected(RuntimeObject* socket, int32_t);
int32_t IPCSocketLastErrorGetter(RuntimeObject* socket, int32_t);
int32_t IPCSocketEOF(RuntimeObject* socket);
int32_t IPCSocketHadError(RuntimeObject* socket);
void IPCSocketFlush(RuntimeObject* socket);
}

class TCPSocket;
// Polls the engine socket until it has handed every queued byte to the
// system or recorded an error, or until the peer has taken nothing for
// kFlushStallMilliseconds (the bytes then stay queued for later polls).
void FlushSocket(TCPSocket* socket);
const long kFlushStallMilliseconds = 2000;
// The clock a wait on a peer or a line times its stall on: Flush, a
// connection whose peer has ended its sending while bytes wait to go to it
// (TCPSocketPosix), and a serial port's XmitWait: microseconds of the
// monotonic clock, in 64 bits (g_get_monotonic_time). A test swaps it to
// read the clock as it is weeks after boot, where the test cannot move the
// clock itself, or to let a stall pass at once.
extern int64_t (*gStallClock)();
