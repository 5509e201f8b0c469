#include "Common/Linux/ResourceManagerElf.h"

#include <string.h>

#include "Common/files/ResourceManager.h"
#include "Universal/TextEncodings.h"

namespace {

const uint32_t kVersionResourceType = 0x56455253;  // 'VERS'

VersionInfo* sVersionInfo;

// Reads a length-prefixed text at `*at`; false when it runs past `end`.
bool ReadText(const uint8_t*& at, const uint8_t* end, string* text)
{
    if (at >= end) return false;
    const uint8_t length = *at++;
    if ((long)(end - at) < (long)length) return false;
    text->ConstructFromBuffer(at, length);
    text->SetEncoding(kEncodingUTF8);
    at += length;
    return true;
}

}  // namespace

const VersionInfo* ResourceManagerElf::GetVersionInfo()
{
    if (sVersionInfo) return sVersionInfo;
    const ResourceEntry entry = gResourceManager.GetResource(kVersionResourceType, 0);
    if (!entry.data || entry.length < 24) return nullptr;
    const uint8_t* at = static_cast<const uint8_t*>(entry.data);
    const uint8_t* end = at + entry.length;
    int32_t numbers[6];
    memcpy(numbers, at, sizeof numbers);  // host (little-endian) order
    at += sizeof numbers;
    VersionInfo* info = new VersionInfo{numbers[0], numbers[1], numbers[2], numbers[3],
                                        numbers[4], numbers[5], string(), string(), string()};
    if (!ReadText(at, end, &info->shortVersion) || !ReadText(at, end, &info->longVersion) ||
        !ReadText(at, end, &info->packageInfo)) {
        delete info;
        return nullptr;
    }
    sVersionInfo = info;
    return sVersionInfo;
}
