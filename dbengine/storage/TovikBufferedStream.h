// A stream that buffers reads and writes in one window of memory above a
// store reached by positional reads and writes (a disk file, or memory in
// tests). It is the only writer of its store, so it keeps the length itself.
//
// Write order is kept: pending writes form one contiguous range, handed to
// the store in one write, and a write that does not continue or overlap that
// range first hands the range over. So whatever the store holds after each of
// its writes is what the stream's writes up to some point made of it; an
// interruption never leaves a later write in place without an earlier one.
#pragma once

#include <stdint.h>

#include "dbengine/storage/TovikStream.h"

class TovikBufferedStream : public TovikStream {
public:
    // The window's usual size: reads and writes of the window's size or more
    // bypass it.
    static const long kWindowSize = 64 * 1024;
    // The first refill after a jump; sequential refills double up to the
    // window's size.
    static const long kFirstRefill = 4096;

    explicit TovikBufferedStream(long windowSize = kWindowSize);
    // Subclasses close in their own destructor: closing reaches the store.
    ~TovikBufferedStream() override;

    long WindowSize() const { return mWindowSize; }

    bool ReadData(void* buffer, long length, long* bytesRead) override;
    const unsigned char* ReadInPlace(long length) override;
    bool WriteData(const void* data, long length) override;
    bool SeekFromStart(long position) override;
    long GetLength() override;
    bool SetLength(long length) override;
    long GetPosition() override;
    bool FlushToDisk() override;
    bool HandOver() override;
    bool SetGate(std::function<bool()> gate) override;
    bool Close() override;

protected:
    // Called by the subclass once its store is open, with the store's length;
    // a store opened only for reading refuses every write at once.
    void Attach(int64_t length, bool writable);

    // The store. RawRead reads up to `length` bytes (fewer at the end) and
    // reports the count; RawWrite writes all or fails; each failure leaves
    // the system error number in mLastError.
    virtual bool RawRead(int64_t offset, void* buffer, long length, long* count) = 0;
    virtual bool RawWrite(int64_t offset, const void* data, long length) = 0;
    virtual bool RawSetLength(int64_t length) = 0;
    virtual bool RawClose() = 0;
    // Hands what the store itself still buffers to the system; a store that
    // writes straight through has nothing to do.
    virtual bool RawFlush() { return true; }

private:
    bool Fail(int error);
    // Runs the gate, if one is set, before a change reaches the store.
    bool PassGate();
    bool HandOverPending();
    bool Refill(long wanted);
    bool InWindow(int64_t position) const;

    bool mOpen;
    bool mWritable;
    int64_t mLength;
    int64_t mPosition;
    long mWindowSize;
    unsigned char* mWindow;  // mWindowSize bytes, made on first use
    int64_t mWindowStart;    // store offset of mWindow[0]
    long mWindowValid;       // bytes of the window that hold the store's bytes
    long mPendingFrom;       // written but not yet handed over: [from, to)
    long mPendingTo;
    long mRefillSize;
    int64_t mLastRefillEnd;
    std::function<bool()> mGate;
};
