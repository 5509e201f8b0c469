#include "Common/database/olddb/StreamCursor.h"

#include <errno.h>
#include <string.h>

#include "Common/database/olddb/DatabaseFile.h"
#include "Common/database/olddb/OldDatabase.h"
#include "Common/database/olddb/RecordBlock.h"
#include "Common/database/olddb/RecordEncoding.h"
#include "Common/database/olddb/RecordThumb.h"
#include "Universal/MemoryAllocator.h"

namespace {

// No sound tree is this deep; a damaged one that loops is cut off sooner
// by the check that a path never meets a block twice.
enum : long { kMaxTreeDepth = 1024 };

// A key that outlives the record it came from.
uint8_t* CopyKey(const uint8_t* key, long length)
{
    uint8_t* copy = (uint8_t*)OSalloc(length > 0 ? length : 1, kMemFullFatal);
    if (length > 0) memcpy(copy, key, (size_t)length);
    return copy;
}

void ForgetPlace(qzdbCursorPlace* place)
{
    if (place->key) OSfree(place->key);
    place->key = nullptr;
    place->keyLength = 0;
    place->kind = qzdbCursorPlace::kNone;
}

}  // namespace

qzdbCursor::qzdbCursor(qzdbDatabase* database, qzdbCursor* parent, keyConstraint* constraint,
                       const uint8_t* keyColumns, long keyCount)
    : mNextOpen(nullptr),
      mPreviousOpen(nullptr),
      mDatabase(database),
      mHead(nullptr),
      mFresh(true),
      mKeyColumns(nullptr),
      mKeyCount(0),
      mParentCursor(parent),
      mConstraint(constraint),
      mUpdateFile(nullptr),
      mUpdateLength(0),
      mPlace(),
      mUntouched(true),
      mStrict(false),
      mRegistered(true),
      mPlacedRows(nullptr),
      mScratch(nullptr),
      mScratchCapacity(0)
{
    mPlace.kind = qzdbCursorPlace::kNone;
    if (keyCount > 0) {
        mKeyColumns = CopyKey(keyColumns, keyCount);
        mKeyCount = keyCount;
    }
    if (parent) parent->mStrict = true;
    database->registerCursor(this);
    uint32_t root;
    if (readRoot(&root)) mHead = new qzdbRecordThumb(database, this, root);
}

qzdbCursor::~qzdbCursor()
{
    if (mRegistered) replayUpdateFile();
    delete mUpdateFile;
    discardThumbs();
    ForgetPlace(&mPlace);
    if (mKeyColumns) OSfree(mKeyColumns);
    delete mPlacedRows;
    if (mScratch) OSfree(mScratch);
    if (mRegistered) mDatabase->unregisterCursor(this);
    delete mParentCursor;
}

qzdbCursor* qzdbCursor::cloneForPeek() const
{
    // Not registered: it lives only inside one operation of this cursor,
    // during which nothing moves records in blocks it has already met.
    return new qzdbCursor(*this, 0);
}

qzdbCursor::qzdbCursor(const qzdbCursor& source, int)
    : mNextOpen(nullptr),
      mPreviousOpen(nullptr),
      mDatabase(source.mDatabase),
      mHead(nullptr),
      mFresh(source.mFresh),
      mKeyColumns(source.mKeyCount > 0 ? CopyKey(source.mKeyColumns, source.mKeyCount) : nullptr),
      mKeyCount(source.mKeyCount),
      mParentCursor(nullptr),
      mConstraint(nullptr),
      mUpdateFile(nullptr),
      mUpdateLength(0),
      mPlace(),
      mUntouched(false),
      mStrict(false),
      mRegistered(false),
      mPlacedRows(nullptr),
      mScratch(nullptr),
      mScratchCapacity(0)
{
    mPlace.kind = qzdbCursorPlace::kNone;
    qzdbRecordThumb* below = nullptr;
    for (qzdbRecordThumb* t = source.mHead; t; t = t->mParent) {
        qzdbRecordThumb* copy = new qzdbRecordThumb(mDatabase, this, t->mBlock);
        copy->mOffset = t->mOffset;
        if (below)
            below->mParent = copy;
        else
            mHead = copy;
        below = copy;
    }
}

bool qzdbCursor::readRoot(uint32_t* root)
{
    if (!mParentCursor) {
        *root = mDatabase->contentsRoot();
        return true;
    }
    uint8_t* record = mParentCursor->lockEntireRecordData();
    if (!record) return false;
    bool ok = RecordLength(record) >= (long)sizeof(qzdbContentsRecord);
    if (ok) *root = nloadlong(reinterpret_cast<qzdbContentsRecord*>(record)->root);
    mParentCursor->unlockRecordData();
    return ok;
}

void qzdbCursor::discardThumbs()
{
    while (mHead) {
        qzdbRecordThumb* above = mHead->mParent;
        delete mHead;
        mHead = above;
    }
}

void qzdbCursor::resetCursor()
{
    discardThumbs();
    ForgetPlace(&mPlace);
    uint32_t root;
    if (readRoot(&root)) mHead = new qzdbRecordThumb(mDatabase, this, root);
    mFresh = true;
    mUntouched = true;
}

bool qzdbCursor::pushChild(uint32_t child)
{
    long depth = 0;
    for (qzdbRecordThumb* t = mHead; t; t = t->mParent) {
        // A block met twice on one path is a loop of a damaged file.
        if (t->mBlock == child) {
            mDatabase->setLastError(EBADMSG);
            return false;
        }
        ++depth;
    }
    if (depth >= kMaxTreeDepth) {
        mDatabase->setLastError(EBADMSG);
        return false;
    }
    qzdbRecordThumb* thumb = new qzdbRecordThumb(mDatabase, this, child);
    thumb->mParent = mHead;
    mHead = thumb;
    return true;
}

namespace {

// -1 when the block cannot be read, 1 on a record, 0 past the last.
int ThumbStatus(qzdbDatabase* database, qzdbRecordThumb* thumb, uint32_t* streamType = nullptr)
{
    qzdbRecordBlock* block = database->lockRecordBlock(thumb->mBlock);
    if (!block) return -1;
    long length;
    int status = block->recordAt(thumb->mOffset, &length) ? 1 : 0;
    if (streamType) *streamType = block->streamType();
    database->unlockRecordBlock(block);
    return status;
}

// The child block named by the index entry under the thumb.
bool EntryChild(qzdbRecordThumb* thumb, uint32_t* child)
{
    uint8_t* record = thumb->lockEntireRecordData();
    if (!record) return false;
    *child = nloadlong(reinterpret_cast<qzdbIndexRecord*>(record)->child);
    thumb->unlockRecordData();
    return true;
}

}  // namespace

bool qzdbCursor::walkNext()
{
    while (mHead) {
        int status = ThumbStatus(mDatabase, mHead);
        if (status < 0) return false;
        if (status > 0 && !mFresh) mHead->nextRecord();
        mFresh = false;
        uint32_t type = 0;
        while ((status = ThumbStatus(mDatabase, mHead, &type)) == 0) {
            qzdbRecordThumb* above = mHead->mParent;
            delete mHead;
            mHead = above;
            if (!mHead) return false;
            mHead->nextRecord();
        }
        if (status < 0) return false;
        if (type != kIndexBlock) return true;
        uint32_t child;
        if (!EntryChild(mHead, &child) || !pushChild(child)) return false;
        mFresh = ThumbStatus(mDatabase, mHead) > 0;
    }
    return false;
}

bool qzdbCursor::nextRecord()
{
    ensurePlace();
    mUntouched = false;
    return walkNext();
}

const uint8_t* qzdbCursor::comparableKey(const uint8_t* record, uint32_t streamType, long* length)
{
    if (streamType == kIndexBlock) {
        *length = RecordLength(record) - (long)sizeof(qzdbIndexRecord);
        return record + sizeof(qzdbIndexRecord);
    }
    long n = WriteStoredRecordKey(record, streamType, mKeyColumns, mKeyCount, mScratch, mScratchCapacity);
    if (n < 0) return nullptr;
    if (n > mScratchCapacity) {
        if (mScratch) OSfree(mScratch);
        mScratchCapacity = n < 256 ? 256 : 2 * n;
        mScratch = (uint8_t*)OSalloc(mScratchCapacity, kMemFullFatal);
        WriteStoredRecordKey(record, streamType, mKeyColumns, mKeyCount, mScratch, mScratchCapacity);
    }
    *length = n;
    return mScratch;
}

bool qzdbCursor::descend(const uint8_t* key, long keyLength, bool includeDeleted, bool* found)
{
    *found = false;
    mUntouched = false;
    while (mHead) {
        // One lock per level: nothing moves records in a block held locked.
        qzdbRecordBlock* block = mDatabase->lockRecordBlock(mHead->mBlock);
        if (!block) return false;
        uint32_t type = block->streamType();
        bool leaf = type != kIndexBlock;
        long last = -1;
        long offset = mHead->mOffset;
        long length;
        for (const uint8_t* record; (record = block->recordAt(offset, &length)); offset += length) {
            bool live = RecordState(record) != kRecordDeleted;
            if (!live && !(includeDeleted && leaf)) continue;
            long recordKeyLength;
            const uint8_t* recordKey = comparableKey(record, type, &recordKeyLength);
            if (!recordKey) {
                mDatabase->unlockRecordBlock(block);
                return false;
            }
            int c = CompareRecordKeys(key, keyLength, recordKey, recordKeyLength);
            if (c <= 0) {
                if (leaf && c == 0 && live) *found = true;
                break;
            }
            last = offset;
        }
        mHead->mOffset = offset;
        mDatabase->unlockRecordBlock(block);
        if (leaf) {
            // An equal key can begin a later leaf: its index entry, which
            // carries that key, is not below the key searched for.
            if (!*found && !includeDeleted && ThumbStatus(mDatabase, mHead) == 0)
                *found = nextLiveKeyEquals(key, keyLength);
            return true;
        }
        if (last >= 0) mHead->seekRecordOffset(last);
        uint32_t child;
        if (!EntryChild(mHead, &child) || !pushChild(child)) return false;
    }
    return false;
}

bool qzdbCursor::nextLiveKeyEquals(const uint8_t* key, long keyLength)
{
    qzdbCursor* peek = cloneForPeek();
    bool equal = false;
    while (peek->walkNext()) {
        uint8_t* record = peek->mHead->lockEntireRecordData();
        if (!record) break;
        long recordKeyLength;
        const uint8_t* recordKey =
            peek->comparableKey(record, peek->mHead->mLockedBlock->streamType(), &recordKeyLength);
        bool live = RecordState(record) != kRecordDeleted;
        int c = recordKey ? CompareRecordKeys(recordKey, recordKeyLength, key, keyLength) : 1;
        peek->mHead->unlockRecordData();
        if (!recordKey) break;
        if (live || c > 0) {
            equal = live && c == 0;
            break;
        }
    }
    delete peek;
    return equal;
}

bool qzdbCursor::findInsertionPoint(const uint8_t* key, long keyLength, bool* found)
{
    ensurePlace();
    bool ok = descend(key, keyLength, false, found);
    // The next walk step returns the record found without moving.
    mFresh = true;
    return ok;
}

bool qzdbCursor::headRecordKey(uint8_t** key, long* keyLength, uint8_t* id)
{
    uint8_t* record = mHead ? mHead->lockEntireRecordData() : nullptr;
    if (!record) return false;
    uint32_t type = mHead->mLockedBlock->streamType();
    const uint8_t* recordKey;
    long recordKeyLength;
    bool mustFree;
    bool ok = type != kIndexBlock && getRecordKey(record, type, &recordKey, &recordKeyLength, &mustFree);
    if (ok) {
        *key = CopyKey(recordKey, recordKeyLength);
        *keyLength = recordKeyLength;
        memcpy(id, record + offsetof(qzdbRowRecord, rowId), 4);
        disposeRecordKey(recordKey, mustFree);
    }
    mHead->unlockRecordData();
    return ok;
}

void qzdbCursor::capturePlace(qzdbCursorPlace* place)
{
    place->kind = qzdbCursorPlace::kNone;
    place->key = nullptr;
    place->keyLength = 0;
    place->fresh = mFresh;
    if (!mHead) return;
    if (mUntouched) {
        place->kind = qzdbCursorPlace::kAtStart;
        return;
    }
    int status = ThumbStatus(mDatabase, mHead);
    if (status > 0 && headRecordKey(&place->key, &place->keyLength, place->id)) {
        place->kind = qzdbCursorPlace::kOnRecord;
        return;
    }
    if (status != 0) {
        place->kind = qzdbCursorPlace::kAtStart;
        return;
    }
    // Past the last record of a leaf: the place is before the next record.
    qzdbCursor* peek = cloneForPeek();
    if (peek->walkNext() && peek->headRecordKey(&place->key, &place->keyLength, place->id)) {
        place->kind = qzdbCursorPlace::kOnRecord;
        place->fresh = true;
    } else {
        place->kind = qzdbCursorPlace::kPastEnd;
    }
    delete peek;
}

void qzdbCursor::seekPlace(const qzdbCursorPlace& place)
{
    switch (place.kind) {
    case qzdbCursorPlace::kNone:
        return;
    case qzdbCursorPlace::kAtStart:
        resetCursor();
        return;
    case qzdbCursorPlace::kPastEnd:
        discardThumbs();
        mUntouched = false;
        return;
    case qzdbCursorPlace::kOnRecord:
        break;
    }
    resetCursor();
    bool found;
    if (!descend(place.key, place.keyLength, true, &found)) {
        discardThumbs();
        return;
    }
    mFresh = true;
    while (walkNext()) {
        uint8_t* key;
        long keyLength;
        uint8_t id[4];
        if (!headRecordKey(&key, &keyLength, id)) break;
        int c = CompareRecordKeys(key, keyLength, place.key, place.keyLength);
        OSfree(key);
        if (c == 0 && memcmp(id, place.id, 4) == 0) {
            mFresh = place.fresh;
            return;
        }
        if (c > 0) {
            // The record is gone: the place is before the one that follows.
            mFresh = true;
            if (mStrict) discardThumbs();
            return;
        }
    }
    discardThumbs();
}

void qzdbCursor::ensurePlace()
{
    if (mPlace.kind == qzdbCursorPlace::kNone) return;
    qzdbCursorPlace place = mPlace;
    mPlace.kind = qzdbCursorPlace::kNone;
    mPlace.key = nullptr;
    seekPlace(place);
    ForgetPlace(&place);
}

void qzdbCursor::keepPlaceByKey()
{
    if (mPlace.kind != qzdbCursorPlace::kNone) return;
    capturePlace(&mPlace);
}

bool qzdbCursor::hasThumbIn(uint32_t block) const
{
    if (mPlace.kind != qzdbCursorPlace::kNone) return false;
    for (qzdbRecordThumb* t = mHead; t; t = t->mParent)
        if (t->mBlock == block) return true;
    return false;
}

void qzdbCursor::moveForInsertion(uint32_t block, long offset, long length, qzdbRecordThumb* by)
{
    if (mPlace.kind != qzdbCursorPlace::kNone) return;
    for (qzdbRecordThumb* t = mHead; t; t = t->mParent)
        if (t != by && t->mBlock == block && t->mOffset >= offset) t->mOffset += length;
}

void qzdbCursor::moveForRemoval(uint32_t block, long offset, long length)
{
    if (mPlace.kind != qzdbCursorPlace::kNone) return;
    for (qzdbRecordThumb* t = mHead; t; t = t->mParent) {
        if (t->mBlock != block || t->mOffset < offset) continue;
        if (t->mOffset >= offset + length) {
            t->mOffset -= length;
        } else {
            // It was on the record removed: the next one now starts there.
            t->mOffset = offset;
            if (t == mHead) mFresh = true;
        }
    }
}

bool qzdbCursor::insertRecordAtThumb(const uint8_t* record, long length)
{
    ensurePlace();
    if (!mHead) return false;
    mUntouched = false;
    bool fresh = mFresh;
    unsigned long splits = mDatabase->splitCount();
    bool ok = mHead->insertRecordAtThumb(record, length);
    // A split moved records under this cursor's own path: find the new
    // record again from the root, so the path above it is whole.
    uint32_t type = mHead ? mHead->getBlockType() : 0;
    if (mDatabase->splitCount() != splits && type != kIndexBlock && length >= (long)sizeof(qzdbRowRecord)) {
        qzdbCursorPlace place;
        long keyLength;
        const uint8_t* key = comparableKey(record, type, &keyLength);
        if (key) {
            place.kind = qzdbCursorPlace::kOnRecord;
            place.key = CopyKey(key, keyLength);
            place.keyLength = keyLength;
            place.fresh = fresh;
            memcpy(place.id, record + offsetof(qzdbRowRecord, rowId), 4);
            seekPlace(place);
            ForgetPlace(&place);
        }
    }
    return ok;
}

bool qzdbCursor::deleteRecord()
{
    ensurePlace();
    return mHead && mHead->deleteRecord();
}

uint8_t* qzdbCursor::lockRecordData(long* length)
{
    ensurePlace();
    return mHead ? mHead->lockRecordData(length) : nullptr;
}

uint8_t* qzdbCursor::lockEntireRecordData()
{
    ensurePlace();
    return mHead ? mHead->lockEntireRecordData() : nullptr;
}

void qzdbCursor::unlockRecordData()
{
    if (mHead) mHead->unlockRecordData();
}

bool qzdbCursor::markRecordDirty() { return mHead && mHead->markRecordDirty(); }

bool qzdbCursor::isOnRecord()
{
    ensurePlace();
    return mHead && mHead->isOnRecord();
}

bool qzdbCursor::isOnValidRecord()
{
    ensurePlace();
    if (!mHead) return false;
    uint8_t* record = mHead->lockEntireRecordData();
    if (!record) return false;
    bool valid = RecordState(record) != kRecordDeleted;
    if (valid && mPlacedRows) {
        uint32_t seen;
        valid = !mPlacedRows->GetEntry((int)nloadlong(record + offsetof(qzdbRowRecord, rowId)), seen);
    }
    if (valid && mConstraint) {
        valid = false;
        long keyLength;
        const uint8_t* key = comparableKey(record, mHead->mLockedBlock->streamType(), &keyLength);
        if (key && mConstraint->operation == kKeyConstraintPrefix)
            valid = KeyHasPrefix(key, keyLength, mConstraint->key, mConstraint->keyLength) == 0;
    }
    mHead->unlockRecordData();
    return valid;
}

bool qzdbCursor::getRecordKey(const uint8_t* record, uint32_t streamType, const uint8_t** key,
                              long* keyLength, bool* mustFree)
{
    return StoredRecordKey(record, streamType, mKeyColumns, mKeyCount, key, keyLength, mustFree);
}

void qzdbCursor::disposeRecordKey(const uint8_t* key, bool mustFree)
{
    if (mustFree) DisposeRecordKey(const_cast<uint8_t*>(key));
}

bool qzdbCursor::buildIndexRecord(long count, uint32_t child, uint32_t childStreamType,
                                  const uint8_t* firstRecord, uint8_t** entry, long* length)
{
    const uint8_t* key;
    long keyLength;
    bool mustFree;
    if (!getRecordKey(firstRecord, childStreamType, &key, &keyLength, &mustFree)) return false;
    // Keys are refused longer when rows are written; one from elsewhere
    // that is longer still cannot go into an index block.
    if (keyLength > kMaxRecordKeyLength) {
        disposeRecordKey(key, mustFree);
        mDatabase->setLastError(ENAMETOOLONG);
        return false;
    }
    long size = (long)sizeof(qzdbIndexRecord) + keyLength;
    uint8_t* e = (uint8_t*)OSalloc(size, kMemFullFatal);
    qzdbIndexRecord* index = reinterpret_cast<qzdbIndexRecord*>(e);
    nstoreshort(index->header.length, (uint16_t)(size > 0xFFFF ? 0xFFFF : size));
    SetRecordState(e, kRecordLive, mDatabase->getTransaction());
    nstoreshort(index->count, (uint16_t)count);
    nstorelong(index->child, child);
    if (keyLength > 0) memcpy(e + sizeof(qzdbIndexRecord), key, (size_t)keyLength);
    disposeRecordKey(key, mustFree);
    *entry = e;
    *length = size;
    return true;
}

void qzdbCursor::disposeIndexRecord(uint8_t* entry) { OSfree(entry); }

long qzdbCursor::countValidRecords(const qzdbRecordBlock* block, long offset, long length)
{
    long count = 0;
    for (long at = offset; at < offset + length;) {
        long n;
        const uint8_t* record = block->recordAt(at, &n);
        if (!record) break;
        count += countValidRecords(block, record);
        at += n;
    }
    return count;
}

long qzdbCursor::countValidRecords(const qzdbRecordBlock* block, const uint8_t* record)
{
    if (block->streamType() != kIndexBlock) return 1;
    return nloadshort(reinterpret_cast<const qzdbIndexRecord*>(record)->count);
}

qzdbRecordThumb* qzdbCursor::getParent(qzdbRecordThumb* thumb)
{
    if (thumb->mParent) return thumb->mParent;
    // A new root goes only above the stream's present root.
    uint32_t root;
    if (!readRoot(&root) || root != thumb->mBlock) return nullptr;
    uint32_t number;
    qzdbRecordBlock* block = mDatabase->getNewRecordBlock(kIndexBlock, 0, &number);
    if (!block) return nullptr;
    block->setStreamId(number);
    qzdbIndexRecord* entry = reinterpret_cast<qzdbIndexRecord*>(block->records());
    nstoreshort(entry->header.length, (uint16_t)sizeof(qzdbIndexRecord));
    SetRecordState(block->records(), kRecordLive, mDatabase->getTransaction());
    nstoreshort(entry->count, 0);
    nstorelong(entry->child, thumb->mBlock);
    block->setUsedBytes((long)sizeof(qzdbIndexRecord));
    mDatabase->unlockRecordBlock(block);
    bool stored;
    if (mParentCursor) {
        uint8_t* record = mParentCursor->lockEntireRecordData();
        stored = record && mParentCursor->markRecordDirty();
        if (stored) nstorelong(reinterpret_cast<qzdbContentsRecord*>(record)->root, number);
        mParentCursor->unlockRecordData();
    } else {
        stored = mDatabase->setContentsRoot(number);
    }
    if (!stored) return nullptr;
    qzdbRecordThumb* parent = new qzdbRecordThumb(mDatabase, this, number);
    thumb->mParent = parent;
    return parent;
}

qzdbFile* qzdbCursor::getUpdateFile()
{
    if (!mUpdateFile) {
        int error = 0;
        mUpdateFile = qzdbDiskFile::CreateTemporary(&error);
        if (!mUpdateFile) mDatabase->setLastError(error);
    }
    return mUpdateFile;
}

bool qzdbCursor::updateCurrentRecord(uint8_t* record, long length, const uint8_t* key, long keyLength)
{
    ensurePlace();
    // Refused before anything changes: no block holds a longer record, and
    // no index block two entries of a longer key.
    if (!mHead || length > maxRecordBlockLength || length < (long)sizeof(qzdbRowRecord) ||
        RecordLength(record) != length || keyLength > kMaxRecordKeyLength)
        return false;
    uint8_t* current = mHead->lockEntireRecordData();
    if (!current) return false;
    uint32_t type = mHead->mLockedBlock->streamType();
    if (RecordState(current) == kRecordDeleted || type == kIndexBlock ||
        WriteStoredRecordKey(record, type, mKeyColumns, mKeyCount, nullptr, -1) > kMaxRecordKeyLength) {
        mHead->unlockRecordData();
        return false;
    }
    const uint8_t* currentKey;
    long currentKeyLength;
    bool mustFree;
    if (!getRecordKey(current, type, &currentKey, &currentKeyLength, &mustFree)) {
        mHead->unlockRecordData();
        return false;
    }
    bool sameKey = CompareRecordKeys(currentKey, currentKeyLength, key, keyLength) == 0;
    disposeRecordKey(currentKey, mustFree);
    uint8_t oldState[4];
    memcpy(oldState, current + 2, 4);
    mHead->unlockRecordData();

    SetRecordState(record, kRecordLive, mDatabase->getTransaction());
    nstorelong(record + offsetof(qzdbRowRecord, rowId), mDatabase->getUniqueKey());
    qzdbCursorPlace old;
    capturePlace(&old);
    if (!mHead->deleteRecord()) {
        ForgetPlace(&old);
        return false;
    }
    bool ok;
    if (!sameKey) {
        qzdbFile* file = getUpdateFile();
        uint32_t n = (uint32_t)length;
        ok = file && file->WriteAt(mUpdateLength, &n, 4) && file->WriteAt(mUpdateLength + 4, record, n);
        if (ok) mUpdateLength += 4 + (uint64_t)length;
    } else {
        ok = insertRecordAtThumb(record, length);
    }
    if (!ok) {
        // The old row stays as it was.
        seekPlace(old);
        uint8_t* again = mHead ? mHead->lockEntireRecordData() : nullptr;
        if (again && memcmp(again + offsetof(qzdbRowRecord, rowId), old.id, 4) == 0) memcpy(again + 2, oldState, 4);
        if (again) mHead->unlockRecordData();
    }
    ForgetPlace(&old);
    return ok;
}

bool qzdbCursor::replayUpdateFile()
{
    if (!mUpdateFile || mUpdateLength == 0) return true;
    uint8_t* record = (uint8_t*)OSalloc(kRecordAreaSize, kMemFullFatal);
    bool ok = true;
    uint64_t at = 0;
    while (at + 4 <= mUpdateLength) {
        uint32_t n;
        if (!mUpdateFile->ReadAt(at, &n, 4) || n < sizeof(qzdbRowRecord) || n > (uint32_t)kRecordAreaSize ||
            !mUpdateFile->ReadAt(at + 4, record, n)) {
            ok = false;
            break;
        }
        at += 4 + (uint64_t)n;
        resetCursor();
        const uint8_t* key;
        long keyLength;
        bool mustFree, found;
        if (!getRecordKey(record, kTableLeafBlock, &key, &keyLength, &mustFree)) {
            ok = false;
            continue;
        }
        if (!findInsertionPoint(key, keyLength, &found) || !insertRecordAtThumb(record, (long)n)) ok = false;
        disposeRecordKey(key, mustFree);
        if (mPlacedRows) mPlacedRows->AddEntry((int)nloadlong(record + offsetof(qzdbRowRecord, rowId)), 1);
    }
    OSfree(record);
    mUpdateLength = 0;
    return ok;
}

bool qzdbCursor::placeUpdatedRows()
{
    ensurePlace();
    qzdbCursorPlace place;
    capturePlace(&place);
    if (!mPlacedRows) mPlacedRows = new IntMap<uint32_t>;
    bool ok = replayUpdateFile();
    seekPlace(place);
    ForgetPlace(&place);
    return ok;
}

void qzdbCursor::discardUpdatedRows() { mUpdateLength = 0; }
