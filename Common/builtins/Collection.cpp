/*
 * Backs the ordered list behind the language's Collection and describes it to the runtime. Each
 * entry is a heap record holding a key and one owned reference to its value, in an array made by
 * the first add. The entry points turn a position or key into a 0-based index, then read or remove
 * at that index. A bad position raises an exception, while an unmatched key just yields null or
 * does nothing.
 */
#include "Common/builtins/Collection.h"

#include "Common/builtins/BuiltinClasses.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/Array.h"

namespace {

CollectionObject* Coll(RuntimeObject* object)
{
    return reinterpret_cast<CollectionObject*>(object);
}

// A missing array counts as 0, so both index searches stop before ItemAt could touch a null array.
long ItemCount(RuntimeObject* collection)
{
    const Array* items = Coll(collection)->items;
    return items ? items->GetCount() : 0;
}

// The array must exist and the index be in range; callers get there through a check against
// ItemCount.
CollectionItem* ItemAt(RuntimeObject* collection, long index)
{
    return static_cast<CollectionItem*>(Coll(collection)->items->GetElement(index));
}

// The 0-based index of a 1-based position, or -1 after raising
// OutOfBoundsException.
long IndexOfPosition(RuntimeObject* collection, int32_t position)
{
    // With three items, positions 1 to 3 become 0 to 2, while 0 and 4 raise. In an empty
    // collection no position passes.
    if (position < 1 || position > ItemCount(collection)) {
        RaiseOutOfBoundsException();
        return -1;
    }
    return position - 1;
}

// The index of the first item whose key matches, or -1.
long IndexOfKey(RuntimeObject* collection, stringStorage* key)
{
    const string wanted(key);
    const long count = ItemCount(collection);
    for (long i = 0; i < count; ++i) {
        // The first match wins, so a later item with the same key is reached by key only once the
        // earlier one is gone.
        if (ItemAt(collection, i)->key.Compare(wanted) == 0) return i;
    }
    return -1;
}

// Releasing the value may run language code (a destructor), so the item is
// out of the array before it goes.
void RemoveAt(RuntimeObject* collection, long index)
{
    CollectionItem* item = ItemAt(collection, index);
    Coll(collection)->items->RemoveElement(index);
    if (item->value) RuntimeUnlockObject(item->value);
    delete item;
}

// Runs as the class destructor. The array is detached from the object first, so language code run
// by releasing a value finds an empty collection, not one half torn down.
void DestroyCollection(RuntimeObject* object)
{
    CollectionObject* c = Coll(object);
    Array* items = c->items;
    c->items = nullptr;
    if (!items) return;
    for (long i = 0; i < items->GetCount(); ++i) {
        CollectionItem* item = static_cast<CollectionItem*>(items->GetElement(i));
        if (item->value) RuntimeUnlockObject(item->value);
        delete item;
    }
    delete items;
}

}  // namespace

extern "C" RuntimeClass* RuntimeLookupCollectionClass()
{
    return LookupObjectDefinition(CollectionClass());
}

extern "C" RuntimeClass* RuntimeLookupCollectionElementClass()
{
    return LookupObjectDefinition(CollectionElementClass());
}

extern "C" int32_t collectionCount(RuntimeObject* collection, int32_t)
{
    return (int32_t)ItemCount(collection);
}

extern "C" RuntimeObject* collectionIdxItem(RuntimeObject* collection, int32_t position)
{
    const long index = IndexOfPosition(collection, position);
    if (index < 0) return nullptr;
    // The caller gets a reference of its own, so the value outlives a later removal of the item.
    // Null comes back for a stored null as well as after the exception.
    RuntimeObject* value = ItemAt(collection, index)->value;
    if (value) RuntimeLockObject(value);
    return value;
}

extern "C" RuntimeObject* collectionItem(RuntimeObject* collection, stringStorage* key)
{
    const long index = IndexOfKey(collection, key);
    // Unlike a bad position, an unknown key raises nothing; the null result looks the same as a
    // stored null value.
    if (index < 0) return nullptr;
    RuntimeObject* value = ItemAt(collection, index)->value;
    if (value) RuntimeLockObject(value);
    return value;
}

// Appends without looking for the key: after adding "a" twice there are two items, and a lookup
// finds the older one.
extern "C" void collectionAdd(RuntimeObject* collection, RuntimeObject* value, stringStorage* key)
{
    CollectionObject* c = Coll(collection);
    // This reference belongs to the item; RemoveAt or DestroyCollection gives it back.
    if (value) RuntimeLockObject(value);
    CollectionItem* item = new CollectionItem{string(key), value};
    if (!c->items) c->items = new Array;
    c->items->AppendItem(item);
}

extern "C" void collectionIdxRemove(RuntimeObject* collection, int32_t position)
{
    const long index = IndexOfPosition(collection, position);
    if (index >= 0) RemoveAt(collection, index);
}

extern "C" void collectionKeyRemove(RuntimeObject* collection, stringStorage* key)
{
    const long index = IndexOfKey(collection, key);
    if (index >= 0) RemoveAt(collection, index);
}

// Fills the static definition on the first call and returns the same one afterwards. The class
// name doubles as the "already built" mark, which is why it is set near the end, after the other
// fields.
ObjectDefinition* CollectionClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    ObjectDefinition* variant = VariantClass();
    static ObjectInstanceTemplate properties[] = {
        {0, "Count", &integerType, (void*)collectionCount, "collectionCount", nullptr, nullptr, 0, 0},
    };
    static ObjectParameterTemplate positionParameter[1] = {};
    positionParameter[0].name = "v";
    positionParameter[0].parameterType = &integerType;
    static ObjectParameterTemplate keyParameter[1] = {};
    keyParameter[0].name = "v";
    keyParameter[0].parameterType = &stringType;
    static ObjectParameterTemplate addParameters[2] = {};
    addParameters[0].name = "value";
    addParameters[0].parameterType = variant;
    addParameters[1].name = "key";
    addParameters[1].parameterType = &stringType;
    addParameters[1].hasDefault = 1;  // the empty text
    static PropertyMethod methods[5];
    // Item and Remove are each registered twice under one name; the Integer or String parameter
    // tells the position form from the key form.
    SetUpMethod(methods[0], "Item", positionParameter, 1, variant, (void*)collectionIdxItem, "collectionIdxItem");
    SetUpMethod(methods[1], "Item", keyParameter, 1, variant, (void*)collectionItem, "collectionItem");
    SetUpMethod(methods[2], "Add", addParameters, 2, nullptr, (void*)collectionAdd, "collectionAdd");
    SetUpMethod(methods[3], "Remove", positionParameter, 1, nullptr, (void*)collectionIdxRemove,
                "collectionIdxRemove");
    SetUpMethod(methods[4], "Remove", keyParameter, 1, nullptr, (void*)collectionKeyRemove, "collectionKeyRemove");

    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.creatable = 1;
    // No constructor is set and no function here clears the items field, so a new instance has to
    // arrive zero-filled.
    definition.objectSize = sizeof(CollectionObject);
    definition.destructor = DestroyCollection;
    definition.SetPropertyListHead(FillInstances(properties, 1));
    // The count must match the methods set up above, as the 1 must match the property table.
    definition.methods = FillMethods(methods, 5);
    definition.className = string("Collection");
    AddClassRelocEntry("RuntimeLookupCollectionClass", (void*)RuntimeLookupCollectionClass);
    return &definition;
}

// Declared as the type of the items the object cursor hands out; it has no
// members and no fields of its own.
ObjectDefinition* CollectionElementClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    definition.nonGUI = 1;
    definition.staticRecords = 1;
    // Just the object header, and the creatable mark that Collection sets is left off.
    definition.objectSize = sizeof(RuntimeObject);
    definition.className = string("CollectionElement");
    AddClassRelocEntry("RuntimeLookupCollectionElementClass", (void*)RuntimeLookupCollectionElementClass);
    return &definition;
}
