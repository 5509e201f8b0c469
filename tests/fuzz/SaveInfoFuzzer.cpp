// Feeds any bytes to the reader of SaveInfo strings, with and without a
// base item. The first byte chooses: bit 0 a base item (a folder path that
// does not exist, so nothing on disk is touched), bit 1 the magic put in
// front of the rest, so that most inputs reach the records.
#include "Common/Linux/FolderItemImpUnix.h"
#include "Universal/FailedAssertion.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// The reader reports through its result only.
static void AbortOnAlert(short, const char*, long, const char*, const char*) { abort(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gFailedAssertionSeam = AbortOnAlert;
    if (size < 1 || size > 65536) return 0;
    const uint8_t options = data[0];
    ++data;
    --size;
    uint8_t* bytes = new uint8_t[size + 4];
    size_t length = 0;
    if (options & 2) {
        const uint8_t magic[4] = {0x00, 0xF1, 0xD1, 0x73};
        memcpy(bytes, magic, 4);
        length = 4;
    }
    if (size) memcpy(bytes + length, data, size);
    length += size;
    const string info = StringFromBytes(bytes, (long)length, kEncodingUnknown);
    delete[] bytes;

    FolderItemImpUnix* base =
        options & 1 ? new FolderItemImpUnix(string("/qz-fuzz-missing/base/folder/"), FolderItemImpUnix::kPathAsGiven)
                    : nullptr;
    FolderItemImpUnix* item = FolderItemImpUnix::ConstructFromSaveInfoString(info, base);
    if (item && !FolderItemImp::IsSaveInfoString(info)) abort();
    if (item) {
        // A read item writes a string the reader takes again.
        const string again = item->GetSaveInfo(base, kSaveInfoAbsoluteMode);
        FolderItemImpUnix* copy = FolderItemImpUnix::ConstructFromSaveInfoString(again, nullptr);
        if (!copy || strcmp(copy->GetAbsolutePath().CString(), item->GetAbsolutePath().CString()) != 0) abort();
        delete copy;
    }
    delete item;
    delete base;
    return 0;
}
