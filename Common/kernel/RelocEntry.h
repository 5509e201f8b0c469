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

// Registrations that bind their rows later. `bind` runs with `context` (and
// adds its rows with AddRelocEntry) when the table is first read past its
// static rows, when a row is added under a name it may bind, or when a
// lookup needs a name the rows bound so far lack: then a binding whose
// `binds` says it binds the name (comparing without regard to case) runs,
// or else the bindings without `binds` run in order until one has bound it. Otherwise deferred bindings run in
// the order they were deferred, before the row that made them run. Start-up
// defers the framework's registrations, whose names never conflict, so a
// name resolves to the same function whenever its row comes in, and an
// application never pays for binding what it never reaches.
void DeferRelocEntries(void (*bind)(void* context), void* context,
                       bool (*binds)(const char* name, void* context) = nullptr);
// Defers the one row {name, function}.
void DeferRelocEntry(const char* name, void* function);
// While one lives, rows added go straight to the table and deferred bindings
// wait: for framework code that adds rows of its own while it is built on
// first use (they never conflict with framework rows still deferred), and
// for the deferred bindings themselves.
class RelocEntryBindingHold {
public:
    RelocEntryBindingHold();
    ~RelocEntryBindingHold();
    RelocEntryBindingHold(const RelocEntryBindingHold&) = delete;
    RelocEntryBindingHold& operator=(const RelocEntryBindingHold&) = delete;
};

// 582 + the number of dynamic rows.
long GetRelocEntryTableSize();
// The row at `index`, 0 <= index < GetRelocEntryTableSize(): static rows
// first, then dynamic rows in the order they were added.
const RelocEntry* GetRelocEntry(long index);
// The row whose name matches without regard to case (the last one added
// under that name), or null.
const RelocEntry* resolveRelocEntry(const string& name);
// The index of the first row, in table order, whose name equals `name`
// without regard to case; -1 when none does.
long FindRelocEntryIndex(const char* name);
// Adds a dynamic row {name, function}. A null function adds nothing (null).
// A name already present with the same function adds nothing and returns
// that row; with another function it is reported and nothing is added (the
// first registration wins). A null name adds an unnamed row.
const RelocEntry* AddRelocEntry(const char* name, void* function);
// A row a framework class adds when it is built, which may be on first use:
// it goes in at once, under a RelocEntryBindingHold.
void AddClassRelocEntry(const char* name, void* function);

// Every entry point opens a standard frame (push ebp; mov ebp, esp): the
// exception mechanism walks the frame chain through it. GCC leaves the frame
// out of a leaf function that reaches its data only through the PIC
// register, even with -fno-omit-frame-pointer; naming the frame keeps it.
#define QZ_ENTRY_FRAME() ((void)__builtin_frame_address(0))
