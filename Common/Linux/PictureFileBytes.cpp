#include "Common/Linux/PictureFileBytes.h"

#include <limits.h>
#include <stdlib.h>

#include "Universal/FileIO/RandomAccessMechanism.h"

namespace {

// What is read from a file in one go.
const int kPiece = 65536;

}  // namespace

PictureBytes::PictureBytes(RandomAccessMechanism* file, uint64_t budget)
    : mFile(file), mBuffer(static_cast<uint8_t*>(malloc(kPiece))), mBudget(budget)
{
    if (!mFile || !mFile->SeekFromStart(0)) mBudget = 0;
}

PictureBytes::~PictureBytes()
{
    free(mBuffer);
}

bool PictureBytes::Skip(uint64_t count)
{
    for (; count > 0; --count)
        if (Next() < 0) return false;
    return true;
}

long PictureBytes::Word()
{
    const int low = Next(), high = Next();
    return low < 0 || high < 0 ? -1 : low | high << 8;
}

long PictureBytes::BigWord()
{
    const int high = Next(), low = Next();
    return low < 0 || high < 0 ? -1 : low | high << 8;
}

bool PictureBytes::Fill()
{
    if (!mBuffer || mBudget == 0) return false;
    const int want = mBudget < (uint64_t)kPiece ? (int)mBudget : kPiece;
    int got = 0;
    mFile->ReadData(mBuffer, want, &got);
    if (got <= 0) return false;
    mBudget -= (uint64_t)got;
    mAt = 0;
    mHeld = got;
    return true;
}

bool ReadPictureBytesAt(RandomAccessMechanism* file, uint64_t offset, void* bytes, size_t count)
{
    if (!file || offset > (uint64_t)LONG_MAX || count > (size_t)INT_MAX || !file->SeekFromStart((long)offset))
        return false;
    int got = 0;
    file->ReadData(bytes, (int)count, &got);
    return got == (int)count;
}
