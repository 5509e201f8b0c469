// The UDPSocket class (datagrams to and from any address, broadcast and
// multicast) and the Datagram class it reads and writes.
#include <string.h>

#include "Common/controls/CaptionAndFont.h"
#include "Common/controls/ControlRouter.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/RuntimeControl.h"
#include "Common/network/NetworkClasses.h"
#include "Common/network/SocketAccess.h"
#include "Common/network/SocketEntryPoints.h"
#include "Common/network/SocketEvents.h"
#include "Common/network/UDPSocketPosix.h"
#include "Universal/FailedAssertion.h"

namespace {

// The cast checks nothing, so the caller must already know the object is a UDPSocket; UDPEngineOf
// is where the class is tested.
UDPSocketControl* AsUDPObject(RuntimeObject* object)
{
    return reinterpret_cast<UDPSocketControl*>(object);
}

DatagramObject* AsDatagram(RuntimeObject* object)
{
    return reinterpret_cast<DatagramObject*>(object);
}

void ConstructUDPSocket(RuntimeObject* object)
{
    UDPSocketControl* control = AsUDPObject(object);
    control->core.socket = CreateUDPSocket(control, nullptr);
    // These two defaults are only kept in the control for now. The engine's setters return early
    // while no port is bound, so UDPSocketBind hands the values over once the socket is open.
    control->routerHops = 1;
    control->sendToSelf = 1;
}

void DestroyUDPSocket(RuntimeObject* object)
{
    DisposeSocket(AsUDPObject(object)->core.socket);
    // With the pointer cleared, UDPEngineOf gives null and the entry points that test its result
    // do nothing, instead of reaching a disposed engine.
    AsUDPObject(object)->core.socket = nullptr;
}

void DestroyDatagram(RuntimeObject* object)
{
    if (!object) {
        DisplayRuntimeError(4, "Common/New Socket Code/RuntimeSocketAccessors", 880, "d", nullptr);
        return;
    }
    DatagramObject* datagram = AsDatagram(object);
    // The datagram gives up its own reference to each string; the fields are then nulled so that
    // neither still points at storage that may be gone.
    stringStorage::RemoveReference(datagram->address);
    stringStorage::RemoveReference(datagram->data);
    datagram->address = nullptr;
    datagram->data = nullptr;
}

// The port a text of decimal digits names; -1, a port the socket refuses,
// for any other text and for a number past the highest port.
int32_t PortOfText(const char* digits, const char* end)
{
    // Text that ends at the colon, such as "host:", has no digits and counts as a bad port, not as
    // port 0.
    if (digits == end) return -1;
    long port = 0;
    for (const char* at = digits; at < end; ++at) {
        if (*at < '0' || *at > '9') return -1;
        port = port * 10 + (*at - '0');
        // Testing the limit after each digit keeps the number small, so a very long run of digits
        // cannot overflow. "8080" passes through 8, 80, 808 and 8080.
        if (port > kHighestPort) return -1;
    }
    return (int32_t)port;
}

// "host:port" split at its one colon; false for any other text.
bool SplitHostAndPort(const string& text, string& host, int32_t& port)
{
    const char* all = text.CString();
    const char* end = all + text.Length();
    const char* colon = strchr(all, ':');
    // A second colon, as in an IPv6 address, makes the text something other than host and port,
    // and it is then left whole.
    if (!colon || strchr(colon + 1, ':')) return false;
    host = left(text, colon - all);
    port = PortOfText(colon + 1, end);
    return true;
}

}  // namespace

UDPSocket* UDPEngineOf(RuntimeObject* object)
{
    // The class test comes before the downcast, because the static_cast would accept the engine of
    // another kind of socket. The result can also be null for a UDPSocket whose engine is gone.
    if (!IsObjectOf(object, UDPSocketClass())) return nullptr;
    return static_cast<UDPSocket*>(AsSocketObject(object)->socket);
}

void UDPSocketBind(RuntimeObject* object)
{
    UDPSocket* socket = UDPEngineOf(object);
    if (!socket) return;
    UDPSocketControl* control = AsUDPObject(object);
    // The engine's Open starts with a Reset that forgets the descriptor without closing it, so an
    // earlier binding must be closed first or its descriptor would leak.
    CloseSocketObject(object);
    socket->Open((unsigned long)control->core.port);
    // Open returns nothing: a failure has already been reported as an Error event, and the
    // connected state is what tells the outcome here.
    if (!socket->IsConnected()) return;
    // Multicast options belong to the descriptor, and each bind makes a new one, so the control's
    // stored values are applied again every time.
    socket->SetMulticastLoopback(control->sendToSelf);
    socket->SetMulticastTTL((unsigned long)control->routerHops);
}

extern "C" {

void UDPSocketRouterHops(RuntimeObject* object, int32_t, int32_t hops)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    // The value is stored before the engine is tried. On an unbound socket the engine ignores the
    // call, and the stored number takes effect at the next UDPSocketBind.
    AsUDPObject(object)->routerHops = hops;
    if (UDPSocket* socket = UDPEngineOf(object)) socket->SetMulticastTTL((unsigned long)hops);
}

void UDPSocketSetLoopback(RuntimeObject* object, int32_t, int32_t on)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    // Stored first for the same reason as the router hops: the next bind reads it from the
    // control.
    AsUDPObject(object)->sendToSelf = (uint8_t)on;
    if (UDPSocket* socket = UDPEngineOf(object)) socket->SetMulticastLoopback((uint8_t)on);
}

int32_t PacketsAvailableGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    UDPSocket* socket = UDPEngineOf(object);
    return socket ? (int32_t)socket->PacketsAvailable() : 0;
}

stringStorage* UDPSocketGetBroadcast(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    UDPSocket* socket = UDPEngineOf(object);
    return socket ? socket->GetBroadcastAddress().ExtractStringStorage() : nullptr;
}

int32_t UDPSocketPacketsLeftToSend(RuntimeObject* object, int32_t)
{
    if (!CheckedSocketObject(object, 760, false)) return 0;
    UDPSocket* socket = UDPEngineOf(object);
    return socket ? (int32_t)socket->PacketsLeftToSend() : 0;
}

int32_t SocketJoinMulticastGroup(RuntimeObject* object, stringStorage* group)
{
    UDPSocket* socket = UDPEngineOf(object);
    if (!socket) return 0;
    // The lock holds the object during the engine call. A failed join runs the event pass before
    // it returns, and the object is still needed afterwards.
    RuntimeLockObject(object);
    const bool joined = socket->JoinMulticastGroup(string(group));
    RuntimeUnlockObject(object);
    return joined ? 1 : 0;
}

void SocketLeaveMulticastGroup(RuntimeObject* object, stringStorage* group)
{
    UDPSocket* socket = UDPEngineOf(object);
    if (!socket) return;
    RuntimeLockObject(object);
    socket->LeaveMulticastGroup(string(group));
    RuntimeUnlockObject(object);
}

void UDPSocketWrite(RuntimeObject* object, stringStorage* address, stringStorage* data)
{
    QZ_ENTRY_FRAME();
    // A temporary Datagram object lets both forms of Write share one path. No port is set on it,
    // so the port comes from the address text or from the control.
    RuntimeObject* datagram = CreateInstance(DatagramClassLookup());
    if (!datagram) return;
    stringSetter(datagram, offsetof(DatagramObject, address), address);
    stringSetter(datagram, offsetof(DatagramObject, data), data);
    UDPSocketWriteDatagram(object, datagram);
    // Drops the reference that came with CreateInstance. The engine was given a separate Datagram,
    // so nothing queued depends on this object.
    RuntimeUnlockObject(datagram);
}

void UDPSocketWriteDatagram(RuntimeObject* object, RuntimeObject* datagramObject)
{
    UDPSocket* socket = UDPEngineOf(object);
    if (!socket || !datagramObject) return;
    DatagramObject* datagram = AsDatagram(datagramObject);
    string address(datagram->address);
    int32_t port = AsUDPObject(object)->core.port;
    string host;
    int32_t fieldPort;
    if (datagram->port != 0)
        port = datagram->port;
    else if (SplitHostAndPort(address, host, fieldPort)) {
        port = fieldPort;
        address = host;
    }
    const string data(datagram->data);
    RuntimeLockObject(object);
    // The engine takes over the new Datagram and deletes it whether it is sent or refused, so it
    // must not be touched after this call. The length is passed along because the payload may
    // contain NUL bytes.
    socket->Send(new Datagram(address.CString(), port, data.CString(), data.Length()));
    RuntimeUnlockObject(object);
}

RuntimeObject* UDPReadDatagram(RuntimeObject* object, RuntimeObject* encoding)
{
    QZ_ENTRY_FRAME();
    UDPSocket* socket = UDPEngineOf(object);
    // Read takes the datagram off the queue and makes the caller its owner, hence the delete
    // below, which also runs when no result object could be created.
    Datagram* received = socket ? socket->Read() : nullptr;
    if (!received) return nullptr;
    RuntimeObject* result = CreateInstance(DatagramClassLookup());
    if (result) {
        DatagramObject* datagram = AsDatagram(result);
        // The payload is converted by length, since it may hold NUL bytes; the address is an
        // ordinary NUL-terminated text.
        datagram->data = LabelledText(StringFromBytes(received->data, received->length, kEncodingUnknown), encoding);
        datagram->address = LabelledText(string(received->address), encoding);
        datagram->port = (int32_t)received->port;
    }
    delete received;
    return result;
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The class descriptions.

ObjectDefinition* UDPSocketClass()
{
    static ObjectDefinition definition;
    // A filled-in class name marks the description as complete, so the set-up below runs once and
    // later calls return the same definition.
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[5] = {
        {0, "RouterHops", &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(UDPSocketRouterHops),
         offsetof(UDPSocketControl, routerHops), 0},
        {0, "SendToSelf", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(UDPSocketSetLoopback),
         offsetof(UDPSocketControl, sendToSelf), 0},
        {0, "PacketsAvailable", &integerType, QZ_ACCESSOR(PacketsAvailableGetter), nullptr, nullptr, 0, 0},
        {0, "BroadcastAddress", &stringType, QZ_ACCESSOR(UDPSocketGetBroadcast), nullptr, nullptr, 0, 0},
        {0, "PacketsLeftToSend", &integerType, QZ_ACCESSOR(UDPSocketPacketsLeftToSend), nullptr, nullptr, 0, 0},
    };
    static ObjectParameterTemplate groupParameter[1] = {
        {"Group", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    static ObjectParameterTemplate writeParameters[2] = {
        {"Address", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"Data", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    static ObjectParameterTemplate datagramParameter[1] = {
        {"data", nullptr, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    // The parameter type is the result of a call that builds the Datagram description, so it is
    // filled in here and the table above starts with null.
    datagramParameter[0].parameterType = DatagramClassLookup();
    static PropertyMethod methods[5];
    SetUpMethod(methods[0], "JoinMulticastGroup", groupParameter, 1, &booleanType,
                QZ_ACCESSOR(SocketJoinMulticastGroup));
    SetUpMethod(methods[1], "LeaveMulticastGroup", groupParameter, 1, nullptr,
                QZ_ACCESSOR(SocketLeaveMulticastGroup));
    // The two Write methods share a name and differ in their parameters: address and data as
    // strings, or one Datagram.
    SetUpMethod(methods[2], "Write", writeParameters, 2, nullptr, QZ_ACCESSOR(UDPSocketWrite));
    SetUpMethod(methods[3], "Write", datagramParameter, 1, nullptr, QZ_ACCESSOR(UDPSocketWriteDatagram));
    SetUpMethod(methods[4], "Read", SocketStreamParameters().encoding, 1, DatagramClassLookup(), QZ_ACCESSOR(UDPReadDatagram));

    definition.super = SocketCoreClass();
    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.objectSize = sizeof(UDPSocketControl);
    definition.constructor = ConstructUDPSocket;
    definition.destructor = DestroyUDPSocket;
    SetCreatePane(&definition, NilCreatePane);
    // The count must match the array above, as must the one for the methods; an entry added to
    // either needs both its array size and its count raised.
    definition.SetPropertyListHead(FillInstances(properties, 5));
    definition.methods = FillMethods(methods, 5);
    // Set last, because the test at the top takes a non-empty name to mean that every other field
    // is ready.
    definition.className = string("UDPSocket");
    return &definition;
}

ObjectDefinition* DatagramClassLookup()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    // These are plain stored fields with the general getters and setters. Changing them touches no
    // socket; they are read when the object is passed to Write.
    static ObjectInstanceTemplate properties[3] = {
        {0, "Address", &stringType, QZ_ACCESSOR(stringGetter), QZ_ACCESSOR(stringSetter),
         offsetof(DatagramObject, address), 0},
        {0, "Data", &stringType, QZ_ACCESSOR(stringGetter), QZ_ACCESSOR(stringSetter),
         offsetof(DatagramObject, data), 0},
        {0, "Port", &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(intSetter), offsetof(DatagramObject, port),
         0},
    };
    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.objectSize = sizeof(DatagramObject);
    definition.destructor = DestroyDatagram;
    definition.SetPropertyListHead(FillInstances(properties, 3));
    definition.className = string("Datagram");
    return &definition;
}
