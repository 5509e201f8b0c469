// The NetworkInterface class: one of the machine's IPv4 interfaces by
// index, as System.GetNetworkInterface hands it out and the socket classes
// read it (the index right after the object header; -1 is the default
// interface, which is the first). Its properties are read from the system
// on every access.
#include "Common/files/FileClasses.h"
#include "Common/files/SystemEntryPoints.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/network/NetworkUtilities.h"
#include "Common/network/SocketControls.h"
#include "Universal/FailedAssertion.h"

#define QZ_ACCESSOR(function) (void*)function, #function

namespace {

const char kSystemSource[] = "Common/RunSystem";

struct NetworkInterfaceObject {
    RuntimeObject header;
    int32_t index;
};
static_assert(sizeof(NetworkInterfaceObject) == 28 && offsetof(NetworkInterfaceObject, index) == 24,
              "a NetworkInterface is its header and its index");

// The object's index; a nil object is reported.
bool IndexOf(RuntimeObject* object, long line, int32_t& index)
{
    if (!object) {
        DisplayRuntimeError(4, kSystemSource, line, "networkInterfaceObject", nullptr);
        return false;
    }
    index = NetworkInterfaceIndex(object);
    return true;
}

stringStorage* AddressText(uint32_t address)
{
    return DottedAddress(address).ExtractStringStorage();
}

}  // namespace

extern "C" {

RuntimeObject* GetNetworkInterfaceObject(RuntimeObject*, int32_t index)
{
    const long count = GetNetworkInterfaceCount();
    if (index < -1 || index > count - 1) {
        RaiseOutOfBoundsException();
        return nullptr;
    }
    // Making it raised NilObjectException when no memory was left: that is
    // all the lookup gives.
    RuntimeObject* object = CreateInstance(NetworkInterfaceClass());
    if (!object) return nullptr;
    reinterpret_cast<NetworkInterfaceObject*>(object)->index = index;
    return object;
}

stringStorage* SystemGetMACAddress(RuntimeObject* object, int32_t)
{
    int32_t index;
    return IndexOf(object, __LINE__, index) ? GetMACAddress(index).ExtractStringStorage() : nullptr;
}

stringStorage* SystemGetIPAddress(RuntimeObject* object, int32_t)
{
    int32_t index;
    return IndexOf(object, __LINE__, index) ? AddressText(GetLocalIPAddress(index)) : nullptr;
}

stringStorage* SystemGetSubnetMask(RuntimeObject* object, int32_t)
{
    int32_t index;
    return IndexOf(object, __LINE__, index) ? AddressText(GetNetworkInterfaceSubnetMask(index)) : nullptr;
}

// The constructor leaves the index at 0.
void NetworkInterfaceCtor(RuntimeObject*)
{
    QZ_ENTRY_FRAME();
}

}  // extern "C"

ObjectDefinition* NetworkInterfaceClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[3] = {
        {5, "MACAddress", &stringType, QZ_ACCESSOR(SystemGetMACAddress), nullptr, nullptr, 0, 0},
        {5, "IPAddress", &stringType, QZ_ACCESSOR(SystemGetIPAddress), nullptr, nullptr, 0, 0},
        {5, "SubnetMask", &stringType, QZ_ACCESSOR(SystemGetSubnetMask), nullptr, nullptr, 0, 0},
    };
    static PropertyMethod methods[1];
    SetUpMethod(methods[0], "NetworkInterface", nullptr, 0, nullptr, QZ_ACCESSOR(NetworkInterfaceCtor), 0x4004);

    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.objectSize = sizeof(NetworkInterfaceObject);
    definition.SetPropertyListHead(FillInstances(properties, 3));
    definition.methods = FillMethods(methods, 1);
    definition.className = string("NetworkInterface");
    return &definition;
}
