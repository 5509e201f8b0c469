// Engine files kept in memory, for tests and the fuzzer: a buffered stream
// whose store is a byte vector. Files of one MemoryDisk share a journal of
// every write and cut their stores receive, in order, so a test can rebuild
// the files as they stood after any store write: what a crash at that moment
// leaves behind.
#pragma once

#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "dbengine/storage/TovikBufferedStream.h"

typedef std::vector<unsigned char> FileBytes;

struct MemoryDisk {
    struct Event {
        std::string file;
        bool cut;        // SetLength, else a write
        int64_t offset;  // a write's offset, or the new length
        FileBytes data;  // a write's bytes
    };
    std::map<std::string, FileBytes> files;
    std::vector<Event> journal;
    // When set, store writes fail with this error (a full disk).
    int failWrites = 0;

    // The files after the first `count` events, the last one applied only up
    // to `partial` bytes when that is given (a write cut short).
    std::map<std::string, FileBytes> After(size_t count, long partial = -1) const
    {
        std::map<std::string, FileBytes> result;
        for (size_t i = 0; i < count && i < journal.size(); ++i) {
            const Event& event = journal[i];
            FileBytes& file = result[event.file];
            if (event.cut) {
                file.resize((size_t)event.offset);
                continue;
            }
            size_t length = event.data.size();
            if (i + 1 == count && partial >= 0 && (size_t)partial < length)
                length = (size_t)partial;
            if (file.size() < (size_t)event.offset + length)
                file.resize((size_t)event.offset + length);
            if (length)
                memcpy(file.data() + event.offset, event.data.data(), length);
        }
        return result;
    }
};

// A small window by default: windows are filled, handed over and moved
// often, and many streams cost little memory.
const long kMemoryFileWindow = 512;

class MemoryFile : public TovikBufferedStream {
public:
    // A stream over `disk`'s file of that name (created empty when missing).
    MemoryFile(MemoryDisk* disk, const std::string& name, long windowSize = kMemoryFileWindow)
        : TovikBufferedStream(windowSize), mDisk(disk), mName(name)
    {
        Attach((int64_t)disk->files[name].size(), true);
    }
    // A stream over a private copy of some bytes, journaling nothing.
    MemoryFile(const unsigned char* bytes, size_t length)
        : TovikBufferedStream(kMemoryFileWindow),
          mDisk(nullptr),
          mName(),
          mOwn(bytes, bytes + length)
    {
        Attach((int64_t)length, true);
    }
    ~MemoryFile() override { Close(); }

protected:
    bool RawRead(int64_t offset, void* buffer, long length, long* count) override
    {
        const FileBytes& store = Store();
        long available = offset < (int64_t)store.size() ? (long)(store.size() - offset) : 0;
        *count = length < available ? length : available;
        if (*count > 0)
            memcpy(buffer, store.data() + offset, (size_t)*count);
        return true;
    }
    bool RawWrite(int64_t offset, const void* data, long length) override
    {
        if (mDisk && mDisk->failWrites) {
            mLastError = mDisk->failWrites;
            return false;
        }
        FileBytes& store = Store();
        if (store.size() < (size_t)(offset + length))
            store.resize((size_t)(offset + length));
        memcpy(store.data() + offset, data, (size_t)length);
        if (mDisk) {
            const unsigned char* bytes = (const unsigned char*)data;
            mDisk->journal.push_back({mName, false, offset, FileBytes(bytes, bytes + length)});
        }
        return true;
    }
    bool RawSetLength(int64_t length) override
    {
        if (mDisk && mDisk->failWrites) {
            mLastError = mDisk->failWrites;
            return false;
        }
        Store().resize((size_t)length);
        if (mDisk)
            mDisk->journal.push_back({mName, true, length, FileBytes()});
        return true;
    }
    bool RawClose() override { return true; }

private:
    FileBytes& Store() { return mDisk ? mDisk->files[mName] : mOwn; }

    MemoryDisk* mDisk;
    std::string mName;
    FileBytes mOwn;
};
