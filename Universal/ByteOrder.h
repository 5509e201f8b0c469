// Byte-order conversion. The host is little-endian; network order is
// big-endian.
#pragma once

#include <stdint.h>
#include <string.h>

// Reverses `count` bytes in place.
void swapBytes(void* bytes, long count);

// The value in network order: on this host, its bytes reversed.
uint32_t uhtonl(uint32_t value);
uint16_t uhtons(uint16_t value);
double uhtond(double value);

uint32_t SwapEndianLong(uint32_t value);
uint16_t SwapEndianShort(uint16_t value);
double SwapEndianDouble(double value);

// Store and load network-order values at any address.
void nstoreshort(void* destination, uint16_t value);
uint16_t nloadshort(const void* source);
// Inline: record files are parsed a header at a time, and records and
// journal notes written, in tight loops.
inline void nstorelong(void* destination, uint32_t value)
{
    value = __builtin_bswap32(value);
    memcpy(destination, &value, 4);
}
inline uint32_t nloadlong(const void* source)
{
    uint32_t value;
    memcpy(&value, source, 4);
    return __builtin_bswap32(value);
}
// Copy the bytes to `destination`, then reverse them there.
void nloadshort(void* destination, const void* source);
void nloadlong(void* destination, const void* source);
// destination[i] = source[count - 1 - i]. Inline, numbers' widths with one
// swap: every number a record of the older database holds is read with it.
inline void nstorebytes(void* destination, const void* source, long count)
{
    switch (count) {
    case 2: {
        uint16_t v;
        memcpy(&v, source, 2);
        v = __builtin_bswap16(v);
        memcpy(destination, &v, 2);
        return;
    }
    case 4: {
        uint32_t v;
        memcpy(&v, source, 4);
        v = __builtin_bswap32(v);
        memcpy(destination, &v, 4);
        return;
    }
    case 8: {
        uint64_t v;
        memcpy(&v, source, 8);
        v = __builtin_bswap64(v);
        memcpy(destination, &v, 8);
        return;
    }
    default: {
        auto* out = static_cast<unsigned char*>(destination);
        auto* in = static_cast<const unsigned char*>(source);
        for (long i = 0; i < count; ++i) out[i] = in[count - 1 - i];
    }
    }
}

// Stores a double's bytes unchanged (host order).
void hstoredouble8(void* destination, double value);
// Loads a double stored most significant byte first (as nstorebytes writes
// it): unlike hstoredouble8, the bytes are reversed.
double hloaddouble8(const void* source);
