// Feeds any bytes to the BMP decoder and writes what it decodes as a BMP
// file again: the file must have the size its header states and decode to
// the very same pixels. Inputs are bounded, so every picture stays small.
#include "Common/graphics/BMPDecoder.h"
#include "Common/graphics/BMPEncoder.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536) return 0;
    BMPPixels first;
    if (DecodeBMP(data, size, &first) != kBMPDecoded) return 0;
    const uint32_t length = BMPFileSize(first.width, first.height);
    if (!length) abort();
    uint8_t* file = static_cast<uint8_t*>(malloc(length));
    if (!file) abort();
    EncodeBMP(first.rgb, first.width, first.height, first.width * 3, 3, file);
    const uint32_t stated = (uint32_t)file[2] | (uint32_t)file[3] << 8 | (uint32_t)file[4] << 16 |
                            (uint32_t)file[5] << 24;
    if (stated != length) abort();
    BMPPixels second;
    if (DecodeBMP(file, length, &second) != kBMPDecoded) abort();
    if (second.width != first.width || second.height != first.height ||
        memcmp(second.rgb, first.rgb, (size_t)first.width * first.height * 3) != 0)
        abort();
    FreeBMPPixels(&second);
    FreeBMPPixels(&first);
    free(file);
    return 0;
}
