// The bytes a socket has received and not yet handed out, or been given and
// not yet sent: raw bytes, never converted between text encodings. They are
// kept as the string records they came in (a written text is shared, not
// copied; a receive lands in a record of its own), so that moving bytes
// through a socket copies them only where pieces must be joined.
#pragma once

#include "Universal/QZString.h"
#include "Universal/SimpleVector.h"

class SocketByteBuffer {
public:
    SocketByteBuffer() : mHead(0), mOffset(0), mLength(0) {}
    ~SocketByteBuffer() { Clear(); }
    SocketByteBuffer(const SocketByteBuffer&) = delete;
    SocketByteBuffer& operator=(const SocketByteBuffer&) = delete;

    long Length() const { return mLength; }
    bool IsEmpty() const { return mLength == 0; }

    // Adds the text's bytes (sharing its record).
    void Append(const string& text);
    // Adds a copy of the bytes; false, with nothing added, when the memory
    // cannot be had.
    bool Append(const void* bytes, long count);
    // Adds the record, taking over the caller's reference.
    void Adopt(stringStorage* record);
    // The bytes of the first piece still waiting, and their count.
    const unsigned char* FirstPiece(long& count) const;
    // Drops `count` bytes (at most all) from the front.
    void Consume(long count);
    void Clear();
    // The first `count` bytes (at most all) as a string of no particular
    // encoding; they leave the buffer when `take` is set. Bytes that found
    // no room in a string stay.
    string Front(long count, bool take);

private:
    // The waiting records, from mHead; the first one from mOffset.
    SimpleVector<stringStorage*> mPieces;
    unsigned long mHead;
    long mOffset;
    long mLength;

    void DropFirst();
};
