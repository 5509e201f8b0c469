/*
 * Reads and writes streams held in memory, with length, position and seeking shared by a base
 * class and the bytes kept by each concrete kind. A read hands those bytes to ReadFrom, which
 * copies, unscrambles and advances. A write to the growable kind gets room from Reserve, then
 * copies, scrambles in place and advances. The scramble runs on from call to call and no seek
 * resets it, so scrambled bytes have to be read in the order they were written.
 */
#include "Universal/FileIO/MemoryStreams.h"

#include <string.h>

#include "Universal/FailedAssertion.h"

namespace {

const char kFileSource[] = "../Universal/FileIO/file";
const long kGrowthStep = 2048;

}  // namespace

// ---------------------------------------------------------------------------
// MemoryStream

bool MemoryStream::ReadFrom(const unsigned char* data, void* buffer, int length, int* bytesRead)
{
    long count = 0;
    if (length > 0 && buffer && mPosition < mLength) {
        // Cut to what is left: with 10 bytes, position 8 and a request for 5, count is 2.
        count = mLength - mPosition < length ? mLength - mPosition : length;
        memcpy(buffer, data + mPosition, (size_t)count);
        // Just the bytes that arrived are passed, which keeps the running scramble in step after a
        // short read.
        ApplyDecryption(buffer, (int)count);
        mPosition += count;
    }
    if (bytesRead) *bytesRead = (int)count;
    return length == 0 || count > 0;
}

bool MemoryStream::Close()
{
    return true;
}

bool MemoryStream::IsEOF()
{
    return mPosition >= mLength;
}

bool MemoryStream::SeekFromStart(long position)
{
    if (position < 0) return false;
    mPosition = position;
    return true;
}

int MemoryStream::GetLength()
{
    return (int)mLength;
}

int MemoryStream::GetPosition()
{
    return (int)mPosition;
}

// ---------------------------------------------------------------------------
// FileHandle

FileHandle::FileHandle() : MemoryStream(0), mBlock(nullptr) {}

FileHandle::~FileHandle()
{
    QZ::DisposeHandle(mBlock);
}

bool FileHandle::Reserve(long size)
{
    if (size == 0 || (mBlock && QZ::GetHandleSize(mBlock) >= size)) return true;
    // Rounds up to a whole step: 2048 stays 2048, 2049 becomes 4096.
    const long capacity = (size + kGrowthStep - 1) / kGrowthStep * kGrowthStep;
    if (!mBlock) {
        mBlock = QZ::NewHandleClear(capacity);
        return mBlock != nullptr;
    }
    const long old = QZ::GetHandleSize(mBlock);
    QZ::SetHandleSize(mBlock, capacity);
    // The size is read back to learn whether the block really grew.
    if (QZ::GetHandleSize(mBlock) != capacity) return false;
    // The new bytes are cleared because a seek past the end may leave a gap that no write fills.
    memset(*mBlock + old, 0, (size_t)(capacity - old));
    return true;
}

bool FileHandle::ReadData(void* buffer, int length, int* bytesRead)
{
    return ReadFrom(mBlock ? reinterpret_cast<const unsigned char*>(*mBlock) : nullptr, buffer, length, bytesRead);
}

bool FileHandle::WriteData(const void* data, int length)
{
    if (length <= 0) return length == 0;
    if (!data) return false;
    const long end = mPosition + length;
    // The upper limit keeps length and position within the int that GetLength and GetPosition
    // return.
    if (end < mPosition || end > 0x7FFFFFFF || !Reserve(end)) return false;
    // Fetched after Reserve, which may just have made or resized the block.
    char* target = *mBlock + mPosition;
    memcpy(target, data, (size_t)length);
    ApplyEncryption(target, length);
    mPosition = end;
    if (end > mLength) mLength = end;
    return true;
}

bool FileHandle::SetLength(int length)
{
    if (length < 0 || !Reserve(length)) return false;
    // Bytes cut off now read as zeros when the stream grows again.
    if (length < mLength) memset(*mBlock + length, 0, (size_t)(mLength - length));
    // The position stays where it was, so after a cut it may lie past the end.
    mLength = length;
    return true;
}


void FileHandle::Open(QZ::Handle block)
{
    // Opening the block already held must not dispose of it; length and position then stay as they
    // are.
    if (block == mBlock) return;
    QZ::DisposeHandle(mBlock);
    mBlock = block;
    mLength = block ? QZ::GetHandleSize(block) : 0;
    mPosition = 0;
}

void FileHandle::Reset()
{
    QZ::DisposeHandle(mBlock);
    mBlock = nullptr;
    mLength = 0;
    mPosition = 0;
}

QZ::Handle FileHandle::ExtractHandle()
{
    QZ::Handle block = mBlock;
    // Trims the spare room: 3000 bytes sit in a 4096-byte block, which is handed over as 3000.
    if (block) QZ::SetHandleSize(block, mLength);
    mBlock = nullptr;
    mLength = 0;
    mPosition = 0;
    return block;
}

// ---------------------------------------------------------------------------
// FilePtr

FilePtr::FilePtr(const void* data, int length)
    : MemoryStream(data && length > 0 ? length : 0), mData(static_cast<const unsigned char*>(data))
{
}

bool FilePtr::ReadData(void* buffer, int length, int* bytesRead)
{
    return ReadFrom(mData, buffer, length, bytesRead);
}

bool FilePtr::WriteData(const void*, int)
{
    DisplayRuntimeError(4, kFileSource, 571, "0", nullptr);
    return false;
}

bool FilePtr::SetLength(int)
{
    DisplayRuntimeError(4, kFileSource, 603, "0", nullptr);
    return false;
}
