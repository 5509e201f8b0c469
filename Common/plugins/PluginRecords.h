// The records a plug-in hands the runtime while it registers: static data
// in the plug-in's own memory, read (and in a few words written) by the
// runtime for the whole run. Plug-ins are compiled separately, so every
// layout here is a binary contract: 32-bit words and pointers, texts as
// NUL-terminated bytes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/StringStorage.h"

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

// The callbacks of a plug-in control, each given the control instance; a
// null word means the event is not passed on. Results are read from the
// low byte.
struct ZEFAcontrolCallbacks {
    void (*constructor)(RuntimeObject* instance);
    void (*destructor)(RuntimeObject* instance);
    void (*redraw)(RuntimeObject* instance, RuntimeObject* graphics);
    uint32_t (*mouseDown)(RuntimeObject* instance, int32_t x, int32_t y, int32_t modifiers);
    void (*mouseDrag)(RuntimeObject* instance, int32_t x, int32_t y);
    void (*mouseUp)(RuntimeObject* instance, int32_t x, int32_t y);
    void (*gainedFocus)(RuntimeObject* instance);
    void (*lostFocus)(RuntimeObject* instance);
    uint32_t (*keyDown)(RuntimeObject* instance, uint32_t character, uint32_t keyCode, uint32_t modifiers);
    void (*open)(RuntimeObject* instance);
    void (*close)(RuntimeObject* instance);
    void (*idle)(RuntimeObject* instance);
    void (*drawOffscreen)(RuntimeObject* instance, RuntimeObject* graphics);
    void (*specialBackground)(RuntimeObject* instance);
    void* unused[2];
    void (*mouseEnter)(RuntimeObject* instance);
    void (*mouseExit)(RuntimeObject* instance);
    void (*mouseMove)(RuntimeObject* instance, int32_t x, int32_t y);
    void (*stateChanged)(RuntimeObject* instance, uint32_t change);
    void (*action)(RuntimeObject* instance, int32_t code);
    void* (*controlHandle)(RuntimeObject* instance);
    uint32_t (*mouseWheel)(RuntimeObject* instance, int32_t x, int32_t y, int32_t delta);
};
static_assert(sizeof(ZEFAcontrolCallbacks) == 92, "plug-in control callbacks are 23 words");
static_assert(offsetof(ZEFAcontrolCallbacks, redraw) == 8 && offsetof(ZEFAcontrolCallbacks, keyDown) == 32 &&
                  offsetof(ZEFAcontrolCallbacks, specialBackground) == 52 &&
                  offsetof(ZEFAcontrolCallbacks, mouseEnter) == 64 &&
                  offsetof(ZEFAcontrolCallbacks, stateChanged) == 76 &&
                  offsetof(ZEFAcontrolCallbacks, controlHandle) == 84 &&
                  offsetof(ZEFAcontrolCallbacks, mouseWheel) == 88,
              "plug-in control callback offsets");

// Control flags.
enum : int32_t {
    kZEFAControlAcceptsFocus = 0x01,
    kZEFAControlFocusRing = 0x02,  // no effect on this platform
    kZEFAControlIsControl = 0x04,  // derives from Control, else RectControl
    kZEFAControlOpaque = 0x08,
    kZEFAControlOwnCursor = 0x20,
    kZEFAControlNoHIView = 0x80,  // no effect on this platform
};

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
    ZEFAcontrolCallbacks* callbacks;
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

// A property of a version-1 control record: no accessors of its own.
struct ZEFApropertyV1 {
    const char* group;
    const char* name;
    const char* type;
    int32_t flags;
    int32_t parameter;
};
static_assert(sizeof(ZEFApropertyV1) == 20 && offsetof(ZEFApropertyV1, parameter) == 16,
              "version-1 plug-in property record");

// A control class of interface version 1; converted to ZEFAcontrol at
// registration. Methods name their functions by export row.
struct ZEFAcontrolV1 {
    int32_t version;
    const char* name;
    int32_t dataSize;
    int32_t flags;
    int32_t reserved[2];
    ZEFApropertyV1* properties;
    int32_t propertyCount;
    ZEFAmethodDefinitionV1* methods;
    int32_t methodCount;
    ZEFAevent* events;
    int32_t eventCount;
    ZEFAcontrolCallbacks* callbacks;
    int32_t dataOffset;  // written
};
static_assert(sizeof(ZEFAcontrolV1) == 56, "version-1 plug-in control record is 56 bytes");
static_assert(offsetof(ZEFAcontrolV1, properties) == 24 && offsetof(ZEFAcontrolV1, methods) == 32 &&
                  offsetof(ZEFAcontrolV1, events) == 40 && offsetof(ZEFAcontrolV1, callbacks) == 48 &&
                  offsetof(ZEFAcontrolV1, dataOffset) == 52,
              "version-1 plug-in control record field offsets");

// A font style a plug-in reads from and gives to a Graphics object.
struct ZEFAfontStyle {
    int32_t reserved;    // neither read nor written
    stringStorage* font;  // the font name, owned by the record
    int32_t size;
    int32_t colour;  // 0xRRGGBB
    uint8_t bold;
    uint8_t italic;
    uint8_t underline;
    uint8_t unused;  // written as 0
};
static_assert(sizeof(ZEFAfontStyle) == 20 && offsetof(ZEFAfontStyle, font) == 4 &&
                  offsetof(ZEFAfontStyle, colour) == 12 && offsetof(ZEFAfontStyle, bold) == 16,
              "font style record");

// What a plug-in is told of a picture's pixels.
struct ZEFApictureDescription {
    int32_t kind;  // 0 none, 6 a GDK pixmap
    void* handle;  // the pixmap
    int32_t width;
    int32_t height;
    int32_t depth;
    uint8_t transparent;
};
static_assert(sizeof(ZEFApictureDescription) == 24 && offsetof(ZEFApictureDescription, depth) == 16 &&
                  offsetof(ZEFApictureDescription, transparent) == 20,
              "picture description record");
