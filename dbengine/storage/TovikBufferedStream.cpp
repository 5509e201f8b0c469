/*
 * Moves bytes between callers and the store through the window, which serves reads and gathers
 * writes alike. A read that misses goes through Refill, or straight to the store when at least a
 * window's worth remains; a smaller write stays pending in the window until HandOverPending sends
 * it out. Whatever reloads or bypasses the window hands pending bytes over first, so the store is
 * not read or changed around them. Attach comes before any of this, since reads, writes and seeks
 * fail while mOpen is false.
 */
#include "dbengine/storage/TovikBufferedStream.h"

#include <errno.h>
#include <string.h>

#include "dbengine/storage/TovikStorageSeam.h"

// mLastRefillEnd starts at -1, which no position equals, so the first refill counts as a jump.
TovikBufferedStream::TovikBufferedStream(long windowSize)
    : mOpen(false),
      mWritable(false),
      mLength(0),
      mPosition(0),
      mWindowSize(windowSize > 16 ? windowSize : 16),
      mWindow(nullptr),
      mWindowStart(0),
      mWindowValid(0),
      mPendingFrom(0),
      mPendingTo(0),
      mRefillSize(0),
      mLastRefillEnd(-1)
{
}

TovikBufferedStream::~TovikBufferedStream()
{
    delete[] mWindow;
}

void TovikBufferedStream::Attach(int64_t length, bool writable)
{
    mOpen = true;
    mWritable = writable;
    mLength = length;
    mPosition = 0;
    mWindowStart = 0;
    mWindowValid = 0;
    mPendingFrom = mPendingTo = 0;
}

bool TovikBufferedStream::Fail(int error)
{
    mLastError = error;
    return false;
}

bool TovikBufferedStream::InWindow(int64_t position) const
{
    return position >= mWindowStart && position < mWindowStart + mWindowValid;
}

bool TovikBufferedStream::SetGate(std::function<bool()> gate)
{
    mGate = std::move(gate);
    return true;
}

// A gate that agrees is dropped with the local, so it runs once per SetGate.
bool TovikBufferedStream::PassGate()
{
    if (!mGate)
        return true;
    // Taken out while it runs: whatever it does cannot meet it again.
    std::function<bool()> gate;
    gate.swap(mGate);
    if (gate())
        return true;
    // One that refuses stays: no later change gets past it either.
    if (!mGate)
        mGate.swap(gate);
    return Fail(EIO);
}

bool TovikBufferedStream::HandOverPending()
{
    // With nothing pending the gate is not run either.
    if (mPendingTo == mPendingFrom)
        return true;
    if (!PassGate())
        return false;
    // On failure the range stays pending: nothing written is dropped.
    PassTovikStorageSeam();
    if (!RawWrite(mWindowStart + mPendingFrom, mWindow + mPendingFrom, mPendingTo - mPendingFrom))
        return false;
    mPendingFrom = mPendingTo = 0;
    return true;
}

// Loads the window from the position onwards; `wanted` is what the caller
// still needs.
bool TovikBufferedStream::Refill(long wanted)
{
    if (!HandOverPending())
        return false;
    if (!mWindow)
        mWindow = new unsigned char[mWindowSize];
    // Small sequential reads from 0 load 4096 bytes, then 8192 at 4096, then 16384 at 12288; a
    // miss anywhere else starts again at kFirstRefill.
    if (mPosition == mLastRefillEnd)
        mRefillSize = mRefillSize * 2;
    else
        mRefillSize = kFirstRefill;
    if (mRefillSize > mWindowSize)
        mRefillSize = mWindowSize;
    // ReadData sends larger reads past the window, so `wanted` is below mWindowSize and the size
    // fits the buffer.
    long size = wanted > mRefillSize ? wanted : mRefillSize;
    mWindowStart = mPosition;
    // Emptied before the read: if it fails, old bytes must not pass for those at the new start.
    mWindowValid = 0;
    long count = 0;
    if (!RawRead(mPosition, mWindow, size, &count))
        return false;
    mWindowValid = count;
    mLastRefillEnd = mPosition + count;
    return true;
}

bool TovikBufferedStream::ReadData(void* buffer, long length, long* bytesRead)
{
    long done = 0;
    if (bytesRead)
        *bytesRead = 0;
    if (!mOpen)
        return Fail(EBADF);
    if (length < 0)
        return Fail(EINVAL);
    // Nothing past kMaxStreamLength is reached, so positions never wrap.
    int64_t end = mLength < kMaxStreamLength ? mLength : kMaxStreamLength;
    // The position may lie past the end after a seek; nothing is available then.
    int64_t available = end > mPosition ? end - mPosition : 0;
    long wanted = available < length ? (long)available : length;
    unsigned char* out = (unsigned char*)buffer;
    while (done < wanted) {
        long remaining = wanted - done;
        // Pending bytes count as valid, so a read sees writes the store has not received yet.
        if (InWindow(mPosition)) {
            long offset = (long)(mPosition - mWindowStart);
            long piece = mWindowValid - offset < remaining ? mWindowValid - offset : remaining;
            memcpy(out + done, mWindow + offset, (size_t)piece);
            done += piece;
            mPosition += piece;
            continue;
        }
        if (remaining >= mWindowSize) {
            long count = 0;
            if (!HandOverPending() || !RawRead(mPosition, out + done, remaining, &count))
                break;
            done += count;
            mPosition += count;
            break;
        }
        // A store that ends before mLength yields an empty window; without this test the loop
        // would never finish.
        if (!Refill(remaining) || mWindowValid == 0)
            break;
    }
    if (bytesRead)
        *bytesRead = done;
    // Meeting the end early also gives false, without a call to Fail; `bytesRead` tells how much
    // arrived.
    return done == length;
}

// The pointer leads into the window itself, so it holds only until a later call reloads,
// overwrites or frees it. On null the position has not moved, and ReadData can be used instead.
const unsigned char* TovikBufferedStream::ReadInPlace(long length)
{
    // Where ReadData would copy them from the window alone.
    if (!mOpen || length <= 0 || !InWindow(mPosition) || mPosition + length > mWindowStart + mWindowValid ||
        mPosition + length > mLength || mPosition + length > kMaxStreamLength)
        return nullptr;
    const unsigned char* bytes = mWindow + (mPosition - mWindowStart);
    mPosition += length;
    return bytes;
}

bool TovikBufferedStream::WriteData(const void* data, long length)
{
    if (!mOpen || !mWritable)
        return Fail(EBADF);
    if (length < 0)
        return Fail(EINVAL);
    if (length == 0)
        return true;
    if (mPosition + length > kMaxStreamLength)
        return Fail(EFBIG);

    if (length >= mWindowSize) {
        // HandOverPending skips the gate when nothing is pending, hence the second call; a gate
        // that has already agreed is gone by then.
        if (!HandOverPending() || !PassGate())
            return false;
        PassTovikStorageSeam();
        if (!RawWrite(mPosition, data, length))
            return false;
        mWindowValid = 0;  // the window may hold bytes just replaced
    } else {
        if (!mWindow)
            mWindow = new unsigned char[mWindowSize];
        bool pending = mPendingTo != mPendingFrom;
        int64_t offset = mPosition - mWindowStart;
        // With 100 valid bytes, a write at offset 100 extends them, while one at 101 would leave a
        // byte of unknown content between.
        bool fitsWindow = offset >= 0 && offset <= mWindowValid && offset + length <= mWindowSize;
        // With [10, 20) pending, a write at 20 joins the range; one at 5 or 21 hands it over
        // first, so the merged range has no gap.
        bool continuesPending = !pending || (offset >= mPendingFrom && offset <= mPendingTo);
        if (!fitsWindow || !continuesPending) {
            if (!HandOverPending())
                return false;
            // Moved only after the handover, because the pending offsets count from mWindowStart.
            if (!fitsWindow) {
                mWindowStart = mPosition;
                mWindowValid = 0;
                offset = 0;
            }
        }
        memcpy(mWindow + offset, data, (size_t)length);
        long end = (long)offset + length;
        if (end > mWindowValid)
            mWindowValid = end;
        if (mPendingTo == mPendingFrom) {
            mPendingFrom = (long)offset;
            mPendingTo = end;
        } else {
            if (offset < mPendingFrom)
                mPendingFrom = (long)offset;
            if (end > mPendingTo)
                mPendingTo = end;
        }
    }
    mPosition += length;
    // The length grows at once, even while the bytes are still pending.
    if (mPosition > mLength)
        mLength = mPosition;
    return true;
}

bool TovikBufferedStream::SeekFromStart(long position)
{
    if (!mOpen)
        return Fail(EBADF);
    if (position < 0)
        return Fail(EINVAL);
    mPosition = position;
    return true;
}

long TovikBufferedStream::GetLength()
{
    if (!mOpen) {
        Fail(EBADF);
        return -1;
    }
    // Such a store can still be read up to the limit; only its length is refused.
    if (mLength > kMaxStreamLength) {
        Fail(EOVERFLOW);
        return -1;
    }
    return (long)mLength;
}

bool TovikBufferedStream::SetLength(long length)
{
    if (!mOpen || !mWritable)
        return Fail(EBADF);
    if (length < 0)
        return Fail(EINVAL);
    // Pending bytes go first: handed over after a cut, they could lengthen the store again.
    if (!HandOverPending() || !PassGate())
        return false;
    PassTovikStorageSeam();
    if (!RawSetLength(length))
        return false;
    mLength = length;
    // A window at 4096 with 4096 valid bytes keeps 1904 of them when the length becomes 6000.
    if (mWindowStart >= length)
        mWindowValid = 0;
    else if (mWindowStart + mWindowValid > length)
        mWindowValid = (long)(length - mWindowStart);
    return true;
}

long TovikBufferedStream::GetPosition()
{
    return (long)mPosition;
}

bool TovikBufferedStream::FlushToDisk()
{
    if (!mOpen)
        return Fail(EBADF);
    return HandOverPending() && RawFlush();
}

bool TovikBufferedStream::HandOver()
{
    if (!mOpen)
        return Fail(EBADF);
    return HandOverPending();
}

bool TovikBufferedStream::Close()
{
    if (!mOpen)
        return Fail(EBADF);
    // The store is closed even when the handover fails, and either failure makes the result false.
    bool flushed = HandOverPending();
    bool closed = RawClose();
    mOpen = false;
    delete[] mWindow;
    mWindow = nullptr;
    return flushed && closed;
}
