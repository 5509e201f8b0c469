// Numbering of properties and the interface method tables of descriptions.
// An interface's methods are implemented by the class's methods of the same
// name (found in the class or its ancestors); the tables are built once per
// generation of the global counter.
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/ObjectDefinitionConverter.h"

#include "Universal/FailedAssertion.h"

namespace {

const char kDefinitionFile[] = "../Common/Object Model/ObjectDefinition";

const ObjectMethod* FindMethodByName(const ObjectDefinition* definition, const string& name)
{
    for (const ObjectDefinition* d = definition; d; d = d->super) {
        for (const ObjectMethod* m = d->methods; m; m = m->Next()) {
            if (m->name == name) return m;
        }
    }
    return nullptr;
}

}  // namespace

void ObjectDefinition::CalculatePropertyTableIndexes()
{
    int32_t index = 0;
    if (super) {
        super->CalculatePropertyTableIndexes();
        index = super->mPropertyTableSize;
    }
    for (InstanceVariable* p = propertyListHead; p; p = p->Next()) {
        if (p->storageKind != kPluginStorageKind) p->mPropertyTableIndex = index++;
    }
    mPropertyTableSize = index;
}

bool ObjectDefinition::RebuildVTable()
{
    if (isInterface || vtableGeneration == gVTableGeneration) return true;
    vtableGeneration = gVTableGeneration;

    // A method the class lacks is reported and leaves only its own slot
    // empty: the other slots, and the interfaces after it, still dispatch.
    bool complete = true;
    for (ObjectDefinitionInterface* link = interfaces; link; link = link->next) {
        delete[] link->methodTable;
        link->methodTable = nullptr;
        link->tableLength = 0;
        int32_t n = 0;
        const ObjectDefinition* iface = link->interface;
        for (const ObjectMethod* m = iface ? iface->methods : nullptr; m; m = m->Next()) ++n;
        link->methodTable = new void*[n + 1]();
        link->tableLength = n + 1;
        int32_t slot = 1;
        for (const ObjectMethod* m = iface ? iface->methods : nullptr; m; m = m->Next()) {
            const ObjectMethod* implementation = FindMethodByName(this, m->name);
            if (!implementation) {
                DisplayRuntimeError(2, kDefinitionFile, 3163, nullptr, nullptr);
                complete = false;
                ++slot;
                continue;
            }
            link->methodTable[slot++] = implementation->record.implementations[0].function;
        }
    }

    if (!staticRecords && !isInterface && super && super->vtableGeneration != gVTableGeneration)
        super->RebuildVTable();
    return complete;
}

bool RebuildAllVTables()
{
    for (ObjectDefinition* d = GetObjectDefinitionListHead(); d; d = d->nextDefinition) {
        int32_t number = 1;
        for (ObjectMethod* m = d->methods; m; m = m->Next()) {
            if (d->isInterface) {
                m->record.implementations[0].interfaceSlot() = number++;
                m->userFlags |= systemPropertyVirtual;
            } else {
                m->record.implementations[0].interfaceSlot() = 0;
                m->userFlags &= ~systemPropertyVirtual;
            }
        }
    }
    ++gVTableGeneration;
    for (ObjectDefinition* d = GetObjectDefinitionListHead(); d; d = d->nextDefinition) {
        if (!d->RebuildVTable()) {
            DisplayRuntimeError(4, kDefinitionFile, 3346, "0", nullptr);
            return false;
        }
    }
    return true;
}
