// A file of the older built-in database and its journal in memory, for the
// fuzz targets: each lies in a fixed buffer the target keeps and hands in,
// used again by every input (growing buffers would churn the sanitizer's
// address space). Writes past the buffer are refused like a full disk.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "Common/database/olddb/DatabaseFile.h"

enum : size_t { kMemoryStoreBytes = 2u << 20 };

struct MemoryStore {
    uint8_t* bytes;  // kMemoryStoreBytes of them
    size_t size = 0;
    bool exists = false;
    explicit MemoryStore(uint8_t* buffer) : bytes(buffer) {}
    bool Resize(uint64_t length)
    {
        if (length > kMemoryStoreBytes) return false;
        if (length > size) memset(bytes + size, 0, (size_t)length - size);
        size = (size_t)length;
        return true;
    }
};

class MemoryDatabaseFile : public qzdbFile {
public:
    // Without a journal store, the file has no journal (as a journal has).
    MemoryDatabaseFile(MemoryStore* store, MemoryStore* journal) : mStore(store), mJournal(journal)
    {
        store->exists = true;
    }
    bool ReadAt(uint64_t offset, void* bytes, uint32_t count) override
    {
        if (offset > mStore->size || count > mStore->size - offset) return false;
        memcpy(bytes, mStore->bytes + offset, count);
        return true;
    }
    bool WriteAt(uint64_t offset, const void* bytes, uint32_t count) override
    {
        if (offset + count > mStore->size && !mStore->Resize(offset + count)) return false;
        memcpy(mStore->bytes + offset, bytes, count);
        return true;
    }
    bool GetLength(uint64_t* length) override
    {
        *length = mStore->size;
        return true;
    }
    bool SetLength(uint64_t length) override { return mStore->Resize(length); }
    bool Sync() override { return true; }
    bool IsReadOnly() const override { return false; }
    qzdbFile* OpenJournal(bool create) override
    {
        if (!mJournal) return nullptr;
        if (create)
            mJournal->Resize(0);
        else if (!mJournal->exists)
            return nullptr;
        return new MemoryDatabaseFile(mJournal, nullptr);
    }
    bool RemoveJournal() override
    {
        if (mJournal) {
            mJournal->exists = false;
            mJournal->Resize(0);
        }
        return true;
    }

private:
    MemoryStore* mStore;
    MemoryStore* mJournal;
};
