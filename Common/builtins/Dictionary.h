// The language's Dictionary: a hash table from Variant keys to Variant
// values. Every entry sits both in the chain of its bin (for lookup) and in
// the entry vector (for Count, access by position and rehashing). Keys match
// when their hashes are equal and VariantEqual holds. Boxed Integer keys
// are also listed by value in an index that rides in the bins' block, which
// answers Integer lookups while every key is an Integer (see Dictionary.cpp).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/SimpleVector.h"

class ObjectDefinition;

struct DictEntry {
    RuntimeObject* key;    // one reference owned
    RuntimeObject* value;  // one reference owned
    uint32_t hash;         // VariantHash of the key, computed once
    int32_t index;         // position in the entry vector
    DictEntry* next;       // the next entry of the same bin
    DictEntry* previous;   // the one before it there, null at the head: unlinking walks no chain
};

// The head of one chain; new entries go to the head.
struct DictBin {
    DictEntry* head;
};

struct DictionaryObject {
    RuntimeObject header;
    uint8_t binsFixed;  // BinCount was assigned a positive number: no automatic rehash
    SimpleVector<DictEntry*> entries;
    uint32_t binCount;
    DictBin* bins;  // binCount zeroed records after the index's header; null when not had
    uint8_t busy;   // a changing operation is running
};
static_assert(sizeof(DictionaryObject) == 56, "a Dictionary instance is 56 bytes");
static_assert(offsetof(DictionaryObject, binsFixed) == 24 && offsetof(DictionaryObject, entries) == 28 &&
                  offsetof(DictionaryObject, binCount) == 44 && offsetof(DictionaryObject, bins) == 48 &&
                  offsetof(DictionaryObject, busy) == 52,
              "Dictionary fields follow the object header in order");

ObjectDefinition* DictionaryClass();

extern "C" {
RuntimeClass* RuntimeLookupDictionaryClass();
int32_t dictionaryCount(RuntimeObject* dictionary, int32_t parameter);
int32_t dictionaryGetBins(RuntimeObject* dictionary, int32_t parameter);
void dictionarySetBins(RuntimeObject* dictionary, int32_t parameter, int32_t count);
void dictionaryRemoveAll(RuntimeObject* dictionary);
int32_t dictionaryHasKey(RuntimeObject* dictionary, RuntimeObject* key);
RuntimeObject* dictionaryKey(RuntimeObject* dictionary, int32_t index);
void dictionaryRemove(RuntimeObject* dictionary, RuntimeObject* key);
RuntimeObject* dictionaryValueGetter(RuntimeObject* dictionary, RuntimeObject* key);
void dictionaryValueSetter(RuntimeObject* dictionary, RuntimeObject* key, RuntimeObject* value);
RuntimeObject* dictionaryValueByIndex(RuntimeObject* dictionary, int32_t index);
}
