// Type tests of objects: IsA, checked casts and the lookup of the method
// table an object uses for an interface.
#include "Common/kernel/RuntimeObject.h"

#include "Common/kernel/ExceptionRaising.h"

namespace {

// The last entry for the interface: when a class implements an interface
// again below a superclass that already does, its own table comes last.
RuntimeInterfaceEntry* FindInterfaceEntry(RuntimeClass* cls, RuntimeClass* interfaceClass)
{
    RuntimeInterfaceEntry* found = nullptr;
    if (!cls) return nullptr;
    RuntimeInterfaceEntry* entries = cls->interfaces();
    for (int32_t i = 0; i < cls->interfaceCount; ++i) {
        if (entries[i].interfaceClass == interfaceClass) found = &entries[i];
    }
    return found;
}

}  // namespace

extern "C" int32_t RuntimeObjectIsa(RuntimeObject* object, RuntimeClass* objectClass)
{
    if (!object) return 0;
    if (!objectClass) return 1;
    if (objectClass->isAnInterface) return FindInterfaceEntry(object->objectClass, objectClass) != nullptr;
    for (RuntimeClass* c = object->objectClass; c; c = c->superclass) {
        if (c == objectClass) return 1;
    }
    return 0;
}

extern "C" RuntimeObject* RuntimeCheckCast(RuntimeObject* object, RuntimeClass* objectClass)
{
    if (!object) return nullptr;
    // Compiled code always names a class; without one the object passes
    // unchecked and, as nothing was cast, without a new reference.
    if (!objectClass) return object;
    if (RuntimeObjectIsa(object, objectClass)) {
        RuntimeLockObject(object);
        return object;
    }
    RaiseIllegalCastException();
    return nullptr;
}

extern "C" RuntimeTableEntry* RuntimeLookupInterfaceVtable(RuntimeObject* object, RuntimeClass* interfaceClass)
{
    if (!object || !interfaceClass) {
        RaiseNilObjectException();
        return nullptr;
    }
    RuntimeInterfaceEntry* entry =
        interfaceClass->isAnInterface ? FindInterfaceEntry(object->objectClass, interfaceClass) : nullptr;
    if (!entry) {
        RaiseIllegalCastException();
        return nullptr;
    }
    return entry->methodTable;
}
