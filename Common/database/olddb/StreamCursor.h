// The cursor that walks, searches and changes one stream (a B+-tree) of the
// older built-in database. Its head thumb is the position in a leaf; the
// thumbs above it lead to the root. A table's cursor owns a cursor on the
// contents stream that stays on the table's contents record, where the
// table's root is kept.
//
// Rows whose key an update changed are kept in a temporary file and placed
// in the stream when the cursor is destroyed (or when the transaction
// commits, or its owner asks: placeUpdatedRows), so that the same scan does
// not meet them again: the rows it places before it is done, and the copies
// its later updates make of them, its walk passes over. Every row goes in
// with a new row id at the first place its key may take, so that equal keys
// lie newest first; only a changed row of a table without key columns,
// whose key is its row id, keeps its id, and goes in just before the
// deleted old one.
#pragma once

#include <stdint.h>

#include "Universal/IntMap.h"

class qzdbDatabase;
class qzdbFile;
class qzdbRecordThumb;
struct qzdbRecordBlock;

enum keyConstraintOperation : int {
    // A record passes when its key begins with the constraint's key bytes.
    kKeyConstraintPrefix = 0,
};

struct keyConstraint {
    keyConstraintOperation operation;
    uint8_t* key;
    long keyLength;
    keyConstraint* left;
    keyConstraint* right;
};

// A cursor's place, kept by its record's key and id while others change the
// blocks under it. Records of a stream lie in key order, and records of equal
// keys by falling id (the newest first), deleted ones included: a key and an
// id name one place exactly, whether or not the record is still there (a
// changed row that kept its id lies first among its deleted old copies, and
// stands in their place).
struct qzdbCursorPlace {
    enum Kind {
        kNone,
        kAtStart,
        kOnRecord,  // on the record {key, id}; `fresh`: not given yet
        kAfter,     // the record {key, id} is gone: the next step gives what follows it
        kPastEnd,
    };
    Kind kind;
    uint8_t* key;  // OSalloc
    long keyLength;
    uint8_t id[4];  // bytes 6-9 of the record: its row id or unique key
    bool fresh;
};

class qzdbCursor {
public:
    // On the stream whose root is at offset 10 of the parent's current
    // record (a contents record), or on the contents stream when there is no
    // parent. The cursor owns the parent; it copies the key column list.
    qzdbCursor(qzdbDatabase* database, qzdbCursor* parent, keyConstraint* constraint,
               const uint8_t* keyColumns, long keyCount);
    // Places the rows of its update file, then destroys the parent.
    ~qzdbCursor();

    // Starts again at the root, read afresh.
    void resetCursor();
    // The next record in key order, deleted ones included; false at the end
    // or when a block cannot be read.
    bool nextRecord();
    // Moves to the first record, live or deleted, whose key is at least
    // `key` (where a new record of that key goes), or past the last;
    // `found` when a live record has exactly that key.
    bool findInsertionPoint(const uint8_t* key, long keyLength, bool* found);
    bool insertRecordAtThumb(const uint8_t* record, long length);
    bool deleteRecord();
    uint8_t* lockRecordData(long* length);
    uint8_t* lockEntireRecordData();
    void unlockRecordData();
    bool markRecordDirty();
    bool isOnRecord();
    // On a live record whose key passes the key constraint, if any, and,
    // in a table's leaf, whose entries are sound (RecordEntriesSound),
    // unless the caller reads rows with its own checks (leaveRowsToCaller):
    // a row that is not is damage, noted with the database and passed over.
    bool isOnValidRecord();
    void leaveRowsToCaller() { mCheckRows = false; }
    // The same test, in the same lock: the current record, held locked as
    // lockEntireRecordData holds it, when it passes; nil (nothing held)
    // otherwise.
    uint8_t* lockValidRecordData();
    // Walks on (nextRecord) to the next valid record that `accept` takes
    // (answers 1; none takes every one) or cannot decide on while the
    // record is held (answers -1), and holds it as lockEntireRecordData
    // does, the answer in `verdict`; nil (nothing held) at the end or when
    // a block cannot be read. `accept` must change nothing.
    uint8_t* nextAccepted(int (*accept)(const uint8_t* record, void* context), void* context, int* verdict);

    // The key of a stored record in a block of the given stream type.
    bool getRecordKey(const uint8_t* record, uint32_t streamType, const uint8_t** key,
                      long* keyLength, bool* mustFree);
    static void disposeRecordKey(const uint8_t* key, bool mustFree);
    // The index entry for a child block whose first record is given.
    bool buildIndexRecord(long count, uint32_t child, uint32_t childStreamType,
                          const uint8_t* firstRecord, uint8_t** entry, long* length);
    static void disposeIndexRecord(uint8_t* entry);
    long countValidRecords(const qzdbRecordBlock* block, long offset, long length);
    long countValidRecords(const qzdbRecordBlock* block, const uint8_t* record);
    // The thumb one level up, growing a new root above the stream's root.
    qzdbRecordThumb* getParent(qzdbRecordThumb* thumb);
    // The temporary file of rows whose key an update changed; nil when it
    // cannot be made.
    qzdbFile* getUpdateFile();

    // The key of a stored record for comparing, in a buffer of this cursor
    // valid until its next call (an index entry's key points into it); nil
    // for an unknown block type.
    const uint8_t* comparableKey(const uint8_t* record, uint32_t streamType, long* length);

    // Changes the current live row: see updateTableCursorRecord. False,
    // with nothing changed, when there is no current live row or the new
    // row or its key cannot be stored.
    bool updateCurrentRecord(uint8_t* record, long length, const uint8_t* key, long keyLength);

    qzdbDatabase* database() const { return mDatabase; }
    qzdbCursor* parentCursor() const { return mParentCursor; }
    qzdbRecordThumb* head() const { return mHead; }

    // Keeping the place while the blocks change (called by the database).
    bool hasThumbIn(uint32_t block) const;
    // What searches keep of the blocks they went through: a record of
    // `length` went in at `offset` of `block`, in place; the database goes.
    static void noteRecordInserted(const qzdbDatabase* database, const qzdbRecordBlock* block, long offset,
                                   long length);
    static void forgetBlockLists(const qzdbDatabase* database);
    void moveForInsertion(uint32_t block, long offset, long length, qzdbRecordThumb* by);
    // Before `record`, at `offset` of the table leaf `block`, is removed.
    void moveForRemoval(const qzdbRecordBlock* block, long offset, const uint8_t* record);
    void keepPlaceByKey();
    // Places the rows whose key changed now, keeping the cursor's place, or
    // forgets them (their transaction was rolled back). Rows that cannot be
    // placed stay waiting (false).
    bool placeUpdatedRows();
    void discardUpdatedRows();
    bool hasUpdatedRows() const { return mUpdateLength > 0; }

    qzdbCursor* mNextOpen;
    qzdbCursor* mPreviousOpen;

private:
    friend class qzdbRecordThumb;

    // A copy of the path of `source` for looking ahead: not registered, no
    // parent, no update file.
    qzdbCursor(const qzdbCursor& source, int);

    void ensurePlace();
    // What isOnValidRecord tests, of a record of a block of that type.
    bool isValidRecord(const uint8_t* record, uint32_t streamType);
    void capturePlace(qzdbCursorPlace* place);
    void seekPlace(const qzdbCursorPlace& place);
    // Puts the head, not yet given, on the first record at or after the
    // place {key, id}: 1 when that is the record itself, 0 when it is a
    // later one or the end, -1 when a block cannot be read.
    int seekOrder(const uint8_t* key, long keyLength, const uint8_t* id);
    bool readRoot(uint32_t* root);
    void discardThumbs();
    bool pushChild(uint32_t child);
    bool walkNext();
    bool descend(const uint8_t* key, long keyLength, bool* found);
    bool nextLiveKeyEquals(const uint8_t* key, long keyLength);
    // Whether a walk on from the head, not yet given, would find no record.
    bool nothingFollowsHead();
    // Whether the record before the head, in its leaf, has a lower key.
    bool headStartsItsKey(const uint8_t* key, long keyLength);
    qzdbCursor* cloneForPeek() const;
    bool headRecordKey(uint8_t** key, long* keyLength, uint8_t* id);
    bool replayUpdateFile();

    qzdbDatabase* mDatabase;
    qzdbRecordThumb* mHead;
    bool mFresh;
    uint8_t* mKeyColumns;
    long mKeyCount;
    qzdbCursor* mParentCursor;
    keyConstraint* mConstraint;
    qzdbFile* mUpdateFile;

    uint64_t mUpdateLength;      // bytes of rows waiting in the update file
    qzdbCursorPlace mPlace;      // kNone unless the place must be found again
    qzdbCursorPlace mRemoved;    // kAfter: the head's record was removed under it
    bool mUntouched;             // made or reset, not moved since
    unsigned long mEvictions;    // the database's eviction count when the head's block was last seen
    bool mStrict;                // a parent: lost when its record is gone
    bool mRegistered;
    IntMap<uint32_t>* mPlacedRows;  // row ids this cursor placed early
    uint8_t* mScratch;              // comparableKey's buffer
    long mScratchCapacity;
    bool mCheckRows = true;  // see leaveRowsToCaller

    qzdbCursor(const qzdbCursor&) = delete;
    qzdbCursor& operator=(const qzdbCursor&) = delete;
};
