#include "Common/builtins/Dictionary.h"

#include "Common/builtins/IntegerKeyIndex.h"
#include "Common/builtins/Variant.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/FailedAssertion.h"
#include "Universal/HashBinPrimes.h"
#include "Universal/MemoryAllocator.h"

#include <string.h>

namespace {

const char kDictionaryFile[] = "../Common/Dictionary";
const uint32_t kInitialBins = 61;

DictionaryObject* Dict(RuntimeObject* object)
{
    return reinterpret_cast<DictionaryObject*>(object);
}

// The vector's step: a quarter of the bins, at most 1024.
unsigned long EntryStep(uint32_t binCount)
{
    const unsigned long step = binCount / 4;
    return step > 1024 ? 1024 : step;
}

// The vector at least doubles when it grows (its step alone would copy it
// once per 1024 keys stored, and each copy is a fresh block to fill), and
// shrinks only when three quarters of it stand free, to twice the count:
// stores and removals taking turns never copy it back and forth.
unsigned long EntryRoom(const SimpleVector<DictEntry*>& entries, unsigned long count)
{
    const unsigned long room = entries.step > count ? entries.step : count;
    return room < 16 ? 16 : room;
}

void AppendEntry(SimpleVector<DictEntry*>& entries, DictEntry* entry)
{
    if (entries.count >= entries.capacity)
        entries.resize(entries.capacity + EntryRoom(entries, entries.capacity));
    entries.push_back(entry);
}

void DropLastEntry(SimpleVector<DictEntry*>& entries)
{
    entries.pop_back();
    const unsigned long wanted = entries.count + EntryRoom(entries, entries.count);
    if (entries.count < entries.capacity / 4 && wanted < entries.capacity) entries.resize(wanted);
}

// The block of the bins starts with what the table keeps beside its
// chains: an exact index of the boxed Integer keys, by value. While every
// key is a boxed Integer, a lookup of a boxed Integer finds in the index
// exactly the entry the chain walk would (no other entry could match it),
// without walking chains that the 16-bit Integer hash makes long.
// `answersFor` says so in one word: the boxed Integer class while the index
// answers and lists some key, null otherwise (every object has a class, so
// null matches no key). Lookups test it against the key's class and so
// need no global (no position-independent base to set up on i386).
struct BinsHeader {
    IntegerKeyIndex integerKeys;  // every entry whose key is a boxed Integer
    uint32_t otherKeys;           // entries with any other key (nil too)
    uint32_t indexLost;           // the index could not grow: chains only, until Clear
    RuntimeClass* answersFor;     // kept by NoteAnswers from the fields above
};
static_assert(sizeof(BinsHeader) % sizeof(DictBin) == 0, "the bins follow the header");

BinsHeader* Header(DictBin* bins)
{
    return reinterpret_cast<BinsHeader*>(bins) - 1;
}

void NoteAnswers(BinsHeader* header)
{
    header->answersFor = header->otherKeys == 0 && !header->indexLost && header->integerKeys.Count() != 0
                             ? BoxedClasses().integer
                             : nullptr;
}

// `count` zeroed bins after a fresh header, or null.
DictBin* NewBins(uint32_t count)
{
    if (count > (0x7fffffffUL - sizeof(BinsHeader)) / sizeof(DictBin)) return nullptr;  // no such block
    const long bytes = (long)(sizeof(BinsHeader) + count * sizeof(DictBin));
    BinsHeader* header = static_cast<BinsHeader*>(OSalloc(bytes, kMemFullReturnNil));
    if (!header) return nullptr;
    header->integerKeys.Reset();
    header->otherKeys = 0;
    header->indexLost = 0;
    NoteAnswers(header);
    DictBin* bins = reinterpret_cast<DictBin*>(header + 1);
    memset(bins, 0, count * sizeof(DictBin));
    return bins;
}

// Frees the bins and the index that rode with them.
void FreeBins(DictBin* bins)
{
    if (!bins) return;
    Header(bins)->integerKeys.Release();
    OSfree(Header(bins));
}

// VariantHash and VariantEqual, with boxed values answered here: lookups
// of the common keys make no call for them (nor for the lookup itself).
#define QZ_LOOKUP_INLINE inline __attribute__((always_inline))

QZ_LOOKUP_INLINE uint32_t KeyHash(RuntimeObject* key)
{
    int32_t hash;
    if (key && BoxedValueHash(key, &hash)) return (uint32_t)hash;
    return (uint32_t)VariantHash(key);
}

QZ_LOOKUP_INLINE bool IsBoxedInteger(RuntimeObject* key)
{
    return key && key->objectClass == BoxedClasses().integer;
}

QZ_LOOKUP_INLINE bool KeysEqual(RuntimeObject* key, RuntimeObject* stored)
{
    bool equal;
    if (BoxedValuesEqual(key, stored, &equal)) return equal;
    return VariantEqual(key, stored) != 0;
}

DictEntry* NewEntry(RuntimeObject* key, RuntimeObject* value)
{
    if (key) RuntimeLockObject(key);
    if (value) RuntimeLockObject(value);
    return new DictEntry{key, value, KeyHash(key), -1, nullptr, nullptr};
}

// Releasing a key or value may run language code (a destructor): callers
// have already taken the entry out of every structure.
void ReleaseKeyAndValue(DictEntry* entry)
{
    if (entry->key) RuntimeUnlockObject(entry->key);
    if (entry->value) RuntimeUnlockObject(entry->value);
}

void DestroyEntry(DictEntry* entry)
{
    ReleaseKeyAndValue(entry);
    delete entry;
}

void Initialize(DictionaryObject* d)
{
    d->binsFixed = 0;
    d->binCount = kInitialBins;
    // Without bins every lookup misses; the first store tries again.
    d->bins = NewBins(kInitialBins);
    d->entries.items = nullptr;
    d->entries.count = 0;
    d->entries.capacity = 0;
    d->entries.step = EntryStep(kInitialBins);
}

// The index answers for a boxed Integer key while it lists every key.
QZ_LOOKUP_INLINE bool IndexAnswers(DictionaryObject* d, RuntimeObject* key)
{
    return key && key->objectClass == Header(d->bins)->answersFor;
}

QZ_LOOKUP_INLINE DictEntry* FindInIndex(DictionaryObject* d, RuntimeObject* key)
{
    return Header(d->bins)->integerKeys.Find(reinterpret_cast<IntegerValue*>(key)->value);
}

QZ_LOOKUP_INLINE DictEntry* FindByHash(DictionaryObject* d, uint32_t hash, RuntimeObject* key)
{
    if (!d->bins) return nullptr;
    if (IndexAnswers(d, key)) return FindInIndex(d, key);
    for (DictEntry* e = d->bins[hash % d->binCount].head; e; e = e->next) {
        if (e->hash == hash && KeysEqual(key, e->key)) return e;
    }
    return nullptr;
}

QZ_LOOKUP_INLINE DictEntry* FindByKey(DictionaryObject* d, RuntimeObject* key)
{
    if (d->bins && IndexAnswers(d, key)) return FindInIndex(d, key);
    return FindByHash(d, KeyHash(key), key);
}

// The entry the index holds for the key when the index answers and holds
// it; null sends the caller down FindByKey, which finds what it would have.
// Compiled code calls the getters once per lookup: this keeps their common
// road free of calls and of the set-up a global would need.
QZ_LOOKUP_INLINE DictEntry* FoundInIndex(DictionaryObject* d, RuntimeObject* key)
{
    return d->bins && IndexAnswers(d, key) ? FindInIndex(d, key) : nullptr;
}

// Lists a new entry beside the chains.
void NoteKey(DictionaryObject* d, DictEntry* entry)
{
    BinsHeader* header = Header(d->bins);
    if (!IsBoxedInteger(entry->key)) {
        ++header->otherKeys;
    } else if (!header->indexLost &&
               !header->integerKeys.Add(reinterpret_cast<IntegerValue*>(entry->key)->value, entry)) {
        header->indexLost = 1;
        header->integerKeys.Release();
    }
    NoteAnswers(header);
}

// Takes a removed entry off the list beside the chains.
void ForgetKey(DictionaryObject* d, DictEntry* entry)
{
    BinsHeader* header = Header(d->bins);
    if (!IsBoxedInteger(entry->key))
        --header->otherKeys;
    else
        header->integerKeys.Remove(reinterpret_cast<IntegerValue*>(entry->key)->value);
    NoteAnswers(header);
}

void LinkEntry(DictionaryObject* d, DictEntry* entry)
{
    DictBin& bin = d->bins[entry->hash % d->binCount];
    entry->next = bin.head;
    entry->previous = nullptr;
    if (bin.head) bin.head->previous = entry;
    bin.head = entry;
}

// Language code run from inside a changing operation (a key's conversion
// method, a destructor) must not change the table under it: refuse.
bool EnterChange(DictionaryObject* d)
{
    if (d->busy) {
        RaiseExceptionClass(RuntimeExceptionClass());
        return false;
    }
    d->busy = 1;
    return true;
}

// n < 1 picks from the table by the count; false when the bins cannot be had.
bool ResizeBinArray(DictionaryObject* d, long n)
{
    if (n < 1) {
        // The table grows through primes each about twice the last, past
        // 65521 too, so the load stays near 3/4 however many keys come.
        n = (long)HashBinPrimeAtLeast((4ULL * d->entries.count) / 3);
    }
    if ((uint32_t)n == d->binCount && d->bins) return true;
    DictBin* bins = NewBins((uint32_t)n);
    if (!bins) return false;
    if (d->bins) {
        // The index is kept whole; only the chains are rebuilt.
        *Header(bins) = *Header(d->bins);
        OSfree(Header(d->bins));
    }
    d->bins = bins;
    d->binCount = (uint32_t)n;
    for (unsigned long i = 0; i < d->entries.count; ++i) LinkEntry(d, d->entries.items[i]);
    d->entries.step = EntryStep(d->binCount);
    return true;
}

// Takes over every entry and the bins, leaving the dictionary as new, so
// that language code run while the entries go sees an empty dictionary.
void ReleaseEverything(DictionaryObject* d, bool reinitialize)
{
    DictBin* bins = d->bins;
    const uint32_t binCount = d->binCount;
    DictEntry** items = d->entries.items;
    const unsigned long count = d->entries.count;
    d->entries.items = nullptr;
    d->entries.count = d->entries.capacity = 0;
    d->bins = nullptr;
    if (reinitialize) Initialize(d);
    if (bins) {
        for (uint32_t b = 0; b < binCount; ++b) {
            for (DictEntry* e = bins[b].head; e; e = e->next) ReleaseKeyAndValue(e);
        }
        FreeBins(bins);
    }
    // The keys and values went bin by bin; the records go last position
    // first, so that the allocator hands them out again in position order
    // and a table filled again walks its entries through memory in order.
    for (unsigned long i = count; i-- > 0;) delete items[i];
    delete[] items;
}

void DictionaryInitialize(RuntimeObject* object)
{
    DictionaryObject* d = Dict(object);
    d->busy = 0;
    Initialize(d);
}

void DictionaryDeinitialize(RuntimeObject* object)
{
    DictionaryObject* d = Dict(object);
    d->busy = 1;
    ReleaseEverything(d, false);
}

// The entry at a position, or null after raising OutOfBoundsException.
DictEntry* EntryAt(RuntimeObject* dictionary, int32_t index)
{
    DictionaryObject* d = Dict(dictionary);
    if (index < 0 || (unsigned long)index >= d->entries.count) {
        RaiseOutOfBoundsException();
        return nullptr;
    }
    return d->entries.items[index];
}

QZ_LOOKUP_INLINE RuntimeObject* Retained(RuntimeObject* object)
{
    LockObjectReference(object);
    return object;
}

// Every other lookup, out of line so the common road sets up no frame for it.
// The getters hand these their own arguments as read again from the
// caller's frame (cdecl, standard frames: just above the return address),
// so that the common road keeps no register for them across the lookup and
// saves fewer registers on the way in and out. Those getters are kept out
// of line: inlined, the frame read would be their caller's.
#define QZ_ENTRY_ARGUMENTS() (static_cast<RuntimeObject* const*>(__builtin_frame_address(0)) + 2)

__attribute__((noinline)) int32_t HasKeyOtherwise(DictionaryObject* d, RuntimeObject* key)
{
    return FindByKey(d, key) != nullptr;
}

__attribute__((noinline)) RuntimeObject* ValueOtherwise(DictionaryObject* d, RuntimeObject* key)
{
    DictEntry* entry = FindByKey(d, key);
    if (!entry) {
        RaiseExceptionClass(KeyNotFoundExceptionClass());
        return nullptr;
    }
    return Retained(entry->value);
}

}  // namespace

extern "C" RuntimeClass* RuntimeLookupDictionaryClass()
{
    return LookupObjectDefinition(DictionaryClass());
}

extern "C" int32_t dictionaryCount(RuntimeObject* dictionary, int32_t)
{
    return (int32_t)Dict(dictionary)->entries.count;
}

extern "C" int32_t dictionaryGetBins(RuntimeObject* dictionary, int32_t)
{
    return (int32_t)Dict(dictionary)->binCount;
}

extern "C" void dictionarySetBins(RuntimeObject* dictionary, int32_t, int32_t count)
{
    DictionaryObject* d = Dict(dictionary);
    if (!EnterChange(d)) return;
    const bool done = ResizeBinArray(d, count);
    if (done) d->binsFixed = count > 0;
    d->busy = 0;
    if (!done) RaiseExceptionClass(OutOfMemoryExceptionClass());
}

extern "C" void dictionaryRemoveAll(RuntimeObject* dictionary)
{
    DictionaryObject* d = Dict(dictionary);
    if (!EnterChange(d)) return;
    ReleaseEverything(d, true);
    d->busy = 0;
}

extern "C" __attribute__((noinline)) int32_t dictionaryHasKey(RuntimeObject* dictionary, RuntimeObject* key)
{
    if (FoundInIndex(Dict(dictionary), key)) return 1;
    RuntimeObject* const* arguments = QZ_ENTRY_ARGUMENTS();
    return HasKeyOtherwise(Dict(arguments[0]), arguments[1]);
}

extern "C" RuntimeObject* dictionaryKey(RuntimeObject* dictionary, int32_t index)
{
    DictEntry* entry = EntryAt(dictionary, index);
    return entry ? Retained(entry->key) : nullptr;
}

extern "C" RuntimeObject* dictionaryValueByIndex(RuntimeObject* dictionary, int32_t index)
{
    DictEntry* entry = EntryAt(dictionary, index);
    return entry ? Retained(entry->value) : nullptr;
}

extern "C" __attribute__((noinline)) RuntimeObject* dictionaryValueGetter(RuntimeObject* dictionary,
                                                                       RuntimeObject* key)
{
    if (DictEntry* entry = FoundInIndex(Dict(dictionary), key)) return Retained(entry->value);
    RuntimeObject* const* arguments = QZ_ENTRY_ARGUMENTS();
    return ValueOtherwise(Dict(arguments[0]), arguments[1]);
}

extern "C" void dictionaryValueSetter(RuntimeObject* dictionary, RuntimeObject* key, RuntimeObject* value)
{
    DictionaryObject* d = Dict(dictionary);
    DictEntry* entry = NewEntry(key, value);
    if (!EnterChange(d)) {
        DestroyEntry(entry);
        return;
    }
    if (!d->bins && !(d->bins = NewBins(d->binCount))) {
        d->busy = 0;
        DestroyEntry(entry);
        RaiseExceptionClass(OutOfMemoryExceptionClass());
        return;
    }
    if (DictEntry* found = FindByHash(d, entry->hash, key)) {
        // The entry keeps its first key object, its position and its chain
        // place; the old value goes once the table is consistent again.
        RuntimeObject* old = found->value;
        found->value = entry->value;
        entry->value = old;
        d->busy = 0;
        DestroyEntry(entry);
        return;
    }
    LinkEntry(d, entry);
    entry->index = (int32_t)d->entries.count;
    AppendEntry(d->entries, entry);
    NoteKey(d, entry);
    if (!d->binsFixed && d->entries.count > (3 * d->binCount) / 4) ResizeBinArray(d, 0);
    d->busy = 0;
}

extern "C" void dictionaryRemove(RuntimeObject* dictionary, RuntimeObject* key)
{
    DictionaryObject* d = Dict(dictionary);
    DictEntry* entry = FindByKey(d, key);
    if (!entry) {
        RaiseExceptionClass(KeyNotFoundExceptionClass());
        return;
    }
    if (!EnterChange(d)) return;
    DictEntry** link = entry->previous ? &entry->previous->next : &d->bins[entry->hash % d->binCount].head;
    if (*link != entry) {
        // The entry is still listed by position: leave it in place.
        d->busy = 0;
        DisplayRuntimeError(4, kDictionaryFile, 532, "ok", nullptr);
        return;
    }
    *link = entry->next;
    if (entry->next) entry->next->previous = entry->previous;
    ForgetKey(d, entry);
    const long lastIndex = (long)d->entries.count - 1;
    const long index = entry->index;
    if (index >= 0 && index <= lastIndex) {
        if (index != lastIndex) {
            DictEntry* last = d->entries.items[lastIndex];
            d->entries.items[index] = last;
            last->index = (int32_t)index;
        }
        DropLastEntry(d->entries);
    } else {
        DisplayRuntimeError(4, kDictionaryFile, 295, "index >= 0 and index <= lastIndex", nullptr);
    }
    d->busy = 0;
    DestroyEntry(entry);
}

ObjectDefinition* DictionaryClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    ObjectDefinition* variant = VariantClass();
    static ObjectInstanceTemplate properties[] = {
        {0, "Count", &integerType, (void*)dictionaryCount, "dictionaryCount", nullptr, nullptr, 0, 0},
        {0, "BinCount", &integerType, (void*)dictionaryGetBins, "dictionaryGetBins", (void*)dictionarySetBins,
         "dictionarySetBins", 0, 0},
    };
    static ObjectParameterTemplate keyParameter[1] = {};
    keyParameter[0].name = "key";
    keyParameter[0].parameterType = variant;
    static ObjectParameterTemplate indexParameter[1] = {};
    indexParameter[0].name = "index";
    indexParameter[0].parameterType = &integerType;
    static PropertyMethod methods[5];
    SetUpMethod(methods[0], "Clear", nullptr, 0, nullptr, (void*)dictionaryRemoveAll, "dictionaryRemoveAll");
    SetUpMethod(methods[1], "HasKey", keyParameter, 1, &booleanType, (void*)dictionaryHasKey, "dictionaryHasKey");
    SetUpMethod(methods[2], "Key", indexParameter, 1, variant, (void*)dictionaryKey, "dictionaryKey");
    SetUpMethod(methods[3], "Remove", keyParameter, 1, nullptr, (void*)dictionaryRemove, "dictionaryRemove");
    // Value is read and assigned: the getter, then the setter.
    SetUpMethod(methods[4], "Value", keyParameter, 1, variant, (void*)dictionaryValueGetter,
                "dictionaryValueGetter");
    methods[4].implementations[1].function = (void*)dictionaryValueSetter;
    methods[4].implementations[1].entryName = "dictionaryValueSetter";

    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.objectSize = sizeof(DictionaryObject);
    definition.constructor = DictionaryInitialize;
    definition.destructor = DictionaryDeinitialize;
    definition.SetPropertyListHead(FillInstances(properties, 2));
    definition.methods = FillMethods(methods, 5);
    definition.className = string("Dictionary");
    AddClassRelocEntry("RuntimeLookupDictionaryClass", (void*)RuntimeLookupDictionaryClass);
    AddClassRelocEntry("dictionaryValueByIndex", (void*)dictionaryValueByIndex);
    return &definition;
}
