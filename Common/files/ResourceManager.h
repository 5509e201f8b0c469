// The resource table of the application image: the loader adds every
// resource record while it loads the image; the rest of the runtime looks
// resources up by four-character type and 16-bit id.
#pragma once

#include <stdint.h>

#include "Universal/QZString.h"
#include "Universal/SimpleVector.h"

struct RuntimeObject;

struct ResourceEntry {
    uint32_t type;        // four-character code, first character in the most significant byte
    uint16_t id;
    const void* data;     // inside the loaded image, not owned; null: no such resource
    uint32_t length;      // bytes
    uint32_t fileOffset;  // of the data within the file that holds it
};

class ResourceManager {
public:
    constexpr ResourceManager() {}
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // Appends an entry (the data must stay valid for the life of the
    // process); returns the new count.
    long Add(uint32_t type, uint16_t id, const void* data, uint32_t length, uint32_t fileOffset);
    long GetCount() const { return (long)mEntries.count; }
    // The first entry of this type and id in table order; all zero when none.
    ResourceEntry GetResource(uint32_t type, uint16_t id) const;
    // The entry at a 0-based index; an index outside the table is reported
    // and gives an all-zero entry.
    ResourceEntry GetResourceByIndex(long index) const;
    // The database the 'DBAS' resource of this id describes, opened by its
    // engine type name (one reference); null without the resource, when it
    // is cut short, or when its engine opens nothing.
    RuntimeObject* GetDatabase(uint16_t id) const;
    // A new Picture (one reference) from the 'BMP ' resource of this id, a
    // Windows bitmap; null without the resource or when it does not decode.
    RuntimeObject* GetPicture(uint16_t id) const;
    // The bytes of the 'TEXT' resource of this id in the system encoding;
    // the empty string without it.
    string GetText(uint16_t id) const;

private:
    // Entries are never removed or changed.
    SimpleVector<ResourceEntry> mEntries;
};

// The one table of the process, ready before any constructor runs.
extern ResourceManager gResourceManager;
