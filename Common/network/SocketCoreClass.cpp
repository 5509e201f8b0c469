// The SocketCore class: the base of TCPSocket and UDPSocket, with what both
// share (Port, LocalAddress, LastErrorCode, IsConnected, NetworkInterface,
// Close, Poll, Purge, Connect) and the events DataAvailable, Error and
// SendComplete. Also the debugger's view of the sockets.
#include "Common/controls/CaptionAndFont.h"
#include "Common/controls/ControlRouter.h"
#include "Common/files/FileClasses.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/RuntimeControl.h"
#include "Common/network/NetworkClasses.h"
#include "Common/network/NetworkUtilities.h"
#include "Common/network/SocketAccess.h"
#include "Common/network/SocketEntryPoints.h"
#include "Common/network/SocketEvents.h"
#include "Common/network/TCPSocketPosix.h"
#include "Common/network/UDPSocket.h"

namespace {

// Passed to DisplayRuntimeError as the source name, together with the number each caller supplies
// (61 and 74 below). Those numbers belong to this name, not to positions here.
const char kAccessorsFile[] = "Common/New Socket Code/RuntimeSocketAccessors";

}  // namespace

// Reports a nil object, or a missing engine when needsEngine is set, as runtime error 4 and
// returns null, so each caller must test the result before using it. Without needsEngine the
// returned control may have a null socket field.
SocketCoreControl* CheckedSocketObject(RuntimeObject* object, long line, bool needsEngine)
{
    if (!object) {
        DisplayRuntimeError(4, kAccessorsFile, line, "ctl", nullptr);
        return nullptr;
    }
    SocketCoreControl* control = AsSocketObject(object);
    if (needsEngine && !control->socket) {
        DisplayRuntimeError(4, kAccessorsFile, line, "ctl->socket", nullptr);
        return nullptr;
    }
    return control;
}

// Ends the engine's work but leaves it attached to the object's socket field. A nil object or one
// without an engine is ignored.
void CloseSocketObject(RuntimeObject* object)
{
    SocketCore* socket = object ? AsSocketObject(object)->socket : nullptr;
    if (!socket) return;
    // The shutdown gives back the socket's own reference to its object: the
    // object must outlive the reset that follows.
    RuntimeLockObject(object);
    socket->Shutdown(false);
    // Must follow the shutdown: the base Reset clears mHoldsOwnerReference, the flag by which
    // Shutdown knows it has a reference to give back. In the other order that reference would
    // never be released.
    socket->Reset(true);
    // May drop the last reference, and the engine can go with its object: touch neither after
    // this.
    RuntimeUnlockObject(object);
}

extern "C" {

// The engine's bound port wins over the Port field. With the field at 0 and the engine bound to
// 50000 this gives 50000; when the engine answers -1, as the base does, it gives 0 from the field.
int32_t SocketPortGetter(RuntimeObject* object, int32_t)
{
    SocketCoreControl* control = CheckedSocketObject(object, 61, true);
    if (!control) return 0;
    const long bound = control->socket->ActualPortBoundTo();
    return bound == -1 ? control->port : (int32_t)bound;
}

// Changes only the object's field, so no engine is needed. A bound engine keeps its port, and the
// getter goes on reporting that one.
void SocketPortSetter(RuntimeObject* object, int32_t, int32_t port)
{
    if (SocketCoreControl* control = CheckedSocketObject(object, 74, false)) control->port = port;
}

// The address comes from the chosen interface, not from a connection, so no engine is needed. A
// nil object is treated like a nil NetworkInterface: index -1, the default interface.
stringStorage* socketLocalAddressGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    const int32_t index = object ? NetworkInterfaceIndex(AsSocketObject(object)->networkInterface) : -1;
    return DottedAddress(GetLocalIPAddress(index)).ExtractStringStorage();
}

// Reads the object's own field, not the engine's mLastError, so it also answers when there is no
// engine.
int32_t socketLastErrorCode(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    return object ? AsSocketObject(object)->lastErrorCode : 0;
}

int32_t SocketIsConnected(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    SocketCore* socket = object ? AsSocketObject(object)->socket : nullptr;
    return socket && socket->IsConnected() ? 1 : 0;
}

void socketClose(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    CloseSocketObject(object);
}

void socketPoll(RuntimeObject* object)
{
    SocketCore* socket = object ? AsSocketObject(object)->socket : nullptr;
    if (!socket) return;
    // Handlers run by the poll may release the object; this reference keeps it alive until Poll
    // has returned.
    RuntimeLockObject(object);
    socket->Poll();
    RuntimeUnlockObject(object);
}

void SocketPurge(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (SocketCore* socket = object ? AsSocketObject(object)->socket : nullptr) socket->Purge();
}

// The kind of object decides: a TCP engine is prepared and connected to Address and Port, a
// UDPSocket is bound, and anything else is left alone. The object is held throughout, as in
// socketPoll.
void SocketConnect(RuntimeObject* object)
{
    if (!object || !AsSocketObject(object)->socket) return;
    RuntimeLockObject(object);
    if (TCPSocket* tcp = TCPEngineOf(object)) {
        PrepareTCPSocketObject(object, tcp);
        string address(reinterpret_cast<SocketControl*>(object)->address);
        if (address == "localhost") address = string("127.0.0.1");
        tcp->Connect(address, AsSocketObject(object)->port);
    } else if (IsObjectOf(object, UDPSocketClass())) {
        // Cleared before the bind, because clearing it afterwards would wipe out a code set during
        // the bind.
        AsSocketObject(object)->lastErrorCode = 0;
        UDPSocketBind(object);
    }
    RuntimeUnlockObject(object);
}

int32_t DebuggerSocketCount()
{
    QZ_ENTRY_FRAME();
    int32_t count = 0;
    for (unsigned long i = 0; i < gSocketList.count; ++i) count += gSocketList.items[i]->mOwner != nullptr;
    return count;
}

// Counts only sockets with an owner, as DebuggerSocketCount does. With the list A, an ownerless
// socket, B, index 1 drops to 0 at A, stays 0 at the ownerless one and finds B. An index past the
// last gives nil, which can happen when the list shrinks after the count. The caller must release
// the reference taken here.
RuntimeObject* DebuggerSocketLookup(int32_t index)
{
    QZ_ENTRY_FRAME();
    for (unsigned long i = 0; i < gSocketList.count; ++i) {
        SocketCoreControl* owner = gSocketList.items[i]->mOwner;
        if (!owner || index-- != 0) continue;
        RuntimeLockObject(&owner->header);
        return &owner->header;
    }
    return nullptr;
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The class description.

ObjectHookTemplate SocketCoreHooks[3] = {
    {0, "DataAvailable", nullptr, nullptr, nullptr, 0},
    {0, "Error", nullptr, nullptr, nullptr, 0},
    {0, "SendComplete", "userAborted As Boolean", nullptr, nullptr, 0},
};

// The values are text and must be kept equal to the error enum in SocketCore.h.
ObjectConstantTemplate SocketErrorConstants[7] = {
    {0, "OpenDriverError", 1, "100"},  {0, "LostConnection", 1, "102"},    {0, "NameResolutionError", 1, "103"},
    {0, "AddressInUseError", 1, "105"}, {0, "InvalidStateError", 1, "106"}, {0, "InvalidPortError", 1, "107"},
    {0, "OutOfMemoryError", 1, "108"},
};

// Builds the description on the first call and returns the same one afterwards. A non-empty
// className marks it as built, which is why the name is set only after the other fields.
ObjectDefinition* SocketCoreClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    // The three properties with no setter are read-only. NetworkInterface goes through the generic
    // accessors, which find the field by the byte offset given here (36).
    static ObjectInstanceTemplate properties[5] = {
        {0, "Port", &integerType, QZ_ACCESSOR(SocketPortGetter), QZ_ACCESSOR(SocketPortSetter), 0, 0},
        {0, "LocalAddress", &stringType, QZ_ACCESSOR(socketLocalAddressGetter), nullptr, nullptr, 0, 0},
        {0, "LastErrorCode", &integerType, QZ_ACCESSOR(socketLastErrorCode), nullptr, nullptr, 0, 0},
        {0, "IsConnected", &booleanType, QZ_ACCESSOR(SocketIsConnected), nullptr, nullptr, 0, 0},
        {0, "NetworkInterface", nullptr, QZ_ACCESSOR(objGetter), QZ_ACCESSOR(objSetter),
         offsetof(SocketCoreControl, networkInterface), 0},
    };
    properties[4].type = NetworkInterfaceClass();
    static PropertyMethod methods[4];
    SetUpMethod(methods[0], "Close", nullptr, 0, nullptr, QZ_ACCESSOR(socketClose));
    SetUpMethod(methods[1], "Poll", nullptr, 0, nullptr, QZ_ACCESSOR(socketPoll));
    SetUpMethod(methods[2], "Purge", nullptr, 0, nullptr, QZ_ACCESSOR(SocketPurge));
    SetUpMethod(methods[3], "Connect", nullptr, 0, nullptr, QZ_ACCESSOR(SocketConnect));

    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.objectSize = sizeof(SocketCoreControl);
    SetCreatePane(&definition, NilCreatePane);
    FillHooks(&definition, SocketCoreHooks, 3);
    definition.SetPropertyListHead(FillInstances(properties, 5));
    definition.methods = FillMethods(methods, 4);
    FillConstants(&definition, SocketErrorConstants, 7);
    definition.className = string("SocketCore");
    AddClassRelocEntry("DebuggerSocketCount", (void*)DebuggerSocketCount);
    AddClassRelocEntry("DebuggerSocketLookup", (void*)DebuggerSocketLookup);
    return &definition;
}
