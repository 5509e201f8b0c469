// The stream over a file on disk: the stream interface plus creating,
// opening and temporary files. DataFile::New chooses the platform's class.
#pragma once

#include "Universal/FileIO/RandomAccessMechanism.h"
#include "Universal/QZString.h"

class DataFile : public RandomAccessMechanism {
public:
    // A new, unopened stream of the platform's class, owned by the caller;
    // deleting it closes the file.
    static DataFile* New();

    // The stream slots answer failure until a platform class implements
    // them; IsEOF compares the position with the length.
    bool ReadData(void* buffer, int length, int* bytesRead) override;
    bool WriteData(const void* data, int length) override;
    bool Close() override;
    bool IsEOF() override;
    bool SeekFromStart(long position) override;
    int GetLength() override;
    bool SetLength(int length) override;
    int GetPosition() override;

    // Created when missing, truncated when present, opened for reading and
    // writing.
    virtual bool Create(const string& path);
    // `permission` 1 reads only, 3 reads and writes an existing file.
    virtual bool Open(const string& path, int permission);
    // An empty name: an anonymous file the system removes when it is
    // closed; otherwise a new file of that name in "/tmp/" (fails when
    // anything, a link included, is already there, and for names that
    // would leave the folder).
    virtual bool CreateTemporaryFile(const string& name);
    virtual void TemporaryClose();
    virtual void TemporaryReopen();
    virtual void FlushBuffer();
};
