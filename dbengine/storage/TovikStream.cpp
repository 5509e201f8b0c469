/*
 * Adds end-of-file tests and typed transfers on top of the virtual byte operations, swapping bytes
 * in a local copy so the caller's value stays as it was.
 */
#include "dbengine/storage/TovikStream.h"

#include <string.h>

#include "Universal/ByteOrder.h"

bool TovikStream::IsEOF()
{
    // A failed length lookup (-1) counts as the end, so loops that read until EOF stop.
    long length = GetLength();
    return length < 0 || GetPosition() >= length;
}

bool TovikStream::WriteLong(long value)
{
    uint32_t word = (uint32_t)value;
    if (mBigEndian)
        word = SwapEndianLong(word);
    return WriteData(&word, 4);
}

bool TovikStream::ReadLong(long& value)
{
    uint32_t word = 0;
    bool complete = ReadData(&word, 4, nullptr);
    // Going through int32_t keeps the sign: 0xFFFFFFFF gives -1 even where long has 64 bits.
    if (complete)
        value = (long)(int32_t)(mBigEndian ? SwapEndianLong(word) : word);
    return complete;
}

bool TovikStream::WriteDouble(double value)
{
    unsigned char bytes[8];
    memcpy(bytes, &value, 8);
    if (mBigEndian && mSwapDoubles)
        swapBytes(bytes, 8);
    return WriteData(bytes, 8);
}

bool TovikStream::ReadDouble(double& value)
{
    unsigned char bytes[8];
    if (!ReadData(bytes, 8, nullptr))
        return false;
    if (mBigEndian && mSwapDoubles)
        swapBytes(bytes, 8);
    memcpy(&value, bytes, 8);
    return true;
}
