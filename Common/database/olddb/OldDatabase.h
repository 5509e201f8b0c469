// One open file of the older built-in database: the header's counters, the
// cache of blocks, transactions, and the streams named in the contents
// stream.
//
// Every change is made in cached blocks. The first change of a transaction
// writes a before-image journal beside the file and then the header's
// transaction-open flag; a block that existed when the transaction began is
// copied into the journal (and the journal flushed) before it is overwritten
// in the file. Commit writes the changed blocks, flushes, clears the flag and
// removes the journal; rollback puts the journal's images back and cuts off
// the blocks the transaction added, so it undoes every change of the
// transaction, splits and new roots included, and the cache with it. Opening a
// file whose flag is set recovers from its journal, or refuses the file when
// there is none.
#pragma once

#include <errno.h>
#include <stdint.h>

#include "Common/database/olddb/OldDatabaseFormat.h"
#include "Universal/QZString.h"

class qzdbFile;
class qzdbJournal;
class qzdbCursor;
class qzdbRecordThumb;
class qzdbRecordTracking;
struct qzdbRecordBlock;
struct keyConstraint;

class qzdbDatabase {
public:
    qzdbDatabase();
    // Closes (so a running transaction is committed).
    ~qzdbDatabase();

    // Takes the file: writes a new header and makes the contents stream in
    // block 0 (which starts the first transaction).
    bool Create(qzdbFile* file);
    // Takes the file: checks the header, recovers an interrupted
    // transaction from its journal, and reads the counters.
    bool Open(qzdbFile* file);
    // Commits, writes the blocks, empties the cache, stores the unique-key
    // counter and closes the file. False when anything could not be written
    // (the interrupted transaction is then recovered on the next opening).
    bool Close();

    // The cached block, read on first use; nil when it cannot be read whole
    // or is damaged. Each lock is matched by one unlock.
    qzdbRecordBlock* lockRecordBlock(uint32_t number);
    void unlockRecordBlock(qzdbRecordBlock* block);
    // A new block at the end of the file, locked and part of the running
    // transaction; nil when the file cannot grow.
    qzdbRecordBlock* getNewRecordBlock(uint32_t streamType, uint32_t streamId, uint32_t* number);
    // Writes every dirty cached block (their before-images first).
    bool commitBlocks();

    uint32_t getTransaction() const { return mTransaction; }
    uint32_t getUniqueKey() { return mNextUniqueKey++; }
    bool isTransactionOpen() const { return mTransactionOpen; }
    bool startTransaction();
    // Places the rows moved by updates of open cursors, then writes the
    // blocks and clears the flag. False, leaving the transaction running,
    // when anything cannot be stored, a moved row that cannot be placed
    // (it stays waiting) or a change already lost (see noteLostChanges):
    // the file keeps its last committed state.
    bool commitTransaction();
    // Puts the file and the cache back as the transaction found them. False
    // when that cannot be done whole: the database is then broken off.
    bool rollbackTransaction();
    // The error that broke the database off, or 0. A rollback that failed
    // halfway leaves neither the cache nor the file in a state any commit
    // made: from then on nothing is read, changed or committed, and only
    // opening the file again (which finishes the rollback from the journal)
    // makes it usable.
    int brokenOff() const { return mBroken; }
    // A change of the running transaction could not be stored and is gone:
    // the transaction can no longer commit, only roll back.
    void noteLostChanges();

    // A stream of one block, its root; the block's stream id is its number.
    bool buildNewStream(uint32_t streamType, uint32_t* root);
    bool createTable(const string& name);
    bool addContentsRecord(uint32_t root, const string& name);
    bool insertRecordIntoContents(uint8_t* record, long length);
    // A cursor on the table named `name` (compared without regard to case),
    // owning a contents cursor on the table's contents record; nil when no
    // live contents record has that name.
    qzdbCursor* openTableCursor(const string& name, keyConstraint* constraint,
                                const uint8_t* keyColumns, long keyCount);

    // The root of the contents stream (header offset 20), and its change
    // when the stream grows a new root.
    uint32_t contentsRoot() const;
    bool setContentsRoot(uint32_t root);

    uint32_t blockCount() const { return mBlockCount; }
    bool isReadOnly() const { return mReadOnly; }
    // Whether the open file is the one the path names.
    bool isFileAt(const char* path) const;
    // The system's error number of the last failure: of the file, EBADMSG
    // for a damaged block, EBADF for a change to a read-only file.
    int lastError() const { return mLastError; }
    void setLastError(int error) { mLastError = error; }
    // Counts what was found unreadable: a block that could not be read
    // (its error in lastError) and damage met in the file's contents, which
    // noteDamage records (EBADMSG). Whoever reads compares the count before
    // and after, and reports the failure instead of taking a damaged file
    // for a shorter one.
    unsigned long readFaults() const { return mReadFaults; }
    void noteDamage()
    {
        mLastError = EBADMSG;
        ++mReadFaults;
    }

    // Cursors keep their place while others change the blocks they are in:
    // an insertion in place moves the positions after it, a split, a
    // rollback or a block read again makes them find their place again by
    // their record's key and id.
    void registerCursor(qzdbCursor* cursor);
    void unregisterCursor(qzdbCursor* cursor);
    // After `length` bytes were inserted at `offset` of the block by `by`.
    void notifyRecordInsertion(uint32_t block, long offset, long length, qzdbRecordThumb* by);
    // Before the block is split by the cursor `by`.
    void notifyRecordSplit(uint32_t block, qzdbCursor* by);
    // Counts splits, so an inserting cursor knows that its own path moved.
    unsigned long splitCount() const { return mSplitCount; }
    // Counts blocks that left the cache: only a block read again can lose
    // deleted records under a cursor.
    unsigned long evictionCount() const { return mEvictions; }
    // Counts changes of what the streams hold for a reader (records put in,
    // changed or deleted, a rollback), so that rows read earlier can be
    // known to be still as they were. Dropping records deleted by earlier
    // transactions is no such change.
    unsigned long changeCount() const { return mChanges; }
    void noteChange() { ++mChanges; }
    // Counts block images read from the file, into the cache or over a
    // cached block (a rollback): what was known of a block's records may
    // no longer hold.
    unsigned long imageReadCount() const { return mImageReads; }

    // Links a block that is about to change into the running transaction's
    // chain of changed blocks (once per transaction).
    void joinChangedChain(qzdbRecordBlock* block);
    // The cache's own side of purging one block.
    bool writeCachedBlock(qzdbRecordTracking* tracking);
    void forgetCachedBlock(qzdbRecordTracking* tracking);

    enum : int { kBucketCount = 32 };

private:
    bool readBlockImage(uint32_t number, uint8_t* image);
    bool writeHeaderWords(long offset, const uint32_t* words, int count);
    bool journalBeforeImage(uint32_t number);
    void purgeOldDeletedRecords(qzdbRecordBlock* block);
    // Before the record at `offset` of the table leaf is removed.
    void noteRecordRemoved(const qzdbRecordBlock* block, long offset, const uint8_t* record);
    void saveEveryCursorPosition();
    bool placeEveryCursorsUpdates();
    void endTransaction();
    void breakOff();
    // Drops the cache and closes the file without writing anything more.
    void abandonFile();
    qzdbRecordTracking* findCached(uint32_t number);
    bool fail(int error);
    bool failFromFile();

    uint32_t mNextUniqueKey;
    qzdbRecordTracking* mBuckets[kBucketCount];
    qzdbRecordTracking* mLastFound;  // the block findCached gave last, or none
    qzdbFile* mFile;
    uint32_t mBlockCount;
    uint32_t mChainHead;  // kNoBlock when the chain is empty
    bool mTransactionOpen;
    uint32_t mTransaction;
    long mCachedBlocks;
    bool mOpening;

    bool mReadOnly;
    int mLastError;
    uint8_t mHeader[kFileHeaderSize];  // the header as it is on the disk
    qzdbJournal* mJournal;             // of the running transaction
    qzdbCursor* mCursors;              // open cursors
    unsigned long mSplitCount;
    unsigned long mEvictions;
    unsigned long mChanges;
    unsigned long mImageReads;
    unsigned long mReadFaults;
    int mLostChanges;  // the error that lost a change of the running transaction, or 0
    int mBroken;       // see brokenOff

    qzdbDatabase(const qzdbDatabase&) = delete;
    qzdbDatabase& operator=(const qzdbDatabase&) = delete;
};

// Opens a database file read-write, or read-only when it cannot be written;
// nil when it cannot be opened (`error`, when given, says why).
qzdbDatabase* openDatabase(const char* path, int* error = nullptr);
// A new database file, replacing any file of that name.
qzdbDatabase* createDatabase(const char* path, int* error = nullptr);
uint32_t getUniqueKey(qzdbDatabase* database);
