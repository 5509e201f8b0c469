// A buffered stream over a file of the host's file system.
#pragma once

#include "dbengine/storage/TovikBufferedStream.h"

class TovikDiskFile : public TovikBufferedStream {
public:
    ~TovikDiskFile() override;

    // Opens an existing file that is no folder, for reading and writing or
    // for reading only; null when it cannot be opened (`error` gets the
    // system error number when given).
    static TovikDiskFile* Open(const char* path, bool write, int* error = nullptr);
    // Creates the file, or empties an existing one, open for reading and
    // writing; null on failure.
    static TovikDiskFile* Create(const char* path, int* error = nullptr);

protected:
    bool RawRead(int64_t offset, void* buffer, long length, long* count) override;
    bool RawWrite(int64_t offset, const void* data, long length) override;
    bool RawSetLength(int64_t length) override;
    bool RawClose() override;
    // Waits until the system has the file's data on the disk; at once when
    // nothing was written through this file since it last did, or since it
    // was opened.
    bool RawFlush() override;

private:
    explicit TovikDiskFile(int descriptor, bool changed) : mDescriptor(descriptor), mUnflushed(changed) {}
    static TovikDiskFile* Adopt(int descriptor, bool writable, bool changed, int* error);

    int mDescriptor;
    bool mUnflushed;
};
