// Class descriptions: how every framework class, interface and module is
// described once at start-up, the type records of properties and
// parameters, the member records a description lists, the static template
// records the class builders fill, and the text forms derived from them.
//
// Compiled images find framework members only through link names built
// from these records (name%returncode%o<Class>paramcodes for methods,
// name%code for properties), so those texts must not change.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/QZString.h"

class ObjectDefinition;
class ObjectHook;

// ---------------------------------------------------------------------------
// Types. Every type record starts with its kind.

enum PropertyTypeKind : int32_t {
    kBuiltinTypeKind = 0,
    kArrayTypeKind = 1,
    kNamedTypeKind = 2,  // a named type without record of its own
    kClassTypeKind = 3,  // an ObjectDefinition
};

struct PropertyType {
    int32_t kind;

    // The type's source name: a built-in's name, an array's element name
    // followed by "()", a class's name.
    string GetName() const;
    // The type's code in link names (s i b f d c p z l w, a<code>, o<Name>).
    string BuildLinkNameTypeCode() const;
};

// The operations a built-in type carries, on a property value held in one
// 32-bit word (a Single as its bits, a String as its stringStorage).
typedef string (*PropertyToTextProc)(int32_t value);
typedef int32_t (*PropertyFromTextProc)(const string& text);
typedef void (*PropertyValueProc)(int32_t value);

struct BuiltinPropertyType : PropertyType {
    const char* name;
    PropertyToTextProc toText;
    PropertyFromTextProc fromText;
    PropertyValueProc release;
    PropertyValueProc retain;
};

struct ArrayPropertyType : PropertyType {
    PropertyType* elementType;
    int32_t dimensions;
};

// ---------------------------------------------------------------------------
// Templates: static tables that builders fill and hand to the fill routines.
// Their layouts are fixed.

// Template flag bits.
enum : int32_t {
    kTemplateHiddenRuntimeOnly = 0x01,  // properties: kept out of the IDE's list
    kTemplateConsole = 0x04,            // available to console applications
    kTemplateConsoleOnly = 0x800,       // always with kTemplateConsole
    kTemplateHidden = 0x40,             // properties: kept out of the IDE's list
    kTemplatePrivateMethod = 0x4000,
};

// userFlags of properties and methods.
enum : int32_t {
    kUserFlagProtected = 0x01,
    kUserFlagShownInIDE = 0x04,
    systemPropertyVirtual = 0x08,  // a method of an interface, numbered for dispatch
    kUserFlagHasDefault = 0x10,
    kUserFlagPrivate = 0x20,
};

// System flag of properties registered by plug-ins.
enum : int32_t { kPluginPropertyFlag = 0x2000 };
// Storage kind of plug-in properties: no property-table entry.
enum : int32_t { kPluginStorageKind = 3 };

struct ObjectInstanceTemplate {
    int32_t flags;
    const char* name;
    PropertyType* type;
    void* getter;
    const char* getterName;
    void* setter;  // null: read-only
    const char* setterName;
    int32_t parameter;
    int32_t unavailablePlatforms;
};
static_assert(sizeof(ObjectInstanceTemplate) == 36, "property template is 36 bytes");
static_assert(offsetof(ObjectInstanceTemplate, flags) == 0 && offsetof(ObjectInstanceTemplate, name) == 4 &&
                  offsetof(ObjectInstanceTemplate, type) == 8 &&
                  offsetof(ObjectInstanceTemplate, getter) == 12 &&
                  offsetof(ObjectInstanceTemplate, getterName) == 16 &&
                  offsetof(ObjectInstanceTemplate, setter) == 20 &&
                  offsetof(ObjectInstanceTemplate, setterName) == 24 &&
                  offsetof(ObjectInstanceTemplate, parameter) == 28 &&
                  offsetof(ObjectInstanceTemplate, unavailablePlatforms) == 32,
              "property template field offsets");

struct ObjectParameterTemplate {
    const char* name;
    PropertyType* parameterType;
    uint8_t byRef;
    uint8_t hasDefault;
    uint8_t reserved[2];
    int32_t defaultValue;  // Integer/Boolean value, string record, or 0
    int32_t reservedWords[4];
};
static_assert(sizeof(ObjectParameterTemplate) == 32, "parameter template is 32 bytes");
static_assert(offsetof(ObjectParameterTemplate, name) == 0 &&
                  offsetof(ObjectParameterTemplate, parameterType) == 4 &&
                  offsetof(ObjectParameterTemplate, byRef) == 8 &&
                  offsetof(ObjectParameterTemplate, hasDefault) == 9 &&
                  offsetof(ObjectParameterTemplate, defaultValue) == 12 &&
                  offsetof(ObjectParameterTemplate, reservedWords) == 16,
              "parameter template field offsets");

// One implementation of a method: the function, its entry name and five
// attribute words (the last one holds the interface slot number of a
// method of an interface).
struct MethodImplementation {
    void* function;
    const char* entryName;
    int32_t attributes[5];

    void Init();
    int32_t& interfaceSlot() { return attributes[4]; }
};
static_assert(sizeof(MethodImplementation) == 28, "method implementation is seven words");

// Declaration kinds of methods.
enum : int32_t { kMethodPlain = 0, kMethodExtends = 1, kMethodAssigns = 2, kMethodExtendsAssigns = 3 };

struct PropertyMethod {
    const char* name;
    PropertyType* returnType;  // null: no result
    ObjectParameterTemplate* parameters;
    int32_t parameterCount;
    // The method's function, and the function called for an assignment to
    // the method (empty for most methods).
    MethodImplementation implementations[2];
    int32_t declarationKind;
    int32_t flags;
    int32_t unavailablePlatforms;

    // Clears the first four words, both implementations and the kind.
    void Init();
};
static_assert(sizeof(PropertyMethod) == 84, "method template is 84 bytes");
static_assert(offsetof(PropertyMethod, name) == 0 && offsetof(PropertyMethod, returnType) == 4 &&
                  offsetof(PropertyMethod, parameters) == 8 &&
                  offsetof(PropertyMethod, parameterCount) == 12 &&
                  offsetof(PropertyMethod, implementations) == 16 &&
                  offsetof(PropertyMethod, declarationKind) == 72 &&
                  offsetof(PropertyMethod, flags) == 76 &&
                  offsetof(PropertyMethod, unavailablePlatforms) == 80,
              "method template field offsets");

struct ObjectHookTemplate {
    int32_t flags;
    const char* name;
    const char* parameterText;   // or null
    const char* returnTypeName;  // or null
    ObjectHook* hook;            // written back by FillHooks
    int32_t unavailablePlatforms;
};
static_assert(sizeof(ObjectHookTemplate) == 24, "event template is 24 bytes");
static_assert(offsetof(ObjectHookTemplate, flags) == 0 && offsetof(ObjectHookTemplate, name) == 4 &&
                  offsetof(ObjectHookTemplate, parameterText) == 8 &&
                  offsetof(ObjectHookTemplate, returnTypeName) == 12 &&
                  offsetof(ObjectHookTemplate, hook) == 16 &&
                  offsetof(ObjectHookTemplate, unavailablePlatforms) == 20,
              "event template field offsets");

struct ObjectConstantTemplate {
    int32_t flags;
    const char* name;
    int32_t kind;  // 1 numeric, 0 text
    const char* value;
};
static_assert(sizeof(ObjectConstantTemplate) == 16, "constant template is 16 bytes");
static_assert(offsetof(ObjectConstantTemplate, flags) == 0 && offsetof(ObjectConstantTemplate, name) == 4 &&
                  offsetof(ObjectConstantTemplate, kind) == 8 &&
                  offsetof(ObjectConstantTemplate, value) == 12,
              "constant template field offsets");

// ---------------------------------------------------------------------------
// Member records.

// Common part of properties, methods and events: list operations, three
// attribute bytes from the template's flag word and the platform mask.
class LinkedObjectDefItem {
public:
    LinkedObjectDefItem() : attribute1(0), attribute2(0), attribute3(0), unavailablePlatforms(0), next(nullptr) {}
    virtual ~LinkedObjectDefItem() {}
    LinkedObjectDefItem(const LinkedObjectDefItem&) = delete;
    LinkedObjectDefItem& operator=(const LinkedObjectDefItem&) = delete;

    virtual LinkedObjectDefItem* GetNext() { return next; }
    virtual void SetNext(LinkedObjectDefItem* item) { next = item; }
    // The address of the list this kind of record forms in a description.
    virtual LinkedObjectDefItem** GetListHead(ObjectDefinition* definition) = 0;

    // Sets the three attribute bytes from a template flag word.
    void SetAttributes(int32_t flags);

    uint8_t attribute1;
    uint8_t attribute2;
    uint8_t attribute3;
    int32_t unavailablePlatforms;
    LinkedObjectDefItem* next;
};

class InstanceVariable : public LinkedObjectDefItem {
public:
    InstanceVariable();
    ~InstanceVariable() override;
    LinkedObjectDefItem** GetListHead(ObjectDefinition* definition) override;
    InstanceVariable* Next() const { return static_cast<InstanceVariable*>(next); }

    // name%code, the key of the property in the run-time class.
    string BuildLinkName() const;
    string BuildDeclaration() const;
    bool IsUserVariable() const { return !declaration.IsEmpty(); }
    bool HasDefaultValue() const { return (userFlags & kUserFlagHasDefault) != 0; }
    bool IsVisibleInIDE() const;
    bool IsArray() const;

    string declaration;  // source declaration; empty for framework properties
    string name;
    PropertyType* type;
    int32_t userFlags;
    int32_t systemFlags;
    void* getter;
    const char* getterName;
    void* setter;
    const char* setterName;
    int32_t parameter;
    int32_t mPropertyTableIndex;  // -1 until numbered
    int32_t storageKind;          // kPluginStorageKind: no property-table entry
    void* pluginRecord;
    ArrayPropertyType ownArrayType;
    char* extraText;              // released with the record (delete[])
};

class ObjectMethod : public LinkedObjectDefItem {
public:
    ObjectMethod();
    LinkedObjectDefItem** GetListHead(ObjectDefinition* definition) override;
    ObjectMethod* Next() const { return static_cast<ObjectMethod*>(next); }

    // The key under which compiled code finds the method; `owner`, when
    // given, is the class the method is found in.
    string BuildLinkName(const ObjectDefinition* owner) const;
    string BuildPrototypeParams() const;
    string BuildPrototypeReturn() const;
    string BuildPrototype() const;
    bool ContainsOnlyDefaultParameters() const;
    // The parameter list and the return type as source text. FillMethods
    // leaves them to be made from the record (BuildPrototypeParams and
    // BuildPrototypeReturn) when first asked for: nothing on the way to
    // running an application reads them.
    const string& ParameterText() const;
    const string& ReturnText() const;

    string name;
    // The stored texts, which the Build functions fall back on for a record
    // without parameters or without a return type.
    mutable string parameterText;
    mutable string returnText;
    string declarationText;  // plug-in methods only
    int32_t userFlags;
    PropertyMethod record;
    mutable bool textsPending;  // the texts are still to be made from the record
};

class ObjectHook : public LinkedObjectDefItem {
public:
    ObjectHook();
    ~ObjectHook() override;
    LinkedObjectDefItem** GetListHead(ObjectDefinition* definition) override;
    ObjectHook* Next() const { return static_cast<ObjectHook*>(next); }

    string name;
    string parameterText;  // e.g. "X As Integer, Y As Integer"
    string returnTypeName;
    int32_t eventIndex;    // position in the run-time class's event table
    int32_t flags;
    // Events declared by plug-ins: the parsed declaration (released with
    // the record; the array comes from new[]).
    PropertyType* returnType;
    ObjectParameterTemplate* parameters;
    int32_t parameterCount;
};

// An event of a superclass that this class implements itself.
class ObjectHookInstance {
public:
    ObjectHookInstance() : next(nullptr), eventIndex(0), function(nullptr) {}
    virtual ~ObjectHookInstance() {}
    ObjectHookInstance(const ObjectHookInstance&) = delete;
    ObjectHookInstance& operator=(const ObjectHookInstance&) = delete;

    virtual ObjectHookInstance* GetNext() { return next; }
    virtual void SetNext(ObjectHookInstance* item) { next = item; }
    virtual ObjectHookInstance** GetListHead(ObjectDefinition* definition);

    ObjectHookInstance* next;
    string name;
    int32_t eventIndex;
    void* function;
};

// Nothing creates these; the list stays empty in every description.
class ObjectMenuHandler {
public:
    virtual ~ObjectMenuHandler() {}
    virtual ObjectMenuHandler* GetNext() { return next; }
    virtual void SetNext(ObjectMenuHandler* item) { next = item; }
    virtual ObjectMenuHandler** GetListHead(ObjectDefinition* definition);

    ObjectMenuHandler* next = nullptr;
    int32_t words[2] = {0, 0};
};

// An interface the class implements, with the table of the functions that
// implement its methods (slot 0 unused; `tableLength` = methods + 1).
struct ObjectDefinitionInterface {
    ObjectDefinitionInterface* next;
    ObjectDefinition* interface;
    void** methodTable;  // new[]
    int32_t tableLength;
};

// ---------------------------------------------------------------------------
// The class description.

class ObjectDefinition : public PropertyType {
public:
    ObjectDefinition();
    ~ObjectDefinition();
    ObjectDefinition(const ObjectDefinition&) = delete;
    ObjectDefinition& operator=(const ObjectDefinition&) = delete;

    InstanceVariable* GetPropertyListHead() const { return propertyListHead; }
    void SetPropertyListHead(InstanceVariable* head) { propertyListHead = head; }
    InstanceVariable* GetPropertyListTail() const;
    // Prepends the interface (the list ends up in reverse call order).
    void addInterface(ObjectDefinition* interfaceDefinition);
    // True when `other` is this description or one of its superclasses.
    bool IsA(const ObjectDefinition* other) const;

    // Numbers the properties after the superclasses' ones.
    void CalculatePropertyTableIndexes();
    // Builds the interface method tables once per generation; false when an
    // interface method has no implementation.
    bool RebuildVTable();

    int32_t typeWords[5];
    uint8_t nonGUI;
    uint8_t reservedByte;
    uint8_t consoleOnly;
    int32_t unavailablePlatforms;

private:
    friend class InstanceVariable;  // GetListHead
    InstanceVariable* propertyListHead;

public:
    ObjectDefinition* super;
    void** methodTable;  // copied into the run-time class's method table
    int32_t vtableGeneration;
    int32_t methodTableCount;
    string className;
    uint8_t staticRecords;  // member records point into static tables
    uint8_t creatable;
    uint8_t deprecated;
    int32_t mPropertyTableSize;
    ObjectDefinition* nextDefinition;  // list of all descriptions, newest first
    int32_t objectSize;                // header included; 0 for a module
    ObjectMethod* methods;
    ObjectHook* hooks;
    ObjectHookInstance* hookInstances;
    ObjectMenuHandler* menuHandlers;
    ObjectDefinitionInterface* interfaces;
    uint8_t isInterface;
    RuntimeObjectHook constructor;  // the run-time class's construct hook
    RuntimeObjectHook destructor;   // the run-time class's finalize hook
    // A description named before it was built (NameBeforeBuilding): the
    // builder that fills it; null once it has run, and for every other.
    ObjectDefinition* (*builder)();
};

// For a class that other classes name as a type (of a property, a
// parameter or a result) long before anything uses it, and whose building
// would build much else: a type needs only the kind and the name, so the
// description is named at once and filled by `builder` on first use. Gives
// `definition`, named; the builder clears the description's `builder` and
// fills it.
ObjectDefinition* NameBeforeBuilding(ObjectDefinition& definition, const char* name, ObjectDefinition* (*builder)());
// The description, filled first when it was named before it was built.
ObjectDefinition* BuiltDescription(ObjectDefinition* definition);

// Head of the list of all descriptions, newest first.
ObjectDefinition* GetObjectDefinitionListHead();
// The interface-table generation (starts at 1).
extern int32_t gVTableGeneration;

// Does nothing in the base; nothing derives from it in this program.
class ClassBackpatchee {
public:
    virtual ~ClassBackpatchee() {}
    virtual void ClassPatchApplied(long /*slot*/, ObjectDefinition* /*definition*/) {}
    virtual void ClassPatchFailed(long /*slot*/, const string& /*name*/) {}
};
