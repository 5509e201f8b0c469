// One 8192-byte block of an older built-in database as it sits in the
// block cache: its image exactly as on the disk, and the cache's record of
// it (bucket links, how many users hold it, the database owning it).
#pragma once

#include <stdint.h>

#include "Common/database/olddb/OldDatabaseFormat.h"
#include "Universal/PurgeableObject.h"

class qzdbDatabase;

struct qzdbRecordBlock {
    uint8_t image[kRecordBlockSize];
    uint8_t dirty;  // changed since it was last written
    uint32_t number;
    // Counts the times its used bytes were set: its records may have moved
    // (searches keep where they found them until then).
    uint32_t layout;

    qzdbBlockHeader* header() { return reinterpret_cast<qzdbBlockHeader*>(image); }
    const qzdbBlockHeader* header() const { return reinterpret_cast<const qzdbBlockHeader*>(image); }
    uint8_t* records() { return image + kBlockHeaderSize; }
    const uint8_t* records() const { return image + kBlockHeaderSize; }

    uint32_t streamType() const { return LoadBig32(header()->streamType); }
    uint32_t streamId() const { return LoadBig32(header()->streamId); }
    void setStreamId(uint32_t id) { nstorelong(header()->streamId, id); }
    long usedBytes() const { return LoadBig16(header()->usedBytes); }
    void setUsedBytes(long used)
    {
        nstoreshort(header()->usedBytes, (uint16_t)used);
        ++layout;
    }

    // The record at `offset` of the record area and its length, or nil when
    // no whole record of this block's kind starts there.
    const uint8_t* recordAt(long offset, long* length) const;
    // The same, inline for the loops that walk every record of a block.
    const uint8_t* recordAtInline(long offset, long* length) const
    {
        const long used = usedBytes();
        if (offset < 0 || offset + 2 > used) return nullptr;
        const uint8_t* record = records() + offset;
        const long n = RecordLength(record);
        if (n < MinimumRecordLength(streamType()) || offset + n > used) return nullptr;
        *length = n;
        return record;
    }
    uint8_t* recordAt(long offset, long* length)
    {
        return const_cast<uint8_t*>(static_cast<const qzdbRecordBlock*>(this)->recordAt(offset, length));
    }

    // Makes the block part of the running transaction (starting it when
    // none runs) before it is changed. False when the change cannot be made
    // (the file cannot be written, or the transaction could not start): the
    // caller must then leave the block as it is.
    bool markDirty(qzdbDatabase* database);
};

// True when a block read from the disk is whole: a known stream type, a
// used count within the record area, and records of at least their kind's
// length that lie back to back up to exactly the used count (contents
// records exactly as long as their name says).
bool IsWellFormedBlock(const uint8_t* image);

class qzdbRecordTracking : public purgableObject {
public:
    qzdbRecordTracking(qzdbDatabase* owner);
    // Leaves its bucket and the most-recently-used list.
    ~qzdbRecordTracking() override;
    // Writes the block when it is dirty and leaves the cache; refuses (false)
    // while the block is held or when it cannot be written.
    bool purge() override;

    qzdbRecordBlock block;
    qzdbRecordTracking* next;      // in the same bucket
    qzdbRecordTracking* previous;  // in the same bucket
    long lockCount;
    qzdbDatabase* database;
};
