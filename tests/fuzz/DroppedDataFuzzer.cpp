// Feeds any bytes to the readers of what other programs hand over: the
// clipboard's picture block and a dropped URI list. The first byte
// chooses the reader. An accepted block must be whole and its sizes agree;
// every dropped path must be non-empty, free of NUL bytes and no longer
// than the text it came from.
#include "Common/Linux/ClipboardPictureBlock.h"
#include "Common/Linux/GTKDragHelper.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace {

struct Visit {
    long maxLength;
    long paths;
};

void CheckPath(const string& path, void* data)
{
    Visit* visit = static_cast<Visit*>(data);
    if (path.IsEmpty() || path.Length() > visit->maxLength) abort();
    if (memchr(path.PString() + 1, 0, (size_t)path.Length())) abort();
    ++visit->paths;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536) return 0;
    const bool block = data[0] & 1;
    ++data;
    --size;
    // A copy of exactly the input's length, so that a read past it is seen.
    uint8_t* bytes = static_cast<uint8_t*>(malloc(size ? size : 1));
    if (size) memcpy(bytes, data, size);
    if (block) {
        ClipboardPictureHeader header;
        if (ReadClipboardPictureHeader(bytes, size, &header)) {
            if (header.totalSize > size || header.width < 1 || header.height < 1) abort();
            if ((uint64_t)header.stride * header.height + 16 != header.totalSize) abort();
            if (header.stride < 3 * (uint64_t)header.width) abort();
        }
    } else {
        const string text = StringFromBytes(bytes, (long)size, kEncodingUnknown);
        Visit visit = {(long)size, 0};
        if (!ReadDroppedURIList(text, CheckPath, &visit) && visit.paths) abort();
    }
    free(bytes);
    return 0;
}
