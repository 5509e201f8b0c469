#include "Universal/FileIO/RandomAccessMechanism.h"

#include "Universal/ByteOrder.h"

RandomAccessMechanism::RandomAccessMechanism()
    : lastError(0), scrambleOn(0), scrambleUsed(0), scrambleByte(0), bigEndian(0), swapDoubles(0)
{
}

RandomAccessMechanism::~RandomAccessMechanism() {}

void RandomAccessMechanism::FlushToDisk() {}

void RandomAccessMechanism::SetBigEndian()
{
    bigEndian = 1;
}

void RandomAccessMechanism::SetLittleEndian()
{
    bigEndian = 0;
}

bool RandomAccessMechanism::WriteLong(int value)
{
    uint32_t bytes = (uint32_t)value;
    if (bigEndian) bytes = SwapEndianLong(bytes);
    return WriteData(&bytes, 4);
}

bool RandomAccessMechanism::WriteDouble(double value)
{
    if (bigEndian && swapDoubles) value = SwapEndianDouble(value);
    return WriteData(&value, 8);
}

bool RandomAccessMechanism::ReadLong(int& value)
{
    uint32_t bytes = 0;
    int count = 0;
    if (!ReadData(&bytes, 4, &count)) return false;
    if (bigEndian) bytes = SwapEndianLong(bytes);
    value = (int)bytes;
    return count == 4;
}

bool RandomAccessMechanism::ReadDouble(double& value)
{
    double bytes = 0;
    int count = 0;
    if (!ReadData(&bytes, 8, &count)) return false;
    if (bigEndian && swapDoubles) bytes = SwapEndianDouble(bytes);
    value = bytes;
    return count == 8;
}
