// The object header and the run-time class record. Compiled images, plug-ins
// and the debugger read both directly at fixed byte offsets, so their layouts
// are a contract: do not reorder, resize or add fields.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Universal/StringStorage.h"

struct RuntimeClass;
struct RuntimeObject;

// Construct, destroy and finalize hooks: function(object), plain cdecl.
typedef void (*RuntimeObjectHook)(RuntimeObject* object);

// An entry of a method, event, static-method or interface method table:
// a function (for events: the compiled handler, or null when the event is
// not implemented) and its name (event name, link name, or null).
struct RuntimeTableEntry {
    void* function;
    stringStorage* name;
};
static_assert(sizeof(RuntimeTableEntry) == 8, "table entries are two words");
static_assert(offsetof(RuntimeTableEntry, function) == 0 && offsetof(RuntimeTableEntry, name) == 4,
              "table entries are function, name");

// An entry of the property table: the property's link name (name%code), the
// parameter word handed to the accessors, getter and setter.
struct RuntimePropertyEntry {
    stringStorage* linkName;
    int32_t parameter;
    void* getter;
    void* setter;
};
static_assert(sizeof(RuntimePropertyEntry) == 16, "property entries are four words");
static_assert(offsetof(RuntimePropertyEntry, linkName) == 0 &&
                  offsetof(RuntimePropertyEntry, parameter) == 4 &&
                  offsetof(RuntimePropertyEntry, getter) == 8 &&
                  offsetof(RuntimePropertyEntry, setter) == 12,
              "property entries are link name, parameter, getter, setter");

// An interface the class implements: the interface class, the number of
// entries of the method table the object uses for it, and that table.
struct RuntimeInterfaceEntry {
    RuntimeClass* interfaceClass;
    int32_t methodCount;
    RuntimeTableEntry* methodTable;
};
static_assert(sizeof(RuntimeInterfaceEntry) == 12, "interface entries are three words");
static_assert(offsetof(RuntimeInterfaceEntry, interfaceClass) == 0 &&
                  offsetof(RuntimeInterfaceEntry, methodCount) == 4 &&
                  offsetof(RuntimeInterfaceEntry, methodTable) == 8,
              "interface entries are class, count, table");

// The 24-byte header at the start of every language object; instance fields
// follow it.
struct RuntimeObject {
    RuntimeTableEntry* methodTable;  // the class's method table
    RuntimeClass* objectClass;
    RuntimeTableEntry* eventTable;   // the class's, or a table of the object's own
    int32_t refCount;                // 1 after creation; 0: never counted
    RuntimeObject* newer;            // live list: next newer object (null: newest)
    RuntimeObject* older;            // live list: next older object (null: oldest)
};
static_assert(sizeof(RuntimeObject) == 24, "object header is 24 bytes");
static_assert(offsetof(RuntimeObject, methodTable) == 0 && offsetof(RuntimeObject, objectClass) == 4 &&
                  offsetof(RuntimeObject, eventTable) == 8 && offsetof(RuntimeObject, refCount) == 12 &&
                  offsetof(RuntimeObject, newer) == 16 && offsetof(RuntimeObject, older) == 20,
              "object header field offsets");

// The run-time class: a 68-byte header, then in the same block the interface
// entries, the method table, the event table, the static-method table and
// the property table; the four table pointers point into the block.
struct RuntimeClass {
    RuntimeClass* superclass;  // null for a root class
    stringStorage* name;       // set by whoever fills in the class
    RuntimeClass* previousClass;  // the class list, newest first
    int32_t instanceSize;      // header included
    int32_t isAnInterface;
    RuntimeObjectHook constructHook;
    RuntimeObjectHook destroyHook;
    RuntimeObjectHook finalizeHook;
    int32_t methodCount;
    RuntimeTableEntry* methodTable;
    int32_t eventCount;
    RuntimeTableEntry* eventTable;  // indexed by the events' hook indexes
    int32_t staticMethodCount;
    RuntimeTableEntry* staticMethodTable;
    int32_t propertyCount;
    RuntimePropertyEntry* propertyTable;
    int32_t interfaceCount;

    // The interface entries, inline after the header.
    RuntimeInterfaceEntry* interfaces() { return reinterpret_cast<RuntimeInterfaceEntry*>(this + 1); }
    const RuntimeInterfaceEntry* interfaces() const
    {
        return reinterpret_cast<const RuntimeInterfaceEntry*>(this + 1);
    }
};
static_assert(sizeof(RuntimeClass) == 68, "class record header is 68 bytes");
static_assert(offsetof(RuntimeClass, superclass) == 0 && offsetof(RuntimeClass, name) == 4 &&
                  offsetof(RuntimeClass, previousClass) == 8 &&
                  offsetof(RuntimeClass, instanceSize) == 12 &&
                  offsetof(RuntimeClass, isAnInterface) == 16 &&
                  offsetof(RuntimeClass, constructHook) == 20 &&
                  offsetof(RuntimeClass, destroyHook) == 24 &&
                  offsetof(RuntimeClass, finalizeHook) == 28,
              "class record: links, size and hooks");
static_assert(offsetof(RuntimeClass, methodCount) == 32 && offsetof(RuntimeClass, methodTable) == 36 &&
                  offsetof(RuntimeClass, eventCount) == 40 && offsetof(RuntimeClass, eventTable) == 44 &&
                  offsetof(RuntimeClass, staticMethodCount) == 48 &&
                  offsetof(RuntimeClass, staticMethodTable) == 52 &&
                  offsetof(RuntimeClass, propertyCount) == 56 &&
                  offsetof(RuntimeClass, propertyTable) == 60 &&
                  offsetof(RuntimeClass, interfaceCount) == 64,
              "class record: counts and tables");

// Entry points for compiled code (plain cdecl; Booleans as 0/1 in EAX).
extern "C" {

// A zeroed class record with room for the given table sizes, the
// superclass's entries copied in, linked into the class list. Null (and
// NilObjectException) when memory runs out.
RuntimeClass* RuntimeNewClass(RuntimeClass* superclass, int32_t methodCount, int32_t interfaceCount,
                              int32_t eventCount, int32_t staticMethodCount, int32_t propertyCount);
// A table of `count` entries, not cleared; null (and NilObjectException)
// when memory runs out.
RuntimeTableEntry* RuntimeNewVtable(int32_t count);
// A new object with one reference, its construct hooks run root first.
RuntimeObject* RuntimeNewObject(RuntimeClass* objectClass);
void RuntimeLockObject(RuntimeObject* object);
void RuntimeUnlockObject(RuntimeObject* object);
// The assignment of an object reference: locks `newObject`, then unlocks
// `oldObject`; nothing when they are the same.
void RuntimeLockUnlockObjects(RuntimeObject* newObject, RuntimeObject* oldObject);
int32_t RuntimeObjectIsa(RuntimeObject* object, RuntimeClass* objectClass);
// The object with one more reference when it is of the class; otherwise
// IllegalCastException and null. Null stays null without an exception.
RuntimeObject* RuntimeCheckCast(RuntimeObject* object, RuntimeClass* objectClass);
// The object's method table for the interface, or 0 (with an exception).
RuntimeTableEntry* RuntimeLookupInterfaceVtable(RuntimeObject* object, RuntimeClass* interfaceClass);
RuntimeClass* RuntimeClassOf(RuntimeObject* object);

}

// What RuntimeLockObject does, for hot paths that hand back a reference
// and would otherwise make a call for it.
inline void LockObjectReference(RuntimeObject* object)
{
    if (object && object->refCount != 0) ++object->refCount;
}

// Lists and counts kept by the object model (for the debugger and dumps).
RuntimeClass* GetClassListHead();
RuntimeObject* GetActiveObjectListHead();
long CountAllocatedObjects();
// Called with every object that is freed; null removes it.
typedef void (*ObjectDestructionMonitor)(RuntimeObject* object);
void SetObjectDestructionMonitor(ObjectDestructionMonitor monitor);
