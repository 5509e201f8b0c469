// The language's Collection: an ordered list of Variant values, each with an
// optional String key. Positions count from 1; keys match without regard to
// case, by a linear search from the first item, and need not be unique.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/QZString.h"

class Array;
class ObjectDefinition;

struct CollectionItem {
    string key;             // empty when the caller gave none
    RuntimeObject* value;   // one reference owned
};

struct CollectionObject {
    RuntimeObject header;
    Array* items;  // CollectionItem pointers; nil until the first Add
};
static_assert(sizeof(CollectionObject) == 28, "a Collection instance is 28 bytes");
static_assert(offsetof(CollectionObject, items) == 24, "the item array follows the object header");

ObjectDefinition* CollectionClass();
ObjectDefinition* CollectionElementClass();

extern "C" {
RuntimeClass* RuntimeLookupCollectionClass();
RuntimeClass* RuntimeLookupCollectionElementClass();
int32_t collectionCount(RuntimeObject* collection, int32_t parameter);
RuntimeObject* collectionIdxItem(RuntimeObject* collection, int32_t position);
RuntimeObject* collectionItem(RuntimeObject* collection, stringStorage* key);
void collectionAdd(RuntimeObject* collection, RuntimeObject* value, stringStorage* key);
void collectionIdxRemove(RuntimeObject* collection, int32_t position);
void collectionKeyRemove(RuntimeObject* collection, stringStorage* key);
}
