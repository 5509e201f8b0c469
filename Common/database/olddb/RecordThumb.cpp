/*
 * Reads, steps over, deletes and inserts records at one level of a path through a stream's tree of
 * blocks. Record contents are reached through lockEntireRecordData, which keeps the block in
 * mLockedBlock until unlockRecordData. Insertions meet in insertRecordAtPosition, which shifts the
 * later records when the new one fits and otherwise calls splitAndInsert. A split adds its index
 * entries through the parent thumb's insertion, so it can climb until the cursor's getParent makes
 * a new root.
 */
#include "Common/database/olddb/RecordThumb.h"

#include <string.h>

#include "Common/database/olddb/OldDatabase.h"
#include "Common/database/olddb/RecordBlock.h"
#include "Common/database/olddb/RecordEncoding.h"
#include "Common/database/olddb/StreamCursor.h"
#include "Universal/FailedAssertion.h"

namespace {

enum : long { kAlertRecordTooLong = 742 };

}  // namespace

qzdbRecordThumb::qzdbRecordThumb(qzdbDatabase* database, qzdbCursor* cursor, uint32_t block)
    : mDatabase(database), mOffset(0), mCursor(cursor), mLockedBlock(nullptr), mParent(nullptr), mBlock(block)
{
}

qzdbRecordThumb::~qzdbRecordThumb() { unlockRecordData(); }

bool qzdbRecordThumb::isOnRecord()
{
    qzdbRecordBlock* block = mDatabase->lockRecordBlock(mBlock);
    if (!block) return false;
    long length;
    bool on = block->recordAt(mOffset, &length) != nullptr;
    mDatabase->unlockRecordBlock(block);
    return on;
}

// Goes through lockEntireRecordData, so a record the caller had locked through this thumb is
// released and its pointer must not be used afterwards. The three getters below do the same.
bool qzdbRecordThumb::isOnValidRecord()
{
    uint8_t* record = lockEntireRecordData();
    bool valid = record && RecordState(record) != kRecordDeleted;
    unlockRecordData();
    return valid;
}

uint32_t qzdbRecordThumb::getRecordTransaction()
{
    uint8_t* record = lockEntireRecordData();
    uint32_t transaction = record ? RecordTransaction(record) : 0;
    unlockRecordData();
    return transaction;
}

uint8_t qzdbRecordThumb::getRecordTransactionType()
{
    uint8_t* record = lockEntireRecordData();
    uint8_t state = record ? RecordState(record) : 0;
    unlockRecordData();
    return state;
}

// Counts the header, which lockRecordData leaves out: a 20-byte record gives 20 here and 14 there.
long qzdbRecordThumb::getRecordDataLength()
{
    uint8_t* record = lockEntireRecordData();
    long length = record ? RecordLength(record) : 0;
    unlockRecordData();
    return length;
}

uint32_t qzdbRecordThumb::getBlockType()
{
    qzdbRecordBlock* block = mDatabase->lockRecordBlock(mBlock);
    if (!block) return 0;
    uint32_t type = block->streamType();
    mDatabase->unlockRecordBlock(block);
    return type;
}

uint8_t* qzdbRecordThumb::lockEntireRecordData()
{
    // The thumb remembers one lock only: without this, the block held before would be overwritten
    // in mLockedBlock and never unlocked.
    unlockRecordData();
    qzdbRecordBlock* block = mDatabase->lockRecordBlock(mBlock);
    if (!block) return nullptr;
    long length;
    uint8_t* record = block->recordAt(mOffset, &length);
    if (!record) {
        mDatabase->unlockRecordBlock(block);
        return nullptr;
    }
    mLockedBlock = block;
    return record;
}

uint8_t* qzdbRecordThumb::lockRecordData(long* length)
{
    uint8_t* record = lockEntireRecordData();
    if (!record) return nullptr;
    *length = RecordLength(record) - (long)sizeof(qzdbRecordHeader);
    return record + sizeof(qzdbRecordHeader);
}

// With nothing held this does nothing, so callers may unlock without checking that the lock
// succeeded.
void qzdbRecordThumb::unlockRecordData()
{
    if (!mLockedBlock) return;
    mDatabase->unlockRecordBlock(mLockedBlock);
    mLockedBlock = nullptr;
}

bool qzdbRecordThumb::markRecordDirty()
{
    mDatabase->noteChange();
    return mLockedBlock && mLockedBlock->markDirty(mDatabase);
}

bool qzdbRecordThumb::nextRecord()
{
    qzdbRecordBlock* block = mDatabase->lockRecordBlock(mBlock);
    if (!block) return false;
    long length;
    bool on = block->recordAt(mOffset, &length) != nullptr;
    // From the last record this lands on the end of the used bytes and still returns true. With
    // records of 20 and 30 bytes, the offset goes 0, 20, 50; only the call made at 50 returns
    // false.
    if (on) mOffset += length;
    mDatabase->unlockRecordBlock(block);
    return on;
}

// Only the state and transaction change. The bytes stay where they are, so the offsets other
// thumbs hold in this block remain right.
bool qzdbRecordThumb::deleteRecord()
{
    qzdbRecordBlock* block = mDatabase->lockRecordBlock(mBlock);
    if (!block) return false;
    long length;
    uint8_t* record = block->recordAt(mOffset, &length);
    mDatabase->noteChange();
    bool ok = record && block->markDirty(mDatabase);
    if (ok) SetRecordState(record, kRecordDeleted, mDatabase->getTransaction());
    mDatabase->unlockRecordBlock(block);
    return ok;
}

bool qzdbRecordThumb::insertRecordAtThumb(const uint8_t* record, long length)
{
    return insertRecordAtPosition(mOffset, record, length);
}

// The insertion offset lies past mOffset, and neither a shift nor a split moves records before it,
// so the thumb stays on its record. splitAndInsert relies on this for the parent level.
bool qzdbRecordThumb::insertRecordAfterThumb(const uint8_t* record, long length)
{
    qzdbRecordBlock* block = mDatabase->lockRecordBlock(mBlock);
    if (!block) return false;
    long current;
    bool on = block->recordAt(mOffset, &current) != nullptr;
    mDatabase->unlockRecordBlock(block);
    return on && insertRecordAtPosition(mOffset + current, record, length);
}

bool qzdbRecordThumb::insertRecordAtPosition(long offset, const uint8_t* record, long length)
{
    if (!(length <= maxRecordBlockLength)) {
        DisplayRuntimeError(4, kRecordAlertSource, kAlertRecordTooLong,
                            "dataLen <= maxRecordBlockLength", nullptr);
        return false;
    }
    qzdbRecordBlock* block = mDatabase->lockRecordBlock(mBlock);
    if (!block) return false;
    mDatabase->noteChange();
    long used = block->usedBytes();
    // Only whole records of the block's own kind go in, and only between
    // two records.
    bool fits = length >= MinimumRecordLength(block->streamType()) && RecordLength(record) == length &&
                offset >= 0 && offset <= used;
    if (!fits || !block->markDirty(mDatabase)) {
        mDatabase->unlockRecordBlock(block);
        return false;
    }
    long tail = used - offset;
    bool ok = true;
    // With 100 bytes used, a 20-byte record at offset 40 pushes the 60 bytes after it to offset
    // 60, and 120 are then used. The ranges overlap, hence memmove.
    if (used + length <= kRecordAreaSize) {
        uint8_t* at = block->records() + offset;
        memmove(at + length, at, (size_t)tail);
        memcpy(at, record, (size_t)length);
        block->setUsedBytes(used + length);
        // Has to follow setUsedBytes: the cursor updates only search lists whose layout is exactly
        // one behind the block's.
        qzdbCursor::noteRecordInserted(mDatabase, block, offset, length);
        // This thumb is moved here and passed along below as the one that inserted, since
        // moveForInsertion skips that thumb; otherwise it would move twice.
        if (mOffset >= offset) mOffset += length;
        mDatabase->notifyRecordInsertion(mBlock, offset, length, this);
    } else {
        ok = splitAndInsert(block, offset, record, length);
    }
    mDatabase->unlockRecordBlock(block);
    return ok;
}

// Each fallible step (new blocks, the entries in the level above) comes
// before the records move, so a failure leaves every record where a search
// finds it.
bool qzdbRecordThumb::splitAndInsert(qzdbRecordBlock* block, long offset, const uint8_t* record,
                                     long length)
{
    // Announced while every record is still in its old place. The cursor that inserts finds its
    // own place again afterwards, in qzdbCursor::insertRecordAtThumb.
    mDatabase->notifyRecordSplit(mBlock, mCursor);
    qzdbRecordThumb* parent = mCursor->getParent(this);
    if (!parent) return false;
    uint32_t type = block->streamType();
    uint32_t streamId = block->streamId();
    long used = block->usedBytes();
    long tail = used - offset;
    uint8_t* at = block->records() + offset;
    uint8_t* entry;
    long entryLength;
    bool ok;

    // Were the area 1000 bytes with 900 used, a 200-byte record at 600 would end at 800 and the
    // 300-byte tail would move out. The tail is never empty here, because the record would not fit
    // after all the used bytes, so its first record can supply the entry's key.
    if (offset + length <= kRecordAreaSize) {
        // The tail moves to a new block; the record takes its place.
        uint32_t number;
        qzdbRecordBlock* added = mDatabase->getNewRecordBlock(type, streamId, &number);
        if (!added) return false;
        ok = mCursor->buildIndexRecord(mCursor->countValidRecords(block, offset, tail), number, type, at,
                                       &entry, &entryLength);
        if (ok) {
            ok = parent->insertRecordAfterThumb(entry, entryLength);
            qzdbCursor::disposeIndexRecord(entry);
        }
        if (ok) {
            // The tail has to be copied out before the record is written over its start.
            memcpy(added->records(), at, (size_t)tail);
            added->setUsedBytes(tail);
            memset(at, 0, (size_t)tail);
            memcpy(at, record, (size_t)length);
            block->setUsedBytes(offset + length);
        }
        mDatabase->unlockRecordBlock(added);
        return ok;
    }

    // In the same 1000-byte area, a 200-byte record at 850 would end at 1050, but with its 50-byte
    // tail it needs only 250 in a new block. An append at the end comes here too, with an empty
    // tail.
    if (length + tail <= kRecordAreaSize) {
        // The record and the tail move to a new block.
        uint32_t number;
        qzdbRecordBlock* added = mDatabase->getNewRecordBlock(type, streamId, &number);
        if (!added) return false;
        long count = mCursor->countValidRecords(block, record) + mCursor->countValidRecords(block, offset, tail);
        ok = mCursor->buildIndexRecord(count, number, type, record, &entry, &entryLength);
        if (ok) {
            ok = parent->insertRecordAfterThumb(entry, entryLength);
            qzdbCursor::disposeIndexRecord(entry);
        }
        if (ok) {
            memcpy(added->records(), record, (size_t)length);
            memcpy(added->records() + length, at, (size_t)tail);
            added->setUsedBytes(length + tail);
            memset(at, 0, (size_t)tail);
            block->setUsedBytes(offset);
            // A thumb standing at the insertion point follows the record to the start of the new
            // block; one standing on an earlier record stays.
            if (offset == mOffset) {
                parent->nextRecord();
                mBlock = number;
                mOffset = 0;
            }
        }
        mDatabase->unlockRecordBlock(added);
        return ok;
    }

    // The record and the tail each get a new block.
    uint32_t first, second;
    // Again with 1000 bytes and 900 used, a 700-byte record at 450 fits with neither half, so
    // three blocks hold 450, 700 and 450 bytes.
    qzdbRecordBlock* forRecord = mDatabase->getNewRecordBlock(type, streamId, &first);
    if (!forRecord) return false;
    qzdbRecordBlock* forTail = mDatabase->getNewRecordBlock(type, streamId, &second);
    if (!forTail) {
        mDatabase->unlockRecordBlock(forRecord);
        return false;
    }
    ok = mCursor->buildIndexRecord(mCursor->countValidRecords(block, offset, tail), second, type, at, &entry,
                                   &entryLength);
    if (ok) {
        ok = parent->insertRecordAfterThumb(entry, entryLength);
        qzdbCursor::disposeIndexRecord(entry);
    }
    // The tail's entry is in place, so the tail can move now. If the record's own entry then
    // fails, only the new record is left out and the tail is still reached through its entry.
    if (ok) {
        memcpy(forTail->records(), at, (size_t)tail);
        forTail->setUsedBytes(tail);
        memset(at, 0, (size_t)tail);
        block->setUsedBytes(offset);
        // Inserted after the level's current entry too, so before the tail's.
        ok = mCursor->buildIndexRecord(mCursor->countValidRecords(block, record), first, type, record, &entry,
                                       &entryLength);
        if (ok) {
            ok = parent->insertRecordAfterThumb(entry, entryLength);
            qzdbCursor::disposeIndexRecord(entry);
        }
    }
    if (ok) {
        memcpy(forRecord->records(), record, (size_t)length);
        forRecord->setUsedBytes(length);
        if (offset == mOffset) {
            parent->nextRecord();
            mBlock = first;
            mOffset = 0;
        }
    }
    mDatabase->unlockRecordBlock(forTail);
    mDatabase->unlockRecordBlock(forRecord);
    return ok;
}
