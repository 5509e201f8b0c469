// The random-access byte stream through which the engine reads and writes
// every file of a database, wherever the file lives. Positions and lengths
// are 32-bit signed: the engine's files stay below 2 GiB, and a stream
// refuses to go past that instead of wrapping.
//
// Typed reads and writes follow the stream's byte order: little-endian until
// SetBigEndian; doubles follow it only when SwapDoubles is set as well.
#pragma once

#include <stdint.h>

#include <functional>

// The largest length or position a stream accepts.
const long kMaxStreamLength = 0x7FFFFFFFL;

class TovikStream {
public:
    TovikStream() : mLastError(0), mBigEndian(false), mSwapDoubles(false) {}
    virtual ~TovikStream() {}
    TovikStream(const TovikStream&) = delete;
    TovikStream& operator=(const TovikStream&) = delete;

    // Reads `length` bytes at the position and advances past what was read.
    // True only when all of them were read; `bytesRead` (may be null) gets
    // the count either way.
    virtual bool ReadData(void* buffer, long length, long* bytesRead) = 0;
    // The next `length` bytes where the stream already holds them in
    // memory, moving past them as ReadData would read them; nil, with
    // nothing moved, when it does not hold them all (ReadData then reads
    // them). Valid until the next call on the stream.
    virtual const unsigned char* ReadInPlace(long) { return nullptr; }
    // Writes at the position; true when every byte was written.
    virtual bool WriteData(const void* data, long length) = 0;
    virtual bool SeekFromStart(long position) = 0;
    // -1 when the length cannot be found or lies beyond kMaxStreamLength.
    virtual long GetLength() = 0;
    // Cuts or extends (with zero bytes).
    virtual bool SetLength(long length) = 0;
    virtual long GetPosition() = 0;
    // Hands every buffered write to the system; false when one failed.
    virtual bool FlushToDisk() = 0;
    // Hands every buffered write to the system without waiting for the
    // disk; false when one failed.
    virtual bool HandOver() { return FlushToDisk(); }
    // Runs `gate` before the next change reaches the file (a write handed
    // over, a cut). Once it returns true it is done with; while it returns
    // false, that change and every later one fail, and nothing written
    // since it was set reaches the file (closing drops it). An empty one
    // removes the gate. False when the stream cannot wait: the caller then
    // does at once what the gate would have done.
    virtual bool SetGate(std::function<bool()> gate) { return !gate; }
    // Flushes and closes; later operations fail. Deleting closes too.
    virtual bool Close() = 0;

    bool IsEOF();

    void SetBigEndian() { mBigEndian = true; }
    void SetLittleEndian() { mBigEndian = false; }
    void SetSwapDoubles(bool swap) { mSwapDoubles = swap; }
    bool IsBigEndian() const { return mBigEndian; }

    bool WriteLong(long value);
    bool ReadLong(long& value);
    bool WriteDouble(double value);
    bool ReadDouble(double& value);

    // The system error number of the last failure; 0 when none.
    int LastError() const { return mLastError; }

protected:
    int mLastError;

private:
    bool mBigEndian;
    bool mSwapDoubles;
};
