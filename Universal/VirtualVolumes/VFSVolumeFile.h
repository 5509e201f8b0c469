// The volume file as every part of the block store reads and writes it:
// the largest offset its stream reaches, how its words, doubles and links
// are stored, and the source its alerts name. Shared by the store's files
// alone (VFSCore.cpp and the files beside it).
#pragma once

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "Universal/ByteOrder.h"
#include "Universal/VirtualVolumes/VFSCore.h"

const char kVFSSource[] = "../Universal/VirtualVolumes/VFSCore";

// The stream is positioned with signed 32-bit offsets.
const double kLargestOffset = 2147483647.0;

inline bool IsWhole(double value)
{
    return value >= 0 && value <= kLargestOffset && value == floor(value);
}

inline void StoreLong(unsigned char* at, uint32_t value, bool bigEndian)
{
    if (bigEndian) value = __builtin_bswap32(value);
    memcpy(at, &value, 4);
}

inline uint32_t LoadLong(const unsigned char* at, bool bigEndian)
{
    uint32_t value;
    memcpy(&value, at, 4);
    return bigEndian ? __builtin_bswap32(value) : value;
}

// Doubles are turned round as bytes, never as values in the floating-point
// unit, which may change the bits of a turned-round pattern.
inline void StoreDouble(unsigned char* at, double value, bool bigEndian)
{
    memcpy(at, &value, 8);
    if (bigEndian) swapBytes(at, 8);
}

inline double LoadDouble(const unsigned char* at, bool bigEndian)
{
    unsigned char bytes[8];
    memcpy(bytes, at, 8);
    if (bigEndian) swapBytes(bytes, 8);
    double value;
    memcpy(&value, bytes, 8);
    return value;
}

// The eight bytes of the double holding the whole number `value`, in the
// stream's order for doubles, made with integer operations only: runs of
// blocks are encoded and recognised without converting a number per block
// (floating point is slow where the processor is emulated).
inline void StoreWholeDouble(unsigned char* at, uint32_t value, bool bigEndian)
{
    uint64_t bits = 0;
    if (value != 0) {
        const int exponent = 31 - __builtin_clz(value);
        bits = (uint64_t)(1023 + exponent) << 52 | (((uint64_t)value << (52 - exponent)) & ((1ull << 52) - 1));
    }
    if (bigEndian) bits = __builtin_bswap64(bits);
    memcpy(at, &bits, 8);
}

// The stored words of the doubles v, v + step, v + 2 step ... (whole
// numbers below 2^32), as runs of blocks write and recognise their links:
// between two powers of two the bits of the double grow by a constant.
class WholeDoubles {
public:
    WholeDoubles(uint32_t first, uint32_t step, bool bigEndian) : mValue(first), mStep(step), mBigEndian(bigEndian)
    {
        Recompute();
    }
    // The current value's eight bytes, as two words in stored order.
    uint32_t mWords[2];
    void Next()
    {
        mValue += mStep;
        if (mValue >= mLimit || mValue < mStep) {
            Recompute();
            return;
        }
        mBits += mDelta;
        Split();
    }

private:
    uint32_t mValue, mStep, mLimit;
    uint64_t mBits, mDelta;
    bool mBigEndian;
    void Recompute()
    {
        unsigned char bytes[8];
        StoreWholeDouble(bytes, mValue, false);
        memcpy(&mBits, bytes, 8);
        const int exponent = mValue ? 31 - __builtin_clz(mValue) : -1;
        mLimit = exponent >= 31 ? 0xFFFFFFFF : 1u << (exponent + 1);
        mDelta = exponent >= 0 ? (uint64_t)mStep << (52 - exponent) : 0;
        if (exponent < 0) mLimit = 1;  // 0 is no power of two: recomputed next time
        Split();
    }
    void Split()
    {
        const uint32_t low = (uint32_t)mBits, high = (uint32_t)(mBits >> 32);
        mWords[0] = mBigEndian ? __builtin_bswap32(high) : low;
        mWords[1] = mBigEndian ? __builtin_bswap32(low) : high;
    }
};

// A stored link as a handle keeps it: 0 for none (0, negative, or not a
// number), the offset when it is a whole one the stream can reach, and
// kBrokenLink for anything else, which fails to be followed.
inline uint32_t LinkOf(double link)
{
    if (!(link > 0)) return 0;
    return IsWhole(link) ? (uint32_t)link : kBrokenLink;
}
