// The dynamic entry-point table, the registrations deferred into it and the
// name index over both tables.
#include "Common/kernel/RelocEntry.h"

#include "Common/StringMap.h"
#include "Universal/ByteStrings.h"
#include "Universal/FailedAssertion.h"
#include "Universal/QZString.h"
#include "Universal/SimpleVector.h"

#include <new>

namespace {

// Rows are allocated one by one and never freed, so row pointers handed out
// stay valid; only the vector's pointer array is released at exit.
SimpleVector<RelocEntry*> sDynamicRelocEntries;

// The name index of the dynamic rows, made on first use and kept for the
// life of the process (never destroyed: lookups may still come while other
// globals are torn down).
StringMap<RelocEntry*>* sRelocEntryIndex;

struct DeferredBinding {
    void (*bind)(void* context);
    void* context;
    bool (*binds)(const char* name, void* context);  // null: only binding tells
    bool bound;
};

// In deferral order; every binding before sFirstUnbound has run. Made on
// the first deferral and never destroyed: lookups may come while other
// globals are torn down.
SimpleVector<DeferredBinding>* sDeferredBindings;
unsigned long sFirstUnbound;
int sBindingHolds;

unsigned long DeferredCount()
{
    return sDeferredBindings ? sDeferredBindings->count : 0;
}

void Bind(unsigned long i)
{
    DeferredBinding& binding = sDeferredBindings->items[i];
    binding.bound = true;
    void (*bind)(void*) = binding.bind;
    void* context = binding.context;
    RelocEntryBindingHold hold;
    bind(context);
}

void SkipBound()
{
    while (sFirstUnbound < DeferredCount() && sDeferredBindings->items[sFirstUnbound].bound) ++sFirstUnbound;
}

// Unless held: every deferred binding, so the table is complete.
void BindAllDeferred()
{
    if (sBindingHolds) return;
    for (SkipBound(); sFirstUnbound < DeferredCount(); SkipBound()) Bind(sFirstUnbound);
}

// Framework registrations bind C identifiers only: a name with any other
// byte (a plug-in's "Class.Member.Get") is never one of theirs, but for the
// one byte that ustrcmpi takes for a letter (0xF5, I).
bool MayBeDeferred(const char* name)
{
    if (!name || !*name) return false;
    for (const unsigned char* p = (const unsigned char*)name; *p; ++p) {
        const unsigned char c = gMacRomanUpperCase[*p];
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

// Unless held, runs one deferred binding that may bind `name`: one that says
// it does, else the first of those that only binding tells about. False
// when none is left that could.
bool BindForName(const char* name)
{
    if (sBindingHolds || !MayBeDeferred(name)) return false;
    SkipBound();
    const unsigned long count = DeferredCount();
    unsigned long untold = count;
    for (unsigned long i = sFirstUnbound; i < count; ++i) {
        const DeferredBinding& binding = sDeferredBindings->items[i];
        if (binding.bound) continue;
        if (!binding.binds) {
            if (untold == count) untold = i;
        } else if (binding.binds(name, binding.context)) {
            Bind(i);
            return true;
        }
    }
    if (untold == count) return false;
    Bind(untold);
    return true;
}

// The static rows by name, made on first use: open addressing over the
// static indices, one slot per name (rows whose names differ only in case
// count as one name), holding its first and its last row. The hash folds
// case as ustrcmpi does.
const unsigned long kStaticSlots = 2048;  // a power of two, well above 582
struct StaticSlot {
    int16_t first;  // -1: empty
    int16_t last;
};
StaticSlot* sStaticIndex;

unsigned long FoldedHash(const char* name)
{
    unsigned long h = 0;
    for (const unsigned char* p = (const unsigned char*)name; *p; ++p) h = h * 31 + gMacRomanUpperCase[*p];
    return h;
}

StaticSlot* StaticIndex()
{
    if (!sStaticIndex) {
        sStaticIndex = new StaticSlot[kStaticSlots];
        for (unsigned long i = 0; i < kStaticSlots; ++i) sStaticIndex[i] = StaticSlot{-1, -1};
        for (int16_t i = 0; i < kStaticRelocEntryCount; ++i) {
            const char* name = sStaticRelocTable[i].name;
            for (unsigned long slot = FoldedHash(name);; ++slot) {
                StaticSlot& s = sStaticIndex[slot & (kStaticSlots - 1)];
                if (s.first < 0) {
                    s = StaticSlot{i, i};
                    break;
                }
                if (ustrcmpi(sStaticRelocTable[s.first].name, name) == 0) {
                    s.last = i;
                    break;
                }
            }
        }
    }
    return sStaticIndex;
}

// The slot of the static name that equals `name` as ustrcmpi compares, or
// null.
const StaticSlot* FindStatic(const char* name)
{
    const StaticSlot* index = StaticIndex();
    for (unsigned long slot = FoldedHash(name);; ++slot) {
        const StaticSlot& s = index[slot & (kStaticSlots - 1)];
        if (s.first < 0) return nullptr;
        if (ustrcmpi(sStaticRelocTable[s.first].name, name) == 0) return &s;
    }
}

// The static row a name index lookup finds: the last of its name. The index
// hashes only ASCII letters without regard to case, so a byte that only
// ustrcmpi's folding makes equal to a letter of the name does not match.
const RelocEntry* FindStaticByIndex(const char* name)
{
    const StaticSlot* s = FindStatic(name);
    if (!s) return nullptr;
    for (const unsigned char *a = (const unsigned char*)name, *b = (const unsigned char*)sStaticRelocTable[s->first].name;
         *a || *b; ++a, ++b) {
        const unsigned char ca = *a >= 'a' && *a <= 'z' ? *a - 0x20 : *a;
        const unsigned char cb = *b >= 'a' && *b <= 'z' ? *b - 0x20 : *b;
        if (ca != cb) return nullptr;
    }
    return &sStaticRelocTable[s->last];
}

// The dynamic rows by name, as rows are added (a name never has two).
StringMap<RelocEntry*>* DynamicIndex()
{
    if (!sRelocEntryIndex) sRelocEntryIndex = new StringMap<RelocEntry*>(256);
    return sRelocEntryIndex;
}

// The row the name index answers for `name`: the dynamic row of that name,
// else the last static row of it.
const RelocEntry* FindByIndex(const string& name)
{
    RelocEntry* row = nullptr;
    if (DynamicIndex()->GetEntry(name, row)) return row;
    return FindStaticByIndex(name.CString());
}

void BindDeferredRow(void* row)
{
    AddRelocEntry(static_cast<RelocEntry*>(row)->name, static_cast<RelocEntry*>(row)->code);
}

bool DeferredRowBinds(const char* name, void* row)
{
    return ustrcmpi(static_cast<RelocEntry*>(row)->name, name) == 0;
}

}  // namespace

void DeferRelocEntries(void (*bind)(void* context), void* context,
                       bool (*binds)(const char* name, void* context))
{
    if (!sDeferredBindings) sDeferredBindings = new SimpleVector<DeferredBinding>;
    sDeferredBindings->push_back(DeferredBinding{bind, context, binds, false});
}

void DeferRelocEntry(const char* name, void* function)
{
    // Kept for the process, like the rows themselves.
    DeferRelocEntries(BindDeferredRow, new RelocEntry{name, function, {0, 0}}, DeferredRowBinds);
}

RelocEntryBindingHold::RelocEntryBindingHold()
{
    ++sBindingHolds;
}

RelocEntryBindingHold::~RelocEntryBindingHold()
{
    --sBindingHolds;
}

long GetRelocEntryTableSize()
{
    BindAllDeferred();
    return kStaticRelocEntryCount + (long)sDynamicRelocEntries.count;
}

const RelocEntry* GetRelocEntry(long index)
{
    if (index < kStaticRelocEntryCount)
        return &sStaticRelocTable[index];
    // A row already bound stays where it is; one beyond is past every row
    // bound so far.
    if ((unsigned long)(index - kStaticRelocEntryCount) >= sDynamicRelocEntries.count) BindAllDeferred();
    return sDynamicRelocEntries.items[index - kStaticRelocEntryCount];
}

const RelocEntry* resolveRelocEntry(const string& name)
{
    for (;;) {
        if (const RelocEntry* row = FindByIndex(name)) return row;
        if (!BindForName(name.CString())) return nullptr;
    }
}

long FindRelocEntryIndex(const char* name)
{
    if (const StaticSlot* s = FindStatic(name)) return s->first;
    unsigned long i = 0;
    do {
        for (; i < sDynamicRelocEntries.count; ++i) {
            const RelocEntry* row = sDynamicRelocEntries.items[i];
            if (row->name && ustrcmpi(row->name, name) == 0) return kStaticRelocEntryCount + (long)i;
        }
    } while (BindForName(name));
    return -1;
}

const RelocEntry* AddRelocEntry(const char* name, void* function)
{
    if (!function)
        return nullptr;
    // A name a deferred registration may bind keeps the function it binds
    // (the first registration wins), and a nameless row keeps its place.
    if (!name || MayBeDeferred(name))
        BindAllDeferred();
    const string key = name ? string(name) : string();
    if (name) {
        if (const RelocEntry* oldEntry = FindByIndex(key)) {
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
        DynamicIndex()->AddEntry(key, newEntry);
    return newEntry;
}

void AddClassRelocEntry(const char* name, void* function)
{
    RelocEntryBindingHold hold;
    AddRelocEntry(name, function);
}
