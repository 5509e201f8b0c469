/*
 * Stores chunks by taking the storage's current length as the start of the next one: addListChunk
 * notes that length in the offsets file, then hands the storage to the caller, who writes the
 * bytes directly. No chunk length is kept; listChunkPlace works it out from the following offset
 * or the storage's end. The storage has a single position shared by adding and reading, so a
 * caller finishes with one chunk before asking for another. Both files are WindowedFile objects,
 * whose lengths count bytes still waiting in memory.
 */
#include "Common/database/ListChunk.h"

#include <string.h>

#include "Universal/FileIO/DataFile.h"
#include "Universal/MemoryAllocator.h"

namespace {

// A temporary file read and written through one window of memory, so that
// appending chunks and reading rows near each other costs no system call
// per row: seeks only move the position, and the file is touched when the
// window moves or the stream closes.
class WindowedFile : public DataFile {
public:
    // Takes over `file`, which must be new and empty, since mLength and mStored start at 0.
    explicit WindowedFile(DataFile* file)
        : mFile(file),
          mWindow((uint8_t*)OSalloc(kWindowSize, kMemFullFatal)),
          mWindowStart(-1),
          mWindowValid(0),
          mDirtyStart(0),
          mDirtyEnd(0),
          mPosition(0),
          mLength(0),
          mStored(0)
    {
    }
    ~WindowedFile() override
    {
        Close();
        OSfree(mWindow);
    }

    // A read that meets the end after some bytes succeeds with the smaller count in bytesRead; one
    // that starts at the end returns false. Callers needing a full read compare the count.
    bool ReadData(void* buffer, int length, int* bytesRead) override
    {
        if (bytesRead) *bytesRead = 0;
        if (length == 0) return true;
        if (length < 0 || !buffer || !mFile) return false;
        int done = 0;
        while (done < length && mPosition < mLength) {
            if (!Reach(mPosition)) return false;
            long inWindow = mPosition - mWindowStart;
            long available = mWindowValid - inWindow;
            // Without this stop, a window holding nothing at the position would keep the loop
            // running forever.
            if (available <= 0) break;
            long n = length - done < available ? length - done : available;
            memcpy((uint8_t*)buffer + done, mWindow + inWindow, (size_t)n);
            done += (int)n;
            mPosition += n;
        }
        if (bytesRead) *bytesRead = done;
        return done > 0;
    }

    bool WriteData(const void* data, int length) override
    {
        if (length < 0 || (length > 0 && !data) || !mFile) return false;
        int done = 0;
        while (done < length) {
            if (!Reach(mPosition)) return false;
            long inWindow = mPosition - mWindowStart;
            // A write is split at window borders: 100 bytes at position 32700 put 68 in the first
            // window, then Reach flushes it and the other 32 go to the window starting at 32768.
            long room = kWindowSize - inWindow;
            long n = length - done < room ? length - done : room;
            // Bytes between what the window holds and the write read as zero.
            if (inWindow > mWindowValid) memset(mWindow + mWindowValid, 0, (size_t)(inWindow - mWindowValid));
            memcpy(mWindow + inWindow, (const uint8_t*)data + done, (size_t)n);
            if (mDirtyEnd == mDirtyStart) {
                mDirtyStart = inWindow;
                mDirtyEnd = inWindow + n;
            } else {
                // One span covers all changes, so untouched bytes between two writes are written
                // as well. They are valid by then, either loaded from the file or zeroed above.
                if (inWindow < mDirtyStart) mDirtyStart = inWindow;
                if (inWindow + n > mDirtyEnd) mDirtyEnd = inWindow + n;
            }
            if (inWindow + n > mWindowValid) mWindowValid = inWindow + n;
            done += (int)n;
            mPosition += n;
            // The length grows before anything reaches the disk, so addListChunk gets the right
            // end without a flush.
            if (mPosition > mLength) mLength = mPosition;
        }
        return true;
    }

    bool Close() override
    {
        if (!mFile) return false;
        bool ok = Flush();
        // The file is given up even when the flush failed. With mFile null, later seeks and writes
        // are refused and a second Close returns false.
        delete mFile;
        mFile = nullptr;
        return ok;
    }
    bool IsEOF() override { return mPosition >= mLength; }
    bool SeekFromStart(long position) override
    {
        // A position past the end is accepted; the length changes only when something is written
        // there.
        if (position < 0 || !mFile) return false;
        mPosition = position;
        return true;
    }
    int GetLength() override { return mFile ? (int)mLength : -1; }
    bool SetLength(int length) override
    {
        // Pending bytes go out before the length changes, since a later flush could otherwise
        // write them past the new end. The window is then dropped because its contents may no
        // longer match the file.
        if (length < 0 || !mFile || !Flush() || !mFile->SetLength(length)) return Failed();
        mWindowStart = -1;
        mWindowValid = 0;
        mLength = mStored = length;
        return true;
    }
    int GetPosition() override { return (int)mPosition; }

private:
    enum : long { kWindowSize = 32768 };

    bool Failed()
    {
        if (mFile && mFile->lastError) lastError = mFile->lastError;
        return false;
    }

    bool Flush()
    {
        if (mDirtyEnd == mDirtyStart) return true;
        const long at = mWindowStart + mDirtyStart;
        // The file may end before the dirty bytes: what lies between reads
        // as zero, as the window holds it.
        const long from = at < mStored ? at : (mStored > mWindowStart ? mStored : mWindowStart);
        // With 100 bytes stored and a write at 150 to 160 in the first window, `from` is 100 and
        // `count` 60, so the zeros from 100 to 150 are written too.
        const long count = mWindowStart + mDirtyEnd - from;
        if (!mFile->SeekFromStart(from) || !mFile->WriteData(mWindow + (from - mWindowStart), (int)count))
            return Failed();
        if (from + count > mStored) mStored = from + count;
        // Cleared only after a successful write: a failed flush keeps the span, and Reach then
        // leaves the window where it is.
        mDirtyStart = mDirtyEnd = 0;
        return true;
    }

    // Makes the window hold the place `position`.
    bool Reach(long position)
    {
        // Windows start at multiples of the window size: position 70000 gives start 65536. A start
        // is thus never -1, the mark for no window.
        const long start = position - position % kWindowSize;
        if (start == mWindowStart) return true;
        if (!Flush()) return false;
        mWindowStart = start;
        mWindowValid = 0;
        // A window wholly past the stored bytes starts empty, without a read.
        if (start < mStored) {
            long want = mStored - start < kWindowSize ? mStored - start : kWindowSize;
            int got = 0;
            if (!mFile->SeekFromStart(start) || !mFile->ReadData(mWindow, (int)want, &got) || got != want) {
                // Forgets the half-filled window, so the next Reach loads it again instead of
                // taking it as valid.
                mWindowStart = -1;
                return Failed();
            }
            mWindowValid = want;
        }
        return true;
    }

    DataFile* mFile;
    uint8_t* mWindow;
    long mWindowStart;  // -1: no window
    long mWindowValid;  // bytes of the window that hold file data
    long mDirtyStart, mDirtyEnd;  // within the window; equal: nothing to write
    long mPosition;
    long mLength;  // the file's length, the window included
    long mStored;  // bytes in the file itself
};

RandomAccessMechanism* NewTemporaryFile()
{
    DataFile* file = DataFile::New();
    if (!file) return nullptr;
    if (!file->CreateTemporaryFile(string())) {
        delete file;
        return nullptr;
    }
    return new WindowedFile(file);
}

}  // namespace

ListChunk* newListChunk()
{
    RandomAccessMechanism* offsets = NewTemporaryFile();
    RandomAccessMechanism* storage = offsets ? NewTemporaryFile() : nullptr;
    if (!storage) {
        delete offsets;
        return nullptr;
    }
    return new ListChunk{0, offsets, storage};
}

RandomAccessMechanism* addListChunk(ListChunk* list)
{
    if (!list) return nullptr;
    const int length = list->storage->GetLength();
    // The entry's place follows from the count, so the entry of a dropped chunk is overwritten by
    // the next add. After chunks of 10 and 5 bytes, the third stores offset 15 at byte 8.
    if (length < 0 || !list->storage->SeekFromStart(length) || !list->offsets->SeekFromStart(4L * list->count))
        return nullptr;
    const uint32_t offset = (uint32_t)length;
    if (!list->offsets->WriteData(&offset, 4)) return nullptr;
    // Counted only once its offset is written, so a failure before this leaves the list's count as
    // it was.
    ++list->count;
    return list->storage;
}

void dropLastListChunk(ListChunk* list)
{
    if (list && list->count > 0) --list->count;
}

RandomAccessMechanism* getListChunk(ListChunk* list, int32_t index)
{
    if (!list || index < 0 || index >= list->count) return nullptr;
    uint32_t offset;
    int got = 0;
    if (!list->offsets->SeekFromStart(4L * index) || !list->offsets->ReadData(&offset, 4, &got) || got != 4 ||
        !list->storage->SeekFromStart((long)offset))
        return nullptr;
    return list->storage;
}

long listChunkLength(ListChunk* list, int32_t index)
{
    long start, length;
    return listChunkPlace(list, index, &start, &length) ? length : -1;
}

bool listChunkPlace(ListChunk* list, int32_t index, long* start, long* length)
{
    if (!list || index < 0 || index >= list->count) return false;
    uint32_t offsets[2];
    // The last chunk has no following offset. With offsets 0, 10, 15 and a storage of 40 bytes,
    // chunk 1 reads two offsets and has length 5; chunk 2 reads one and has length 25.
    const int wanted = index + 1 < list->count ? 8 : 4;
    int got = 0;
    if (!list->offsets->SeekFromStart(4L * index) || !list->offsets->ReadData(offsets, wanted, &got) || got != wanted)
        return false;
    const long end = wanted == 8 ? (long)offsets[1] : (long)list->storage->GetLength();
    if (end < (long)offsets[0]) return false;
    *start = (long)offsets[0];
    *length = end - (long)offsets[0];
    return true;
}

RandomAccessMechanism* getChunkStorage(ListChunk* list)
{
    return list ? list->storage : nullptr;
}

int32_t listChunkCount(const ListChunk* list)
{
    return list ? list->count : 0;
}

void disposeListChunk(ListChunk* list)
{
    if (!list) return;
    delete list->offsets;
    delete list->storage;
    delete list;
}
