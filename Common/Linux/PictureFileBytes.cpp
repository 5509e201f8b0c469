/*
 * Walks a file through one buffer, which Fill replaces once all of it is handed out. Skipped bytes
 * are read and charged to the budget like the others. Fill reads on from the file's current
 * position, so a ReadPictureBytesAt on the same file in mid-walk would make the walk continue
 * elsewhere.
 */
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
    // With no budget Fill fails before it touches mFile, so a null file reads as empty.
    if (!mFile || !mFile->SeekFromStart(0)) mBudget = 0;
}

PictureBytes::~PictureBytes()
{
    free(mBuffer);
}

bool PictureBytes::Skip(uint64_t count)
{
    while (count > 0) {
        size_t passed = 0;
        if (!Run(count, &passed)) return false;
        count -= passed;
    }
    return true;
}

const uint8_t* PictureBytes::Run(uint64_t most, size_t* count)
{
    *count = 0;
    if (most == 0) return nullptr;
    if (mBack >= 0) {
        // Next already counted this byte in mTaken, so it is not added again.
        mBackByte = (uint8_t)mBack;
        mBack = -1;
        *count = 1;
        return &mBackByte;
    }
    if (mAt == mHeld && !Fill()) return nullptr;
    // With 10 bytes left here and 25 wanted, 10 are returned; Skip loops for the rest.
    const uint64_t here = (uint64_t)(mHeld - mAt);
    *count = (size_t)(most < here ? most : here);
    const uint8_t* run = mBuffer + mAt;
    mAt += (int)*count;
    mTaken += *count;
    return run;
}

long PictureBytes::Word()
{
    const int low = Next(), high = Next();
    return low < 0 || high < 0 ? -1 : low | high << 8;
}

long PictureBytes::BigWord()
{
    // Separate initializers keep the calls in file order: bytes 1, 2 give 258 here, 513 in Word.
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
    // Larger values would not survive the casts to long and int.
    if (!file || offset > (uint64_t)LONG_MAX || count > (size_t)INT_MAX || !file->SeekFromStart((long)offset))
        return false;
    int got = 0;
    file->ReadData(bytes, (int)count, &got);
    return got == (int)count;
}
