/*
 * Queues bytes as a list of reference-counted string records, added at the end and used up from
 * the front, and joins them only when a caller asks for a run of text. mHead is the first piece
 * still held, mOffset the bytes of it already used, and mLength the unread total over all pieces.
 * Both Append forms pass through Adopt, which keeps empty records out, so every held piece has
 * bytes left to read.
 */
#include "Common/network/SocketByteBuffer.h"

#include <string.h>

#include "Common/network/FrontQueue.h"

void SocketByteBuffer::Append(const string& text)
{
    stringStorage* record = text.GetStringStorage();
    if (!record || record->length <= 0) return;
    // The record is shared, not copied; Adopt takes over this added reference.
    stringStorage::AddReference(record);
    Adopt(record);
}

// False means the allocation failed and the queue is unchanged; nothing to add counts as success.
bool SocketByteBuffer::Append(const void* bytes, long count)
{
    if (count <= 0) return true;
    stringStorage* record = stringStorage::Allocate(count);
    if (!record) return false;
    memcpy(record->buffer + 1, bytes, (size_t)count);
    Adopt(record);
    return true;
}

void SocketByteBuffer::Adopt(stringStorage* record)
{
    if (!record) return;
    if (record->length <= 0) {
        stringStorage::RemoveReference(record);
        return;
    }
    mPieces.push_back(record);
    mLength += record->length;
}

// The pointer leads into the record itself, so it must not be used after that piece is consumed.
const unsigned char* SocketByteBuffer::FirstPiece(long& count) const
{
    if (mHead >= mPieces.count) {
        count = 0;
        return nullptr;
    }
    const stringStorage* first = mPieces.items[mHead];
    count = first->length - mOffset;
    return first->buffer + 1 + mOffset;
}

// Leaves mLength alone: Consume has already subtracted the bytes.
void SocketByteBuffer::DropFirst()
{
    stringStorage::RemoveReference(mPieces.items[mHead]);
    mOffset = 0;
    DropFront(mPieces, mHead);
}

void SocketByteBuffer::Consume(long count)
{
    // Taking everything ends here, so the loop below cannot run past the last piece.
    if (count >= mLength) {
        Clear();
        return;
    }
    mLength -= count;
    // With pieces of 5 and 4 bytes and mOffset 2, consuming 4 drops the first piece (3 left) and
    // sets mOffset to 1 in the second.
    while (count > 0) {
        const long first = mPieces.items[mHead]->length - mOffset;
        if (count < first) {
            mOffset += count;
            return;
        }
        count -= first;
        DropFirst();
    }
}

void SocketByteBuffer::Clear()
{
    // Pieces before mHead have already given up their references.
    for (unsigned long i = mHead; i < mPieces.count; ++i) stringStorage::RemoveReference(mPieces.items[i]);
    mPieces.count = 0;
    mPieces.resize(0);
    mHead = 0;
    mOffset = 0;
    mLength = 0;
}

string SocketByteBuffer::Front(long count, bool take)
{
    if (count > mLength) count = mLength;
    if (count <= 0) return string();
    stringStorage* first = mPieces.items[mHead];
    string front;
    if (mOffset == 0 && count == first->length && first->encoding == kEncodingUnknown) {
        // The whole first piece: the record itself (its bytes never change).
        front = string(first);
    } else {
        stringStorage* joined = stringStorage::Allocate(count);
        if (!joined) return string();
        long done = 0;
        long offset = mOffset;
        for (unsigned long i = mHead; done < count; ++i, offset = 0) {
            const stringStorage* piece = mPieces.items[i];
            long part = piece->length - offset;
            if (part > count - done) part = count - done;
            memcpy(joined->buffer + 1 + done, piece->buffer + 1 + offset, (size_t)part);
            done += part;
        }
        front = OwningString(joined);
    }
    // Consumed last, since this may release the records just copied from.
    if (take) Consume(count);
    return front;
}
