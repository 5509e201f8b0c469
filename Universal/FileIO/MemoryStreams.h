// Streams whose bytes live in memory: FileHandle, a growable stream over a
// handle, and FilePtr, a read-only stream over bytes someone else owns.
// Both carry the typed values of every stream, in the same formats as disk
// files, and both apply the scramble (on write, and undone on read).
#pragma once

#include "Universal/FileIO/RandomAccessMechanism.h"
#include "Universal/Handles.h"

class FileHandle : public RandomAccessMechanism {
public:
    // Starts empty.
    FileHandle();
    // Frees the block unless it was handed over.
    ~FileHandle() override;

    // A read is true for a zero length or when at least one byte arrived.
    bool ReadData(void* buffer, int length, int* bytesRead) override;
    // Grows the block in steps of 2048 bytes; seeking past the end and
    // writing there leaves zeros between.
    bool WriteData(const void* data, int length) override;
    bool Close() override;
    bool IsEOF() override;
    bool SeekFromStart(long position) override;
    int GetLength() override;
    bool SetLength(int length) override;
    int GetPosition() override;

    // Adopts `block` (its whole size is the stream's length), at position 0;
    // the stream owns it from now on.
    void Open(QZ::Handle block);
    // Drops the contents and starts empty.
    void Reset();
    // Hands the block over, cut to the stream's length, and starts empty;
    // null when there was none.
    QZ::Handle ExtractHandle();

private:
    bool Reserve(long size);

    QZ::Handle mBlock;  // null while empty
    long mLength;
    long mPosition;
};

class FilePtr : public RandomAccessMechanism {
public:
    // Reads the `length` bytes at `data`, which must outlive the stream.
    FilePtr(const void* data, int length);

    bool ReadData(void* buffer, int length, int* bytesRead) override;
    // Read-only: both report a failed check and fail.
    bool WriteData(const void* data, int length) override;
    bool SetLength(int length) override;
    bool Close() override;
    bool IsEOF() override;
    bool SeekFromStart(long position) override;
    int GetLength() override;
    int GetPosition() override;

private:
    const unsigned char* mData;
    long mLength;
    long mPosition;
};
