// One level of a position inside a stream of the older built-in database:
// a block and the offset of a record in its record area, with the level
// above it. Blocks are locked only for the length of one access (or between
// lockEntireRecordData and unlockRecordData).
#pragma once

#include <stdint.h>

class qzdbDatabase;
class qzdbCursor;
struct qzdbRecordBlock;

class qzdbRecordThumb {
public:
    qzdbRecordThumb(qzdbDatabase* database, qzdbCursor* cursor, uint32_t block);
    // Releases a record still locked through this thumb.
    ~qzdbRecordThumb();

    // False as well when the block cannot be read.
    bool isOnRecord();
    // On a record whose state is not deleted.
    bool isOnValidRecord();
    uint32_t getRecordTransaction();
    uint8_t getRecordTransactionType();
    long getRecordDataLength();
    // 0 when the block cannot be read.
    uint32_t getBlockType();

    // The current record, its block kept locked until unlockRecordData; nil
    // (nothing kept) when there is no current record.
    uint8_t* lockEntireRecordData();
    // The record after its 6-byte header, and the length that remains.
    uint8_t* lockRecordData(long* length);
    void unlockRecordData();
    // Makes the locked record's block part of the running transaction.
    bool markRecordDirty();

    // Onto the next record of the block; false when there is no current one.
    bool nextRecord();
    long getRecordOffset() const { return mOffset; }
    void seekRecordOffset(long offset) { mOffset = offset; }

    // Marks the current record deleted by the running transaction.
    bool deleteRecord();
    // Inserts at the current offset (the thumb stays on the record it was
    // on), or just after the current record.
    bool insertRecordAtThumb(const uint8_t* record, long length);
    bool insertRecordAfterThumb(const uint8_t* record, long length);
    // Inserts at `offset` of this thumb's block, splitting the block (and
    // the levels above it) when the record does not fit.
    bool insertRecordAtPosition(long offset, const uint8_t* record, long length);

    qzdbDatabase* mDatabase;
    long mOffset;
    qzdbCursor* mCursor;
    qzdbRecordBlock* mLockedBlock;
    qzdbRecordThumb* mParent;
    uint32_t mBlock;

private:
    bool splitAndInsert(qzdbRecordBlock* block, long offset, const uint8_t* record, long length);

    qzdbRecordThumb(const qzdbRecordThumb&) = delete;
    qzdbRecordThumb& operator=(const qzdbRecordThumb&) = delete;
};
