#include "Universal/FileIO/RandomAccessMechanism.h"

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
