// The file under an older built-in database, and the journal beside it.
// Every operation reports failure (and keeps the system's error number)
// instead of going on as if it had worked: the database never reports a
// change as stored when a write, a flush or a length change failed.
#pragma once

#include <stdint.h>

class qzdbFile {
public:
    virtual ~qzdbFile();

    // Reads exactly `count` bytes; false when fewer arrive.
    virtual bool ReadAt(uint64_t offset, void* bytes, uint32_t count) = 0;
    // Writes exactly `count` bytes; false otherwise.
    virtual bool WriteAt(uint64_t offset, const void* bytes, uint32_t count) = 0;
    virtual bool GetLength(uint64_t* length) = 0;
    // Extends with zeros or cuts.
    virtual bool SetLength(uint64_t length) = 0;
    // Returns once everything written so far is on the disk.
    virtual bool Sync() = 0;
    virtual bool IsReadOnly() const = 0;

    // The before-image journal of this file: opened (and emptied) when
    // `create` is set, otherwise an existing journal or nil. The caller owns
    // the result; its creation is on the disk when it is returned.
    virtual qzdbFile* OpenJournal(bool create) = 0;
    virtual bool RemoveJournal() = 0;
    // Whether the file is the one the path names now.
    virtual bool IsFileAt(const char* path) const;

    // The system's error number of the last failure (0: none).
    int LastError() const { return mLastError; }
    void SetLastError(int error) { mLastError = error; }

protected:
    qzdbFile() : mLastError(0) {}

private:
    int mLastError;

    qzdbFile(const qzdbFile&) = delete;
    qzdbFile& operator=(const qzdbFile&) = delete;
};

// A file on the disk; its journal is the path followed by "-journal".
//
// A file is open once at a time: an opening that may write holds it
// exclusively, one that can only read shares it with other such openings,
// until the file is closed. Another opening is refused (EWOULDBLOCK), in
// another program or in the same one, so that no two openings keep caches
// and transactions of one file and the last to commit undoes the other's
// commit.
class qzdbDiskFile : public qzdbFile {
public:
    // Read-write, or read-only when the file cannot be written; nil when it
    // cannot be opened at all or another opening holds it (`error` then
    // holds the reason).
    static qzdbDiskFile* Open(const char* path, int* error);
    // A new empty file, replacing any file of that name that no other
    // opening holds.
    static qzdbDiskFile* Create(const char* path, int* error);
    // An anonymous temporary file that disappears when closed.
    static qzdbDiskFile* CreateTemporary(int* error);
    ~qzdbDiskFile() override;

    bool ReadAt(uint64_t offset, void* bytes, uint32_t count) override;
    bool WriteAt(uint64_t offset, const void* bytes, uint32_t count) override;
    bool GetLength(uint64_t* length) override;
    bool SetLength(uint64_t length) override;
    bool Sync() override;
    bool IsReadOnly() const override { return mReadOnly; }
    qzdbFile* OpenJournal(bool create) override;
    bool RemoveJournal() override;
    bool IsFileAt(const char* path) const override;

private:
    qzdbDiskFile(int fd, const char* path, bool readOnly);
    bool Fail();

    int mFd;
    char* mPath;  // nil for a temporary file
    bool mReadOnly;
};

// Every change the disk files make (a write, a flush, a length change, a
// file made or removed) first passes here when a test installs a function;
// the product never does. Crash tests end the process at a chosen change, or
// write only part of it first; power-cut tests follow what reaches the disk.
// A flush names the file or folder flushed by its descriptor; a file made or
// removed comes with its path as the bytes (and no descriptor).
enum qzdbStorageChange {
    kStorageWrite,
    kStorageSync,
    kStorageSetLength,
    kStorageCreate,
    kStorageRemove,
};
typedef void (*qzdbStorageSeam)(qzdbStorageChange change, int fd, uint64_t offset,
                                const void* bytes, uint32_t count);
extern qzdbStorageSeam gDatabaseStorageSeam;
