#include "Universal/VirtualVolumes/VFile.h"

#include <errno.h>

#include "Universal/RuntimeHooks.h"
#include "Universal/VirtualVolumes/VFSCore.h"

namespace {

const int32_t kLongestLength = 2147483647;

}  // namespace

VFile::VFile()
    : mVolume(nullptr), mOwner(nullptr), mHandle(-1), mPosition(0), mNeedsSeek(true), mUnflushed(false), mLength(0)
{
}

VFile::~VFile()
{
    Close();
    SetVirtVolObject(nullptr);
}

bool VFile::ReadData(void* buffer, int length, int* bytesRead)
{
    if (bytesRead) *bytesRead = 0;
    if (!IsOpen()) return false;
    if (length < 0) return true;
    int64_t n = length;
    if ((int64_t)mPosition + length > mLength) n = (int64_t)mLength - mPosition;
    if (n <= 0) return true;
    if (mNeedsSeek && !SeekFromStart(mPosition)) return false;
    uint32_t count = (uint32_t)n;
    const bool read = mVolume->ReadFileBytes(mHandle, &count, buffer);
    mPosition += (int32_t)count;
    if (bytesRead) *bytesRead = (int)count;
    return read;
}

bool VFile::WriteData(const void* data, int length)
{
    if (!IsOpen() || length < 0) return false;
    // Lengths and positions are 32-bit.
    if ((int64_t)mPosition + length > kLongestLength) return false;
    if (length == 0) return true;
    mUnflushed = true;
    const int32_t before = mLength;
    // Bytes between the logical end and a write past it read as zeros, not
    // as whatever a shortened file left in its blocks.
    if (mPosition > mLength) {
        const int32_t target = mPosition;
        static const unsigned char kZeros[512] = {};
        if (!SeekFromStart(mLength)) return false;
        while (mPosition < target) {
            const int32_t n = target - mPosition < (int32_t)sizeof kZeros ? target - mPosition : (int32_t)sizeof kZeros;
            if (!mVolume->WriteFileBytes(mHandle, kZeros, (uint32_t)n)) {
                mNeedsSeek = true;
                mPosition = target;
                RecordGrowth(before);
                return Fail();
            }
            mPosition += n;
            mLength = mPosition;
        }
    }
    if (mNeedsSeek && !SeekFromStart(mPosition)) return false;
    const bool written = mVolume->WriteFileBytes(mHandle, data, (uint32_t)length);
    if (written)
        mPosition += length;
    else
        mNeedsSeek = true;  // the handle may have moved on part of the way
    if (mPosition > mLength) mLength = mPosition;
    return (RecordGrowth(before) && written) || Fail();
}

bool VFile::Fail()
{
    // The volume file's own error when it gave one: a write or flush of the
    // host's file that failed (a full disk).
    RandomAccessMechanism* disk = mVolume ? mVolume->mDiskFile : nullptr;
    lastError = disk && disk->lastError ? disk->lastError : EIO;
    return false;
}

bool VFile::RecordGrowth(int32_t before)
{
    // As in a file of the host's file system, the new length holds as soon
    // as the write is done: whatever is written later (a change that
    // depends on the data just added) reaches the volume file after it. The
    // data goes first, so a stop in between loses only the new bytes.
    return mLength == before || mVolume->WriteFileStartWhole(mHandle, (uint32_t)mLength);
}

bool VFile::Close()
{
    if (!IsOpen()) return false;
    // A stream that wrote nothing leaves the header as it found it (a
    // length it could not take whole, from damage, is not written over).
    const bool recorded = !mUnflushed || UpdateFileHeader() || Fail();
    const bool flushed = !mUnflushed || mVolume->FlushToDisk() || Fail();
    mUnflushed = false;
    mVolume->CloseFile(mHandle);
    mHandle = -1;
    mVolume = nullptr;
    // Last: releasing the owner may delete the volume.
    SetVirtVolObject(nullptr);
    return recorded && flushed;
}

bool VFile::IsEOF()
{
    return mPosition >= mLength;
}

bool VFile::SeekFromStart(long position)
{
    if (!IsOpen()) return false;
    const long long place = (long long)kObjectHeaderSize + position;
    if (place >= 0 && place <= 0xFFFFFFFFLL && mVolume->SetFilePositionWhole(mHandle, (uint32_t)place)) {
        mPosition = (int32_t)position;
        mNeedsSeek = false;
        return true;
    }
    mNeedsSeek = true;
    return false;
}

int VFile::GetLength()
{
    return mLength;
}

bool VFile::SetLength(int length)
{
    // A negative length would go into the object header.
    if (length < 0) return false;
    const int32_t before = mLength;
    mLength = length;
    if (length != before) mUnflushed = true;
    return !IsOpen() || RecordGrowth(before);
}

int VFile::GetPosition()
{
    return mPosition;
}

void VFile::FlushToDisk()
{
    if (!IsOpen()) return;
    // A failure is the stream's last error, as a file of the host's file
    // system reports its own: the caller learns that its bytes may not be
    // on the disk.
    const bool recorded = !mUnflushed || UpdateFileHeader();
    if (!mVolume->FlushToDisk() || !recorded)
        Fail();
    else
        mUnflushed = false;
}

void VFile::SetVirtVolObject(RuntimeObject* owner)
{
    // The new owner is locked before the old one is released: they may be
    // the same object.
    HookedLockObject(owner);
    RuntimeObject* previous = mOwner;
    mOwner = owner;
    HookedUnlockObject(previous);
}

bool VFile::UpdateFileHeader()
{
    if (!IsOpen()) return false;
    double stored = 0;
    mNeedsSeek = true;
    return mVolume->SetFilePosition(mHandle, 0) && mVolume->ReadFileDouble(mHandle, &stored) &&
           (stored == mLength || (mVolume->SetFilePosition(mHandle, 0) && mVolume->WriteFileDouble(mHandle, mLength)));
}
