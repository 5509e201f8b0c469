// DataFile on a stdio stream.
#pragma once

#include <stdio.h>

struct iovec;

#include "Universal/FileIO/DataFile.h"

class UnixDataFile : public DataFile {
public:
    UnixDataFile();
    // Closes the file.
    ~UnixDataFile() override;

    bool ReadData(void* buffer, int length, int* bytesRead) override;
    // Like ReadData, but once the first byte has come it takes only what
    // has arrived with it, up to `length`: a reader of lines on a FIFO, a
    // pipe, a terminal or a socket gets what the writer sent without
    // waiting for more. (ReadData waits until it has all it asked for, or
    // the end.)
    bool ReadArrived(void* buffer, int length, int* bytesRead);
    bool WriteData(const void* data, int length) override;
    bool Close() override;
    bool IsEOF() override;
    // A seek that fails leaves the stream at no place: until a seek
    // succeeds, reads and writes fail with the seek's error, the position
    // reads -1 and the stream is at its end, so that nothing lands at a
    // place the caller did not ask for (an append to a file whose length
    // no position can hold would otherwise write over its first bytes).
    bool SeekFromStart(long position) override;
    // Length and position as the 32-bit slots hold them: -1, with the last
    // error EOVERFLOW, for a file or a place past 2 GiB less a byte, which
    // no other value may stand for.
    int GetLength() override;
    bool SetLength(int length) override;
    int GetPosition() override;
    // The length and the position in full, for a file past what the slots
    // can say; -1 when they cannot be found (the last error says why), and
    // the position while the stream stands at no place.
    long long FileLength();
    long long FilePosition();
    // Moves to the end of the file, however long it is.
    bool SeekToEnd();
    // Hands what the stream's buffer holds to the system; in the mode below
    // it then waits until the disk has what was written.
    void FlushToDisk() override;
    // From now on every flush (and the close) waits until the disk has what
    // was written since the last one, as a file must whose contents outlive
    // a power cut (a volume file). A flush that fails in this mode, and
    // every one after it, reports the failure: what the system could not
    // write back is lost to the disk though it still reads as written.
    void WaitForTheDisk();

    bool Create(const string& path) override;
    bool Open(const string& path, int permission) override;
    bool CreateTemporaryFile(const string& name) override;
    void TemporaryClose() override;
    void FlushBuffer() override;

    // Several pieces of one stretch of the file moved in one call straight
    // on the file, without the stream's buffer and leaving its position
    // where it was: what a caller that moves many pieces at once (a
    // volume's runs of blocks) uses instead of a seek, a read or write and
    // a copy per piece. Whatever the buffer holds is written out or
    // dropped first. `parts` may be changed. A write is true when every
    // byte was written; a read returns how many bytes arrived (fewer at the
    // end of the file), -1 when it failed.
    // Virtual so that a test can count each such write as a moment a kill
    // may fall on. `holds`: the bytes the parts hold, when the caller knows
    // them: a write that takes them all ends without walking the parts.
    virtual bool WritePartsAt(long long offset, struct iovec* parts, int count, long long holds = -1);
    // `holds`: the bytes the parts hold, when the caller knows them: a read
    // that brings them all ends without walking the parts.
    long long ReadPartsAt(long long offset, struct iovec* parts, int count, long long holds = -1);
    // Whether WritePartsAt and ReadPartsAt do what WriteData and ReadData
    // would: true for this class itself; a class made from it says so only
    // when it leaves reading and writing as they are.
    virtual bool MovesPartsAsItWrites() const;
    // `count` bytes (a few) at `offset`, a place inside the file that is
    // written again and again (the length kept at the head of a growing
    // file). Once a place has been written often, the pages holding it are
    // mapped and later values are stored there: no call on the system, and
    // the bytes belong to the file as soon as they are stored, as a
    // write's do (a kill after it leaves them). Otherwise like
    // WritePartsAt, and virtual for the same reason.
    virtual bool RewriteAt(long long offset, const void* bytes, size_t count);

    FILE* file;  // null while closed

private:
    // Where the stream stands and how long the file is, as far as this
    // stream has seen, so that reading and the end test cost no seek or
    // status call: only this stream moves its position, and while the
    // position is below the length last seen the file is not at its end
    // (at or past it, the system is asked again: the file may have grown).
    long long mPosition;
    long long mLength;
    bool mPositionKnown;
    bool mLengthKnown;
    // The error of the seek that left the stream at no place; 0 while it
    // stands at one.
    int32_t mSeekFailure;
    // WaitForTheDisk's mode; something was written or cut since the file
    // last waited for the disk; the error of the flush that failed in that
    // mode (0: none).
    bool mWaitsForTheDisk;
    bool mUnsynced;
    int32_t mLostToTheDisk;
    // FlushToDisk's core: false when it failed.
    bool Flush();
    // Hands the stream's buffer to the system (fflush); false when that
    // failed, and the bytes it held are lost.
    bool HandOver();
    // Records a failure that lost written bytes (errno, or EIO for 0): the
    // last error, and in the mode that waits for the disk, the failure of
    // every flush from now on.
    void Lost(int error);
    void Opened();
    void Forget();
    // Writes out and drops what the stream's buffer holds, so that the file
    // itself can be read and written at any offset; false when that fails.
    // Nothing waiting to be written and nothing read ahead (a volume moving
    // run after run through the calls above comes here every time): the
    // file is as the stream sees it already.
    bool Unbuffer()
    {
        return file && file->_IO_write_ptr == file->_IO_write_base && file->_IO_read_ptr == file->_IO_read_end
                   ? true
                   : WriteOutBuffer();
    }
    bool WriteOutBuffer();

    // The places RewriteAt has met lately: the pages from `start` (a page
    // boundary) on, `size` bytes, mapped at `base` once they have been
    // written `writes` times (null before). Pages are mapped only where the
    // file already holds them whole, and every mapping goes before the
    // file is cut or closed: a store never falls past the end of the file.
    struct RewrittenPlace {
        long long start;
        size_t size;
        unsigned char* base;
        unsigned long writes;
    };
    static const int kRewrittenPlaces = 4;
    RewrittenPlace mPlaces[kRewrittenPlaces];
    int mNextPlace;  // the slot a new place takes
    void ReleasePlaces();
    // The place holding [offset, offset + count), taken anew if need be.
    RewrittenPlace* PlaceOf(long long offset, size_t count);

    bool OpenWithMode(const char* path, const char* mode);
    // After a stdio call: true when the stream's error indicator is set
    // (errno, recorded in lastError, says why; the indicator is cleared).
    bool Failed();
};
