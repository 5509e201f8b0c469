/*
 * Keeps fixed-size blocks of one file in a 32-bucket hash cache and makes changes to them
 * transactional. Callers lock a block, change its image and unlock it; dirty images reach the file
 * at commit, or earlier when a single cached block is written out. In either case the before-image
 * must be flushed to the journal first. The header's open flag is set after the journal exists and
 * cleared after the data is flushed, so an interruption at any point leaves a state that opening
 * can resolve. Registered cursors are told of insertions, removals, splits and rollbacks so they
 * can keep their place.
 */
#include "Common/database/olddb/OldDatabase.h"

#include <errno.h>
#include <string.h>

#include "Common/database/olddb/BeforeImageJournal.h"
#include "Common/database/olddb/DatabaseFile.h"
#include "Common/database/olddb/RecordBlock.h"
#include "Common/database/olddb/RecordEncoding.h"
#include "Common/database/olddb/RecordThumb.h"
#include "Common/database/olddb/StreamCursor.h"
#include "Universal/ByteStrings.h"
#include "Universal/MemoryAllocator.h"

namespace {

// Blocks follow the header back to back, so block 3 starts at kFileHeaderSize + 3 *
// kRecordBlockSize. Both factors are widened first, since the product can pass 32 bits.
// BlockOffset(n) is also the length of a file holding exactly n blocks, which is how growing and
// cutting back use it.
uint64_t BlockOffset(uint32_t number)
{
    return (uint64_t)kFileHeaderSize + (uint64_t)number * (uint64_t)kRecordBlockSize;
}

}  // namespace

qzdbDatabase::qzdbDatabase()
    : mNextUniqueKey(1),
      mBuckets(),
      mLastFound(nullptr),
      mFile(nullptr),
      mBlockCount(0),
      mChainHead(kNoBlock),
      mTransactionOpen(false),
      mTransaction(1),
      mCachedBlocks(0),
      mOpening(false),
      mReadOnly(false),
      mLastError(0),
      mHeader(),
      mJournal(nullptr),
      mCursors(nullptr),
      mSplitCount(0),
      mEvictions(0),
      mChanges(0),
      mImageReads(0),
      mReadFaults(0),
      mLostChanges(0),
      mBroken(0)
{
}

// The result of Close is dropped here, so a caller that must know whether the last commit
// succeeded calls Close itself first; the second call then finds no file and returns at once.
qzdbDatabase::~qzdbDatabase()
{
    Close();
    qzdbCursor::forgetBlockLists(this);
}

bool qzdbDatabase::fail(int error)
{
    mLastError = error;
    return false;
}

// Falls back to EIO when the file is gone or reports no error number, so a failure recorded here
// does not leave mLastError at 0.
bool qzdbDatabase::failFromFile()
{
    mLastError = mFile && mFile->LastError() ? mFile->LastError() : EIO;
    return false;
}

// Ownership of the file passes on entry: each failure path closes it through abandonFile. On
// success the transaction that made the contents stream is still open, and the caller's commit or
// Close ends it.
bool qzdbDatabase::Create(qzdbFile* file)
{
    mFile = file;
    mReadOnly = file->IsReadOnly();
    memset(mHeader, 0, sizeof(mHeader));
    qzdbFileHeader* header = reinterpret_cast<qzdbFileHeader*>(mHeader);
    nstorelong(header->magic, kOldDatabaseMagic);
    nstorelong(header->version, kOldDatabaseVersion);
    if (!file->SetLength(kFileHeaderSize) || !file->WriteAt(0, mHeader, kFileHeaderSize)) {
        failFromFile();
        abandonFile();
        return false;
    }
    // With mBlockCount still 0 the new stream gets block 0, which agrees with the zero
    // contentsRoot left in the header by the memset.
    uint32_t root;
    if (buildNewStream(kContentsLeafBlock, &root)) return true;
    abandonFile();
    return false;
}

// Deletes cached blocks whether locked or not, so no block pointer may be used afterwards. Each
// deletion unlinks the block and lowers mCachedBlocks, which is what moves the loop forward; the
// search therefore restarts from the buckets each time instead of following a link of a deleted
// entry.
void qzdbDatabase::abandonFile()
{
    while (mCachedBlocks > 0) {
        qzdbRecordTracking* tracking = nullptr;
        for (int b = 0; b < kBucketCount && !tracking; ++b) tracking = mBuckets[b];
        if (!tracking) break;
        delete tracking;
    }
    delete mJournal;
    mJournal = nullptr;
    delete mFile;
    mFile = nullptr;
    mTransactionOpen = false;
}

bool qzdbDatabase::Open(qzdbFile* file)
{
    mFile = file;
    mReadOnly = file->IsReadOnly();
    // Stays true on every failed return below, which keeps Close from writing a unique-key counter
    // into a header that was not accepted.
    mOpening = true;
    if (!file->ReadAt(0, mHeader, kFileHeaderSize)) return failFromFile();
    const qzdbFileHeader* header = reinterpret_cast<const qzdbFileHeader*>(mHeader);
    if (nloadlong(header->magic) != kOldDatabaseMagic) return fail(EBADMSG);
    if (nloadlong(header->version) != kOldDatabaseVersion) return fail(EBADMSG);
    if (nloadlong(header->transactionOpen) != 0) {
        // A process ended inside a transaction: undo it from its journal.
        // Without one the file cannot be trusted and is refused.
        qzdbJournal::RecoveryResult result =
            qzdbJournal::Recover(file, nloadlong(header->transaction));
        if (result != qzdbJournal::kRecovered) return fail(file->LastError() ? file->LastError() : EBADMSG);
        // Recovery changed the file behind mHeader, so the copy is read again; `header` points
        // into that buffer and sees the new values.
        if (!file->ReadAt(0, mHeader, kFileHeaderSize)) return failFromFile();
        if (nloadlong(header->transactionOpen) != 0) return fail(EBADMSG);
    } else if (!mReadOnly) {
        // A journal left behind by a committed transaction restores nothing.
        file->RemoveJournal();
    }
    // The header holds the number of the last transaction written there, so 7 on the disk makes 8
    // the next one.
    mTransaction = nloadlong(header->transaction) + 1;
    mNextUniqueKey = nloadlong(header->nextUniqueKey);
    uint64_t length;
    if (!file->GetLength(&length)) return failFromFile();
    // The division drops an incomplete block at the end: a header plus two and a half blocks
    // counts as 2, and the next new block takes number 2.
    uint64_t blocks = length < (uint64_t)kFileHeaderSize ? 0 : (length - kFileHeaderSize) / kRecordBlockSize;
    // The cap matches the limit in getNewRecordBlock and keeps number + 1 from wrapping in 32
    // bits.
    mBlockCount = blocks > 0xFFFFFFFEull ? 0xFFFFFFFEu : (uint32_t)blocks;
    mOpening = false;
    return true;
}

// The file and cache are released even when false is returned, so a failed Close cannot be tried
// again on this object.
bool qzdbDatabase::Close()
{
    if (!mFile) return true;
    // commitTransaction returns true at once when no transaction runs, so commitBlocks follows to
    // write blocks that are still dirty.
    bool ok = commitTransaction() && commitBlocks();
    if (ok && !mOpening && !mReadOnly) {
        // Keys can be drawn without a transaction, and only this write keeps such keys from being
        // given out again after the next opening.
        uint32_t key = mNextUniqueKey;
        ok = writeHeaderWords(16, &key, 1) && mFile->Sync();
        if (!ok) failFromFile();
    }
    // A transaction that could not be committed stays open in the file; its
    // journal stays beside it, and the next opening recovers.
    abandonFile();
    return ok;
}

qzdbRecordTracking* qzdbDatabase::findCached(uint32_t number)
{
    // A walk locks one block for record after record: the block found last
    // is asked for again far more often than any other.
    if (mLastFound && mLastFound->block.number == number) return mLastFound;
    // A reference to the bucket's head, so the move to the front below can replace it. Blocks 5,
    // 37 and 69 all share bucket 5.
    qzdbRecordTracking*& bucket = mBuckets[number % kBucketCount];
    for (qzdbRecordTracking* t = bucket; t; t = t->next) {
        if (t->block.number != number) continue;
        // The block found goes to the front of its bucket: a walk or a
        // search locks the same few blocks again and again.
        if (t != bucket) {
            t->previous->next = t->next;
            if (t->next) t->next->previous = t->previous;
            t->previous = nullptr;
            t->next = bucket;
            bucket->previous = t;
            bucket = t;
        }
        mLastFound = t;
        return t;
    }
    return nullptr;
}

// Each attempt counts as an image read, and each failure also as a read fault. A number past the
// end of the file is treated as damage (EBADMSG), because it can come from a bad link in another
// block. After a failure the buffer may be partly overwritten.
bool qzdbDatabase::readBlockImage(uint32_t number, uint8_t* image)
{
    ++mImageReads;
    bool read = number < mBlockCount;
    if (!read) {
        fail(EBADMSG);
    } else if (!mFile->ReadAt(BlockOffset(number), image, kRecordBlockSize)) {
        failFromFile();
        read = false;
    } else if (!IsWellFormedBlock(image)) {
        read = fail(EBADMSG);
    }
    if (!read) ++mReadFaults;
    return read;
}

// On a hit only the lock count rises, so nested locks of one block share a single image and each
// needs its own unlock. On a miss the block is read, linked at the head of its bucket and cleared
// of old deleted records before the caller sees it.
qzdbRecordBlock* qzdbDatabase::lockRecordBlock(uint32_t number)
{
    if (!mFile) return nullptr;
    if (mBroken) {
        fail(mBroken);
        return nullptr;
    }
    if (qzdbRecordTracking* hit = findCached(number)) {
        hit->MarkUsed();
        ++hit->lockCount;
        return &hit->block;
    }
    // Counted before the read, because deleting the entry after a failed read takes one off again.
    ++mCachedBlocks;
    qzdbRecordTracking* tracking = new qzdbRecordTracking(this);
    if (!readBlockImage(number, tracking->block.image)) {
        delete tracking;  // counts itself off
        return nullptr;
    }
    tracking->block.number = number;
    tracking->block.dirty = 0;
    tracking->lockCount = 1;
    qzdbRecordTracking*& bucket = mBuckets[number % kBucketCount];
    tracking->next = bucket;
    if (bucket) bucket->previous = tracking;
    bucket = tracking;
    // This runs only when a block is loaded: while it stays cached, its deleted records stay at
    // their offsets.
    purgeOldDeletedRecords(&tracking->block);
    tracking->LinkObject();
    return &tracking->block;
}

// Looks the block up by its number and stops the count at 0. An unlocked block remains cached, but
// its pointer may no longer be relied on, since the cache is then free to drop it.
void qzdbDatabase::unlockRecordBlock(qzdbRecordBlock* block)
{
    if (!block) return;
    qzdbRecordTracking* tracking = findCached(block->number);
    if (tracking && tracking->lockCount > 0) --tracking->lockCount;
}

// Also works for an entry that never reached a bucket, as after a failed read: it has no
// neighbours and is not a bucket's head, so no link changes. Clearing mLastFound is essential, or
// findCached would return a deleted entry.
void qzdbDatabase::forgetCachedBlock(qzdbRecordTracking* tracking)
{
    if (mLastFound == tracking) mLastFound = nullptr;
    if (tracking->previous)
        tracking->previous->next = tracking->next;
    else if (mBuckets[tracking->block.number % kBucketCount] == tracking)
        mBuckets[tracking->block.number % kBucketCount] = tracking->next;
    if (tracking->next) tracking->next->previous = tracking->previous;
    tracking->next = tracking->previous = nullptr;
    tracking->UnlinkObject();
    --mCachedBlocks;
    ++mEvictions;
}

// Closes the gaps left by deleted records, in place. With records of 40, 30 and 50 bytes and the
// second one deleted, the 50 bytes at offset 70 move to 40, the used length drops from 120 to 90
// and the last 30 bytes are zeroed. The offset then stays at 40, where the third record now lies.
void qzdbDatabase::purgeOldDeletedRecords(qzdbRecordBlock* block)
{
    // A read-only file keeps its blocks as they are: nothing could be stored.
    if (mReadOnly || block->streamType() != kTableLeafBlock) return;
    uint32_t running = RecordStamp(mTransaction);
    long used = block->usedBytes();
    bool removed = false;
    for (long offset = 0; offset < used;) {
        long length;
        uint8_t* record = block->recordAt(offset, &length);
        if (!record) break;
        // Deletions of the running transaction stay until it ends. Stamps
        // hold 24 bits, so "earlier" means "another" once numbers pass 2^24.
        if (RecordState(record) == kRecordDeleted && RecordTransaction(record) != running) {
            // Marked once, before the first byte moves; if that fails the block is left exactly as
            // it was read.
            if (!removed && !block->markDirty(this)) return;
            removed = true;
            // Cursors are told while the record's bytes are still there, because the memmove
            // overwrites them.
            noteRecordRemoved(block, offset, record);
            memmove(record, record + length, (size_t)(used - offset - length));
            used -= length;
            memset(block->records() + used, 0, (size_t)length);
            block->setUsedBytes(used);
            continue;
        }
        offset += length;
    }
}

qzdbRecordBlock* qzdbDatabase::getNewRecordBlock(uint32_t streamType, uint32_t streamId,
                                                 uint32_t* number)
{
    if (!mFile) return nullptr;
    // The transaction and its journal come first, so that an end before
    // commit cuts the file back to its old length.
    if (!startTransaction()) return nullptr;
    // Keeps n + 1 below from wrapping to 0, which would cut the file down to its header.
    if (mBlockCount >= 0xFFFFFFFEu) {
        fail(EFBIG);
        return nullptr;
    }
    uint32_t n = mBlockCount;
    // The file grows before the count does, so a full disk leaves the count and the cache
    // unchanged.
    if (!mFile->SetLength(BlockOffset(n + 1))) {
        failFromFile();
        return nullptr;
    }
    ++mBlockCount;
    ++mCachedBlocks;
    qzdbRecordTracking* tracking = new qzdbRecordTracking(this);
    qzdbRecordBlock* block = &tracking->block;
    memset(block->image, 0, sizeof(block->image));
    nstorelong(block->header()->streamType, streamType);
    nstorelong(block->header()->streamId, streamId);
    block->number = n;
    block->dirty = 0;
    tracking->lockCount = 1;
    qzdbRecordTracking*& bucket = mBuckets[n % kBucketCount];
    tracking->next = bucket;
    if (bucket) bucket->previous = tracking;
    bucket = tracking;
    // The file so far holds nothing valid for this block; being dirty is what gets the image with
    // its stream header written. No before-image is needed, since its number is not below the
    // journal's block count.
    block->markDirty(this);
    tracking->LinkObject();
    *number = n;
    return block;
}

// The transaction number in the block tells whether it is linked already. Changing blocks 4, 9 and
// 4 again links 4 to kNoBlock and 9 to 4, leaves 9 as the head, and returns early the third time.
void qzdbDatabase::joinChangedChain(qzdbRecordBlock* block)
{
    if (nloadlong(block->header()->transaction) == mTransaction) return;
    nstorelong(block->header()->transaction, mTransaction);
    nstorelong(block->header()->changedLink, mChainHead);
    mChainHead = block->number;
}

// Takes at most four words, the size of the buffer. The offsets in use are 8 for the transaction
// number, 12 for the open flag, 16 for the next unique key and 20 for the contents root. mHeader
// is updated only after the write succeeds, so it does not run ahead of the file.
bool qzdbDatabase::writeHeaderWords(long offset, const uint32_t* words, int count)
{
    uint8_t bytes[16];
    for (int i = 0; i < count; ++i) nstorelong(bytes + 4 * i, words[i]);
    if (!mFile->WriteAt((uint64_t)offset, bytes, (uint32_t)(4 * count))) return failFromFile();
    memcpy(mHeader + offset, bytes, (size_t)(4 * count));
    return true;
}

// May be called before any change: it does nothing when a transaction already runs. The journal
// takes the block count and header as they are now, which is what a rollback returns to.
bool qzdbDatabase::startTransaction()
{
    if (mBroken) return fail(mBroken);
    if (mTransactionOpen) return true;
    if (!mFile) return fail(EBADF);
    if (mReadOnly) return fail(EBADF);
    mJournal = qzdbJournal::Begin(mFile, mTransaction, mBlockCount, mHeader);
    if (!mJournal) return failFromFile();
    uint32_t words[3] = {mTransaction, 1, mNextUniqueKey};
    // The flag is set only once the journal exists. The other order could leave a flagged file
    // without a journal, which Open refuses.
    if (!writeHeaderWords(8, words, 3) || !mFile->Sync()) {
        failFromFile();
        delete mJournal;  // its file stays: the flag may be on the disk
        mJournal = nullptr;
        return false;
    }
    mTransactionOpen = true;
    return true;
}

// Returns true when there is nothing to save: no journal, a block this transaction added, or an
// image already held. The last case matters most, as a second copy could record the transaction's
// own changes. The image comes from the file, not the cache, because the cached one is already
// changed. The caller must still flush the journal.
bool qzdbDatabase::journalBeforeImage(uint32_t number)
{
    if (!mJournal || number >= mJournal->BlockCount() || mJournal->Holds(number)) return true;
    uint8_t* image = (uint8_t*)OSalloc(kRecordBlockSize, kMemFullFatal);
    bool ok = mFile->ReadAt(BlockOffset(number), image, kRecordBlockSize);
    if (!ok) failFromFile();
    ok = ok && mJournal->Append(number, image);
    OSfree(image);
    return ok;
}

// Works in two passes so that one journal flush covers all the blocks. The dirty mark goes only
// after a successful write, so a call repeated after a failure writes what is left.
bool qzdbDatabase::commitBlocks()
{
    if (!mFile) return true;
    if (mBroken) return fail(mBroken);
    // Every block about to be overwritten is in the journal, on the disk,
    // before the first of them is written (also when an earlier flush of the
    // journal failed: its images may not be there yet).
    for (int b = 0; b < kBucketCount; ++b) {
        for (qzdbRecordTracking* t = mBuckets[b]; t; t = t->next) {
            if (!t->block.dirty || !mJournal || t->block.number >= mJournal->BlockCount() ||
                mJournal->Holds(t->block.number))
                continue;
            if (!journalBeforeImage(t->block.number)) return false;
        }
    }
    if (mJournal && !mJournal->Sync()) return false;
    for (int b = 0; b < kBucketCount; ++b) {
        for (qzdbRecordTracking* t = mBuckets[b]; t; t = t->next) {
            if (!t->block.dirty) continue;
            if (!mFile->WriteAt(BlockOffset(t->block.number), t->block.image, kRecordBlockSize))
                return failFromFile();
            t->block.dirty = 0;
        }
    }
    return true;
}

// Lets a changed block leave the cache in the middle of a transaction. The file can therefore hold
// uncommitted data before commit, which is why a rollback must restore images and cannot merely
// drop the cache. The journal is flushed for this one block before the overwrite.
bool qzdbDatabase::writeCachedBlock(qzdbRecordTracking* tracking)
{
    if (mBroken) return fail(mBroken);
    qzdbRecordBlock* block = &tracking->block;
    if (mJournal && block->number < mJournal->BlockCount()) {
        if ((!mJournal->Holds(block->number) && !journalBeforeImage(block->number)) || !mJournal->Sync())
            return false;
    }
    if (!mFile->WriteAt(BlockOffset(block->number), block->image, kRecordBlockSize))
        return failFromFile();
    block->dirty = 0;
    return true;
}

// The first error is kept and later ones are ignored; it is never stored as 0, so
// commitTransaction is sure to see it.
void qzdbDatabase::noteLostChanges()
{
    if (!mLostChanges) mLostChanges = mLastError ? mLastError : EIO;
}

// To be called only after the cleared flag is on the disk: removing the journal earlier could
// leave a flagged file that cannot be recovered. Raising the number makes deletions of the
// finished transaction removable when their blocks are next loaded, and makes every block's chain
// stamp out of date.
void qzdbDatabase::endTransaction()
{
    mLostChanges = 0;
    if (mJournal) {
        mJournal->End();
        delete mJournal;
        mJournal = nullptr;
    }
    ++mTransaction;
    mTransactionOpen = false;
    mChainHead = kNoBlock;
}

bool qzdbDatabase::commitTransaction()
{
    if (mBroken) return fail(mBroken);
    if (!mTransactionOpen) return true;
    // Placing moved rows changes blocks, so it must come before commitBlocks.
    if (!placeEveryCursorsUpdates()) return false;
    if (mLostChanges) return fail(mLostChanges);
    // The data must be flushed before the flag is cleared, or an interruption could leave a file
    // marked as complete with blocks missing.
    if (!commitBlocks() || !mFile->Sync()) return failFromFile();
    uint32_t words[2] = {0, mNextUniqueKey};
    // This is the point of commit. Stopped before it, the next opening undoes the transaction;
    // stopped after it, that opening just removes the leftover journal.
    if (!writeHeaderWords(12, words, 2) || !mFile->Sync()) return failFromFile();
    endTransaction();
    return true;
}

bool qzdbDatabase::rollbackTransaction()
{
    noteChange();
    if (!mFile) return fail(EBADF);
    if (mBroken) return fail(mBroken);
    // Must happen while the blocks still hold the current records; once the images are put back,
    // the cursors' offsets may point at something else.
    saveEveryCursorPosition();
    for (qzdbCursor* c = mCursors; c; c = c->mNextOpen) c->discardUpdatedRows();
    // Without a running transaction no block needs restoring; only the number, the lost-change
    // mark and the flag are reset.
    if (!mTransactionOpen) {
        ++mTransaction;
        mLostChanges = 0;
        if (mReadOnly) return true;
        uint32_t flag = 0;
        return writeHeaderWords(12, &flag, 1) && mFile->Sync();
    }
    const uint32_t blocks = mJournal->BlockCount();
    bool ok = true;
    uint8_t* image = (uint8_t*)OSalloc(kRecordBlockSize, kMemFullFatal);
    // Blocks overwritten during the transaction get their images back, and
    // the blocks it added go, as a recovery from the journal does ...
    for (IntMap<uint32_t>::Entry* e = mJournal->Blocks().first; e && ok; e = e->orderNext) {
        uint32_t number = (uint32_t)e->key;
        ok = mJournal->ReadImage(number, image) &&
             mFile->WriteAt(BlockOffset(number), image, kRecordBlockSize);
        if (!ok) failFromFile();
    }
    OSfree(image);
    // If the transaction began with 10 blocks and grew to 13, the file is cut to BlockOffset(10):
    // blocks 0 to 9 stay, 10 to 12 go.
    if (ok && !(mFile->SetLength(BlockOffset(blocks)) && mFile->Sync())) ok = failFromFile();
    // ... and the cache follows the file: blocks past its end leave it, and
    // every block the transaction changed is read again.
    if (ok) mBlockCount = blocks;
    for (int b = 0; b < kBucketCount && ok; ++b) {
        for (qzdbRecordTracking *t = mBuckets[b], *next; t && ok; t = next) {
            next = t->next;
            qzdbRecordBlock* block = &t->block;
            if (block->number >= blocks) {
                // Nothing may hold a block across a rollback.
                if (t->lockCount > 0) ok = fail(EBUSY);
                if (ok) delete t;
                continue;
            }
            // A dirty block without a journal image was never overwritten, so the file still has
            // its old content. A clean block with an image was written out early and has just been
            // restored. Both need reading again.
            if (!block->dirty && !mJournal->Holds(block->number)) continue;
            // Read into the same cache entry, so locks and pointers to a surviving block stay
            // valid while its content changes.
            ok = readBlockImage(block->number, block->image);
            block->dirty = 0;
        }
    }
    const qzdbFileHeader* before = reinterpret_cast<const qzdbFileHeader*>(mJournal->Header());
    // The unique keys drawn stay drawn.
    uint32_t words[3] = {0, mNextUniqueKey, nloadlong(before->contentsRoot)};
    if (ok && !(writeHeaderWords(12, words, 3) && mFile->Sync())) ok = failFromFile();
    if (!ok) {
        // Half undone, and the cache no longer what any state of the file
        // was: nothing is read or changed any more. The file's flag and
        // journal stay, so the next opening finishes the rollback.
        breakOff();
        return false;
    }
    endTransaction();
    return true;
}

// mBroken is set before the entries are deleted, so writeCachedBlock already refuses to store any
// of them. Locked blocks stay because callers still hold pointers into them; they are freed when
// the file is closed.
void qzdbDatabase::breakOff()
{
    mBroken = mLastError ? mLastError : EIO;
    noteLostChanges();
    for (int b = 0; b < kBucketCount; ++b) {
        for (qzdbRecordTracking *t = mBuckets[b], *next; t; t = next) {
            next = t->next;
            if (t->lockCount == 0) delete t;
        }
    }
}

uint32_t qzdbDatabase::contentsRoot() const
{
    return nloadlong(reinterpret_cast<const qzdbFileHeader*>(mHeader)->contentsRoot);
}

// Unlike block changes, the new root goes to the file at once. The transaction must be open first
// so that the journal has the old header to restore.
bool qzdbDatabase::setContentsRoot(uint32_t root)
{
    if (!mTransactionOpen && !startTransaction()) return false;
    return writeHeaderWords(20, &root, 1);
}

bool qzdbDatabase::buildNewStream(uint32_t streamType, uint32_t* root)
{
    qzdbRecordBlock* block = getNewRecordBlock(streamType, 0, root);
    if (!block) return false;
    // The id is the block's own number, known only after allocation, hence the 0 passed above. The
    // block is still locked here, so it cannot leave the cache in between.
    block->setStreamId(block->number);
    unlockRecordBlock(block);
    return true;
}

// Does not commit. If the contents record cannot be added, the new root block remains in the
// running transaction until that is rolled back.
bool qzdbDatabase::createTable(const string& name)
{
    uint32_t root;
    return buildNewStream(kTableLeafBlock, &root) && addContentsRecord(root, name);
}

bool qzdbDatabase::addContentsRecord(uint32_t root, const string& name)
{
    long nameLength = name.Length();
    // The name follows the fixed part directly, without a terminator, and its length is stored
    // separately. A name of 3 bytes makes a key of 6, the figure that the limit below checks.
    long length = (long)sizeof(qzdbContentsRecord) + nameLength;
    // Its key is 01 01, the name and 00.
    if (nameLength + 3 > kMaxRecordKeyLength) return fail(ENAMETOOLONG);
    uint8_t* record = (uint8_t*)OSalloc(length, kMemFullFatal);
    qzdbContentsRecord* c = reinterpret_cast<qzdbContentsRecord*>(record);
    nstoreshort(c->header.length, (uint16_t)length);
    SetRecordState(record, kRecordLive, mTransaction);
    nstorelong(c->uniqueKey, getUniqueKey());
    nstorelong(c->root, root);
    nstorelong(c->nameLength, (uint32_t)nameLength);
    if (nameLength > 0) memcpy(record + sizeof(qzdbContentsRecord), name.CString(), (size_t)nameLength);
    bool ok = insertRecordIntoContents(record, length);
    OSfree(record);
    return ok;
}

// Uses a short-lived cursor on the contents stream and inserts only if the search for the place
// succeeded. The key may be borrowed or allocated, as mustFree says, so it is disposed of after
// its last use whether or not the insertion worked.
bool qzdbDatabase::insertRecordIntoContents(uint8_t* record, long length)
{
    qzdbCursor cursor(this, nullptr, nullptr, nullptr, 0);
    const uint8_t* key;
    long keyLength;
    bool mustFree, found;
    if (!cursor.getRecordKey(record, kContentsLeafBlock, &key, &keyLength, &mustFree)) return false;
    bool ok = cursor.findInsertionPoint(key, keyLength, &found) &&
              cursor.insertRecordAtThumb(record, length);
    qzdbCursor::disposeRecordKey(key, mustFree);
    return ok;
}

namespace {

// Whether the contents record names the table; stored names carry no
// encoding: the comparison folds their bytes.
int HasName(const uint8_t* record, void* name)
{
    const string& wanted = *static_cast<const string*>(name);
    // The length comes from the record's total size, not from its stored nameLength:
    // sizeof(qzdbContentsRecord) + 5 bytes means a name of 5.
    long nameLength = RecordLength(record) - (long)sizeof(qzdbContentsRecord);
    // Folding keeps every byte a byte: names of other lengths differ.
    return nameLength == wanted.Length() &&
           ustrcmpi((const char*)record + sizeof(qzdbContentsRecord), nameLength, wanted.CString(), wanted.Length()) ==
               0;
}

}  // namespace

qzdbCursor* qzdbDatabase::openTableCursor(const string& name, keyConstraint* constraint,
                                          const uint8_t* keyColumns, long keyCount)
{
    qzdbCursor* contents = new qzdbCursor(this, nullptr, nullptr, nullptr, 0);
    int verdict;
    if (contents->nextAccepted(HasName, const_cast<string*>(&name), &verdict)) {
        // Only the lock on the record's data is given up; the contents cursor itself passes to the
        // table cursor, which owns it from here on.
        contents->unlockRecordData();
        return new qzdbCursor(this, contents, constraint, keyColumns, keyCount);
    }
    delete contents;
    return nullptr;
}

void qzdbDatabase::registerCursor(qzdbCursor* cursor)
{
    cursor->mPreviousOpen = nullptr;
    cursor->mNextOpen = mCursors;
    if (mCursors) mCursors->mPreviousOpen = cursor;
    mCursors = cursor;
}

// Clearing both links makes a second call harmless: the cursor then has no neighbours and is not
// the head of the list.
void qzdbDatabase::unregisterCursor(qzdbCursor* cursor)
{
    if (cursor->mPreviousOpen)
        cursor->mPreviousOpen->mNextOpen = cursor->mNextOpen;
    else if (mCursors == cursor)
        mCursors = cursor->mNextOpen;
    if (cursor->mNextOpen) cursor->mNextOpen->mPreviousOpen = cursor->mPreviousOpen;
    cursor->mNextOpen = cursor->mPreviousOpen = nullptr;
}

void qzdbDatabase::notifyRecordInsertion(uint32_t block, long offset, long length, qzdbRecordThumb* by)
{
    for (qzdbCursor* c = mCursors; c; c = c->mNextOpen) c->moveForInsertion(block, offset, length, by);
}

void qzdbDatabase::noteRecordRemoved(const qzdbRecordBlock* block, long offset, const uint8_t* record)
{
    for (qzdbCursor* c = mCursors; c; c = c->mNextOpen) c->moveForRemoval(block, offset, record);
}

// Runs before the split because keepPlaceByKey needs the record at its old position. The splitting
// cursor is left out and learns of the change from mSplitCount.
void qzdbDatabase::notifyRecordSplit(uint32_t block, qzdbCursor* by)
{
    ++mSplitCount;
    for (qzdbCursor* c = mCursors; c; c = c->mNextOpen)
        if (c != by && c->hasThumbIn(block)) c->keepPlaceByKey();
}

void qzdbDatabase::saveEveryCursorPosition()
{
    for (qzdbCursor* c = mCursors; c; c = c->mNextOpen) c->keepPlaceByKey();
}

// Carries on after a failure, so the other cursors still get their rows placed; one failure is
// enough to stop the commit.
bool qzdbDatabase::placeEveryCursorsUpdates()
{
    // Rows an update moved to another key are part of the transaction: they
    // are placed before it commits, or a crash afterwards would lose them.
    bool ok = true;
    for (qzdbCursor* c = mCursors; c; c = c->mNextOpen)
        if (c->hasUpdatedRows() && !c->placeUpdatedRows()) ok = false;
    return ok;
}

bool qzdbDatabase::isFileAt(const char* path) const
{
    return mFile && mFile->IsFileAt(path);
}

// `error` is written only on failure.
qzdbDatabase* openDatabase(const char* path, int* error)
{
    int reason = 0;
    qzdbDiskFile* file = qzdbDiskFile::Open(path, &reason);
    if (!file) {
        if (error) *error = reason;
        return nullptr;
    }
    qzdbDatabase* database = new qzdbDatabase;
    // Open has taken the file even when it fails, so deleting the database closes it. The error is
    // copied out first, as it goes with the object.
    if (!database->Open(file)) {
        if (error) *error = database->lastError();
        delete database;
        return nullptr;
    }
    return database;
}

// The returned database has its first transaction still open. On failure Create has already closed
// the file, and the destructor finds nothing left to write.
qzdbDatabase* createDatabase(const char* path, int* error)
{
    int reason = 0;
    qzdbDiskFile* file = qzdbDiskFile::Create(path, &reason);
    if (!file) {
        if (error) *error = reason;
        return nullptr;
    }
    // A journal left by an earlier file of that name belongs to nothing now.
    file->RemoveJournal();
    qzdbDatabase* database = new qzdbDatabase;
    if (!database->Create(file)) {
        if (error) *error = database->lastError();
        delete database;
        return nullptr;
    }
    return database;
}

uint32_t getUniqueKey(qzdbDatabase* database) { return database->getUniqueKey(); }
