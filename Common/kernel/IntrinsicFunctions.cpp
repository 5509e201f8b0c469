// The registry of the language's global functions (see IntrinsicFunctions.h).
#include "Common/kernel/IntrinsicFunctions.h"

#include "Common/kernel/RelocEntry.h"
#include "Universal/ByteStrings.h"
#include "Universal/FailedAssertion.h"
#include "Universal/SimpleVector.h"

namespace {

// Registered records, in registration order; never shrinks.
SimpleVector<PropertyMethod*> sIntrinsicFunctions;
bool sTableRegistered;

void Bind(const MethodImplementation& slot)
{
    // A name already bound to the same function (a static row, or an
    // earlier record: the Extends forms repeat implementations) adds no row.
    if (slot.entryName && slot.function) AddRelocEntry(slot.entryName, slot.function);
}

}  // namespace

void CreateIntrinsicFunctions()
{
    if (sTableRegistered) return;
    sTableRegistered = true;
    AddIntrinsicFunctions(IntrinsicFunctionTable(), kIntrinsicFunctionCount);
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
    sIntrinsicFunctions.push_back(item);
    Bind(item->implementations[0]);
    Bind(item->implementations[1]);
}

long CountIntrinsicFunctions()
{
    CreateIntrinsicFunctions();
    return (long)sIntrinsicFunctions.count;
}

PropertyMethod* GetIntrinsicFunction(long index)
{
    CreateIntrinsicFunctions();
    if (index < 0 || (unsigned long)index >= sIntrinsicFunctions.count) return nullptr;
    return sIntrinsicFunctions.items[index];
}

PropertyMethod* GetIntrinsicFunction(const string& name)
{
    CreateIntrinsicFunctions();
    for (unsigned long i = 0; i < sIntrinsicFunctions.count; ++i) {
        PropertyMethod* record = sIntrinsicFunctions.items[i];
        if (record->name && ustrcmpi(record->name, name.CString()) == 0) return record;
    }
    return nullptr;
}
