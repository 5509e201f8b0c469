// A buffered stream over one of the core library's streams
// (RandomAccessMechanism): how the engine reads and writes the files that a
// core folder item opens, on disk or inside a virtual volume. The core
// stream is owned and deleted with this one.
#pragma once

#include "dbengine/storage/TovikBufferedStream.h"

class RandomAccessMechanism;

class TovikCoreStream : public TovikBufferedStream {
public:
    // Takes the open stream; null when there is none or its length cannot
    // be found. A stream opened only for reading refuses writes here.
    static TovikCoreStream* Adopt(RandomAccessMechanism* stream, bool writable);
    ~TovikCoreStream() override;

protected:
    bool RawRead(int64_t offset, void* buffer, long length, long* count) override;
    bool RawWrite(int64_t offset, const void* data, long length) override;
    bool RawSetLength(int64_t length) override;
    bool RawClose() override;
    // The core stream's flush; a file of the host's file system also waits
    // for the disk (see Adopt).
    bool RawFlush() override;

private:
    explicit TovikCoreStream(RandomAccessMechanism* stream) : mStream(stream) {}
    // The core stream's own error, or EIO when it gives none.
    bool Fail();

    RandomAccessMechanism* mStream;  // null once closed
};
