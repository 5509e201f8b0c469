// The registry of the language's global functions (see IntrinsicFunctions.h).
#include "Common/kernel/IntrinsicFunctions.h"

#include "Common/kernel/RelocEntry.h"
#include "Universal/ByteStrings.h"
#include "Universal/FailedAssertion.h"
#include "Universal/SimpleVector.h"

#include <stdint.h>

namespace {

// Registered records, in registration order; never shrinks.
SimpleVector<PropertyMethod*> sIntrinsicFunctions;
// The table is registered by CreateIntrinsicFunctions; its records enter
// the registry when it is first read (filling them builds the classes their
// types name), and their rows are deferred and bound straight from the
// table's entry names, so binding them builds no class.
bool sTableRegistered;
bool sTableEntered;

void Bind(const MethodImplementation& slot)
{
    // A name already bound to the same function (a static row, or an
    // earlier record: the Extends forms repeat implementations) adds no row.
    if (slot.entryName && slot.function) AddRelocEntry(slot.entryName, slot.function);
}

void BindRecord(PropertyMethod* record)
{
    Bind(record->implementations[0]);
    Bind(record->implementations[1]);
}

void BindDeferredRecord(void* record)
{
    BindRecord(static_cast<PropertyMethod*>(record));
}

// Before any record registered after the table, and before it is read.
void EnterTable()
{
    if (!sTableRegistered || sTableEntered) return;
    sTableEntered = true;
    PropertyMethod* table = IntrinsicFunctionTable();
    for (long i = 0; i < kIntrinsicFunctionCount; ++i) sIntrinsicFunctions.push_back(&table[i]);
}

// Record `index` of the table, bound from its entry name.
void BindTableRecord(void* index)
{
    const long i = (long)(intptr_t)index;
    AddRelocEntry(IntrinsicFunctionEntryName(i), IntrinsicFunctionImplementation(i));
}

bool TableRecordBinds(const char* name, void* index)
{
    return ustrcmpi(IntrinsicFunctionEntryName((long)(intptr_t)index), name) == 0;
}

}  // namespace

void CreateIntrinsicFunctions()
{
    if (sTableRegistered) return;
    sTableRegistered = true;
    for (long i = 0; i < kIntrinsicFunctionCount; ++i) {
        if (IntrinsicFunctionEntryName(i) && IntrinsicFunctionImplementation(i))
            DeferRelocEntries(BindTableRecord, (void*)(intptr_t)i, TableRecordBinds);
    }
}

void AddIntrinsicFunctions(PropertyMethod* records, long count)
{
    for (long i = 0; i < count; ++i) AddIntrinsicFunction(&records[i]);
}

void AddIntrinsicFunction(PropertyMethod* item)
{
    if (!item) {
        DisplayRuntimeError(4, "../Common/intrinsicFunction", 758, "item", nullptr);
        return;
    }
    EnterTable();
    sIntrinsicFunctions.push_back(item);
    DeferRelocEntries(BindDeferredRecord, item);
}

long CountIntrinsicFunctions()
{
    CreateIntrinsicFunctions();
    EnterTable();
    return (long)sIntrinsicFunctions.count;
}

PropertyMethod* GetIntrinsicFunction(long index)
{
    CreateIntrinsicFunctions();
    EnterTable();
    if (index < 0 || (unsigned long)index >= sIntrinsicFunctions.count) return nullptr;
    return sIntrinsicFunctions.items[index];
}

PropertyMethod* GetIntrinsicFunction(const string& name)
{
    CreateIntrinsicFunctions();
    EnterTable();
    for (unsigned long i = 0; i < sIntrinsicFunctions.count; ++i) {
        PropertyMethod* record = sIntrinsicFunctions.items[i];
        if (record->name && ustrcmpi(record->name, name.CString()) == 0) return record;
    }
    return nullptr;
}
