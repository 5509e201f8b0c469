#include "Universal/FileIO/RandomAccessMechanism.h"

#include <string.h>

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

// Doubles are turned round as bytes in memory: a turned-round double passed
// through the floating-point unit could come back with other bits (a
// signalling NaN pattern is quietened on loading).
bool RandomAccessMechanism::WriteDouble(double value)
{
    unsigned char bytes[8];
    memcpy(bytes, &value, 8);
    if (bigEndian && swapDoubles) swapBytes(bytes, 8);
    return WriteData(bytes, 8);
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
    unsigned char bytes[8] = {};
    int count = 0;
    if (!ReadData(bytes, 8, &count)) return false;
    if (bigEndian && swapDoubles) swapBytes(bytes, 8);
    memcpy(&value, bytes, 8);
    return count == 8;
}
