/*
 * Converts numbers between host and network order by reversing their bytes, through swapBytes or
 * the inline nstorebytes. Reversing twice restores a value, so the same conversion serves both
 * directions.
 */
#include "Universal/ByteOrder.h"

#include <string.h>

void swapBytes(void* bytes, long count)
{
    auto* p = static_cast<unsigned char*>(bytes);
    // Swaps from both ends towards the middle; with an odd count the middle byte stays where it
    // is.
    for (long i = 0; i < count / 2; ++i) {
        unsigned char held = p[i];
        p[i] = p[count - 1 - i];
        p[count - 1 - i] = held;
    }
}

uint32_t SwapEndianLong(uint32_t value)
{
    swapBytes(&value, sizeof value);
    return value;
}

uint16_t SwapEndianShort(uint16_t value)
{
    swapBytes(&value, sizeof value);
    return value;
}

double SwapEndianDouble(double value)
{
    swapBytes(&value, sizeof value);
    return value;
}

uint32_t uhtonl(uint32_t value) { return SwapEndianLong(value); }

uint16_t uhtons(uint16_t value) { return SwapEndianShort(value); }

double uhtond(double value) { return SwapEndianDouble(value); }

void nstoreshort(void* destination, uint16_t value) { nstorebytes(destination, &value, 2); }

uint16_t nloadshort(const void* source)
{
    uint16_t value;
    // Bytes 12 34 (hex) land as 34 12, which this host reads as 0x1234.
    nstorebytes(&value, source, 2);
    return value;
}

void nloadshort(void* destination, const void* source)
{
    // memmove allows the destination to overlap the source or be the same address.
    memmove(destination, source, 2);
    swapBytes(destination, 2);
}

void nloadlong(void* destination, const void* source)
{
    memmove(destination, source, 4);
    swapBytes(destination, 4);
}

void hstoredouble8(void* destination, double value) { memcpy(destination, &value, 8); }

double hloaddouble8(const void* source)
{
    double value;
    nstorebytes(&value, source, 8);
    return value;
}
