/*
 * Keeps the resources in one growing list; lookups return copies of entries, so a result stays
 * usable when a later Add moves the list.
 */
#include "Common/files/ResourceManager.h"

#include "Universal/FailedAssertion.h"

ResourceManager gResourceManager;

long ResourceManager::Add(uint32_t type, uint16_t id, const void* data, uint32_t length,
                          uint32_t fileOffset)
{
    mEntries.push_back(ResourceEntry{type, id, data, length, fileOffset});
    // One more than the new entry's index: the first Add returns 1 for index 0.
    return (long)mEntries.count;
}

ResourceEntry ResourceManager::GetResource(uint32_t type, uint16_t id) const
{
    // Add accepts duplicates, so a later entry with the same type and id is reachable only by
    // index.
    for (unsigned long i = 0; i < mEntries.count; ++i) {
        const ResourceEntry& entry = mEntries.items[i];
        if (entry.type == type && entry.id == id)
            return entry;
    }
    return ResourceEntry{};
}

ResourceEntry ResourceManager::GetResourceByIndex(long index) const
{
    if (index < 0 || index >= GetCount()) {
        DisplayRuntimeError(4, "Common/ResourceManagerCommon", 0, "index < GetCount()", nullptr);
        return ResourceEntry{};
    }
    return mEntries.items[index];
}
