// The records a plug-in hands the runtime while it registers: static data
// in the plug-in's own memory, read (and in a few words written) by the
// runtime for the whole run. Plug-ins are compiled separately, so every
// layout here is a binary contract: 32-bit words and pointers, texts as
// NUL-terminated bytes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"

// A method: the function, the assignment half of an Assigns pair (or 0),
// the declaration text ("Name(params) As Type").
struct ZEFAmethodDefinition {
    void* function;  // kZEFAnoImplementation: none
    void* setter;
    const char* declaration;
};
static_assert(sizeof(ZEFAmethodDefinition) == 12, "plug-in method record is 12 bytes");
static_assert(offsetof(ZEFAmethodDefinition, function) == 0 && offsetof(ZEFAmethodDefinition, setter) == 4 &&
                  offsetof(ZEFAmethodDefinition, declaration) == 8,
              "plug-in method record field offsets");

// The function word of a method without an implementation; also the
// accessor word that asks for the runtime's generic field accessor.
#define kZEFAnoImplementation ((void*)(intptr_t)-1)

// Property flags.
enum : int32_t {
    kZEFAPropertyInvalidates = 0x01,  // redraw the control after a set
    kZEFAPropertyReadOnly = 0x02,
};

struct ZEFAproperty {
    const char* group;  // not read
    const char* name;
    const char* type;
    int32_t flags;      // the runtime ORs 0x2000 into it when it registers the property
    void* getter;       // function(instance, parameter); kZEFAnoImplementation: generic; 0: none
    void* setter;       // function(instance, parameter, value); likewise
    int32_t parameter;  // field offset in the plug-in data for the generic accessors
    int32_t reserved[3];
};
static_assert(sizeof(ZEFAproperty) == 40, "plug-in property record is 40 bytes");
static_assert(offsetof(ZEFAproperty, name) == 4 && offsetof(ZEFAproperty, type) == 8 &&
                  offsetof(ZEFAproperty, flags) == 12 && offsetof(ZEFAproperty, getter) == 16 &&
                  offsetof(ZEFAproperty, setter) == 20 && offsetof(ZEFAproperty, parameter) == 24 &&
                  offsetof(ZEFAproperty, reserved) == 28,
              "plug-in property record field offsets");

struct ZEFAevent {
    const char* declaration;
    void* hook;  // written: the event's ObjectHook, for GetEventInstance
};
static_assert(sizeof(ZEFAevent) == 8 && offsetof(ZEFAevent, hook) == 4, "plug-in event record");

// The plug-in's handler of an event its superclass declares.
struct ZEFAeventInstance {
    const char* name;
    void* function;
};
static_assert(sizeof(ZEFAeventInstance) == 8 && offsetof(ZEFAeventInstance, function) == 4,
              "plug-in event implementation record");

struct ZEFAclassDefinition {
    int32_t version;  // not read
    const char* name;
    const char* superName;  // null or "": a direct subclass of Object
    int32_t dataSize;
    int32_t dataOffset;  // written: where the plug-in data starts in an instance; 0 while not built
    RuntimeObjectHook constructor;  // function(instance), or null
    RuntimeObjectHook destructor;
    ZEFAproperty* properties;
    int32_t propertyCount;
    ZEFAmethodDefinition* methods;
    int32_t methodCount;
    ZEFAevent* events;
    int32_t eventCount;
    ZEFAeventInstance* eventInstances;
    int32_t eventInstanceCount;
    const char* interfaces;  // names separated by ",", or null
    int32_t reserved[4];
};
static_assert(sizeof(ZEFAclassDefinition) == 80, "plug-in class record is 80 bytes");
static_assert(offsetof(ZEFAclassDefinition, name) == 4 && offsetof(ZEFAclassDefinition, superName) == 8 &&
                  offsetof(ZEFAclassDefinition, dataSize) == 12 && offsetof(ZEFAclassDefinition, dataOffset) == 16 &&
                  offsetof(ZEFAclassDefinition, constructor) == 20 &&
                  offsetof(ZEFAclassDefinition, destructor) == 24 &&
                  offsetof(ZEFAclassDefinition, properties) == 28 &&
                  offsetof(ZEFAclassDefinition, propertyCount) == 32 &&
                  offsetof(ZEFAclassDefinition, methods) == 36 && offsetof(ZEFAclassDefinition, methodCount) == 40 &&
                  offsetof(ZEFAclassDefinition, events) == 44 && offsetof(ZEFAclassDefinition, eventCount) == 48 &&
                  offsetof(ZEFAclassDefinition, eventInstances) == 52 &&
                  offsetof(ZEFAclassDefinition, eventInstanceCount) == 56 &&
                  offsetof(ZEFAclassDefinition, interfaces) == 60 && offsetof(ZEFAclassDefinition, reserved) == 64,
              "plug-in class record field offsets");

// A module of global methods; an interface has the same four words.
struct ZEFAmoduleDefinition {
    int32_t version;  // not read
    const char* name;
    ZEFAmethodDefinition* methods;
    int32_t methodCount;
};
static_assert(sizeof(ZEFAmoduleDefinition) == 16 && offsetof(ZEFAmoduleDefinition, methods) == 8 &&
                  offsetof(ZEFAmoduleDefinition, methodCount) == 12,
              "plug-in module record");
typedef ZEFAmoduleDefinition ZEFAinterfaceDefinition;

// A row of a version-1 plug-in's export table; only the function is read.
struct ZEFAexport {
    int32_t reserved1;
    void* function;
    int32_t reserved2;
};
static_assert(sizeof(ZEFAexport) == 12 && offsetof(ZEFAexport, function) == 4, "plug-in export row");

// A global method of a version-1 plug-in: its function is a row of the
// export table.
struct ZEFAmethodDefinitionV1 {
    int32_t exportIndex;
    const char* declaration;
};
static_assert(sizeof(ZEFAmethodDefinitionV1) == 8 && offsetof(ZEFAmethodDefinitionV1, declaration) == 4,
              "version-1 plug-in method record");

// A control class, version 3 and above (version 4 adds the last three
// words). Its callbacks are the control pane's business.
struct ZEFAcontrol {
    int32_t version;
    const char* name;
    int32_t dataSize;
    int32_t flags;
    int32_t reserved[4];
    ZEFAproperty* properties;
    int32_t propertyCount;
    ZEFAmethodDefinition* methods;
    int32_t methodCount;
    ZEFAevent* events;
    int32_t eventCount;
    void* callbacks;
    int32_t dataOffset;  // written
    ZEFAeventInstance* eventInstances;
    int32_t eventInstanceCount;
    const char* interfaces;
};
static_assert(sizeof(ZEFAcontrol) == 76, "plug-in control record (version 4) is 76 bytes");
static_assert(offsetof(ZEFAcontrol, properties) == 32 && offsetof(ZEFAcontrol, propertyCount) == 36 &&
                  offsetof(ZEFAcontrol, methods) == 40 && offsetof(ZEFAcontrol, methodCount) == 44 &&
                  offsetof(ZEFAcontrol, events) == 48 && offsetof(ZEFAcontrol, callbacks) == 56 &&
                  offsetof(ZEFAcontrol, dataOffset) == 60 && offsetof(ZEFAcontrol, eventInstances) == 64 &&
                  offsetof(ZEFAcontrol, interfaces) == 72,
              "plug-in control record field offsets");
