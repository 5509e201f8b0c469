// Conversion of class descriptions into run-time classes (see
// ObjectDefinitionConverter.h).
#include "Common/kernel/ObjectDefinitionConverter.h"

#include <stdlib.h>

#include "Common/kernel/RelocEntry.h"
#include "Universal/FailedAssertion.h"
#include "Universal/IntMap.h"

namespace {

const char kConverterFile[] = "../Common/Object Model/ObjectDefinitionConverter";

// Description address -> run-time class.
IntMap<RuntimeClass*>* sDescriptionCache;

// Clearing the pointer matters as much as the delete: a lookup made later during exit then gets a
// fresh map instead of the freed one.
void DestroyDescriptionCache()
{
    delete sDescriptionCache;
    sDescriptionCache = nullptr;
}

IntMap<RuntimeClass*>& DescriptionCache()
{
    if (!sDescriptionCache) {
        sDescriptionCache = new IntMap<RuntimeClass*>;
        atexit(DestroyDescriptionCache);
    }
    return *sDescriptionCache;
}

// A class the compiled image (or another description of the same name)
// already created.
RuntimeClass* FindClassNamed(const string& name)
{
    // An unnamed description matches no existing class, so LookupObjectDefinition goes on to
    // convert it.
    if (name.IsEmpty()) return nullptr;
    for (RuntimeClass* c = GetClassListHead(); c; c = c->previousClass) {
        if (c->name && string(c->name) == name) return c;
    }
    return nullptr;
}

// Without a superclass the count is 0, so one expression serves as the starting index for root and
// derived classes alike.
int32_t CountOf(RuntimeClass* cls, int32_t RuntimeClass::*count)
{
    return cls ? cls->*count : 0;
}

// Fills the handler of every ancestor event the implementation answers.
void BindEventImplementation(RuntimeClass* out, const ObjectDefinition* definition, ObjectHookInstance* implementation)
{
    // The walk starts at the superclass, so an implementation is not bound to an event that its
    // own class declares. It does not stop at a match: if two ancestors declare the same name,
    // both slots get the function and eventIndex keeps the value from the farther ancestor.
    for (const ObjectDefinition* a = definition->super; a; a = a->super) {
        for (const ObjectHook* h = a->hooks; h; h = h->Next()) {
            if (h->name != implementation->name) continue;
            implementation->eventIndex = h->eventIndex;
            if (h->eventIndex >= 0 && h->eventIndex < out->eventCount)
                out->eventTable[h->eventIndex].function = implementation->function;
        }
    }
}

// Works in two passes. The first counts interfaces, events, static methods and properties, each
// starting from the superclass's total; RuntimeNewClass then allocates tables of those sizes, and
// the second pass fills them from the same starting points. Both passes must therefore skip and
// count entries by the same conditions. With 3 inherited events and 2 declared ones, the new
// events get indexes 3 and 4 and eventCount is 5.
RuntimeClass* Convert(ObjectDefinition* definition)
{
    RuntimeClass* base = nullptr;
    if (definition->super) {
        // Recurses up the chain, so the superclass has its final counts before this class numbers
        // anything after them.
        base = LookupObjectDefinition(definition->super);
        if (!base) DisplayRuntimeError(4, kConverterFile, 104, "super", nullptr);
    }
    // A missing interface method has been reported; the class is still
    // built, with an empty slot and an empty link name for it.
    definition->RebuildVTable();
    // Has to run before the counting below, which compares each mPropertyTableIndex and
    // mPropertyTableSize with its own tally.
    definition->CalculatePropertyTableIndexes();

    int32_t interfaceCount = CountOf(base, &RuntimeClass::interfaceCount);
    for (ObjectDefinitionInterface* link = definition->interfaces; link; link = link->next) ++interfaceCount;
    int32_t eventCount = CountOf(base, &RuntimeClass::eventCount);
    // The index stored here is used again when the event names are filled in, when a descendant
    // binds its handlers, and when FindObjectCode picks a slot.
    for (ObjectHook* hook = definition->hooks; hook; hook = hook->Next()) hook->eventIndex = eventCount++;
    int32_t staticCount = CountOf(base, &RuntimeClass::staticMethodCount);
    for (ObjectMethod* item = definition->methods; item; item = item->Next()) {
        if (item->userFlags & systemPropertyVirtual)
            DisplayRuntimeError(4, kConverterFile, 151, "0 == (item->userFlags & systemPropertyVirtual)", nullptr);
        // A method takes one entry for each function it has: two when both are set, none when
        // neither is.
        if (item->record.implementations[0].function) ++staticCount;
        if (item->record.implementations[1].function) ++staticCount;
    }
    int32_t propertyCount = CountOf(base, &RuntimeClass::propertyCount);
    for (InstanceVariable* item = definition->GetPropertyListHead(); item; item = item->Next()) {
        // Such properties get no table entry. The filling loop below skips them by the same test;
        // if the two differed, entries would shift against their indexes.
        if (item->storageKind == kPluginStorageKind) continue;
        if (item->mPropertyTableIndex != propertyCount)
            DisplayRuntimeError(4, kConverterFile, 164, "item->mPropertyTableIndex == propertyCount", nullptr);
        ++propertyCount;
    }
    if (propertyCount != definition->mPropertyTableSize)
        DisplayRuntimeError(4, kConverterFile, 167, "propertyCount == defn->mPropertyTableSize", nullptr);

    RuntimeClass* out = RuntimeNewClass(base, definition->methodTableCount, interfaceCount, eventCount,
                                        staticCount, propertyCount);
    if (!out) {
        DisplayRuntimeError(4, kConverterFile, 175, "out", nullptr);
        return nullptr;
    }
    out->name = definition->className.ExtractStringStorage();
    out->constructHook = definition->constructor;
    out->finalizeHook = definition->destructor;
    out->instanceSize = definition->objectSize;
    out->isAnInterface = definition->isInterface ? 1 : 0;
    for (int32_t i = 0; definition->methodTable && i < definition->methodTableCount; ++i)
        out->methodTable[i].function = definition->methodTable[i];

    // Events: names of the declared ones, then the handlers this class
    // installs for its ancestors' events.
    for (ObjectHook* hook = definition->hooks; hook; hook = hook->Next())
        out->eventTable[hook->eventIndex].name = hook->name.ExtractStringStorage();
    // Where two implementations in one class have the same name, the later one in the list
    // overwrites the slot.
    for (ObjectHookInstance* item = definition->hookInstances; item; item = item->next)
        BindEventImplementation(out, definition, item);

    // Starts past the inherited entries, which this loop leaves as RuntimeNewClass set them up.
    int32_t itableCtr = CountOf(base, &RuntimeClass::interfaceCount);
    for (ObjectDefinitionInterface* link = definition->interfaces; link; link = link->next) {
        if (itableCtr >= out->interfaceCount) {
            DisplayRuntimeError(4, kConverterFile, 291, "itableCtr < out->interfaceCount", nullptr);
            break;
        }
        RuntimeInterfaceEntry& entry = out->interfaces()[itableCtr++];
        entry.interfaceClass = link->interface ? LookupObjectDefinition(link->interface) : nullptr;
        // Element 0 of the link's table is not copied, hence the length less one here and the i +
        // 1 below. A tableLength of 4 gives n = 3, and elements 1 to 3 land in slots 0 to 2.
        int32_t n = link->tableLength > 0 ? link->tableLength - 1 : 0;
        entry.methodCount = n;
        entry.methodTable = RuntimeNewVtable(n);
        // Advances in step with the slots, so slot i is named after the interface's method i. Once
        // the list runs out, or with no interface, the link name is found from the function alone.
        const ObjectMethod* declared = link->interface ? link->interface->methods : nullptr;
        for (int32_t i = 0; entry.methodTable && i < n; ++i) {
            void* function = link->methodTable[i + 1];
            entry.methodTable[i].function = function;
            entry.methodTable[i].name =
                InterfaceFunctionLinkName(definition, function, declared ? &declared->name : nullptr)
                    .ExtractStringStorage();
            if (declared) declared = declared->Next();
        }
    }

    int32_t staticCtr = CountOf(base, &RuntimeClass::staticMethodCount);
    for (ObjectMethod* item = definition->methods; item; item = item->Next()) {
        if (item->userFlags & systemPropertyVirtual)
            DisplayRuntimeError(4, kConverterFile, 225, "0 == (item->userFlags & systemPropertyVirtual)", nullptr);
        if (item->record.implementations[0].function && staticCtr < out->staticMethodCount) {
            RuntimeTableEntry& entry = out->staticMethodTable[staticCtr++];
            entry.function = item->record.implementations[0].function;
            entry.name = item->BuildLinkName(definition).ExtractStringStorage();
        }
        // The second function directly follows the first of the same method and carries no name of
        // its own.
        if (item->record.implementations[1].function && staticCtr < out->staticMethodCount) {
            RuntimeTableEntry& entry = out->staticMethodTable[staticCtr++];
            entry.function = item->record.implementations[1].function;
            entry.name = nullptr;
        }
    }

    int32_t propertyCtr = CountOf(base, &RuntimeClass::propertyCount);
    for (InstanceVariable* ivar = definition->GetPropertyListHead(); ivar; ivar = ivar->Next()) {
        if (ivar->storageKind == kPluginStorageKind) continue;
        if (propertyCtr >= out->propertyCount) {
            DisplayRuntimeError(4, kConverterFile, 332, "propertyCtr < out->propertyCount", nullptr);
            break;
        }
        // The entry is placed by the running counter, not by the stored index, so a mismatch is
        // reported but does not change where it goes.
        if (propertyCtr != ivar->mPropertyTableIndex)
            DisplayRuntimeError(4, kConverterFile, 333, "propertyCtr == ivar->mPropertyTableIndex", nullptr);
        RuntimePropertyEntry& entry = out->propertyTable[propertyCtr++];
        entry.linkName = ivar->BuildLinkName().ExtractStringStorage();
        entry.parameter = ivar->parameter;
        entry.getter = ivar->getter;
        entry.setter = ivar->setter;
    }
    return out;
}

}  // namespace

RuntimeClass* LookupObjectDefinition(ObjectDefinition* defn)
{
    if (!defn) {
        DisplayRuntimeError(4, kConverterFile, 358, "defn", nullptr);
        return nullptr;
    }
    RuntimeClass* cls = nullptr;
    // The map takes int keys, so the address is narrowed; distinct descriptions are sure of
    // distinct keys only where pointers fit in an int.
    const int key = (int)reinterpret_cast<intptr_t>(defn);
    if (DescriptionCache().GetEntry(key, cls)) return cls;
    // Comes before the name is read and before Convert walks the description's lists.
    BuiltDescription(defn);
    // A class found by name is adopted as it is and cached under this address. Convert is then
    // skipped, so the description's hooks are not numbered here.
    cls = FindClassNamed(defn->className);
    if (!cls) cls = Convert(defn);
    // A failed conversion is not remembered: the next use tries again.
    if (cls) DescriptionCache().AddEntry(key, cls);
    return cls;
}

// Searches twice, from the class up through its ancestors: first for name and function together,
// then for the function alone. If methods A and B share one function and the interface declares B,
// the first search yields B, where the second alone would yield whichever is listed first.
string InterfaceFunctionLinkName(const ObjectDefinition* definition, const void* function, const string* methodName)
{
    // An empty slot (a method the class lacks) names nothing, although every
    // method without a second function would match it.
    if (!function) return string();
    // Two methods may share one function (an alias): the slot is named
    // after the one the interface declares, since receivers are called by
    // that name.
    for (const ObjectDefinition* d = definition; methodName && d; d = d->super) {
        for (const ObjectMethod* m = d->methods; m; m = m->Next()) {
            if (m->name.Compare(*methodName) == 0 && (m->record.implementations[0].function == function ||
                                                      m->record.implementations[1].function == function))
                return m->BuildLinkName(d);
        }
    }
    for (const ObjectDefinition* d = definition; d; d = d->super) {
        for (const ObjectMethod* m = d->methods; m; m = m->Next()) {
            if (m->record.implementations[0].function == function ||
                m->record.implementations[1].function == function)
                return m->BuildLinkName(d);
        }
    }
    return string();
}

// A null description is reported here and again by the lookup, which then passes a null class on
// to RuntimeNewObject, as it also does after a failed conversion.
extern "C" RuntimeObject* CreateInstance(ObjectDefinition* defn)
{
    if (!defn) DisplayRuntimeError(4, kConverterFile, 57, "defn", nullptr);
    return RuntimeNewObject(LookupObjectDefinition(defn));
}

// The handler comes from the object's own event table, while the bound comes from its class, so
// that table must hold at least eventCount entries. Null can mean an index out of range or an
// event nobody handles.
void* FindObjectCode(RuntimeObject* object, const ObjectHook* hook)
{
    if (!object || !hook || !object->eventTable) return nullptr;
    const RuntimeClass* cls = object->objectClass;
    if (!cls || cls->eventCount <= 0) return nullptr;
    if (hook->eventIndex < 0 || hook->eventIndex >= cls->eventCount) return nullptr;
    return object->eventTable[hook->eventIndex].function;
}

// Walks from the class towards the one declaring the hook and lets each implementation found
// replace the last, so the one closest to the declaration wins. If D and its parent P both
// implement an event declared by P's parent, the result is P's record.
ObjectHookInstance* FindObjectCodeInstance(const void* record, const ObjectHook* hook)
{
    if (!record) return nullptr;
    if (!hook) {
        DisplayRuntimeError(4, "../Common/objects", 3453, "hook", nullptr);
        return nullptr;
    }
    const ObjectDefinition* definition = static_cast<ObjectDefinition* const*>(record)[1];
    ObjectHookInstance* candidate = nullptr;
    for (const ObjectDefinition* d = definition; d; d = d->super) {
        for (const ObjectHook* h = d->hooks; h; h = h->Next()) {
            if (h == hook) return candidate;
            // This class declares another event of the same name, so implementations found further
            // down answer that one and not the hook sought.
            if (h->name == hook->name) candidate = nullptr;
        }
        // Looked at after the class's own hooks, because a class implements its ancestors' events:
        // reaching the sought hook must return what was found below it.
        for (ObjectHookInstance* item = d->hookInstances; item; item = item->next) {
            if (item->name == hook->name) candidate = item;
        }
    }
    // The hook is declared nowhere in the chain, so a candidate that merely shares its name is
    // dropped.
    return nullptr;
}

// Matches by name alone, without checking that an ancestor declares the event. The first match
// ends the search, so the most derived implementation wins, unlike in FindObjectCodeInstance.
void* RuntimeFindHookCode(const void* record, stringStorage* key)
{
    QZ_ENTRY_FRAME();
    const string name(key);
    if (!record || name.IsEmpty()) return nullptr;
    // The class's own implementation first, then its ancestors'.
    for (const ObjectDefinition* d = static_cast<ObjectDefinition* const*>(record)[1]; d; d = d->super) {
        for (const ObjectHookInstance* item = d->hookInstances; item; item = item->next) {
            if (item->name == name) return item->function;
        }
    }
    return nullptr;
}

// An empty list counts as success. The link to the next description is read after the callback
// returns, so the callback must not free the description it is given.
bool IterateClasses(bool (*callback)(ObjectDefinition* definition, void* refcon), void* refcon)
{
    for (ObjectDefinition* d = GetObjectDefinitionListHead(); d; d = d->nextDefinition) {
        if (!callback(d, refcon)) return false;
    }
    return true;
}
