// A volume file on a PowerCutDisk (PowerCutDisk.h), as the core stream a
// volume is made on: its flush syncs the file.
#pragma once

#include "Universal/FileIO/RandomAccessMechanism.h"
#include "support/PowerCutDisk.h"

class PowerCutVolumeStream : public RandomAccessMechanism {
public:
    PowerCutVolumeStream(PowerCutDisk& disk, long file) : mDisk(disk), mFile(file) {}

    bool ReadData(void* buffer, int length, int* bytesRead) override
    {
        const size_t got = length > 0 ? mDisk.Read(mFile, mPosition, buffer, (size_t)length) : 0;
        mPosition += got;
        if (bytesRead)
            *bytesRead = (int)got;
        return (int)got == length;
    }
    bool WriteData(const void* data, int length) override
    {
        if (length < 0)
            return false;
        mDisk.Write(mFile, mPosition, data, (size_t)length);
        mPosition += (uint64_t)length;
        return true;
    }
    bool Close() override { return true; }
    bool IsEOF() override { return mPosition >= mDisk.Length(mFile); }
    bool SeekFromStart(long position) override
    {
        if (position < 0)
            return false;
        mPosition = (uint64_t)position;
        return true;
    }
    int GetLength() override { return (int)mDisk.Length(mFile); }
    bool SetLength(int length) override
    {
        if (length < 0)
            return false;
        mDisk.SetLength(mFile, (uint64_t)length);
        return true;
    }
    int GetPosition() override { return (int)mPosition; }
    void FlushToDisk() override { mDisk.SyncFile(mFile); }

protected:
    // Open to streams that fail in their own ways on the same file.
    PowerCutDisk& mDisk;
    long mFile;

private:
    uint64_t mPosition = 0;
};
