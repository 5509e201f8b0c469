#include "Universal/FileIO/MemoryStreams.h"

#include <string.h>

#include "Universal/FailedAssertion.h"

namespace {

const char kFileSource[] = "../Universal/FileIO/file";
const long kGrowthStep = 2048;

// Copies what lies between the position and the end into `buffer`, undoing
// the scramble; the memory streams share the read rule of disk files.
bool ReadFromMemory(RandomAccessMechanism& stream, const unsigned char* data, long length, long& position,
                    void* buffer, int wanted, int* bytesRead)
{
    long count = 0;
    if (wanted > 0 && buffer && position < length) {
        count = length - position < wanted ? length - position : wanted;
        memcpy(buffer, data + position, (size_t)count);
        stream.ApplyDecryption(buffer, (int)count);
        position += count;
    }
    if (bytesRead) *bytesRead = (int)count;
    return wanted == 0 || count > 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// FileHandle

FileHandle::FileHandle() : mBlock(nullptr), mLength(0), mPosition(0) {}

FileHandle::~FileHandle()
{
    QZ::DisposeHandle(mBlock);
}

bool FileHandle::Reserve(long size)
{
    if (size == 0 || (mBlock && QZ::GetHandleSize(mBlock) >= size)) return true;
    const long capacity = (size + kGrowthStep - 1) / kGrowthStep * kGrowthStep;
    if (!mBlock) {
        mBlock = QZ::NewHandleClear(capacity);
        return mBlock != nullptr;
    }
    const long old = QZ::GetHandleSize(mBlock);
    QZ::SetHandleSize(mBlock, capacity);
    if (QZ::GetHandleSize(mBlock) != capacity) return false;
    memset(*mBlock + old, 0, (size_t)(capacity - old));
    return true;
}

bool FileHandle::ReadData(void* buffer, int length, int* bytesRead)
{
    const unsigned char* data = mBlock ? reinterpret_cast<const unsigned char*>(*mBlock) : nullptr;
    return ReadFromMemory(*this, data, mLength, mPosition, buffer, length, bytesRead);
}

bool FileHandle::WriteData(const void* data, int length)
{
    if (length <= 0) return length == 0;
    if (!data) return false;
    const long end = mPosition + length;
    if (end < mPosition || end > 0x7FFFFFFF || !Reserve(end)) return false;
    char* target = *mBlock + mPosition;
    memcpy(target, data, (size_t)length);
    ApplyEncryption(target, length);
    mPosition = end;
    if (end > mLength) mLength = end;
    return true;
}

bool FileHandle::Close()
{
    return true;
}

bool FileHandle::IsEOF()
{
    return mPosition >= mLength;
}

bool FileHandle::SeekFromStart(long position)
{
    if (position < 0) return false;
    mPosition = position;
    return true;
}

int FileHandle::GetLength()
{
    return (int)mLength;
}

bool FileHandle::SetLength(int length)
{
    if (length < 0 || !Reserve(length)) return false;
    // Bytes cut off now read as zeros when the stream grows again.
    if (length < mLength) memset(*mBlock + length, 0, (size_t)(mLength - length));
    mLength = length;
    return true;
}

int FileHandle::GetPosition()
{
    return (int)mPosition;
}

void FileHandle::Open(QZ::Handle block)
{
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
    if (block) QZ::SetHandleSize(block, mLength);
    mBlock = nullptr;
    mLength = 0;
    mPosition = 0;
    return block;
}

// ---------------------------------------------------------------------------
// FilePtr

FilePtr::FilePtr(const void* data, int length)
    : mData(static_cast<const unsigned char*>(data)), mLength(data && length > 0 ? length : 0), mPosition(0)
{
}

bool FilePtr::ReadData(void* buffer, int length, int* bytesRead)
{
    return ReadFromMemory(*this, mData, mLength, mPosition, buffer, length, bytesRead);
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

bool FilePtr::Close()
{
    return true;
}

bool FilePtr::IsEOF()
{
    return mPosition >= mLength;
}

bool FilePtr::SeekFromStart(long position)
{
    if (position < 0) return false;
    mPosition = position;
    return true;
}

int FilePtr::GetLength()
{
    return (int)mLength;
}

int FilePtr::GetPosition()
{
    return (int)mPosition;
}
