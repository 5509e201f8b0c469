// Streams whose bytes live in memory: FileHandle, a growable stream over a
// handle, and FilePtr, a read-only stream over bytes someone else owns.
// Both carry the typed values of every stream, in the same formats as disk
// files, and both apply the scramble (on write, and undone on read).
#pragma once

#include "Universal/FileIO/RandomAccessMechanism.h"
#include "Universal/Handles.h"

// What both keep: a length and a position, and nothing to close.
class MemoryStream : public RandomAccessMechanism {
public:
    bool Close() override;
    bool IsEOF() override;
    // Anywhere from 0 on; reads past the end find nothing.
    bool SeekFromStart(long position) override;
    int GetLength() override;
    int GetPosition() override;

protected:
    explicit MemoryStream(long length) : mLength(length), mPosition(0) {}
    // A read is true for a zero length or when at least one byte arrived
    // (the rule of disk files); the scramble is undone on what arrived.
    bool ReadFrom(const unsigned char* data, void* buffer, int length, int* bytesRead);

    long mLength;
    long mPosition;
};

class FileHandle : public MemoryStream {
public:
    // Starts empty.
    FileHandle();
    // Frees the block unless it was handed over.
    ~FileHandle() override;

    bool ReadData(void* buffer, int length, int* bytesRead) override;
    // Grows the block in steps of 2048 bytes; seeking past the end and
    // writing there leaves zeros between.
    bool WriteData(const void* data, int length) override;
    bool SetLength(int length) override;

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
};

class FilePtr : public MemoryStream {
public:
    // Reads the `length` bytes at `data`, which must outlive the stream.
    FilePtr(const void* data, int length);

    bool ReadData(void* buffer, int length, int* bytesRead) override;
    // Read-only: both report a failed check and fail.
    bool WriteData(const void* data, int length) override;
    bool SetLength(int length) override;

private:
    const unsigned char* mData;
};
