// An index of a stored table: one entry per row holding the row ID and that
// row's values of the covered columns, kept in memory and written whole to
// its own record file (without a map) when it has changed. The table reads
// covered columns from here before it reads its record file.
//
// Index file: one live record per entry, in entry order, its values tagged
// with the column IDs. An index without entries is one record of row ID
// kInvalidRowID holding an Integer 0 per column, so the column list
// survives.
//
// Once the file is known (loaded or written whole), a commit writes only
// what changed (SaveChanges): new entries are appended, as they come last in
// the entry order too, changed ones rewritten in place, deleted ones tagged
// "Trsh"; so the file keeps its form. An entry that no longer fits its
// record, an index left without entries, or a file more trash than entries
// is written whole instead. The key cache beside an index file
// (TovikKeyCache) holds true across appends and tags alone: a record
// rewritten in place (RewritesInPlace) is said before it is written.
//
// An index opened with only its column list read (ReadColumnIDs) awaits
// its entries, which stay in the file. Changes made meanwhile are kept in
// order as pending changes: loading applies them to the entries it reads,
// and a commit writes them into the file the same way (PrepareChanges, then
// SaveChanges), reading the file only when a change may touch an entry it
// holds (a row new to the table cannot), so a change to a large table
// costs no loading of its indexes.
#pragma once

#include <memory>
#include <vector>

#include "Universal/QZString.h"
#include "Universal/SimpleVector.h"
#include "dbengine/storage/RowMap.h"
#include "dbengine/storage/TovikTable.h"
#include "dbengine/storage/TovikValue.h"

class TovikStream;
struct TovikKeyRange;

typedef SimpleVector<TovikValue*> TovikKeyList;

struct TovikIndexEntry {
    TovikIndexEntry() : rowID(kInvalidRowID), slot(0), fileStart(-1), fileEnd(-1), rewrite(false) {}
    ~TovikIndexEntry();
    TovikIndexEntry(const TovikIndexEntry&) = delete;
    TovikIndexEntry& operator=(const TovikIndexEntry&) = delete;

    TovikKeyList values;  // owned, one per covered column in key order
    unsigned long rowID;
    unsigned long slot;  // its place in the index's entry list, gaps included
    // Its record in the index file, as last loaded or saved; -1 for none.
    long fileStart;
    long fileEnd;
    bool rewrite;  // its values changed since (listed for SaveChanges)
};

class TovikIndex {
public:
    explicit TovikIndex(const SimpleVector<unsigned long>& columnIDs);
    ~TovikIndex();
    TovikIndex(const TovikIndex&) = delete;
    TovikIndex& operator=(const TovikIndex&) = delete;

    const string& GetName() const { return mName; }
    void SetName(const string& name) { mName = name; }
    const SimpleVector<unsigned long>& GetColumnIDs() const { return mColumnIDs; }
    long QtyEntries() const
    {
        CloseGaps();
        return (long)mEntries.count;
    }
    const TovikIndexEntry* GetEntry(long index) const
    {
        CloseGaps();
        return mEntries.items[index];
    }
    bool IsChanged() const { return mChanged; }
    // Prepares the lookup by row ID for that many rows; only while empty.
    void PresizeFor(long rows)
    {
        if (mEntries.count == 0) {
            mEntriesByRowID.Presize(rows);
            mVacantNodes = 0;
        }
    }

    // Sets the row's values (one key per column, copied): an existing entry
    // keeps its place in the entry order.
    void Add(const TovikKeyList& keys, unsigned long rowID);
    // Add for a row new to the table, which the index file cannot hold yet.
    void AddNewRow(const TovikKeyList& keys, unsigned long rowID);
    // Removes the row's entry; the keys are not consulted.
    void Delete(const TovikKeyList& keys, unsigned long rowID);
    // Copies one covered value of a row; false when the index does not
    // cover the column or has no entry for the row.
    bool GetColumnValue(unsigned long rowID, unsigned long columnID, TovikValue& value) const;

    // Read or write the whole index through a stream the caller opened; both
    // take the stream and close it. Loading reports whether the file read
    // without damage; saving whether every record and the flush were
    // written (the index stays marked changed otherwise).
    bool LoadFromFile(TovikStream* file);
    // Reads only the column list, from the file's first record, leaving the
    // entries for LoadFromFile: until then the index awaits its loading and
    // holds no entries. Takes the stream and closes it; false when what it
    // read shows damage.
    bool ReadColumnIDs(TovikStream* file);
    bool AwaitsLoad() const { return mAwaitsLoad; }
    // The changes kept while the entries await loading (see above).
    long QtyPendingChanges() const { return (long)mPending.size(); }
    // Forgets them: the index is again what its file holds.
    void DropPendingChanges();
    // While the entries await loading: finds where the file holds the
    // entries the pending changes touch, when one may touch an entry there,
    // and lays out the writes SaveChanges will make. Takes the stream and
    // closes it. False when the file is not as last read or written, shows
    // damage, holds a touched row twice, or cannot take the changes in
    // place (see above): the index must then be loaded to be written.
    bool PrepareChanges(TovikStream* file);
    // Without loading: sets `rowIDs` to the row of every entry of the index
    // file, in file order, whose value of the column is not an Integer
    // outside the range (a row whose record cannot be taken for an entry
    // too), so never fewer rows than LoadFromFile would find. Takes the
    // stream and closes it; false when the file shows damage.
    // Reads from `from`, a record's start (the records appended since),
    // or from the first record when it is -1.
    static bool FindInFile(TovikStream* file,
                           unsigned long columnID,
                           const TovikKeyRange& range,
                           SimpleVector<unsigned long>& rowIDs,
                           long from = -1);
    // False, writing nothing, for an index whose entries await loading.
    bool SaveToFile(TovikStream* file);
    // True when SaveChanges can bring the file up to date (see above); for
    // an index awaiting its entries, once PrepareChanges succeeded.
    bool CanSaveChanges() const;
    // True when SaveChanges would rewrite a record in place (with other
    // values, maybe) rather than only append records and tag them.
    bool RewritesInPlace() const;
    // Writes the changes into the file as it was last loaded or saved,
    // through a stream the caller opened on it; takes the stream and closes
    // it. False when a write failed: the file must then be written whole.
    bool SaveChanges(TovikStream* file);

private:
    TovikIndexEntry* NewEntry(unsigned long rowID);
    // Drops the gaps deleted entries left in the entry list, keeping the
    // order of the others.
    void CloseGaps() const;
    // Lists the entries anew in the lookup by row ID, without the vacant
    // nodes deleted rows left.
    void DropVacantNodes();
    // Sets `prepared` (one value per column, tagged with its ID) to the
    // values.
    static void FillPrepared(const TovikKeyList& values, TovikRow& prepared);
    void MakePrepared(TovikRow& prepared) const;
    // Forgets what the file holds: the next save writes it whole.
    void ForgetFile();
    // A change while the entries await loading.
    void AddPending(const TovikKeyList* keys, unsigned long rowID, bool newRow);
    // Applies the pending changes to the entries loaded, in order.
    void ApplyPending();
    // SaveChanges for an index awaiting its entries: the writes laid out.
    bool SavePlanned(TovikStream* file);

    string mName;
    SimpleVector<unsigned long> mColumnIDs;
    // A deleted entry leaves a gap (null) until the gaps are closed, so that
    // deleting many rows does not move the whole list each time.
    mutable SimpleVector<TovikIndexEntry*> mEntries;
    mutable unsigned long mGaps;
    // A deleted row's node stays with a null item until there are many such
    // vacant nodes; only lookups use this map, never its row list.
    RowMap<TovikIndexEntry*> mEntriesByRowID;
    unsigned long mVacantNodes;
    bool mChanged;
    bool mAwaitsLoad;
    // What the index file holds: one live record per entry at the entry's
    // place (and the placeholder, when there is one), nothing else live.
    bool mFileKnown;
    long mFileLength;
    long mPlaceholderStart;            // -1 for none
    long mDeadBytes;                   // records tagged "Trsh", or to be
    std::vector<long> mTrashStarts;    // records of deleted entries
    std::vector<unsigned long> mRewrites;  // row IDs of changed entries
    // While the entries await loading, mFileLength is the file's length as
    // last read or written, and mPlaceholderStart the placeholder's record
    // when the file's first live record is one.
    struct PendingChange {
        unsigned long rowID;
        bool removal;
        bool newRow;  // an addition of a row the file cannot hold
        std::vector<TovikValue> keys;  // an addition's values
    };
    std::vector<PendingChange> mPending;
    // What PrepareChanges laid out, until SaveChanges or the next change:
    // records rewritten in place (start >= 0, their length kept) and
    // appended (start -1), and the records to tag deleted.
    struct PlannedRecord {
        unsigned long rowID;
        long start;
        long length;
        std::vector<TovikValue> keys;
    };
    struct Plan {
        std::vector<PlannedRecord> records;
        std::vector<long> trash;
        bool appendsFirst = false;  // on the disk before the tags
    };
    std::unique_ptr<Plan> mPlan;
};
