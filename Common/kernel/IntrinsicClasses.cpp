// The registry of framework classes and modules (see IntrinsicClasses.h).
#include "Common/kernel/IntrinsicClasses.h"

#include "Common/StringMap.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/FailedAssertion.h"

namespace {

// Keeps one map of classes and one of modules, and ties the entry names in their descriptions to
// functions through AddRelocEntry. A class registered by builder is stored as a name and a
// function pointer; its description is made on first need, by a lookup, an iteration or the
// deferred binding, whichever comes first. A class registered already built binds at once, while
// modules always bind through DeferRelocEntries. The last two functions use neither map: they
// answer interface questions about an object from its runtime class.
const char kIntrinsicFile[] = "../Common/intrinsicClass";

// A registered class: its description once built. Records live for the
// process (deferred bindings keep pointers to them).
struct IntrinsicClass {
    ObjectDefinition* (*builder)();  // null for a description registered built
    ObjectDefinition* definition;    // null until built
};

// Null until the first registration and again after disposal, so readers test for null first.
StringMap<IntrinsicClass*>* gIntrinsicClassMap;
StringMap<ObjectDefinition*>* gIntrinsicModuleMap;

// The builder is called only while `definition` is null, so a record without a builder must arrive
// with its description set. The result is stored after the builder returns; until then the record
// still counts as unbuilt.
ObjectDefinition* Built(IntrinsicClass* record)
{
    if (!record->definition) {
        // A builder may add rows of its own as it describes its class.
        RelocEntryBindingHold hold;
        record->definition = record->builder();
    }
    return record->definition;
}

// Half-filled rows are skipped, such as a property with a getter but no setter.
void Bind(const char* entryName, void* function)
{
    if (entryName && function) AddRelocEntry(entryName, function);
}

// Only the description's own members: a superclass's were bound when it
// was registered.
void BindEntryNames(const ObjectDefinition* definition)
{
    for (const ObjectMethod* m = definition->methods; m; m = m->Next()) {
        for (const MethodImplementation& slot : m->record.implementations) Bind(slot.entryName, slot.function);
    }
    for (const InstanceVariable* p = definition->GetPropertyListHead(); p; p = p->Next()) {
        Bind(p->getterName, p->getter);
        Bind(p->setterName, p->setter);
    }
}

// Only reports. A caller that cannot go on when the condition fails must test it again itself, as
// AddIntrinsicModule does for null.
void Check(bool holds, long line, const char* condition)
{
    if (!holds) DisplayRuntimeError(4, kIntrinsicFile, line, condition, nullptr);
}

// The method name inside a link name: after the first ".", before the
// first "%".
string MethodNameOfLinkName(const string& linkName)
{
    // For "Foo.Bar%%i" the dot at index 3 gives start 4 and the "%" at 7 gives end 7, so three
    // characters are taken: "Bar". Without a dot the name starts at 0; without a "%" it runs to
    // the end. A "%" before the dot is not seen, since the second search begins at `start`.
    const char* text = linkName.CString();
    long length = linkName.Length();
    long start = 0;
    for (long i = 0; i < length; ++i) {
        if (text[i] == '.') {
            start = i + 1;
            break;
        }
    }
    long end = length;
    for (long i = start; i < length; ++i) {
        if (text[i] == '%') {
            end = i;
            break;
        }
    }
    return mid(linkName, start, end - start);
}

void BindClassEntryNames(void* record)
{
    BindEntryNames(Built(static_cast<IntrinsicClass*>(record)));
}

void BindModuleEntryNames(void* definition)
{
    BindEntryNames(static_cast<ObjectDefinition*>(definition));
}

// The checks of a module's description; that its name is new is checked
// when the module is registered.
void CheckModule(const ObjectDefinition* defn)
{
    Check(0 == defn->objectSize, 134, "0 == defn->objectSize");
    Check(nullptr == defn->super, 135, "NULL == defn->super");
    Check(nullptr == defn->constructor, 136, "NULL == defn->constructor");
    Check(nullptr == defn->destructor, 137, "NULL == defn->destructor");
    Check(nullptr == defn->hooks, 138, "NULL == defn->hooks");
    Check(nullptr == defn->hookInstances, 139, "NULL == defn->hookInstances");
    Check(nullptr == defn->menuHandlers, 140, "NULL == defn->menuHandlers");
    Check(nullptr == defn->interfaces, 141, "NULL == defn->interfaces");
}

// Nothing looks modules up: the map only keeps a name from being
// registered twice.
void EnterModule(const string& name)
{
    if (!gIntrinsicModuleMap) gIntrinsicModuleMap = new StringMap<ObjectDefinition*>(256);
    Check(!gIntrinsicModuleMap->HasEntry(name), 146, "not gIntrinsicModuleMap->HasEntry( defn->className )");
    gIntrinsicModuleMap->AddEntry(name, nullptr);
}

// The builder travels through the deferred call as a plain pointer and is cast back here. The
// description is not stored, so each call builds a new one.
void BindBuiltModuleEntryNames(void* builder)
{
    ObjectDefinition* defn = reinterpret_cast<ObjectDefinition* (*)()>(builder)();
    CheckModule(defn);
    BindEntryNames(defn);
}

void Register(const string& name, IntrinsicClass* record)
{
    if (!gIntrinsicClassMap) gIntrinsicClassMap = new StringMap<IntrinsicClass*>(256);
    gIntrinsicClassMap->AddEntry(name, record);
}

}  // namespace

void addIntrinsicClass(ObjectDefinition* definition)
{
    if (!definition) return;
    Register(definition->className, new IntrinsicClass{nullptr, definition});
    BindEntryNames(definition);
}

void addIntrinsicClass(const char* name, ObjectDefinition* (*builder)())
{
    IntrinsicClass* record = new IntrinsicClass{builder, nullptr};
    Register(string(name), record);
    // The map and the deferred binding share this one record, so whichever needs the description
    // first builds it and the other reuses it.
    DeferRelocEntries(BindClassEntryNames, record);
}

void addIntrinsicClasses(const IntrinsicClassBuilder* classes, unsigned long count)
{
    for (unsigned long i = 0; i < count; ++i) addIntrinsicClass(classes[i].name, classes[i].builder);
}

// An unknown name gives null; a known one may run its builder here.
ObjectDefinition* getIntrinsicClass(const string& name)
{
    IntrinsicClass* record = nullptr;
    if (!gIntrinsicClassMap || !gIntrinsicClassMap->GetEntry(name, record)) return nullptr;
    return Built(record);
}

void AddIntrinsicModule(ObjectDefinition* defn)
{
    Check(defn != nullptr, 131, "defn");
    if (!defn) return;
    CheckModule(defn);
    EnterModule(defn->className);
    DeferRelocEntries(BindModuleEntryNames, defn);
}

void AddIntrinsicModule(const char* name, ObjectDefinition* (*builder)())
{
    // Only the name can be checked now; CheckModule waits until the builder has run.
    EnterModule(string(name));
    DeferRelocEntries(BindBuiltModuleEntryNames, (void*)builder);
}

// Builds each class it visits. False means the callback stopped the walk; an empty registry gives
// true.
bool IterateIntrinsicClasses(bool (*callback)(ObjectDefinition* definition, void* refcon), void* refcon)
{
    if (!gIntrinsicClassMap) return true;
    StringMapIterator<IntrinsicClass*> it(gIntrinsicClassMap);
    IntrinsicClass* record = nullptr;
    while (it.Next(record)) {
        if (!callback(Built(record), refcon)) return false;
    }
    return true;
}

void DisposeIntrinsicClassMap()
{
    delete gIntrinsicClassMap;
    gIntrinsicClassMap = nullptr;
}

void DisposeIntrinsicModuleMap()
{
    delete gIntrinsicModuleMap;
    gIntrinsicModuleMap = nullptr;
}

bool supportsInterface(RuntimeObject* object, ObjectDefinition* interfaceDefinition)
{
    return RuntimeObjectIsa(object, LookupObjectDefinition(interfaceDefinition)) != 0;
}

void* interfaceMethodProc(RuntimeObject* object, ObjectDefinition* interfaceDefinition, const string& name)
{
    if (!object || !object->objectClass) return nullptr;
    RuntimeClass* interfaceClass = LookupObjectDefinition(interfaceDefinition);
    if (!interfaceClass) return nullptr;
    RuntimeClass* cls = object->objectClass;
    const RuntimeInterfaceEntry* entry = nullptr;
    // The loop does not stop at a match, so the last matching entry is used.
    for (int32_t i = 0; i < cls->interfaceCount; ++i) {
        if (cls->interfaces()[i].interfaceClass == interfaceClass) entry = &cls->interfaces()[i];
    }
    if (!entry || !entry->methodTable) return nullptr;
    for (int32_t i = 0; i < entry->methodCount; ++i) {
        // Everything from the "%" on is ignored, so among rows with the same method name the first
        // is returned.
        if (MethodNameOfLinkName(string(entry->methodTable[i].name)) == name) return entry->methodTable[i].function;
    }
    return nullptr;
}
