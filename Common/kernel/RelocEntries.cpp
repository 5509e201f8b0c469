// The dynamic entry-point table and the name index over both tables.
#include "Common/kernel/RelocEntry.h"

#include "Common/StringMap.h"
#include "Universal/FailedAssertion.h"
#include "Universal/QZString.h"
#include "Universal/SimpleVector.h"

#include <new>

namespace {

// Rows are allocated one by one and never freed, so row pointers handed out
// stay valid; only the vector's pointer array is released at exit.
SimpleVector<RelocEntry*> sDynamicRelocEntries;

// Built on first use and kept for the life of the process (never destroyed:
// lookups may still come while other globals are torn down).
StringMap<RelocEntry*>* sRelocEntryIndex;

void IndexRow(const RelocEntry* row)
{
    if (row->name)
        sRelocEntryIndex->AddEntry(string(row->name), const_cast<RelocEntry*>(row));
}

StringMap<RelocEntry*>* RelocEntryIndex()
{
    if (!sRelocEntryIndex) {
        sRelocEntryIndex = new StringMap<RelocEntry*>(256);
        // The map keeps the last row added under a name; repeated static
        // names carry one function, so any of their rows answers alike.
        for (long i = 0; i < kStaticRelocEntryCount; ++i)
            IndexRow(&sStaticRelocTable[i]);
        for (unsigned long i = 0; i < sDynamicRelocEntries.count; ++i)
            IndexRow(sDynamicRelocEntries.items[i]);
    }
    return sRelocEntryIndex;
}

}  // namespace

long GetRelocEntryTableSize()
{
    return kStaticRelocEntryCount + (long)sDynamicRelocEntries.count;
}

const RelocEntry* GetRelocEntry(long index)
{
    if (index < kStaticRelocEntryCount)
        return &sStaticRelocTable[index];
    return sDynamicRelocEntries.items[index - kStaticRelocEntryCount];
}

const RelocEntry* resolveRelocEntry(const string& name)
{
    RelocEntry* row = nullptr;
    if (!RelocEntryIndex()->GetEntry(name, row))
        return nullptr;
    return row;
}

const RelocEntry* AddRelocEntry(const char* name, void* function)
{
    if (!function)
        return nullptr;
    StringMap<RelocEntry*>* index = RelocEntryIndex();
    if (name) {
        RelocEntry* oldEntry = nullptr;
        if (index->GetEntry(string(name), oldEntry)) {
            if (oldEntry->code == function)
                return oldEntry;
            DisplayRuntimeError(4, "../Common/relocentry", 1288, "functionPtr == oldEntry->code",
                                nullptr);
            return nullptr;
        }
    }
    RelocEntry* newEntry = new (std::nothrow) RelocEntry{name, function, {0, 0}};
    if (!newEntry) {
        DisplayRuntimeError(4, "../Common/relocentry", 1292, "newEntry", nullptr);
        return nullptr;
    }
    sDynamicRelocEntries.push_back(newEntry);
    if (name)
        index->AddEntry(string(name), newEntry);
    return newEntry;
}
