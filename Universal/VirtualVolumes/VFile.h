// A file inside a virtual volume as a random-access stream. The stream's
// position p is the block store's position 256 + p, past the object header;
// the stream keeps the file's logical length itself and writes it back into
// the object header when it is flushed or closed after writing. A stream
// that only reads writes nothing.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Universal/FileIO/RandomAccessMechanism.h"

class VFSVolume;
struct RuntimeObject;

// Where a file's content starts in its block-store file.
const int kObjectHeaderSize = 256;

class VFile : public RandomAccessMechanism {
public:
    VFile();
    // Closes the stream if it is open.
    ~VFile() override;

    // Never past the logical length.
    bool ReadData(void* buffer, int length, int* bytesRead) override;
    // Extends the logical length, which reaches the object header at once;
    // a write starting past it fills the gap with zeros first.
    bool WriteData(const void* data, int length) override;
    // Writes the length back, flushes the volume when the file was written
    // since its last flush (what was written reaches the disk when the
    // volume file's flush waits for it), closes the handle, releases the
    // owner; false when already closed, or when the length could not be
    // written back or the flush failed.
    bool Close() override;
    bool IsEOF() override;
    // A position past the logical length but inside the file's blocks is
    // accepted; one past the blocks is not.
    bool SeekFromStart(long position) override;
    int GetLength() override;
    // The logical length only, in the object header at once: no block is
    // added or freed.
    bool SetLength(int length) override;
    int GetPosition() override;
    // Writes the length back and flushes the volume; a failure of either
    // is the stream's last error.
    void FlushToDisk() override;

    // Holds `owner` (the object that keeps the volume alive) locked while
    // the stream is open, releasing the one held before.
    void SetVirtVolObject(RuntimeObject* owner);
    // Writes the logical length into the object header; false when that
    // failed.
    bool UpdateFileHeader();

    VFSVolume* mVolume;     // null once closed
    RuntimeObject* mOwner;  // kept locked; may be null
    int16_t mHandle;        // block-store handle; -1: closed
    int32_t mPosition;
    bool mNeedsSeek;  // the handle may not be at mPosition
    bool mUnflushed;  // written since the last flush (a close flushes then)
    int32_t mLength;

private:
    bool IsOpen() const { return mVolume && mHandle != -1; }
    // Writes the length into the object header when it is no longer
    // `before`; false when that write fails.
    bool RecordGrowth(int32_t before);
    // Records the failure of a write or flush as the last error: the volume
    // file's, or EIO. False.
    bool Fail();
};

static_assert(sizeof(VFile) == 48, "a volume file is the stream's part and seven fields");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(VFile, mVolume) == 24 && offsetof(VFile, mOwner) == 28 && offsetof(VFile, mHandle) == 32 &&
                  offsetof(VFile, mPosition) == 36 && offsetof(VFile, mNeedsSeek) == 40 &&
                  offsetof(VFile, mUnflushed) == 41 && offsetof(VFile, mLength) == 44,
              "volume file fields after the stream's");
#pragma GCC diagnostic pop
