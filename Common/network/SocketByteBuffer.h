// The bytes a socket has received and not yet handed out, or been given and
// not yet sent: raw bytes, never converted between text encodings. Bytes
// leave from the front and arrive at the back; what left the front is
// reclaimed lazily, so taking small pieces off a large buffer copies
// nothing.
#pragma once

#include "Universal/QZString.h"

class SocketByteBuffer {
public:
    SocketByteBuffer() : mBytes(nullptr), mStart(0), mEnd(0), mCapacity(0) {}
    ~SocketByteBuffer();
    SocketByteBuffer(const SocketByteBuffer&) = delete;
    SocketByteBuffer& operator=(const SocketByteBuffer&) = delete;

    long Length() const { return mEnd - mStart; }
    bool IsEmpty() const { return mEnd == mStart; }
    // The waiting bytes, Length() of them (valid until the next change).
    const unsigned char* Bytes() const { return mBytes + mStart; }

    // False, with nothing appended, when the memory cannot be had.
    bool Append(const void* bytes, long count);
    bool Append(const string& text) { return Append(text.CString(), text.Length()); }
    // Drops `count` bytes (at most all) from the front.
    void Consume(long count);
    // Drops everything and gives the memory back.
    void Clear();
    // The first `count` bytes (at most all) as a string of no particular
    // encoding; they leave the buffer when `take` is set.
    string Front(long count, bool take);

private:
    unsigned char* mBytes;
    long mStart;
    long mEnd;
    long mCapacity;
};
