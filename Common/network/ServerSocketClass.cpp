// The ServerSocket class: listens on a port and hands every connection to
// one of the TCPSocket objects its AddSocket handler supplied in advance
// (the pool of its listening engine socket).
#include "Common/controls/CaptionAndFont.h"
#include "Common/controls/ControlRouter.h"
#include "Common/files/FileClasses.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/RuntimeControl.h"
#include "Common/network/NetworkClasses.h"
#include "Common/network/ServerSocketPackage.h"
#include "Common/network/SocketAccess.h"
#include "Common/network/SocketEntryPoints.h"
#include "Common/network/SocketEvents.h"
#include "Common/network/TCPSocket.h"

namespace {

ServerSocketControl* AsServer(RuntimeObject* object)
{
    return reinterpret_cast<ServerSocketControl*>(object);
}

// Gives null for an object of another class, so the cast below only ever reads the layout it
// expects. It also gives null once the destructor has cleared core.socket, and callers test for
// both cases at once.
TCPSocket* ListeningSocketOf(RuntimeObject* object)
{
    if (!IsObjectOf(object, ServerSocketClass())) return nullptr;
    return static_cast<TCPSocket*>(AsServer(object)->core.socket);
}

void ConstructServerSocket(RuntimeObject* object)
{
    ServerSocketControl* server = AsServer(object);
    // Zero or a negative number becomes 1 before the engine socket exists. The property setters
    // apply no such floor and store what they are given.
    if (server->maximumSocketsConnected <= 0) server->maximumSocketsConnected = 1;
    if (server->minimumSocketsAvailable <= 0) server->minimumSocketsAvailable = 1;
    server->core.socket = CreateTCPSocket(reinterpret_cast<SocketControl*>(object), nullptr);
}

void DestroyServerSocket(RuntimeObject* object)
{
    // The order matters: closing finds the engine socket through core.socket, so it must come
    // before the disposal. Clearing the field last makes later lookups find nothing.
    ServerSocketClose(object);
    DisposeSocket(AsServer(object)->core.socket);
    AsServer(object)->core.socket = nullptr;
}

}  // namespace

extern "C" {

void ServerSocketListen(RuntimeObject* object)
{
    TCPSocket* socket = ListeningSocketOf(object);
    if (!socket) return;
    // Held until the end, so that the object outlives any application code that runs during the
    // close or the listen. The return above comes before the lock, which keeps lock and unlock
    // paired.
    RuntimeLockObject(object);
    // A new Listen starts from a new, empty pool.
    if (socket->GetLastError() || socket->mServing) CloseSocketObject(object);
    socket->Listen((unsigned long)AsServer(object)->core.port);
    RuntimeUnlockObject(object);
}

// Serves both StopListening and the destructor. Without an engine socket it does nothing, so a
// repeated call is harmless.
void ServerSocketClose(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (ListeningSocketOf(object)) CloseSocketObject(object);
}

int32_t serverSocketIsListening(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    TCPSocket* socket = ListeningSocketOf(object);
    return socket && socket->mServing ? 1 : 0;
}

void ServerSocketSetMinSockets(RuntimeObject* object, int32_t, int32_t count)
{
    QZ_ENTRY_FRAME();
    // Only the field changes here. A pool copies the minimum when it is constructed, so one built
    // with 2 keeps refilling below 2 after this is set to 5; the next pool takes the 5.
    if (object) AsServer(object)->minimumSocketsAvailable = count;
}

void ServerSocketSetMaxSockets(RuntimeObject* object, int32_t, int32_t count)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    AsServer(object)->maximumSocketsConnected = count;
    TCPSocket* socket = ListeningSocketOf(object);
    // The number is not kept by the pool: the call marks the listening socket's AddSocket event,
    // which leads to another look at how many sockets wait. Before a pool exists, storing the
    // field is all that happens.
    if (socket && socket->mPool) socket->mPool->SetMaxNumberOfConnections((unsigned long)count);
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The class description.

ObjectHookTemplate ServerSocketHooks[2] = {
    {0, "AddSocket", nullptr, "TCPSocket", nullptr, 0},
    {0, "Error", "ErrorCode As Integer", nullptr, nullptr, 0},
};

// Builds the description on the first call and returns the same static object afterwards. A filled
// className is the sign that it is built, which is why the name is set last.
ObjectDefinition* ServerSocketClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    // The table is static because the definition goes on pointing into it. Offsets taken from
    // SocketCoreControl hold for a server object too, since core lies at its start. A null setter
    // makes a property read-only.
    static ObjectInstanceTemplate properties[6] = {
        {0, "Port", &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(intSetter), offsetof(SocketCoreControl, port),
         0},
        {0, "MinimumSocketsAvailable", &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(ServerSocketSetMinSockets),
         offsetof(ServerSocketControl, minimumSocketsAvailable), 0},
        {0, "MaximumSocketsConnected", &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(ServerSocketSetMaxSockets),
         offsetof(ServerSocketControl, maximumSocketsConnected), 0},
        {0, "LocalAddress", &stringType, QZ_ACCESSOR(socketLocalAddressGetter), nullptr, nullptr, 0, 0},
        {0, "IsListening", &booleanType, QZ_ACCESSOR(serverSocketIsListening), nullptr, nullptr, 0, 0},
        {0, "NetworkInterface", nullptr, QZ_ACCESSOR(objGetter), QZ_ACCESSOR(objSetter),
         offsetof(SocketCoreControl, networkInterface), 0},
    };
    // Index 5 is the NetworkInterface row above; it must follow that row if the table is
    // reordered.
    properties[5].type = NetworkInterfaceClass();
    static PropertyMethod methods[2];
    SetUpMethod(methods[0], "Listen", nullptr, 0, nullptr, QZ_ACCESSOR(ServerSocketListen));
    SetUpMethod(methods[1], "StopListening", nullptr, 0, nullptr, QZ_ACCESSOR(ServerSocketClose));

    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.objectSize = sizeof(ServerSocketControl);
    definition.constructor = ConstructServerSocket;
    definition.destructor = DestroyServerSocket;
    SetCreatePane(&definition, NilCreatePane);
    FillHooks(&definition, ServerSocketHooks, 2);
    definition.SetPropertyListHead(FillInstances(properties, 6));
    definition.methods = FillMethods(methods, 2);
    definition.className = string("ServerSocket");
    return &definition;
}
