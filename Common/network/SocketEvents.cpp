/*
 * Turns what the engine socket reports into calls of compiled language handlers. Each fire
 * function takes the runtime object at the head of the control, has its class checked and its
 * handler looked up by the hook in the event tables, and calls that handler directly, so the
 * socket may have been closed or reused by the time the call returns. Only SendProgress and
 * AddSocket bring an answer back to the engine.
 */
#include "Common/network/SocketEvents.h"

#include "Common/kernel/CompiledCalls.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/network/NetworkClasses.h"
#include "Common/network/SocketCore.h"

// Handlers are called directly: compiled code waiting in a socket method
// takes what they leave unhandled, and network idle, polling on the
// runtime's own account, stops it with a barrier of its own.

namespace {

// The handler of the event for an object of the class (or a subclass).
void* HandlerOf(RuntimeObject* object, ObjectDefinition* definition, const ObjectHookTemplate& event)
{
    // A hook is looked up only on an object of the class whose table it comes from. A null object
    // fails here too, so FindObjectCode is never given one.
    if (!IsObjectOf(object, definition)) return nullptr;
    return FindObjectCode(object, event.hook);
}

}  // namespace

bool IsObjectOf(RuntimeObject* object, ObjectDefinition* definition)
{
    return object && RuntimeObjectIsa(object, LookupObjectDefinition(definition)) != 0;
}

void socketFireConnectedEvent(SocketControl* socket)
{
    RuntimeObject* object = &socket->core.header;
    if (void* handler = HandlerOf(object, TCPSocketClass(), TCPSocketHooks[kTCPSocketConnected]))
        CallEventHandler<void>(handler, object);
}

void socketFireDataReceivedEvent(SocketCoreControl* socket)
{
    RuntimeObject* object = &socket->header;
    if (void* handler = HandlerOf(object, SocketCoreClass(), SocketCoreHooks[kSocketDataAvailable]))
        CallEventHandler<void>(handler, object);
}

void socketFireSendCompleteEvent(SocketCoreControl* socket, unsigned char userAborted)
{
    RuntimeObject* object = &socket->header;
    // Whatever non-zero value the flag has, the handler receives exactly 1.
    if (void* handler = HandlerOf(object, SocketCoreClass(), SocketCoreHooks[kSocketSendComplete]))
        CallEventHandler<void>(handler, object, (int32_t)(userAborted != 0));
}

bool socketFireSendProgressEvent(SocketControl* socket, unsigned long sent, unsigned long left)
{
    RuntimeObject* object = &socket->core.header;
    void* handler = HandlerOf(object, TCPSocketClass(), TCPSocketHooks[kTCPSocketSendProgress]);
    if (!handler) return false;
    // Only the low byte of the returned word is the Boolean: 0x100 counts as false, 0x101 as true.
    return (CallEventHandler<int32_t>(handler, object, (int32_t)sent, (int32_t)left) & 0xFF) != 0;
}

void socketFireErrorEvent(SocketCoreControl* socket)
{
    // Without an engine socket the object keeps the code it had.
    if (socket->socket) socket->lastErrorCode = socket->socket->GetLastError();
    RuntimeObject* object = &socket->header;
    if (void* handler = HandlerOf(object, SocketCoreClass(), SocketCoreHooks[kSocketError]))
        CallEventHandler<void>(handler, object);
}

RuntimeObject* ServerSocketFireAddSocketEvent(ServerSocketControl* server)
{
    RuntimeObject* object = server ? &server->core.header : nullptr;
    RuntimeObject* added = nullptr;
    // The handler may drop the last other reference to the server, so the object is held until the
    // result is in hand.
    RuntimeLockObject(object);
    if (void* handler = HandlerOf(object, ServerSocketClass(), ServerSocketHooks[kServerSocketAddSocket]))
        added = CallEventHandler<RuntimeObject*>(handler, object);
    if (!added) RaiseNilObjectException();
    RuntimeUnlockObject(object);
    return added;
}

void ServerSocketFireErrorEvent(ServerSocketControl* server, long code)
{
    RuntimeObject* object = &server->core.header;
    // This handler gets the code as an argument, where a plain socket's Error handler has to read
    // it from the object.
    if (void* handler = HandlerOf(object, ServerSocketClass(), ServerSocketHooks[kServerSocketError]))
        CallEventHandler<void>(handler, object, (int32_t)code);
}
