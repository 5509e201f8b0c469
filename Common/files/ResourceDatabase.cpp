// Databases described by the image's 'DBAS' resources: a 32-bit
// little-endian length, the engine type name, a 32-bit little-endian length
// and the engine's connection data.
#include "Common/database/EngineInterface.h"
#include "Common/files/ResourceManager.h"

namespace {

const uint32_t kDatabaseResourceType = 0x44424153;  // 'DBAS'

// The little-endian length at `offset` and the bytes after it, when both lie
// inside the resource.
bool ReadSizedBytes(const ResourceEntry& entry, uint32_t& offset, const uint8_t*& bytes, uint32_t& length)
{
    const uint8_t* data = static_cast<const uint8_t*>(entry.data);
    if (entry.length < 4 || offset > entry.length - 4) return false;
    length = (uint32_t)data[offset] | (uint32_t)data[offset + 1] << 8 | (uint32_t)data[offset + 2] << 16 |
             (uint32_t)data[offset + 3] << 24;
    offset += 4;
    if (length > entry.length - offset) return false;
    bytes = data + offset;
    offset += length;
    return true;
}

}  // namespace

RuntimeObject* ResourceManager::GetDatabase(uint16_t id) const
{
    const ResourceEntry entry = GetResource(kDatabaseResourceType, id);
    if (!entry.data) return nullptr;
    uint32_t offset = 0;
    const uint8_t* name = nullptr;
    const uint8_t* data = nullptr;
    uint32_t nameLength = 0, dataLength = 0;
    if (!ReadSizedBytes(entry, offset, name, nameLength) || !ReadSizedBytes(entry, offset, data, dataLength))
        return nullptr;
    if (dataLength > 0x7FFFFFFF) return nullptr;
    string typeName;
    typeName.ConstructFromBuffer(name, (long)nameLength);
    return connectDatabase(typeName, data, (int32_t)dataLength);
}
