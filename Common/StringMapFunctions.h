// Plain functions over StringMap<unsigned long>, for code that wants a map
// without templates (the keyword table of the plug-in declaration reader).
#pragma once

#include "Common/StringMap.h"

StringMap<unsigned long>* newStringMap();
// A null map is ignored.
void disposeStringMap(StringMap<unsigned long>* map);
void addStringMapEntry(StringMap<unsigned long>* map, const string& key, unsigned long value);
// The value, or 0 when the key is absent.
unsigned long getStringMapEntry(StringMap<unsigned long>* map, const string& key);
bool deleteStringMapEntry(StringMap<unsigned long>* map, const string& key);
// The callback returns 1 to go on; anything else stops the walk (false).
typedef unsigned char (*StringMapCallback)(string key, unsigned long value, long data);
bool iterateStringMap(StringMap<unsigned long>* map, StringMapCallback callback, long data);

StringMapIterator<unsigned long>* getStringMapIterator(StringMap<unsigned long>* map);
bool smIteratorNext(StringMapIterator<unsigned long>* it);
// The current value, or 0 when there is none.
unsigned long smIteratorValue(StringMapIterator<unsigned long>* it);
string smIteratorKey(StringMapIterator<unsigned long>* it);
void smIteratorDelete(StringMapIterator<unsigned long>* it);
// A null iterator is ignored.
void smDisposeIterator(StringMapIterator<unsigned long>* it);
