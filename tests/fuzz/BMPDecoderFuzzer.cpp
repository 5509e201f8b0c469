// Feeds any bytes to the BMP decoder. A decoded picture must have sane
// dimensions and every pixel is read, so that a short buffer shows.
#include "Common/graphics/BMPDecoder.h"

#include <stdint.h>
#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536) return 0;
    BMPPixels pixels;
    if (DecodeBMP(data, size, &pixels) != kBMPDecoded) {
        if (pixels.rgb) abort();
        return 0;
    }
    if (pixels.width <= 0 || pixels.height <= 0 || pixels.width > kBMPMaxSide || pixels.height > kBMPMaxSide)
        abort();
    unsigned sum = 0;
    const size_t n = (size_t)pixels.width * pixels.height * 3;
    for (size_t i = 0; i < n; ++i) sum += pixels.rgb[i];
    FreeBMPPixels(&pixels);
    static volatile unsigned sink;
    sink = sum;
    return 0;
}
