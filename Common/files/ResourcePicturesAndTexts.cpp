// Pictures and texts from the image's resources, and the entry points that
// hand them to compiled code.
#include "Common/files/ResourceManager.h"
#include "Common/graphics/Drawable.h"
#include "Common/graphics/PictureObject.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/TextEncodingConversion.h"

namespace {

// The type code has four characters, so the name is padded with a space, the final 0x20.
const uint32_t kBitmapResourceType = 0x424D5020;  // 'BMP '
const uint32_t kTextResourceType = 0x54455854;    // 'TEXT'

}  // namespace

RuntimeObject* ResourceManager::GetPicture(uint16_t id) const
{
    const ResourceEntry entry = GetResource(kBitmapResourceType, id);
    if (!entry.data) return nullptr;
    DrawablePane* bitmap = GetBitmapFromMemory(static_cast<const char*>(entry.data), entry.length);
    return bitmap ? NewPictureWithSurface(bitmap) : nullptr;
}

string ResourceManager::GetText(uint16_t id) const
{
    const ResourceEntry entry = GetResource(kTextResourceType, id);
    // The length is passed on as a long, which can be 32 bits wide; 0x80000000 would turn negative
    // there, so anything above 0x7FFFFFFF gives the empty string.
    if (!entry.data || entry.length > 0x7FFFFFFF) return string();
    return StringFromBytes(entry.data, (long)entry.length, GetSystemEncoding());
}

extern "C" {

RuntimeObject* RuntimeGetBitmapFromResourceManager(int32_t id)
{
    QZ_ENTRY_FRAME();
    // Only the low 16 bits of the id count: 65537 looks up resource 1, and -1 looks up 65535.
    return gResourceManager.GetPicture((uint16_t)id);
}

stringStorage* RuntimeGetTextFileFromResourceManager(int32_t id)
{
    QZ_ENTRY_FRAME();
    // The string is a temporary that ends with this statement, so its storage is extracted for the
    // caller first.
    return gResourceManager.GetText((uint16_t)id).ExtractStringStorage();
}

}  // extern "C"
