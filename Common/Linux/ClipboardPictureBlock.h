// The picture block of the clipboard: how a picture travels between
// programs of this runtime under the PIXMAP target. 32-bit little-endian
// header words: total size (stride x height + 16), row stride, height,
// width; then the rows from the top, red, green and blue per pixel, each
// row padded to the stride.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct ClipboardPictureHeader {
    uint32_t totalSize;
    uint32_t stride;
    uint32_t height;
    uint32_t width;
};
static_assert(sizeof(ClipboardPictureHeader) == 16, "the block's header is four 32-bit words");

// The header of a block received from another program, when the block is
// whole and sound: the sizes agree with each other and with `length`, a
// row holds the width, and the picture fits a surface (FitsSurface: the
// sides from 1 to 32767 pixels, the pixels within kPictureMostBytes) while
// the block is held twice (GTK's and the copy kept) within that budget.
// False for anything else; nothing past `length` is read.
bool ReadClipboardPictureHeader(const uint8_t* block, size_t length, ClipboardPictureHeader* header);
