// A stored table: rows in a record file with its row-position map
// ("<name>.dat", "<name>.map"), each index in "<name>.<index>.idx". Every
// change (rows added, changed and deleted, indexes added and dropped) stays
// pending in memory until Commit writes it; Rollback discards it. Reads see
// the pending changes first, then the indexes, then the record file.
//
// Column 0 is the row-ID column "_rowid" (ID 0, an Integer NULL default);
// columns 1 to n are the columns list, which the schema fills. Row IDs are
// kept as unsigned words and read as Integers, so they run from 0 to
// kLargestRowID: a row ID beyond it would read as a negative number.
//
// The record file's 256-byte metadata block holds the last row ID and the
// last column ID used, in the host's byte order (the only integers of the
// engine's files that are not big-endian), then zeros; 0 means unknown and
// is recomputed at loading.
//
// What the files hold between commits:
// - An index file holds only committed rows: indexes follow pending changes
//   in memory, but are written only by Commit, each to "<file>.new" first,
//   flushed, then renamed over the old file (where the folder cannot
//   replace a file at once, the old one is deleted first); or, while the
//   journal or the marker has the indexes rebuilt after a crash, by
//   writing only what changed into the file itself (TovikIndex). At loading, a
//   ".new" file whose old file is gone takes its place, and any other one
//   is deleted. The schema's record file is replaced the same way.
// - While a commit writes rows, the marker "<name>.cmt" exists; when a crash
//   leaves it behind, the indexes are rebuilt from the records when the
//   table is loaded (RepairIndexes), since they may be older or newer than
//   the rows. The metadata is written before the rows, so row IDs a crash
//   leaves written are never handed out again.
// - Commit checks every write and flushes the files to the disk; a failure
//   is reported through the status.
// - Beside an index file of one column, of a host folder, may lie its key
//   cache (TovikKeyCache), made when the index file is written whole, when
//   appends outgrow the cache, and by the second reading of the whole
//   index file in a session; stamped anew after each write to the index
//   file, discarded before a record is rewritten in it.
//
// A table's files are exactly these names (TovikTableFiles.h), so no table
// ever takes another's files for its own.
//
// A table whose files would not open, read or be written, or show damage,
// or whose description in the schema shows damage, says so through
// ReadProblem whenever it is used, takes no changes, and writes nothing at a
// commit: it never passes for empty or unchanged.
//
// The table's part in a commit is in TovikTransCommit.cpp, in the order of
// its steps; its indexes and key lookups are in TovikTransIndexes.cpp.
#pragma once

#include <stdint.h>

#include <functional>
#include <memory>
#include <vector>

#include "Universal/QZString.h"
#include "Universal/SimpleVector.h"
#include "dbengine/storage/RowMap.h"
#include "dbengine/storage/TovikTable.h"

class TovikCommitJournal;
class TovikFileAccess;
class TovikIndex;
class TovikStatus;
class TovikStorage;

// One pending added or changed row.
struct TTChangedRow {
    TTChangedRow(unsigned long rowID, bool update) : rowID((uint32_t)rowID), update(update) {}
    ~TTChangedRow() { DeleteRowValues(values); }
    TTChangedRow(const TTChangedRow&) = delete;
    TTChangedRow& operator=(const TTChangedRow&) = delete;

    // The values become the given ones (moved or copied).
    void AddValues(TovikRow& given, bool takeOwnership);
    // Each given value replaces the one of its column ID, or is appended.
    void UpdateValues(TovikRow& given, bool takeOwnership);

    uint32_t rowID;
    // A stored row whose values change some columns; false for a row added
    // in the open transaction.
    bool update;
    // An added row's values; a changed row's changed columns, each once.
    TovikRow values;
};

// The name of column 0.
extern const char kRowIDColumnName[];  // "_rowid"
// The largest row ID, the largest Integer.
const uint32_t kLargestRowID = 0x7FFFFFFFu;

class TovikTrans : public TovikTable {
public:
    // Opens or creates the table's files and loads its metadata and its
    // indexes' column lists (LoadIndexes).
    TovikTrans(TovikFileAccess* fileAccess, const string& name);
    // With `newTable`, a new table that owns none of the files its name may
    // find: files left from an earlier table of the name are replaced at
    // the first commit. Without, a table the schema describes: its files
    // are opened, never made; a record file that is missing is damage
    // (FilesProblem names it), not an empty table.
    TovikTrans(TovikFileAccess* fileAccess, const string& name, bool newTable);
    // Discards pending changes (index files keep the last commit) and closes
    // the files.
    ~TovikTrans() override;

    // Reading the columns of a table whose description shows damage notes
    // it, so that a statement that only names them (and does not find
    // one) reports the damage too.
    long QtyColumns() const override
    {
        NoteDescriptionDamage();
        return (long)columns.count + 1;
    }
    const TovikColumnInfo* Column(long number) const override;
    long QtyRows() const override;
    void GetRowIDs(SimpleVector<unsigned long>& rowIDs) const override;
    bool GetValue(unsigned long rowID, long columnNumber, TovikValue& value) const override;
    long AddRow(TovikRow& values, bool takeOwnership) override;
    void UpdateRow(unsigned long rowID, TovikRow& values, bool takeOwnership) override;
    void DeleteRow(unsigned long rowID) override;
    bool AddIndex(const string& name, const SimpleVector<unsigned long>& columnIDs) override;
    void GetIndexNames(SimpleVector<string>& names) const override;
    const TovikKeyLookup* KeptKeyLookup(long columnNumber) const override;
    bool FindRowsOnce(long columnNumber, const TovikKeyRange& range, SimpleVector<unsigned long>& rowIDs) const override;
    virtual bool DropIndex(const string& name);

    bool GetValue(unsigned long rowID, long columnNumber, TovikValue& value, bool useIndexes) const;

    // Writes every pending change; false, with the status set, when a write
    // failed (the pending changes are gone either way). With a journal, the
    // step of a commit of the whole database (TovikDatabase::Commit) that
    // adds what it adds and holds back what it overwrites (NoteCommit
    // first, then NoteOverwrites and FinishCommit).
    bool Commit(TovikStatus* status, TovikCommitJournal* journal = nullptr);
    // Notes in the journal what the commit will change, before anything
    // changes; nothing for a table without work to commit.
    void NoteCommit(TovikCommitJournal& journal);
    // Notes the bytes the held-back writes will replace.
    void NoteOverwrites(TovikCommitJournal& journal) const;
    // Sets the gate of the table's files (TovikStream::SetGate) for its
    // step of a commit of the whole database, or removes it (an empty
    // one). True when that step changes no file but through the gate, so
    // the journal's notes can wait until a change reaches a file; false
    // when they must be written first.
    bool SetCommitGate(const std::function<bool()>& gate);
    // Makes the held-back writes and writes the changed indexes; false,
    // with the status set, when one failed.
    bool FinishCommit(TovikStatus* status);
    // A table dropped in the committed transaction: notes its files, which
    // SetAside then closes and renames aside, until the commit is done and
    // they are deleted.
    void NoteSetAside(TovikCommitJournal& journal);
    bool SetAside();
    // Rows, indexes or metadata to write.
    bool HasWorkToCommit() const;
    // The files could not be brought back to a committed state: the table
    // is used no more.
    void MarkUnwritten() { mWriteFailed = true; }
    void Rollback();
    // Rows added, changed or deleted; index changes do not count.
    bool HasChangesToCommit() const;
    // Closes the files and deletes them, index files too; false when one
    // could not be deleted.
    bool DeleteStorage();

    unsigned long NextUnusedRowID() const { return (uint32_t)(mLastRowIDUsed + 1); }
    unsigned long NextUnusedColumnID() const { return (uint32_t)(mLastColumnIDUsed + 1); }
    unsigned long LastRowIDUsed() const { return mLastRowIDUsed; }
    unsigned long LastColumnIDUsed() const { return mLastColumnIDUsed; }
    void SetLastRowIDUsed(unsigned long id) { mLastRowIDUsed = (uint32_t)id; }
    void SetLastColumnIDUsed(unsigned long id) { mLastColumnIDUsed = (uint32_t)id; }

    // True when the row ID is, or was in the open transaction, one of the
    // table's (so that no INSERT hands it out again).
    bool ContainsRow(unsigned long rowID) const;
    // True when the row is one of the table's rows as statements now see
    // them: not deleted, in the open transaction or before.
    bool HoldsRow(unsigned long rowID) const;
    // False when the row's stored record shows damage: the files list the
    // row but hold no live record of it, or its record cannot be read whole.
    // A row added in the open transaction has no record yet and reads.
    bool RowRecordReads(unsigned long rowID) const;
    // Damage kept the last listing of the rows (GetRowIDs) from seeing
    // every record: a row may be missing from it.
    bool RowsMayBeMissing() const;
    void CoerceToCorrectType(TovikValueWithID& value) const;
    // Where the keys an index takes for a row come from: the row's values
    // as they stand (pending changes first), the same for a row new to the
    // table (which no index file holds yet), or its committed values.
    enum KeysOf { kCurrentKeys, kNewRowKeys, kCommittedKeys };
    void AddRowToIndex(unsigned long rowID, unsigned long indexNumber, KeysOf keysOf = kCurrentKeys);
    void AddRowToIndices(unsigned long rowID, KeysOf keysOf = kCurrentKeys);
    void RemoveRowFromIndex(unsigned long rowID, unsigned long indexNumber);
    // Writes every changed index safely; false when one could not be. With
    // `inPlace`, where a crash has the indexes rebuilt, an index file is
    // brought up to date by writing only what changed.
    bool CommitIndices(bool inPlace = false);
    void LoadMetadata();
    bool SaveMetadata();

    // Rebuilds the indexes from the records when the last commit was cut
    // short (its marker remains): they may be older or newer than the rows;
    // or when an index file shows damage. Built from the committed rows and
    // written, they then take the open transaction's changes. Needs the
    // columns, so the loader calls it once it has set them; until then
    // reads do not use the indexes.
    void RepairIndexes();

    // True when the container can hold every file of a table of that name
    // (or, when `index` is not empty, of its index of that name) under names
    // of its own.
    static bool CanHoldFiles(const TovikFileAccess& fileAccess, const string& table, const string& index);

    // Why the table's files cannot give or take its rows (see above);
    // success when nothing stands in the way.
    TovikStatus FilesProblem() const;
    // The schema rows that describe the table show damage: its columns may
    // not be the ones its rows were written with, so it takes no statement,
    // as if its own files showed damage. `problem` is what statements that
    // use it report.
    void MarkDescriptionDamaged(const string& problem) { mDescriptionProblem = problem; }
    bool DescriptionDamaged() const { return !mDescriptionProblem.IsEmpty(); }

    // Made for a table created in the open transaction and not committed.
    bool IsNewTable() const { return mNewTable; }
    TovikFileAccess* FileAccess() const { return mFileAccess; }

    // True when the record file opened (or, for a new table, will be made).
    bool HasStorage() const { return mStorage != nullptr || mNewTable; }

protected:
    // `makeFiles`: a record file that is missing is made (a table not yet
    // described, the schema of a new database).
    TovikTrans(TovikFileAccess* fileAccess, const string& name, bool newTable, bool makeFiles);

public:
    // Columns 1 to n, owned, in column-number order.
    SimpleVector<TovikColumnInfo*> columns;

private:
    // The rows the maps of pending changes are sized for while empty.
    static constexpr long kPreparedRows = 1000;

    void NoteDescriptionDamage() const
    {
        if (!mDescriptionProblem.IsEmpty())
            NoteReadProblem(TovikStatus(kTEInternalSQLError, mDescriptionProblem));
    }
    // True when the index's columns include the column.
    static bool Covers(const TovikIndex* index, unsigned long columnID);
    // GetValue's work, inlined into both of its forms; without `pending`,
    // the committed value.
    bool ReadValue(unsigned long rowID, long columnNumber, TovikValue& value, bool useIndexes, bool pending) const;
    // Opens the record file and the map; the record file is made when it
    // is missing only with `makeFiles` (the map always: it is rebuilt from
    // the records).
    void OpenStorage(bool makeFiles);
    // Closes the files (flushing them); the table has no storage after.
    void CloseStorage();
    // Puts complete files written anew in place and deletes the others.
    void RecoverNewFiles();
    // Reads each index file's column list; the entries wait until a kept
    // lookup needs them (LoadAwaitedIndexes), and reads use the record file
    // meanwhile. Changes to the rows reach such an index as its pending
    // changes (TovikIndex).
    void LoadIndexes();
    // Loads the entries of every index awaiting them, rebuilding the indexes
    // when a file shows damage.
    void LoadAwaitedIndexes();
    // Before a commit writes rows: each index awaiting its entries that has
    // changes lays out how they go into its file; one that cannot is
    // loaded (LoadAwaitedIndexes).
    void PrepareIndexChanges();
    // The first index covering the column, or nil.
    TovikIndex* CoveringIndex(unsigned long columnID) const;
    bool SaveIndex(TovikIndex* index, bool inPlace);
    // Makes the key cache of an index of one column (TovikKeyCache).
    void MakeKeyCache(const TovikIndex* index);
    string IndexFileName(const TovikIndex* index) const;
    // True when `file` is one of the table's own files: its record file, map
    // or commit marker, an index file (`indexName`, when given, gets the
    // index's name; empty for the others), or any of these written anew.
    bool IsOwnFile(const string& file, string* indexName) const;
    // Deletes every file of the table's own (a new table's first commit).
    bool DeleteLeftoverFiles();
    // True when the files can be used; otherwise notes the problem for the
    // statement that uses the table.
    bool CheckFiles() const;
    // The storage shows damage, or a row ID past the last one handed out.
    bool FilesDamaged() const;
    void ForgetCache() const;
    // A change to the rows' order drops the lookups (other changes are
    // handed to them). None is made while the indexes await repair.
    void ForgetKeyLookups() const;
    void DropWornKeyLookups();
    bool Failed(TovikStatus* status, const char* what);

    TovikFileAccess* mFileAccess;  // not owned
    TovikStorage* mStorage;        // owned; null when the record file did not open
    RowMap<TTChangedRow*> mChangedRows;
    RowMap<char> mDeletedRows;
    SimpleVector<TovikIndex*> mIndexes;         // owned
    SimpleVector<TovikIndex*> mDroppedIndexes;  // owned
    uint32_t mLastRowIDUsed;
    uint32_t mLastColumnIDUsed;
    bool mNewTable;  // no files of its own yet
    bool mIndexesStale;  // a commit was cut short: RepairIndexes is due
    bool mWriteFailed;   // a commit could not write everything
    // The record file's length when the commit of the whole database began,
    // below which its writes are held back; -1 outside such a commit.
    long mCommitLength;
    // In a commit of the whole database, the changed indexes are written
    // once the journal holds what the commit overwrites (FinishCommit).
    bool mIndexesHeld;
    // The metadata the record file holds, when it could be read.
    bool mStoredMetadataKnown;
    uint32_t mStoredLastRowID;
    uint32_t mStoredLastColumnID;
    // Set by MarkDescriptionDamaged; empty while the description is whole.
    string mDescriptionProblem;
    // The files of a dropped table that SetAside renames.
    SimpleVector<string> mAsideFiles;
    // The row whose stored values are cached; kInvalidRowID for none.
    mutable unsigned long mCachedRowID;
    mutable TovikRow mCachedValues;
    // The row whose values were last read one by one, and how many were;
    // kInvalidRowID for none.
    static const int kPeeksPerRow = 2;
    mutable unsigned long mPeekedRowID;
    mutable int mPeeks;
    mutable std::vector<std::unique_ptr<TovikKeyLookup>> mKeyLookups;
    // Per column asked for: how often FindRowsOnce searched the index file
    // or its key cache for it, and whether KeptKeyLookup was asked for it.
    struct KeyAsks {
        long columnNumber;
        long searches;
        long fileReadings;  // searches that read the index file whole
        bool asked;
    };
    KeyAsks& AsksFor(long columnNumber) const;
    mutable std::vector<KeyAsks> mKeyAsks;
};
