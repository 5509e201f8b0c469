// The language events of the socket classes, fired by the engine: each
// finds the compiled handler of the event for the object and calls it, and
// does nothing when there is no object, no handler, or the object is not of
// the class that has the event.
#pragma once

#include <stdint.h>

#include "Common/kernel/ObjectDefinition.h"
#include "Common/network/SocketControls.h"

// The event tables of the classes, in hook order.
enum SocketCoreEvent { kSocketDataAvailable, kSocketError, kSocketSendComplete };
enum TCPSocketEvent { kTCPSocketConnected, kTCPSocketSendProgress };
enum ServerSocketEvent { kServerSocketAddSocket, kServerSocketError };
extern ObjectHookTemplate SocketCoreHooks[3];
extern ObjectHookTemplate TCPSocketHooks[2];
extern ObjectHookTemplate ServerSocketHooks[2];

// True when the object is of the class or derives from it; false for nil.
bool IsObjectOf(RuntimeObject* object, ObjectDefinition* definition);

void socketFireConnectedEvent(SocketControl* socket);
void socketFireDataReceivedEvent(SocketCoreControl* socket);
void socketFireSendCompleteEvent(SocketCoreControl* socket, unsigned char userAborted);
// The handler's Boolean: true asks to drop what is still to send.
bool socketFireSendProgressEvent(SocketControl* socket, unsigned long sent, unsigned long left);
// Copies the engine socket's last error into LastErrorCode first.
void socketFireErrorEvent(SocketCoreControl* socket);
// The TCPSocket the handler returns, with its reference; without a handler
// or for a Nil result, NilObjectException is raised and the result is nil.
RuntimeObject* ServerSocketFireAddSocketEvent(ServerSocketControl* server);
void ServerSocketFireErrorEvent(ServerSocketControl* server, long code);
