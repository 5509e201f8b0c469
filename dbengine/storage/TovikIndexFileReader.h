// An index file read forward in chunks, from a record's start to the file's
// end, its records parsed where they lie, with the checks a walk of the
// records makes: whatever would be damage there fails here. A chunk small
// enough for the heap to hand the same memory back at every reading (below
// the 128 KB from which the C library maps memory afresh) costs no fresh
// pages, and as large as that keeps the reads few (a million entries take
// about 160); each read takes a whole chunk beside the bytes kept, so that
// a buffered stream hands it over at once instead of through its window in
// small refills.
#pragma once

#include <stdint.h>
#include <string.h>

#include <vector>

#include "Universal/ByteOrder.h"
#include "dbengine/storage/RowMap.h"
#include "dbengine/storage/TovikRecordBody.h"
#include "dbengine/storage/TovikStorage.h"
#include "dbengine/storage/TovikStream.h"

class TovikIndexFileReader {
public:
    // Reads from `from` (a record's start) on; the stream stays the caller's.
    explicit TovikIndexFileReader(TovikStream* file, long from = TovikStorage::kMetadataSize)
        : mFile(file), mLength(file->GetLength()), mBase(from), mHeld(0)
    {
    }
    // -1 when the length could not be found.
    long Length() const { return mLength; }
    // The bytes present: from HeldFrom up to HeldTo.
    long HeldFrom() const { return mBase; }
    long HeldTo() const { return mBase + mHeld; }
    // The byte at file offset `at`, which must be present.
    const unsigned char* At(long at) const { return mBytes.data() + (at - mBase); }

    // Makes the bytes from `at` to `until` present (keeping none before
    // `at`, where reading goes on); false when a read failed or the file
    // ends first.
    bool Need(long at, long until)
    {
        const long kChunk = 120 * 1024;
        if (until <= mBase + mHeld)
            return true;
        const long keep = mBase + mHeld - at;
        if (keep > 0 && at > mBase)
            memmove(mBytes.data(), mBytes.data() + (at - mBase), (size_t)keep);
        mHeld = keep > 0 ? keep : 0;
        mBase = at;
        long wanted = until - mBase > mHeld + kChunk ? until - mBase : mHeld + kChunk;
        if (wanted > mLength - mBase)
            wanted = mLength - mBase;
        if ((size_t)wanted > mBytes.size())
            mBytes.resize((size_t)wanted);
        const long more = wanted - mHeld;
        if (more > 0 &&
            (!mFile->SeekFromStart(mBase + mHeld) || !mFile->ReadData(mBytes.data() + mHeld, more, nullptr)))
            return false;
        mHeld = wanted;
        return until <= mBase + mHeld;
    }

    struct Header {
        bool live;  // tagged "RcSt"; else "Trsh"
        unsigned long rowID;
        long end;  // just past the record
    };
    // Reads the header of the record at `at`; false when it cannot be read
    // or shows damage (another tag, a body length of 0 or less, or one
    // that passes the file's end).
    bool ReadHeader(long at, Header* header)
    {
        if (at + TovikStorage::kHeaderSize > mLength || !Need(at, at + TovikStorage::kHeaderSize))
            return false;
        const unsigned char* bytes = At(at);
        header->live = memcmp(bytes, "RcSt", 4) == 0;
        header->rowID = nloadlong(bytes + 4);
        const long bodyLength = (long)(int32_t)nloadlong(bytes + 8);
        if ((!header->live && memcmp(bytes, "Trsh", 4) != 0) || bodyLength <= 0 ||
            bodyLength > mLength - at - TovikStorage::kHeaderSize)
            return false;
        header->end = at + TovikStorage::kHeaderSize + bodyLength;
        return true;
    }

    // The value of column `columnID` in the record at `at` (its header
    // read): `integer` tells an Integer, given in `value`, from anything
    // else (another type, or no value of the column). False when the body
    // cannot be read or shows damage.
    bool ReadKey(long at, const Header& header, unsigned long columnID, bool* integer, long* value)
    {
        if (!Need(at, header.end))
            return false;
        const long bodyLength = header.end - at - TovikStorage::kHeaderSize;
        const unsigned char* body = At(at + TovikStorage::kHeaderSize);
        // Most entries hold one Integer of a column whose ID takes one byte:
        // read at once.
        if (bodyLength >= 7 && body[0] == 1 && columnID < 0xFF && body[1] == columnID && body[2] == kTypeInteger) {
            *integer = true;
            *value = (long)(int32_t)nloadlong(body + 3);
            return true;
        }
        TovikDataType type = kTypeNone;
        if (!FindRecordValue(body, bodyLength, columnID, &type, value))
            return false;
        *integer = type == kTypeInteger;
        return true;
    }

    // The record at `at`: its header, whether it is an entry (live, not
    // the placeholder of an index without entries), and for an entry the
    // value of its column as ReadKey gives it. False on damage.
    bool ReadEntry(long at, unsigned long columnID, Header* header, bool* entry, bool* integer, long* value)
    {
        if (!ReadHeader(at, header))
            return false;
        *entry = header->live && header->rowID != kInvalidRowID;
        return !*entry || ReadKey(at, *header, columnID, integer, value);
    }

private:
    TovikStream* mFile;  // not owned
    const long mLength;
    std::vector<unsigned char> mBytes;
    long mBase;  // the file offset of mBytes[0]
    long mHeld;  // bytes of mBytes in use
};
