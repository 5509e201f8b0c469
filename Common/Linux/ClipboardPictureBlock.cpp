#include "Common/Linux/ClipboardPictureBlock.h"

#include "Common/graphics/PictureSizeLimits.h"

#include <string.h>

bool ReadClipboardPictureHeader(const uint8_t* block, size_t length, ClipboardPictureHeader* header)
{
    if (!block || length < sizeof(ClipboardPictureHeader)) return false;
    ClipboardPictureHeader h;
    memcpy(&h, block, sizeof h);  // host (little-endian) order
    // Another program's picture is held to the sizes of any picture made
    // of outside input.
    if (!FitsSurface(h.width, h.height)) return false;
    if (h.stride / 3 < h.width) return false;
    const uint64_t pixels = (uint64_t)h.stride * h.height;
    if (pixels + sizeof h != h.totalSize || h.totalSize > length) return false;
    // The block is copied out of GTK's, and both are held together.
    if (2 * (uint64_t)h.totalSize + kPictureDecoderBytes > kPictureMostBytes) return false;
    *header = h;
    return true;
}
