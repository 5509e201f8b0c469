// The registry of framework classes and modules (see IntrinsicClasses.h).
#include "Common/kernel/IntrinsicClasses.h"

#include "Common/StringMap.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/FailedAssertion.h"

namespace {

const char kIntrinsicFile[] = "../Common/intrinsicClass";

StringMap<ObjectDefinition*>* gIntrinsicClassMap;
StringMap<ObjectDefinition*>* gIntrinsicModuleMap;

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

void Check(bool holds, long line, const char* condition)
{
    if (!holds) DisplayRuntimeError(4, kIntrinsicFile, line, condition, nullptr);
}

// The method name inside a link name: after the first ".", before the
// first "%".
string MethodNameOfLinkName(const string& linkName)
{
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

}  // namespace

void addIntrinsicClass(ObjectDefinition* definition)
{
    if (!definition) return;
    if (!gIntrinsicClassMap) gIntrinsicClassMap = new StringMap<ObjectDefinition*>(256);
    gIntrinsicClassMap->AddEntry(definition->className, definition);
    BindEntryNames(definition);
}

ObjectDefinition* getIntrinsicClass(const string& name)
{
    ObjectDefinition* definition = nullptr;
    if (gIntrinsicClassMap) gIntrinsicClassMap->GetEntry(name, definition);
    return definition;
}

void AddIntrinsicModule(ObjectDefinition* defn)
{
    Check(defn != nullptr, 131, "defn");
    if (!defn) return;
    Check(0 == defn->objectSize, 134, "0 == defn->objectSize");
    Check(nullptr == defn->super, 135, "NULL == defn->super");
    Check(nullptr == defn->constructor, 136, "NULL == defn->constructor");
    Check(nullptr == defn->destructor, 137, "NULL == defn->destructor");
    Check(nullptr == defn->hooks, 138, "NULL == defn->hooks");
    Check(nullptr == defn->hookInstances, 139, "NULL == defn->hookInstances");
    Check(nullptr == defn->menuHandlers, 140, "NULL == defn->menuHandlers");
    Check(nullptr == defn->interfaces, 141, "NULL == defn->interfaces");
    if (!gIntrinsicModuleMap) gIntrinsicModuleMap = new StringMap<ObjectDefinition*>(256);
    Check(!gIntrinsicModuleMap->HasEntry(defn->className), 146,
          "not gIntrinsicModuleMap->HasEntry( defn->className )");
    gIntrinsicModuleMap->AddEntry(defn->className, defn);
    BindEntryNames(defn);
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
    for (int32_t i = 0; i < cls->interfaceCount; ++i) {
        if (cls->interfaces()[i].interfaceClass == interfaceClass) entry = &cls->interfaces()[i];
    }
    if (!entry || !entry->methodTable) return nullptr;
    for (int32_t i = 0; i < entry->methodCount; ++i) {
        if (MethodNameOfLinkName(string(entry->methodTable[i].name)) == name) return entry->methodTable[i].function;
    }
    return nullptr;
}
