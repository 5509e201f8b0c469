#include "Common/Linux/ClipboardPictureBlock.h"

#include <string.h>

bool ReadClipboardPictureHeader(const uint8_t* block, size_t length, ClipboardPictureHeader* header)
{
    if (!block || length < sizeof(ClipboardPictureHeader)) return false;
    ClipboardPictureHeader h;
    memcpy(&h, block, sizeof h);  // host (little-endian) order
    // Pictures are sized in 16-bit coordinates everywhere else.
    if (h.width < 1 || h.height < 1 || h.width > 32767 || h.height > 32767) return false;
    if (h.stride / 3 < h.width) return false;
    const uint64_t pixels = (uint64_t)h.stride * h.height;
    if (pixels + sizeof h != h.totalSize || h.totalSize > length) return false;
    *header = h;
    return true;
}
