/*
 * Scans byte by byte, stopping at the first high bit, behind an instance created on the first
 * call.
 */
#include "Universal/VectorStuff.h"

bool VectorStuffScalarImp::ContainsOnlyLowBytes(const unsigned char* data, long length)
{
    for (long i = 0; i < length; ++i) {
        if (data[i] & 0x80) return false;
    }
    return true;
}

VectorStuffImp* VectorStuff()
{
    static VectorStuffImp* sInstance;
    if (!sInstance) sInstance = new VectorStuffScalarImp;
    return sInstance;
}
