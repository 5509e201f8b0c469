/*
 * Turns raw resource bytes into usable things: a cached version record, GDK mouse cursors and
 * playable sounds. Each getter fetches its entry from the global resource manager by type and id,
 * checks that data is there, and then decodes it or hands it on. Cursor bitmaps need their bit
 * order changed for GDK, and sounds are copied to a temporary file or, failing that, played from
 * their offset inside the executable. The exported C functions at the end only wrap the cursor and
 * sound getters.
 */
#include "Common/Linux/ResourceManagerElf.h"

#include <gdk/gdk.h>
#include <stdio.h>
#include <string.h>

#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/files/FileClasses.h"
#include "Common/files/FolderItemObject.h"
#include "Common/files/ResourceManager.h"
#include "Common/files/SoundImp.h"
#include "Common/files/TempFileShutDownTask.h"
#include "Common/framework/FrameworkClasses.h"
#include "Common/framework/MouseCursor.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/RuntimeMain.h"
#include "Universal/TextEncodings.h"

namespace {

const uint32_t kVersionResourceType = 0x56455253;  // 'VERS'
const uint32_t kCursorResourceType = 0x43555253;   // 'CURS'
const uint32_t kSoundResourceType = 0x57415645;    // 'WAVE'

// 16 rows of 16 bits for the image, as many for the mask, then the hot
// spot's vertical and horizontal coordinates (big-endian).
const uint32_t kCursorBytes = 68;

int16_t BigEndian16(const uint8_t* at)
{
    // The cast to 16 bits restores the sign: bytes FF FE give -2, not 65534.
    return (int16_t)(at[0] << 8 | at[1]);
}

// GDK bitmaps keep the leftmost pixel in the least significant bit.
uint8_t Reversed(uint8_t byte)
{
    // Bit 0 moves to bit 7, bit 1 to bit 6 and so on, so 0xC0 (two leftmost pixels) becomes 0x03.
    uint8_t out = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (byte & (1 << bit)) out |= (uint8_t)(0x80 >> bit);
    return out;
}

bool WriteWholeFile(const string& path, const void* data, uint32_t length)
{
    FILE* file = fopen(path.CString(), "wb");
    if (!file) return false;
    const bool written = fwrite(data, 1, length, file) == length;
    // The file is closed even after a short write, and the result of closing counts too, because
    // buffered bytes may only fail to reach the disk then.
    return fclose(file) == 0 && written;
}

VersionInfo* sVersionInfo;

// Reads a length-prefixed text at `*at`; false when it runs past `end`.
bool ReadText(const uint8_t*& at, const uint8_t* end, string* text)
{
    if (at >= end) return false;
    const uint8_t length = *at++;
    // The length byte is already consumed here. A length of 5 with only 3 bytes left fails without
    // reading past the end.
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
    // The six numbers take 24 bytes; anything shorter cannot be copied below.
    if (!entry.data || entry.length < 24) return nullptr;
    const uint8_t* at = static_cast<const uint8_t*>(entry.data);
    const uint8_t* end = at + entry.length;
    int32_t numbers[6];
    // Copied rather than read through a cast pointer, as the resource data need not be aligned for
    // 32-bit access.
    memcpy(numbers, at, sizeof numbers);  // host (little-endian) order
    at += sizeof numbers;
    VersionInfo* info = new VersionInfo{numbers[0], numbers[1], numbers[2], numbers[3],
                                        numbers[4], numbers[5], string(), string(), string()};
    // The texts follow each other without a table, so each call starts where the last one stopped
    // and the order is fixed.
    if (!ReadText(at, end, &info->shortVersion) || !ReadText(at, end, &info->longVersion) ||
        !ReadText(at, end, &info->packageInfo)) {
        delete info;
        return nullptr;
    }
    // Stored only once complete, so a record that was cut short is never kept and the next call
    // tries again.
    sVersionInfo = info;
    return sVersionInfo;
}

CursorBits ReadCursorResource(const uint8_t* resource)
{
    // The caller must supply at least 68 bytes, as nothing is checked here. Bytes 0 to 31 are the
    // image, 32 to 63 the mask, 64 and 65 the vertical hot spot, 66 and 67 the horizontal one.
    CursorBits bits;
    for (int i = 0; i < 32; ++i) {
        bits.image[i] = Reversed(resource[i]);
        bits.mask[i] = Reversed(resource[32 + i]);
    }
    bits.hotY = BigEndian16(resource + 64);
    bits.hotX = BigEndian16(resource + 66);
    return bits;
}

RuntimeObject* ResourceManagerElf::GetCursor(uint16_t id)
{
    const ResourceEntry entry = gResourceManager.GetResource(kCursorResourceType, id);
    if (!entry.data || entry.length < kCursorBytes) return nullptr;
    const CursorBits bits = ReadCursorResource(static_cast<const uint8_t*>(entry.data));
    MouseCursor* cursor = new MouseCursor{nullptr, id};
    GdkBitmap* image = gdk_bitmap_create_from_data(nullptr, reinterpret_cast<const gchar*>(bits.image), 16, 16);
    GdkBitmap* mask = gdk_bitmap_create_from_data(nullptr, reinterpret_cast<const gchar*>(bits.mask), 16, 16);
    // If either bitmap could not be made, the object is still returned, with a null GDK cursor in
    // it.
    if (image && mask) {
        GdkColor black = {0, 0, 0, 0}, white = {0, 0xFFFF, 0xFFFF, 0xFFFF};
        cursor->mGdkCursor = gdk_cursor_new_from_pixmap(image, mask, &black, &white, bits.hotX, bits.hotY);
    }
    // The GDK cursor does not depend on these bitmaps once made, so the references taken here are
    // dropped.
    if (image) g_object_unref(image);
    if (mask) g_object_unref(mask);
    return NewMouseCursorObject(cursor);
}

RuntimeObject* ResourceManagerElf::GetSound(uint16_t id)
{
    const ResourceEntry entry = gResourceManager.GetResource(kSoundResourceType, id);
    if (!entry.data) return nullptr;
    RuntimeObject* sound = CreateInstance(SoundClass());
    if (!sound) return nullptr;
    RuntimeObject* temporary = getTemporaryFolderItem();
    if (FolderItemImp* made = FolderItemGetImp(temporary)) {
        // The clone outlives the temporary folder item object, which is released straight away.
        FolderItemImp* file = made->Clone();
        RuntimeUnlockObject(temporary);
        // Deleted at exit, written or not.
        TempFileShutDownTask::Shared()->Add(file);
        if (WriteWholeFile(file->GetAbsolutePath(), entry.data, entry.length))
            SetSoundFile(sound, file, 0);
        else
            delete file;  // the sound stays silent
        return sound;
    }
    if (temporary) RuntimeUnlockObject(temporary);
    // The sound plays in place, inside the executable.
    const string executable = FolderItemImpUnix::ExecutablePathFromArgument(gArgv ? gArgv[0] : nullptr);
    // Here the sound starts at the entry's offset in the executable, whereas the temporary file
    // holds nothing but the sound and starts at 0. If the path is unknown, the sound object is
    // returned without a file.
    if (!executable.IsEmpty())
        SetSoundFile(sound, new FolderItemImpUnix(executable, FolderItemImpUnix::kPathAsGiven), entry.fileOffset);
    return sound;
}

extern "C" {

RuntimeObject* RuntimeGetCursorFromResourceManager(int32_t id)
{
    QZ_ENTRY_FRAME();
    // Only the low 16 bits of the id count: 65537 asks for resource 1.
    return ResourceManagerElf::GetCursor((uint16_t)id);
}

RuntimeObject* RuntimeGetSoundFromResourceManager(int32_t id)
{
    QZ_ENTRY_FRAME();
    return ResourceManagerElf::GetSound((uint16_t)id);
}

}  // extern "C"
