// The entry-point tables: the only way compiled images and plug-ins reach the
// runtime. Rows are found by name: the static table's 582 rows, fixed at
// build time, then the dynamic rows added while classes, global functions and
// plug-ins register. A row's index is its position in that order.
#pragma once

#include <stddef.h>
#include <stdint.h>

class string;

// One row. The loader, the plug-in resolver and the debugger read rows
// through pointers, so the layout is a contract.
struct RelocEntry {
    const char* name;  // not copied: must stay valid for the life of the process; null: unnamed
    void* code;        // the function
    uint32_t reserved[2];  // always 0
};

static_assert(sizeof(RelocEntry) == 16, "an entry row is four words");
static_assert(offsetof(RelocEntry, name) == 0, "name first");
static_assert(offsetof(RelocEntry, code) == 4, "function second");
static_assert(offsetof(RelocEntry, reserved) == 8, "two zero words last");

const long kStaticRelocEntryCount = 582;
extern const RelocEntry sStaticRelocTable[kStaticRelocEntryCount];

// 582 + the number of dynamic rows.
long GetRelocEntryTableSize();
// The row at `index`, 0 <= index < GetRelocEntryTableSize(): static rows
// first, then dynamic rows in the order they were added.
const RelocEntry* GetRelocEntry(long index);
// The row whose name matches without regard to case (the last one added
// under that name), or null.
const RelocEntry* resolveRelocEntry(const string& name);
// Adds a dynamic row {name, function}. A null function adds nothing (null).
// A name already present with the same function adds nothing and returns
// that row; with another function it is reported and nothing is added (the
// first registration wins). A null name adds an unnamed row.
const RelocEntry* AddRelocEntry(const char* name, void* function);
