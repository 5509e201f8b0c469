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

// Hands the place over, leaving `from` empty.
void MovePlace(qzdbCursorPlace* to, qzdbCursorPlace* from)
{
    ForgetPlace(to);
    *to = *from;
    from->key = nullptr;
    from->keyLength = 0;
    from->kind = qzdbCursorPlace::kNone;
}

void CopyPlace(qzdbCursorPlace* to, const qzdbCursorPlace& from, qzdbCursorPlace::Kind kind)
{
    ForgetPlace(to);
    *to = from;
    to->kind = kind;
    to->key = CopyKey(from.key, from.keyLength);
}

// Forgets a place when the operation that made it pointless returns.
struct ForgetOnReturn {
    qzdbCursorPlace* place;
    ~ForgetOnReturn() { ForgetPlace(place); }
};

// The order of the records of a stream: by key, then by falling id, so
// that a new record (whose id is the highest yet) goes before every record
// of its key.
int CompareOrder(const uint8_t* keyA, long lengthA, const uint8_t* idA, const uint8_t* keyB, long lengthB,
                 const uint8_t* idB)
{
    int c = CompareRecordKeys(keyA, lengthA, keyB, lengthB);
    if (c != 0) return c;
    uint32_t a = nloadlong(idA), b = nloadlong(idB);
    return a == b ? 0 : a > b ? -1 : 1;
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
      mRemoved(),
      mUntouched(true),
      mEvictions(0),
      mStrict(false),
      mRegistered(true),
      mPlacedRows(nullptr),
      mScratch(nullptr),
      mScratchCapacity(0)
{
    mPlace.kind = qzdbCursorPlace::kNone;
    mRemoved.kind = qzdbCursorPlace::kNone;
    mRemoved.key = nullptr;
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
    // Rows that cannot be placed now are lost to the transaction, which can
    // then no longer commit.
    if (mRegistered && !replayUpdateFile()) mDatabase->noteLostChanges();
    delete mUpdateFile;
    discardThumbs();
    ForgetPlace(&mPlace);
    ForgetPlace(&mRemoved);
    if (mKeyColumns) OSfree(mKeyColumns);
    delete mPlacedRows;
    if (mScratch) OSfree(mScratch);
    if (mRegistered) mDatabase->unregisterCursor(this);
    delete mParentCursor;
}

bool qzdbCursor::nothingFollowsHead()
{
    // A walk from a head not yet given climbs while the head is past its
    // block's records and each level above stands on its block's last
    // record; it finds nothing when it climbs past the root.
    for (qzdbRecordThumb* t = mHead; t; t = t->mParent) {
        qzdbRecordBlock* block = mDatabase->lockRecordBlock(t->mBlock);
        if (!block) return false;
        long length, nextLength;
        const bool on = block->recordAtInline(t->mOffset, &length) != nullptr;
        const bool more = t == mHead ? on : on && block->recordAtInline(t->mOffset + length, &nextLength);
        mDatabase->unlockRecordBlock(block);
        if (more) return false;
    }
    return true;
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
      mRemoved(),
      mUntouched(false),
      mEvictions(0),
      mStrict(false),
      mRegistered(false),
      mPlacedRows(nullptr),
      mScratch(nullptr),
      mScratchCapacity(0)
{
    mPlace.kind = qzdbCursorPlace::kNone;
    mRemoved.kind = qzdbCursorPlace::kNone;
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
    ForgetPlace(&mRemoved);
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
            mDatabase->noteDamage();
            return false;
        }
        ++depth;
    }
    if (depth >= kMaxTreeDepth) {
        mDatabase->noteDamage();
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
    // A record removed under the head while it moves on is behind it.
    ForgetOnReturn moved = {&mRemoved};
    // Most steps go from a record of a leaf to the next one in the same
    // leaf: that takes one look at the block. Anything else (the end of a
    // leaf, an index block, a head not yet given) takes the way below.
    if (mHead && !mFresh) {
        if (qzdbRecordBlock* block = mDatabase->lockRecordBlock(mHead->mBlock)) {
            long length, nextLength;
            const bool step = block->streamType() != kIndexBlock &&
                              block->recordAtInline(mHead->mOffset, &length) &&
                              block->recordAtInline(mHead->mOffset + length, &nextLength);
            if (step) mHead->mOffset += length;
            mDatabase->unlockRecordBlock(block);
            if (step) return true;
        }
    }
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
    if (mPlace.kind == qzdbCursorPlace::kAfter) {
        // The record last given is gone: on to what follows its place.
        qzdbCursorPlace after = {qzdbCursorPlace::kNone, nullptr, 0, {0, 0, 0, 0}, false};
        MovePlace(&after, &mPlace);
        int r = seekOrder(after.key, after.keyLength, after.id);
        ForgetPlace(&after);
        if (r < 0) return false;
        mUntouched = false;
        if (r > 0) mFresh = false;  // it is back: it was given already
    }
    return walkNext();
}

const uint8_t* qzdbCursor::comparableKey(const uint8_t* record, uint32_t streamType, long* length)
{
    if (streamType == kIndexBlock) {
        *length = RecordLength(record) - (long)sizeof(qzdbIndexRecord);
        return record + sizeof(qzdbIndexRecord);
    }
    long n = WriteStoredRecordKey(record, streamType, mKeyColumns, mKeyCount, mScratch, mScratchCapacity);
    if (n < 0) {
        mDatabase->noteDamage();
        return nullptr;
    }
    if (n > mScratchCapacity) {
        if (mScratch) OSfree(mScratch);
        mScratchCapacity = n < 256 ? 256 : 2 * n;
        mScratch = (uint8_t*)OSalloc(mScratchCapacity, kMemFullFatal);
        WriteStoredRecordKey(record, streamType, mKeyColumns, mKeyCount, mScratch, mScratchCapacity);
    }
    *length = n;
    return mScratch;
}

namespace {

// The offsets of the records a search considers in one block: every record
// of a leaf, the live entries of an index block. A block holds at most this
// many records (the shortest is 10 bytes).
enum : long { kMaxRecordsPerBlock = kRecordAreaSize / 10 + 1 };
long sSearchOffsets[kMaxRecordsPerBlock];

// The records of the blocks searched last: each block, where its list
// started, the offsets of every whole record from there and where the last
// one ends. Finding a record's start means reading the length of the one
// before it, one read waiting for the other; checking a listed start against
// the length of the record before it does not wait. So a search through the
// same blocks again (as rows added in key order do, one after another)
// checks the lists it has and lists only what follows where they stop
// matching the block. A few lists: one per level of a search. A list
// made, or brought up to date by an insertion it saw, since when the
// block's used bytes were not set again and no block was read or left the
// cache is the block's as it is: it needs no check.
struct BlockList {
    const qzdbDatabase* database = nullptr;
    uint32_t block = 0;
    long start = -1, count = 0, end = 0;
    uint32_t layout = 0;
    unsigned long evictions = 0, imageReads = 0;
    long offsets[kMaxRecordsPerBlock];
};
enum : unsigned { kBlockLists = 4 };
BlockList sLists[kBlockLists];
unsigned sNextList;

bool SameCache(const BlockList& list, const qzdbDatabase* database)
{
    return list.evictions == database->evictionCount() && list.imageReads == database->imageReadCount();
}

// Lists the records a search considers in the block (every whole record
// from `start` on, as recordAt finds them; in an index block only the live
// ones); their number, `offsets` pointing at the list and `end` where the
// last whole record ends.
long ListRecords(const qzdbDatabase* database, const qzdbRecordBlock* block, uint32_t number, long start,
                 long** offsets, long* end)
{
    const uint32_t type = block->streamType();
    const long used = block->usedBytes(), minimum = MinimumRecordLength(type);
    const uint8_t* records = block->records();
    BlockList* list = nullptr;
    for (BlockList& l : sLists)
        if (l.database == database && l.block == number && l.start == start) list = &l;
    long count = 0, at = start;
    if (list && list->layout == block->layout && SameCache(*list, database)) {
        count = list->count;
        at = list->end;
    } else if (list) {
        // Every listed start is checked: the record before it must be
        // whole and exactly that long, which makes it a start of this
        // block's records whatever changed since.
        const long* listed = list->offsets;
        while (count < list->count) {
            const long next = count + 1 < list->count ? listed[count + 1] : list->end;
            const long n = next - listed[count];
            if (next > used || n < minimum || RecordLength(records + listed[count]) != n) break;
            ++count;
        }
        at = count < list->count ? listed[count] : list->end;
    } else {
        list = &sLists[sNextList++ % kBlockLists];
        list->database = database;
        list->block = number;
        list->start = start;
    }
    while (at >= 0 && at + 2 <= used && count < kMaxRecordsPerBlock) {
        const long n = RecordLength(records + at);
        if (n < minimum || at + n > used) break;
        list->offsets[count++] = at;
        at += n;
    }
    list->count = count;
    list->end = at;
    list->layout = block->layout;
    list->evictions = database->evictionCount();
    list->imageReads = database->imageReadCount();
    *end = at;
    if (type != kIndexBlock) {
        *offsets = list->offsets;
        return count;
    }
    // An index block's deleted entries lead nowhere a search goes.
    long live = 0;
    for (long i = 0; i < count; ++i)
        if (RecordState(records + list->offsets[i]) != kRecordDeleted) sSearchOffsets[live++] = list->offsets[i];
    *offsets = sSearchOffsets;
    return live;
}

}  // namespace

void qzdbCursor::noteRecordInserted(const qzdbDatabase* database, const qzdbRecordBlock* block, long offset,
                                    long length)
{
    // Called once the record is in and the used bytes set: a list that was
    // the block's as it stood just before becomes the block's as it is now.
    for (BlockList& list : sLists) {
        if (list.database != database || list.block != block->number) continue;
        const bool wasCurrent = list.layout + 1 == block->layout && SameCache(list, database);
        if (!wasCurrent || offset < list.start || offset > list.end || list.count >= kMaxRecordsPerBlock) continue;
        long at = list.count;
        while (at > 0 && list.offsets[at - 1] >= offset) {
            list.offsets[at] = list.offsets[at - 1] + length;
            --at;
        }
        list.offsets[at] = offset;
        ++list.count;
        list.end += length;
        list.layout = block->layout;
    }
}

void qzdbCursor::forgetBlockLists(const qzdbDatabase* database)
{
    for (BlockList& list : sLists)
        if (list.database == database) list.database = nullptr;
}

bool qzdbCursor::descend(const uint8_t* key, long keyLength, bool* found)
{
    if (found) *found = false;
    mUntouched = false;
    // Records removed from a leaf as it is read again are not where the
    // search ends.
    ForgetOnReturn searched = {&mRemoved};
    while (mHead) {
        // One lock per level: nothing moves records in a block held locked.
        qzdbRecordBlock* block = mDatabase->lockRecordBlock(mHead->mBlock);
        if (!block) return false;
        uint32_t type = block->streamType();
        bool leaf = type != kIndexBlock;
        // The records lie in key order, deleted ones included: the first one
        // at or above the key is found by halving, so a search compares
        // the keys of a few records per level, not of all of them.
        long* offsets;
        long end, length;
        const long count = ListRecords(mDatabase, block, mHead->mBlock, mHead->mOffset, &offsets, &end);
        long low = 0, high = count;
        bool readable = true;
        // Rows mostly come in key order: a key above the last record's goes
        // after it, known from one comparison; otherwise the last record is
        // where the search ends at the latest.
        if (count > 0) {
            long recordKeyLength;
            const uint8_t* recordKey =
                comparableKey(block->recordAt(offsets[count - 1], &length), type, &recordKeyLength);
            if (recordKey) {
                if (CompareRecordKeys(key, keyLength, recordKey, recordKeyLength) > 0)
                    low = count;
                else
                    high = count - 1;
            }
        }
        while (readable && low < high) {
            const long middle = low + (high - low) / 2;
            long recordKeyLength;
            const uint8_t* recordKey =
                comparableKey(block->recordAt(offsets[middle], &length), type, &recordKeyLength);
            if (!recordKey) {
                readable = false;
                break;
            }
            if (CompareRecordKeys(key, keyLength, recordKey, recordKeyLength) > 0)
                low = middle + 1;
            else
                high = middle;
        }
        if (!readable) {
            mDatabase->unlockRecordBlock(block);
            return false;
        }
        if (!leaf) {
            // Into the last live entry whose key is below the search key.
            mHead->mOffset = low < count ? offsets[low] : end;
            mDatabase->unlockRecordBlock(block);
            if (low > 0) mHead->seekRecordOffset(offsets[low - 1]);
            uint32_t child;
            if (!EntryChild(mHead, &child) || !pushChild(child)) return false;
            continue;
        }
        // From the first record of the key on: is one of them live? A new
        // record goes before the first record of its key, live or deleted.
        bool runEnded = false;
        for (long i = low; i < count; ++i) {
            const uint8_t* record = block->recordAt(offsets[i], &length);
            long recordKeyLength;
            const uint8_t* recordKey = comparableKey(record, type, &recordKeyLength);
            if (!recordKey) {
                mDatabase->unlockRecordBlock(block);
                return false;
            }
            if (CompareRecordKeys(key, keyLength, recordKey, recordKeyLength) < 0 || !found) {
                runEnded = true;
                break;
            }
            if (RecordState(record) != kRecordDeleted) {
                *found = true;
                runEnded = true;
                break;
            }
        }
        mHead->mOffset = low < count ? offsets[low] : end;
        mDatabase->unlockRecordBlock(block);
        // Records of the key can go on in later leaves: an index entry
        // carrying the key is not below it.
        if (found && !runEnded) {
            mFresh = true;
            *found = nextLiveKeyEquals(key, keyLength);
        }
        return true;
    }
    return false;
}

bool qzdbCursor::nextLiveKeyEquals(const uint8_t* key, long keyLength)
{
    // Past the last record of the stream's last leaf (where every record
    // with a higher key than the rest goes) nothing follows: no copy of
    // the path need walk on to find that out.
    if (nothingFollowsHead()) return false;
    qzdbCursor* peek = cloneForPeek();
    peek->mFresh = true;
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
        if (c > 0) break;
        if (c == 0 && live) {
            equal = true;
            break;
        }
    }
    delete peek;
    return equal;
}

bool qzdbCursor::findInsertionPoint(const uint8_t* key, long keyLength, bool* found)
{
    ensurePlace();
    if (mPlace.kind == qzdbCursorPlace::kAfter) resetCursor();
    bool ok = descend(key, keyLength, found);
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
    if (mRemoved.kind != qzdbCursorPlace::kNone) {
        MovePlace(place, &mRemoved);
        return;
    }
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

int qzdbCursor::seekOrder(const uint8_t* key, long keyLength, const uint8_t* id)
{
    resetCursor();
    if (!descend(key, keyLength, nullptr)) {
        discardThumbs();
        return -1;
    }
    // Records of that key lie newest first: on past the newer ones.
    mFresh = true;
    while (walkNext()) {
        uint8_t* recordKey;
        long recordKeyLength;
        uint8_t recordId[4];
        if (!headRecordKey(&recordKey, &recordKeyLength, recordId)) break;
        int c = CompareOrder(recordKey, recordKeyLength, recordId, key, keyLength, id);
        OSfree(recordKey);
        if (c < 0) continue;
        mFresh = true;
        return c == 0 ? 1 : 0;
    }
    discardThumbs();
    return 0;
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
    case qzdbCursorPlace::kAfter:
        discardThumbs();
        mUntouched = false;
        CopyPlace(&mPlace, place, qzdbCursorPlace::kAfter);
        return;
    case qzdbCursorPlace::kOnRecord:
        break;
    }
    int r = seekOrder(place.key, place.keyLength, place.id);
    mUntouched = false;
    if (r > 0) {
        mFresh = place.fresh;
        return;
    }
    // The record is gone. A parent is lost with its record; any other
    // cursor goes on with what follows the record's place when it moves.
    discardThumbs();
    if (r == 0 && !mStrict) CopyPlace(&mPlace, place, qzdbCursorPlace::kAfter);
}

void qzdbCursor::ensurePlace()
{
    // A block read again drops the deleted records of earlier transactions;
    // if the head's own record went, the place is after it. Only a block
    // that left the cache is read again.
    if (mEvictions != mDatabase->evictionCount()) {
        if (mHead && mPlace.kind == qzdbCursorPlace::kNone) ThumbStatus(mDatabase, mHead);
        mEvictions = mDatabase->evictionCount();
    }
    if (mRemoved.kind != qzdbCursorPlace::kNone) {
        if (mPlace.kind == qzdbCursorPlace::kNone) {
            MovePlace(&mPlace, &mRemoved);
            discardThumbs();
        }
        ForgetPlace(&mRemoved);
    }
    if (mPlace.kind == qzdbCursorPlace::kNone) return;
    if (mPlace.kind == qzdbCursorPlace::kAfter) {
        // No current record until the next step; thumbs kept from before
        // the place was taken lead nowhere now.
        discardThumbs();
        return;
    }
    qzdbCursorPlace place = {qzdbCursorPlace::kNone, nullptr, 0, {0, 0, 0, 0}, false};
    MovePlace(&place, &mPlace);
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
    // A cursor that has not moved yet is before everything, new records too.
    if (mPlace.kind != qzdbCursorPlace::kNone || mUntouched) return;
    for (qzdbRecordThumb* t = mHead; t; t = t->mParent)
        if (t != by && t->mBlock == block && t->mOffset >= offset) t->mOffset += length;
}

void qzdbCursor::moveForRemoval(const qzdbRecordBlock* block, long offset, const uint8_t* record)
{
    if (mPlace.kind != qzdbCursorPlace::kNone || mUntouched) return;
    long length = RecordLength(record);
    for (qzdbRecordThumb* t = mHead; t; t = t->mParent) {
        if (t->mBlock != block->number || t->mOffset < offset) continue;
        if (t->mOffset >= offset + length) {
            t->mOffset -= length;
            continue;
        }
        // It was on the record removed: the next one now starts there, and
        // the place is after the record (found again by its key when the
        // cursor is next used).
        t->mOffset = offset;
        if (t != mHead) continue;
        mFresh = true;
        const uint8_t* key;
        long keyLength;
        bool mustFree;
        if (mRemoved.kind == qzdbCursorPlace::kNone &&
            StoredRecordKey(record, block->streamType(), mKeyColumns, mKeyCount, &key, &keyLength, &mustFree)) {
            mRemoved.kind = qzdbCursorPlace::kAfter;
            mRemoved.key = CopyKey(key, keyLength);
            mRemoved.keyLength = keyLength;
            memcpy(mRemoved.id, record + offsetof(qzdbRowRecord, rowId), 4);
            mRemoved.fresh = false;
            disposeRecordKey(key, mustFree);
        }
    }
}

bool qzdbCursor::insertRecordAtThumb(const uint8_t* record, long length)
{
    ensurePlace();
    if (!mHead) return false;
    mUntouched = false;
    // A split moves records under this cursor's own path: it finds the
    // record it was on again by its key, as an insertion in place leaves it.
    qzdbCursorPlace place = {qzdbCursorPlace::kNone, nullptr, 0, {0, 0, 0, 0}, false};
    qzdbRecordBlock* block = mDatabase->lockRecordBlock(mHead->mBlock);
    if (!block) return false;
    bool splits = block->usedBytes() + length > kRecordAreaSize;
    mDatabase->unlockRecordBlock(block);
    if (splits) capturePlace(&place);
    unsigned long before = mDatabase->splitCount();
    bool ok = mHead->insertRecordAtThumb(record, length);
    if (mDatabase->splitCount() != before) seekPlace(place);
    ForgetPlace(&place);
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
    if (!lockValidRecordData()) return false;
    mHead->unlockRecordData();
    return true;
}

uint8_t* qzdbCursor::lockValidRecordData()
{
    ensurePlace();
    if (!mHead) return nullptr;
    uint8_t* record = mHead->lockEntireRecordData();
    if (!record) return nullptr;
    if (isValidRecord(record, mHead->mLockedBlock->streamType())) return record;
    mHead->unlockRecordData();
    return nullptr;
}

bool qzdbCursor::isValidRecord(const uint8_t* record, uint32_t streamType)
{
    if (RecordState(record) == kRecordDeleted) return false;
    // A row whose entries cannot all be read is damage, never a row with
    // fewer values: it is passed over and the damage recorded, for the
    // reader to report.
    if (mCheckRows && streamType == kTableLeafBlock && !RecordEntriesSound(record)) {
        mDatabase->noteDamage();
        return false;
    }
    if (mPlacedRows) {
        uint32_t seen;
        if (mPlacedRows->GetEntry((int)nloadlong(record + offsetof(qzdbRowRecord, rowId)), seen)) return false;
    }
    if (!mConstraint) return true;
    long keyLength;
    const uint8_t* key = comparableKey(record, streamType, &keyLength);
    return key && mConstraint->operation == kKeyConstraintPrefix &&
           KeyHasPrefix(key, keyLength, mConstraint->key, mConstraint->keyLength) == 0;
}

uint8_t* qzdbCursor::nextAccepted(int (*accept)(const uint8_t* record, void* context), void* context,
                                  int* verdict)
{
    while (nextRecord()) {
        uint8_t* record = lockEntireRecordData();
        if (!record) continue;
        // The records after it in the same leaf are looked at in the same
        // lock, as many steps of nextRecord would reach them: nothing
        // else runs meanwhile, so nothing moves them.
        const qzdbRecordBlock* block = mHead->mLockedBlock;
        const uint32_t type = block->streamType();
        for (;;) {
            if (isValidRecord(record, type)) {
                const int taken = accept ? accept(record, context) : 1;
                if (taken != 0) {
                    *verdict = taken;
                    return record;
                }
            }
            long length = RecordLength(record), nextLength;
            uint8_t* next = const_cast<uint8_t*>(block->recordAtInline(mHead->mOffset + length, &nextLength));
            if (!next) break;
            mHead->mOffset += length;
            record = next;
        }
        unlockRecordData();
    }
    return nullptr;
}

bool qzdbCursor::getRecordKey(const uint8_t* record, uint32_t streamType, const uint8_t** key,
                              long* keyLength, bool* mustFree)
{
    if (StoredRecordKey(record, streamType, mKeyColumns, mKeyCount, key, keyLength, mustFree)) return true;
    mDatabase->noteDamage();
    return false;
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

bool qzdbCursor::headStartsItsKey(const uint8_t* key, long keyLength)
{
    qzdbRecordBlock* block = mDatabase->lockRecordBlock(mHead->mBlock);
    if (!block) return false;
    long at = 0, previous = -1, length;
    while (at < mHead->mOffset && block->recordAt(at, &length)) {
        previous = at;
        at += length;
    }
    bool starts = false;
    if (previous >= 0 && at == mHead->mOffset) {
        long previousKeyLength;
        const uint8_t* previousKey = comparableKey(block->recordAt(previous, &length), block->streamType(),
                                                   &previousKeyLength);
        starts = previousKey && CompareRecordKeys(previousKey, previousKeyLength, key, keyLength) < 0;
    }
    mDatabase->unlockRecordBlock(block);
    return starts;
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
    // A row lives in a table's leaf block; a damaged catalog can lead a
    // table's cursor into another stream, whose records a row must not
    // replace (nor be read as).
    uint32_t type = mHead->mLockedBlock->streamType();
    if (RecordState(current) == kRecordDeleted || type != kTableLeafBlock ||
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
    // A row of a table without key columns is keyed by its row id: it keeps
    // that id, and so its place among the others (a walk over the table
    // meets it where it met it before).
    const bool keepsId = mKeyCount == 0;
    uint8_t* ownKey = nullptr;
    if (keepsId) {
        memcpy(record + offsetof(qzdbRowRecord, rowId), current + offsetof(qzdbRowRecord, rowId), 4);
        ownKey = CopyKey(currentKey, currentKeyLength);
        key = ownKey;
        keyLength = currentKeyLength;
    }
    bool sameKey = CompareRecordKeys(currentKey, currentKeyLength, key, keyLength) == 0;
    disposeRecordKey(currentKey, mustFree);
    uint8_t oldState[4];
    memcpy(oldState, current + 2, 4);
    // A row this cursor placed early is passed over by its walk, in every
    // copy it gets: the walk has met it already where it was.
    uint32_t seen;
    const bool placedEarly =
        mPlacedRows && mPlacedRows->GetEntry((int)nloadlong(current + offsetof(qzdbRowRecord, rowId)), seen);
    mHead->unlockRecordData();

    SetRecordState(record, kRecordLive, mDatabase->getTransaction());
    qzdbCursorPlace old;
    capturePlace(&old);
    if (!mHead->deleteRecord()) {
        ForgetPlace(&old);
        if (ownKey) OSfree(ownKey);
        return false;
    }
    bool ok;
    if (!sameKey) {
        // Its row id is drawn when it is placed.
        qzdbFile* file = getUpdateFile();
        uint32_t n = (uint32_t)length;
        ok = file && file->WriteAt(mUpdateLength, &n, 4) && file->WriteAt(mUpdateLength + 4, record, n);
        if (ok) mUpdateLength += 4 + (uint64_t)length;
    } else {
        if (!keepsId) nstorelong(record + offsetof(qzdbRowRecord, rowId), mDatabase->getUniqueKey());
        if (headStartsItsKey(key, keyLength)) {
            // Just before the old row: the cursor stays on that.
            ok = insertRecordAtThumb(record, length);
        } else {
            // Other records of the key lie before the old row: the new one
            // goes before them all, and the cursor back to the old row.
            bool found;
            resetCursor();
            ok = findInsertionPoint(key, keyLength, &found) && insertRecordAtThumb(record, length);
            if (ok) seekPlace(old);
        }
        if (ok && placedEarly) mPlacedRows->AddEntry((int)nloadlong(record + offsetof(qzdbRowRecord, rowId)), 1);
    }
    if (!ok) {
        // The old row stays as it was.
        seekPlace(old);
        uint8_t* again = mHead ? mHead->lockEntireRecordData() : nullptr;
        if (again && memcmp(again + offsetof(qzdbRowRecord, rowId), old.id, 4) == 0) memcpy(again + 2, oldState, 4);
        if (again) mHead->unlockRecordData();
    }
    ForgetPlace(&old);
    if (ownKey) OSfree(ownKey);
    return ok;
}

bool qzdbCursor::replayUpdateFile()
{
    if (!mUpdateFile || mUpdateLength == 0) return true;
    uint8_t* record = (uint8_t*)OSalloc(kRecordAreaSize, kMemFullFatal);
    bool lost = false;
    uint64_t at = 0, kept = 0;
    while (at + 4 <= mUpdateLength) {
        uint32_t n;
        if (!mUpdateFile->ReadAt(at, &n, 4) || n < sizeof(qzdbRowRecord) || n > (uint32_t)kRecordAreaSize ||
            !mUpdateFile->ReadAt(at + 4, record, n)) {
            lost = true;
            break;
        }
        at += 4 + (uint64_t)n;
        // A new row id: the newest of its key, it goes before the others.
        nstorelong(record + offsetof(qzdbRowRecord, rowId), mDatabase->getUniqueKey());
        resetCursor();
        const uint8_t* key;
        long keyLength;
        bool mustFree, found;
        bool placed = getRecordKey(record, kTableLeafBlock, &key, &keyLength, &mustFree);
        if (placed) {
            placed = findInsertionPoint(key, keyLength, &found) && insertRecordAtThumb(record, (long)n);
            disposeRecordKey(key, mustFree);
        }
        if (placed) {
            if (mPlacedRows) mPlacedRows->AddEntry((int)nloadlong(record + offsetof(qzdbRowRecord, rowId)), 1);
            continue;
        }
        // Kept for another try, over the rows already read.
        if (!mUpdateFile->WriteAt(kept, &n, 4) || !mUpdateFile->WriteAt(kept + 4, record, n)) {
            lost = true;
            continue;
        }
        kept += 4 + (uint64_t)n;
    }
    OSfree(record);
    mUpdateLength = kept;
    if (lost) mDatabase->noteLostChanges();
    return kept == 0 && !lost;
}

bool qzdbCursor::placeUpdatedRows()
{
    ensurePlace();
    qzdbCursorPlace place = {qzdbCursorPlace::kNone, nullptr, 0, {0, 0, 0, 0}, false};
    if (mPlace.kind != qzdbCursorPlace::kNone)
        MovePlace(&place, &mPlace);
    else
        capturePlace(&place);
    if (!mPlacedRows) mPlacedRows = new IntMap<uint32_t>;
    bool ok = replayUpdateFile();
    // A cursor at its end stays there.
    if (place.kind == qzdbCursorPlace::kNone)
        discardThumbs();
    else
        seekPlace(place);
    ForgetPlace(&place);
    return ok;
}

void qzdbCursor::discardUpdatedRows() { mUpdateLength = 0; }
