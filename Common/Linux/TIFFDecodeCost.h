// What GdkPixbuf's TIFF reader takes to read a file, foreseen from the
// file's first directory: the reader keeps every byte it is given until it
// has them all, then makes the first page's pixels at 4 bytes each while
// it decodes one strip or tile at a time.
#pragma once

#include <stdint.h>

#include "Common/graphics/PictureSizeLimits.h"

class RandomAccessMechanism;

struct TIFFPage {
    int width;
    int height;
    // The bytes from the file's start that hold the first page whole: its
    // directory, every value the directory points to, every strip or tile,
    // and the start of the next directory, which the reader also reads.
    uint64_t neededBytes;
};

// The cost of reading the first page, the reader given `page.neededBytes`
// of the file and no more. False when the file holds no directory this
// reader knows (a plain TIFF, not a BigTIFF), or compresses its pixels in
// a way whose memory its header does not bound (anything but none, the
// fax codes, LZW, PackBits, Deflate and JPEG).
bool TIFFDecodeCost(RandomAccessMechanism* file, const PictureLimits& limits, PictureCost* cost, TIFFPage* page);
