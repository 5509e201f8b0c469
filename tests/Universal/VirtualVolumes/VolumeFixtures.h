// A volume file kept in memory, so that tests see every byte the volume
// writes and can damage it at will, small helpers to read big-endian
// values out of it, and the text of the volume's names.
#pragma once

#include "Universal/FileIO/RandomAccessMechanism.h"
#include "Universal/QZString.h"

#include <errno.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

// A runtime string's bytes, as the names in a volume are compared.
inline std::string T(const string& text)
{
    return std::string(text.CString(), (size_t)text.Length());
}

// What the volume file receives, in order: writes and cuts.
struct VolumeFileEvent {
    bool cut;       // SetLength, else a write
    size_t offset;  // a write's offset, or the new length
    std::string data;
};

// The file after the first `count` events, the last one applied only up to
// `partial` bytes when that is given: what a stop of the program at that
// moment leaves behind.
inline std::string VolumeFileAfter(const std::vector<VolumeFileEvent>& events, size_t count, long partial = -1)
{
    std::string bytes;
    for (size_t i = 0; i < count && i < events.size(); ++i) {
        const VolumeFileEvent& event = events[i];
        if (event.cut) {
            bytes.resize(event.offset);
            continue;
        }
        size_t length = event.data.size();
        if (i + 1 == count && partial >= 0 && (size_t)partial < length) length = (size_t)partial;
        if (bytes.size() < event.offset + length) bytes.resize(event.offset + length);
        bytes.replace(event.offset, length, event.data, 0, length);
    }
    return bytes;
}

class MemoryVolumeFile : public RandomAccessMechanism {
public:
    // The bytes live in `bytes`, which outlives the stream. `deleted`, when
    // given, is set when the stream is destroyed.
    explicit MemoryVolumeFile(std::string& bytes, bool* deleted = nullptr) : mBytes(bytes), mDeleted(deleted)
    {
        // As every user of the folder layer hands it over.
        SetBigEndian();
        swapDoubles = 1;
    }
    ~MemoryVolumeFile() override
    {
        if (mDeleted) *mDeleted = true;
    }

    bool ReadData(void* buffer, int length, int* bytesRead) override
    {
        int count = 0;
        if (length > 0 && mPosition < mBytes.size()) {
            count = (int)std::min<size_t>((size_t)length, mBytes.size() - mPosition);
            memcpy(buffer, mBytes.data() + mPosition, (size_t)count);
            mPosition += (size_t)count;
        }
        if (bytesRead) *bytesRead = count;
        return count == length;
    }
    bool WriteData(const void* data, int length) override
    {
        if (length < 0) return false;
        ++writes;
        if (failWritesFrom >= 0 && writes > failWritesFrom) return false;
        if (mPosition + (size_t)length > mBytes.size()) mBytes.resize(mPosition + (size_t)length);
        memcpy(&mBytes[mPosition], data, (size_t)length);
        if (journal) journal->push_back({false, mPosition, std::string((const char*)data, (size_t)length)});
        mPosition += (size_t)length;
        return true;
    }
    bool Close() override
    {
        ++closes;
        return true;
    }
    bool IsEOF() override { return mPosition >= mBytes.size(); }
    bool SeekFromStart(long position) override
    {
        if (position < 0) return false;
        mPosition = (size_t)position;
        return true;
    }
    int GetLength() override { return (int)mBytes.size(); }
    bool SetLength(int length) override
    {
        if (length < 0) return false;
        mBytes.resize((size_t)length);
        if (journal) journal->push_back({true, (size_t)length, std::string()});
        return true;
    }
    int GetPosition() override { return (int)mPosition; }
    void FlushToDisk() override
    {
        ++flushes;
        if (failFlushes) lastError = EIO;
    }

    int writes = 0;
    int failWritesFrom = -1;  // writes after this many fail
    int closes = 0;
    int flushes = 0;
    bool failFlushes = false;  // a flush fails, as on a full or failing disk
    // When set, every write and cut is recorded here.
    std::vector<VolumeFileEvent>* journal = nullptr;

private:
    std::string& mBytes;
    bool* mDeleted;
    size_t mPosition = 0;
};

inline uint32_t BigLongAt(const std::string& bytes, size_t offset)
{
    const unsigned char* at = reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
    return (uint32_t)at[0] << 24 | (uint32_t)at[1] << 16 | (uint32_t)at[2] << 8 | at[3];
}

inline double BigDoubleAt(const std::string& bytes, size_t offset)
{
    unsigned char swapped[8];
    for (int i = 0; i < 8; ++i) swapped[i] = (unsigned char)bytes[offset + 7 - (size_t)i];
    double value;
    memcpy(&value, swapped, 8);
    return value;
}

inline void PutBigLong(std::string& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[offset + (size_t)i] = (char)(value >> (24 - 8 * i));
}

inline void PutBigDouble(std::string& bytes, size_t offset, double value)
{
    unsigned char raw[8];
    memcpy(raw, &value, 8);
    for (int i = 0; i < 8; ++i) bytes[offset + (size_t)i] = (char)raw[7 - i];
}

// A recognisable pattern of `length` bytes that differs for each `seed`.
inline std::string Pattern(size_t length, unsigned seed)
{
    std::string bytes(length, '\0');
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < length; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = (char)(state >> 16);
    }
    return bytes;
}
