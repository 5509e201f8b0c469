// DataFile on a stdio stream.
#pragma once

#include <stdio.h>

#include "Universal/FileIO/DataFile.h"

class UnixDataFile : public DataFile {
public:
    UnixDataFile();
    // Closes the file.
    ~UnixDataFile() override;

    bool ReadData(void* buffer, int length, int* bytesRead) override;
    bool WriteData(const void* data, int length) override;
    bool Close() override;
    bool SeekFromStart(long position) override;
    int GetLength() override;
    bool SetLength(int length) override;
    int GetPosition() override;
    void FlushToDisk() override;

    bool Create(const string& path) override;
    bool Open(const string& path, int permission) override;
    bool CreateTemporaryFile(const string& name) override;
    void TemporaryClose() override;
    void FlushBuffer() override;

    FILE* file;  // null while closed

private:
    bool OpenWithMode(const char* path, const char* mode);
    // After a stdio call: true when the stream's error indicator is set
    // and errno says why (then recorded in lastError).
    bool Failed();
};
