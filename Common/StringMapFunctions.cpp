/*
 * Forwards flat calls to StringMap and its iterator, turning found-or-not results into plain
 * values.
 */
#include "Common/StringMapFunctions.h"

namespace {

// Iterate passes its callback one long, so the caller's callback and data travel behind a single
// pointer.
struct FlatWalk {
    StringMapCallback callback;
    long data;
};

bool CallFlatCallback(string key, unsigned long value, long data)
{
    const FlatWalk* walk = reinterpret_cast<const FlatWalk*>(data);
    return walk->callback(key, value, walk->data) == 1;
}

}  // namespace

StringMap<unsigned long>* newStringMap()
{
    // Bins double once entries exceed three quarters of them: 256 become 512 at the 193rd key.
    return new StringMap<unsigned long>(256);
}

void disposeStringMap(StringMap<unsigned long>* map)
{
    delete map;
}

void addStringMapEntry(StringMap<unsigned long>* map, const string& key, unsigned long value)
{
    map->AddEntry(key, value);
}

unsigned long getStringMapEntry(StringMap<unsigned long>* map, const string& key)
{
    // GetEntry leaves this untouched on a miss, so a stored 0 and an absent key look alike.
    unsigned long value = 0;
    map->GetEntry(key, value);
    return value;
}

bool deleteStringMapEntry(StringMap<unsigned long>* map, const string& key)
{
    return map->DeleteEntry(key);
}

bool iterateStringMap(StringMap<unsigned long>* map, StringMapCallback callback, long data)
{
    // May live on the stack because Iterate makes its calls before returning.
    FlatWalk walk = {callback, data};
    return map->Iterate(CallFlatCallback, reinterpret_cast<long>(&walk));
}

StringMapIterator<unsigned long>* getStringMapIterator(StringMap<unsigned long>* map)
{
    // Constructed directly so that a null map is reported, not dereferenced.
    return new StringMapIterator<unsigned long>(map);
}

bool smIteratorNext(StringMapIterator<unsigned long>* it)
{
    return it->Next();
}

unsigned long smIteratorValue(StringMapIterator<unsigned long>* it)
{
    // Stays 0 before the first smIteratorNext, and after smIteratorDelete until the next one.
    unsigned long value = 0;
    it->Value(value);
    return value;
}

string smIteratorKey(StringMapIterator<unsigned long>* it)
{
    return it->Key();
}

void smIteratorDelete(StringMapIterator<unsigned long>* it)
{
    it->Delete();
}

void smDisposeIterator(StringMapIterator<unsigned long>* it)
{
    // Must precede disposeStringMap, which deletes iterators still attached.
    delete it;
}
