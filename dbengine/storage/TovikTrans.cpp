#include "dbengine/storage/TovikTrans.h"

#include <string.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "dbengine/storage/TovikCommitJournal.h"
#include "dbengine/storage/TovikFileAccess.h"
#include "dbengine/storage/TovikIndex.h"
#include "dbengine/storage/TovikKeyCache.h"
#include "dbengine/storage/TovikKeyLookup.h"
#include "dbengine/storage/TovikStatus.h"
#include "dbengine/storage/TovikStorage.h"
#include "dbengine/storage/TovikStream.h"
#include "dbengine/storage/TovikTableFiles.h"

namespace {

const long kPreparedRows = 1000;

// A lookup of a column whose index waits in its file costs loading the
// index as well as testing every row: the file (or its key cache) is
// searched (FindRowsOnce) this many times before it is made.
const long kSearchesBeforeLookup = 16;
// The rows changed in the open transaction are each handed out by a search
// of the index file, so it serves only while they are this few.
const unsigned long kChangedRowsSearched = 256;

const TovikColumnInfo& RowIDColumn()
{
    static const TovikColumnInfo* column = [] {
        TovikColumnInfo* made = new TovikColumnInfo;
        made->name = string("_rowid");
        made->defaultValue.SetNull(kTypeInteger);
        made->columnID = 0;
        return made;
    }();
    return *column;
}

void CopyValues(TovikRow& to, TovikRow& from, bool takeOwnership)
{
    for (unsigned long i = 0; i < from.count; ++i)
        to.push_back(takeOwnership ? from.items[i] : new TovikValueWithID(*from.items[i]));
    if (takeOwnership)
        from.count = 0;
}

bool Covers(const TovikIndex* index, unsigned long columnID)
{
    const SimpleVector<unsigned long>& ids = index->GetColumnIDs();
    for (unsigned long i = 0; i < ids.count; ++i)
        if (ids.items[i] == columnID)
            return true;
    return false;
}

uint32_t HostWord(const char* bytes)
{
    uint32_t word;
    memcpy(&word, bytes, sizeof word);
    return word;
}

}  // namespace

void TTChangedRow::AddValues(TovikRow& given, bool takeOwnership)
{
    DeleteRowValues(values);
    CopyValues(values, given, takeOwnership);
}

void TTChangedRow::UpdateValues(TovikRow& given, bool takeOwnership)
{
    for (unsigned long i = 0; i < given.count; ++i) {
        const TovikValueWithID* value = given.items[i];
        unsigned long j = 0;
        while (j < values.count && values.items[j]->ColumnID() != value->ColumnID())
            ++j;
        if (j < values.count)
            *values.items[j] = *value;
        else
            values.push_back(new TovikValueWithID(*value));
    }
    if (takeOwnership)
        DeleteRowValues(given);
}

TovikTrans::TovikTrans(TovikFileAccess* fileAccess, const string& name) : TovikTrans(fileAccess, name, false) {}

TovikTrans::TovikTrans(TovikFileAccess* fileAccess, const string& name, bool newTable)
    : mFileAccess(fileAccess),
      mStorage(nullptr),
      mChangedRows(kPreparedRows),
      mDeletedRows(kPreparedRows),
      mLastRowIDUsed(0),
      mLastColumnIDUsed(0),
      mNewTable(newTable),
      mIndexesStale(false),
      mWriteFailed(false),
      mCommitLength(-1),
      mIndexesHeld(false),
      mStoredMetadataKnown(false),
      mStoredLastRowID(0),
      mStoredLastColumnID(0),
      mCachedRowID(kInvalidRowID),
      mPeekedRowID(kInvalidRowID),
      mPeeks(0)
{
    mName = name;
    mLastRowID = (uint32_t)kInvalidRowID;
    if (!mNewTable) {
        RecoverNewFiles();
        OpenStorage();
        LoadIndexes();
    }
    LoadMetadata();
    mLastRowID = mLastRowIDUsed;
    mIndexesStale = !mNewTable && mStorage &&
                    (mIndexesStale || mFileAccess->ContainsFile(mName + string(kCommitMarkerSuffix)));
}

TovikTrans::~TovikTrans()
{
    for (unsigned long i = 0; i < mChangedRows.count; ++i)
        delete mChangedRows.GetItem(mChangedRows.items[i]);
    mChangedRows.RemoveAll();
    for (unsigned long i = 0; i < mIndexes.count; ++i)
        delete mIndexes.items[i];
    for (unsigned long i = 0; i < mDroppedIndexes.count; ++i)
        delete mDroppedIndexes.items[i];
    for (unsigned long i = 0; i < columns.count; ++i)
        delete columns.items[i];
    DeleteRowValues(mCachedValues);
    delete mStorage;
}

void TovikTrans::OpenStorage()
{
    TovikStream* records = mFileAccess->OpenFile(mName + string(kRecordSuffix), true, false);
    if (!records)
        return;
    TovikStream* map = mFileAccess->OpenFile(mName + string(kMapSuffix), true, false);
    mStorage = new TovikStorage(records, map);
}

void TovikTrans::RecoverNewFiles()
{
    SimpleVector<string> names;
    mFileAccess->FindFiles(mName + string("."), names);
    // A file written anew whose old file is gone was complete before the
    // old one was deleted; any other new file may be cut short.
    for (unsigned long i = 0; i < names.count; ++i) {
        const string& file = names.items[i];
        if (!EndsWith(file, kNewSuffix) || !IsOwnFile(file, nullptr))
            continue;
        const string finalName = left(file, file.Length() - (long)strlen(kNewSuffix));
        // A key cache is put in place only complete, by its maker.
        if (mFileAccess->ContainsFile(finalName) || EndsWith(finalName, kKeyCacheSuffix))
            mFileAccess->DeleteFile(file);
        else
            mFileAccess->RenameFile(file, finalName);
    }
}

void TovikTrans::LoadIndexes()
{
    SimpleVector<string> names;
    const string prefix = mName + string(".");
    mFileAccess->FindFiles(prefix, names);
    for (unsigned long i = 0; i < names.count; ++i) {
        const string& file = names.items[i];
        string name;
        if (!EndsWith(file, kIndexSuffix) || !IsOwnFile(file, &name))
            continue;
        TovikStream* stream = mFileAccess->OpenFile(file, false, true);
        if (!stream)
            continue;
        SimpleVector<unsigned long> none;
        TovikIndex* index = new TovikIndex(none);
        index->SetName(name);
        // An index is built from the rows: a damaged file is built again.
        if (!index->ReadColumnIDs(stream))
            mIndexesStale = true;
        if (index->GetColumnIDs().count > 0)
            mIndexes.push_back(index);
        else
            delete index;
    }
}

void TovikTrans::PrepareIndexChanges()
{
    bool load = false;
    for (unsigned long i = 0; i < mIndexes.count; ++i) {
        TovikIndex* index = mIndexes.items[i];
        if (!index->AwaitsLoad() || !index->IsChanged() || index->CanSaveChanges())
            continue;
        TovikStream* stream = mFileAccess->OpenFile(IndexFileName(index), false, true);
        if (!stream || !index->PrepareChanges(stream))
            load = true;
    }
    if (load)
        LoadAwaitedIndexes();
}

void TovikTrans::LoadAwaitedIndexes()
{
    for (unsigned long i = 0; i < mIndexes.count; ++i) {
        TovikIndex* index = mIndexes.items[i];
        if (!index->AwaitsLoad())
            continue;
        TovikStream* stream = mFileAccess->OpenFile(IndexFileName(index), false, true);
        if (!stream || !index->LoadFromFile(stream))
            mIndexesStale = true;
    }
    RepairIndexes();
}

TovikIndex* TovikTrans::CoveringIndex(unsigned long columnID) const
{
    for (unsigned long i = 0; i < mIndexes.count; ++i)
        if (Covers(mIndexes.items[i], columnID))
            return mIndexes.items[i];
    return nullptr;
}

bool TovikTrans::IsOwnFile(const string& file, string* indexName) const
{
    return IsTableFile(*mFileAccess, mName, file, indexName);
}

bool TovikTrans::CanHoldFiles(const TovikFileAccess& fileAccess, const string& table, const string& index)
{
    // The longest names: a file written anew beside the old one. (An index
    // of a table with a period in its name is told by that table's record
    // file; only new tables are refused the period.)
    if (index.Length() > 0)
        return fileAccess.CanHoldName(table + string(".") + index + string(kIndexSuffix) + string(kNewSuffix));
    return table.Length() > 0 && !memchr(table.CString(), '.', (size_t)table.Length()) &&
           fileAccess.CanHoldName(table + string(kRecordSuffix) + string(kNewSuffix));
}

TovikStatus TovikTrans::FilesProblem() const
{
    const char* problem = nullptr;
    if (!mStorage && !mNewTable)
        problem = "Error: Unable to open the record file of table ";
    else if (mWriteFailed)
        problem = "Error: Unable to finish writing table ";
    else if (mStorage && mStorage->ReadFailed())
        problem = "Error: Unable to read table ";
    else if (mStorage && mStorage->IsDamaged())
        problem = "Error: Damaged files of table ";
    if (!problem)
        return TovikStatus();
    return TovikStatus(kTEInternalSQLError, string(problem) + mName + string("."));
}

bool TovikTrans::CheckFiles() const
{
    if ((mStorage || mNewTable) && !mWriteFailed && !(mStorage && (mStorage->ReadFailed() || mStorage->IsDamaged())))
        return true;
    NoteReadProblem(FilesProblem());
    return false;
}

void TovikTrans::RepairIndexes()
{
    if (!mIndexesStale || !mStorage)
        return;
    // Indexes are never built from files that cannot be read whole.
    SimpleVector<unsigned long> stored;
    const SimpleVector<unsigned long>& live = mStorage->LiveRowIDs();
    for (unsigned long i = 0; i < live.count; ++i)
        stored.push_back(live.items[i]);
    if (!CheckFiles())
        return;
    mIndexesStale = false;
    for (unsigned long n = 0; n < mIndexes.count; ++n) {
        TovikIndex* old = mIndexes.items[n];
        TovikIndex* index = new TovikIndex(old->GetColumnIDs());
        index->SetName(old->GetName());
        index->PresizeFor((long)stored.count);
        delete old;
        mIndexes.items[n] = index;
    }
    // Index files hold the committed rows only: they are built from those,
    // written, and then take the open transaction's changes, as the indexes
    // they replace had taken them.
    for (unsigned long i = 0; i < stored.count; ++i)
        for (unsigned long n = 0; n < mIndexes.count; ++n)
            AddRowToIndex(stored.items[i], n, kCommittedKeys);
    if (CommitIndices())
        mFileAccess->DeleteFile(mName + string(kCommitMarkerSuffix));
    // A changed row's entry goes and comes back, as UpdateRow made it: an
    // entry the file holds is never rewritten with other values.
    for (unsigned long i = 0; i < mDeletedRows.count; ++i)
        for (unsigned long n = 0; n < mIndexes.count; ++n)
            RemoveRowFromIndex(mDeletedRows.items[i], n);
    for (unsigned long i = 0; i < mChangedRows.count; ++i) {
        for (unsigned long n = 0; n < mIndexes.count; ++n) {
            RemoveRowFromIndex(mChangedRows.items[i], n);
            AddRowToIndex(mChangedRows.items[i], n);
        }
    }
}

const TovikColumnInfo* TovikTrans::Column(long number) const
{
    if (number == 0)
        return &RowIDColumn();
    if (number < 0 || (unsigned long)number > columns.count)
        return nullptr;
    return columns.items[number - 1];
}

void TovikTrans::LoadMetadata()
{
    mLastRowIDUsed = 0;
    mLastColumnIDUsed = 0;
    string block;
    mStoredMetadataKnown = false;
    if (mStorage && mStorage->ReadMetadata(&block) && block.Length() >= TovikStorage::kMetadataSize) {
        mLastRowIDUsed = HostWord(block.CString());
        mLastColumnIDUsed = HostWord(block.CString() + 4);
        // Only a block of the two words and zeros is left as it is.
        const char* rest = block.CString() + 8;
        mStoredMetadataKnown = rest[0] == 0 && !memcmp(rest, rest + 1, TovikStorage::kMetadataSize - 9);
        mStoredLastRowID = mLastRowIDUsed;
        mStoredLastColumnID = mLastColumnIDUsed;
    }
    if (mLastRowIDUsed == 0) {
        SimpleVector<unsigned long> rowIDs;
        GetRowIDs(rowIDs);
        for (unsigned long i = 0; i < rowIDs.count; ++i)
            if ((uint32_t)rowIDs.items[i] > mLastRowIDUsed)
                mLastRowIDUsed = (uint32_t)rowIDs.items[i];
    }
    if (mLastColumnIDUsed == 0) {
        for (unsigned long i = 0; i < columns.count; ++i)
            if (columns.items[i]->columnID > mLastColumnIDUsed)
                mLastColumnIDUsed = columns.items[i]->columnID;
    }
}

bool TovikTrans::SaveMetadata()
{
    if (!mStorage)
        return true;
    if (mStoredMetadataKnown && mStoredLastRowID == mLastRowIDUsed && mStoredLastColumnID == mLastColumnIDUsed)
        return true;
    char block[8];
    memcpy(block, &mLastRowIDUsed, 4);
    memcpy(block + 4, &mLastColumnIDUsed, 4);
    if (!mStorage->WriteMetadata(StringFromBytes(block, sizeof block, kEncodingUnknown)))
        return false;
    mStoredMetadataKnown = true;
    mStoredLastRowID = mLastRowIDUsed;
    mStoredLastColumnID = mLastColumnIDUsed;
    return true;
}

void TovikTrans::CoerceToCorrectType(TovikValueWithID& value) const
{
    if (value.ColumnID() == 0)
        return;
    for (unsigned long i = 0; i < columns.count; ++i) {
        if (columns.items[i]->columnID == value.ColumnID()) {
            value.CoerceToType(columns.items[i]->defaultValue.GetType());
            return;
        }
    }
}

void TovikTrans::ForgetKeyLookups() const
{
    mKeyLookups.clear();
    mKeyAsks.clear();
}

void TovikTrans::DropWornKeyLookups()
{
    // Asked for before, it is built again at the next query that wants it.
    for (size_t i = mKeyLookups.size(); i-- > 0;)
        if (mKeyLookups[i]->WornOut())
            mKeyLookups.erase(mKeyLookups.begin() + (long)i);
}

TovikTrans::KeyAsks& TovikTrans::AsksFor(long columnNumber) const
{
    for (KeyAsks& asks : mKeyAsks)
        if (asks.columnNumber == columnNumber)
            return asks;
    mKeyAsks.push_back(KeyAsks{columnNumber, 0, 0, false});
    return mKeyAsks.back();
}

const TovikKeyLookup* TovikTrans::KeptKeyLookup(long columnNumber) const
{
    if (mIndexesStale || columnNumber < 1 || (unsigned long)columnNumber > columns.count)
        return nullptr;
    const TovikIndex* index = CoveringIndex(columns.items[columnNumber - 1]->columnID);
    if (!index)
        return nullptr;
    for (const std::unique_ptr<TovikKeyLookup>& lookup : mKeyLookups)
        if (lookup->ColumnNumber() == columnNumber)
            return lookup.get();
    // Making one costs about as much as testing every row once, so it is
    // made when asked for a second time; from then on it follows the
    // changes (AddRow, UpdateRow, DeleteRow) until a commit moves records
    // or a rollback, which drop it. While the index waits in its file,
    // FindRowsOnce searches the file instead, until it has done so often
    // enough to pay for loading the index too.
    KeyAsks& asks = AsksFor(columnNumber);
    if (!asks.asked && asks.searches < kSearchesBeforeLookup) {
        asks.asked = true;
        return nullptr;
    }
    // Made from the index entries, read from the file first.
    const_cast<TovikTrans*>(this)->LoadAwaitedIndexes();
    if (mIndexesStale)
        return nullptr;
    mKeyLookups.emplace_back(new TovikKeyLookup(*this, columnNumber));
    return mKeyLookups.back().get();
}

bool TovikTrans::FindRowsOnce(long columnNumber, const TovikKeyRange& range, SimpleVector<unsigned long>& rowIDs) const
{
    // Once the index entries are in memory, or the file was searched for
    // the column often enough, the kept lookup serves; so does it while
    // many rows are changed.
    if (mIndexesStale || !mStorage || columnNumber < 1 || (unsigned long)columnNumber > columns.count ||
        mChangedRows.count + mDeletedRows.count > kChangedRowsSearched || !CheckFiles())
        return false;
    const TovikIndex* index = CoveringIndex(columns.items[columnNumber - 1]->columnID);
    if (!index || !index->AwaitsLoad())
        return false;
    KeyAsks& asks = AsksFor(columnNumber);
    if (asks.searches >= kSearchesBeforeLookup)
        return false;
    // The index file names every committed row with its committed value:
    // the rows that can qualify are read from it without keeping its
    // entries, through its key cache where that serves. Every row changed
    // in the open transaction may qualify now, and one deleted cannot. The
    // stored ones are put in the table's row order, which is the order of
    // their records in the record file; the rows added follow, as the table
    // lists them.
    SimpleVector<unsigned long> found;
    const unsigned long columnID = columns.items[columnNumber - 1]->columnID;
    const string file = IndexFileName(index);
    const string cache = ::KeyCacheFileName(mName, index->GetName());
    const TovikKeyCache::Search cached = index->GetColumnIDs().count == 1
                                             ? TovikKeyCache::FindRows(*mFileAccess, file, cache, columnID, range, found)
                                             : TovikKeyCache::kTooMany;
    if (cached != TovikKeyCache::kFound) {
        TovikStream* stream = mFileAccess->OpenFile(file, false, true);
        if (!stream || !TovikIndex::FindInFile(stream, columnID, range, found))
            return false;
        // The second reading of the whole file pays for a cache that
        // spares the next ones.
        if (++asks.fileReadings == 2 && cached == TovikKeyCache::kUnusable)
            TovikKeyCache::Make(*mFileAccess, file, cache, columnID);
    }
    const bool changes = HasChangesToCommit();
    std::vector<std::pair<long, unsigned long>> placed;  // (record start, row ID)
    placed.reserve(found.count);
    for (unsigned long i = 0; i < found.count; ++i) {
        if (changes && (mDeletedRows.FindNode(found.items[i]) || mChangedRows.FindNode(found.items[i])))
            continue;
        long position = -1;
        if (!mStorage->FindPosition(found.items[i], &position))
            return false;
        placed.push_back(std::make_pair(position, found.items[i]));
    }
    ForgetCache();
    // A changed row counts where its live record is, as a walk of the file
    // finds it; a row without one is not listed.
    for (unsigned long i = 0; i < mChangedRows.count; ++i) {
        const TTChangedRow* row = mChangedRows.GetItem(mChangedRows.items[i]);
        long position = -1;
        if (row && row->update && !mDeletedRows.FindNode(row->rowID) &&
            mStorage->FindPosition(row->rowID, &position) && mStorage->GoToRowID(row->rowID, true) &&
            mStorage->GetRecordStart() == position)
            placed.push_back(std::make_pair(position, (unsigned long)row->rowID));
    }
    std::sort(placed.begin(), placed.end());
    placed.erase(std::unique(placed.begin(), placed.end()), placed.end());
    // Each must be the row's live record, as a walk of the file finds it.
    for (const std::pair<long, unsigned long>& row : placed)
        if (!mStorage->GoToRowID(row.second, true) || mStorage->GetRecordStart() != row.first)
            return false;
    rowIDs.count = 0;
    for (const std::pair<long, unsigned long>& row : placed)
        rowIDs.push_back(row.second);
    for (unsigned long i = 0; i < mChangedRows.count; ++i) {
        const TTChangedRow* row = mChangedRows.GetItem(mChangedRows.items[i]);
        if (row && !row->update && !mDeletedRows.FindNode(row->rowID))
            rowIDs.push_back(row->rowID);
    }
    ++asks.searches;
    return true;
}

bool TovikTrans::ContainsRow(unsigned long rowID) const
{
    CheckFiles();
    if (mChangedRows.FindNode(rowID))
        return true;
    TovikValue unused;
    for (unsigned long i = 0; !mIndexesStale && i < mIndexes.count; ++i)
        if (!mIndexes.items[i]->AwaitsLoad() && Covers(mIndexes.items[i], 0) &&
            mIndexes.items[i]->GetColumnValue(rowID, 0, unused))
            return true;
    ForgetCache();
    return mStorage && mStorage->GoToRowID(rowID, false);
}

void TovikTrans::ForgetCache() const
{
    // Without a cached row the values were emptied when it went.
    if (mCachedRowID == kInvalidRowID)
        return;
    mCachedRowID = kInvalidRowID;
    // The value objects stay for the next record read to fill again. Each
    // is emptied and tagged with column ID 0, which names no column of the
    // table, so that a read that fills none of them leaves nothing of this
    // row: the columns read then give their default values, as before.
    for (unsigned long i = 0; i < mCachedValues.count; ++i) {
        mCachedValues.items[i]->SetNull(kTypeNone);
        mCachedValues.items[i]->SetColumnID(0);
    }
}

// Inline: a scan reads every value through GetValue, one call deep.
inline bool TovikTrans::ReadValue(unsigned long rowID,
                                  long columnNumber,
                                  TovikValue& value,
                                  bool useIndexes,
                                  bool pending) const
{
    if (columnNumber < 0 || (unsigned long)columnNumber > columns.count)
        return false;
    CheckFiles();
    if (columnNumber == 0) {
        value.SetInteger((long)rowID);
        return true;
    }
    const TovikColumnInfo* column = columns.items[columnNumber - 1];
    const unsigned long id = column->columnID;
    // (Most reads come while no row is changed: the lookup is spared.)
    if (TTChangedRow* changed = pending && mChangedRows.count > 0 ? mChangedRows.GetItem(rowID) : nullptr) {
        for (unsigned long i = 0; i < changed->values.count; ++i) {
            if (changed->values.items[i]->ColumnID() == id) {
                value = *changed->values.items[i];
                return true;
            }
        }
        // A column an added row leaves out reads as it will once committed
        // (a record without the column gives its default), with or without
        // an index, whose key is read here too.
        if (!changed->update) {
            value = column->defaultValue;
            return true;
        }
    }
    if (useIndexes && !mIndexesStale)
        for (unsigned long i = 0; i < mIndexes.count; ++i)
            if (!mIndexes.items[i]->AwaitsLoad() && mIndexes.items[i]->GetColumnValue(rowID, id, value))
                return true;
    if (rowID != mCachedRowID) {
        ForgetCache();
        if (!mStorage || !mStorage->GoToRowID(rowID, false))
            return false;
        // A scan mostly reads one or two columns of each row: the first two
        // values read of a row are each taken from its record alone, and a
        // third has the record decoded whole and kept for the rest.
        if (rowID != mPeekedRowID) {
            mPeekedRowID = rowID;
            mPeeks = 0;
        }
        bool found = false;
        if (mPeeks < kPeeksPerRow && id != 0 && mStorage->ReadRecordValue(id, value, &found)) {
            ++mPeeks;
            if (found)
                value.CoerceToType(column->defaultValue.GetType());
            else
                value = column->defaultValue;
            return true;
        }
        mStorage->ReadRecordValues(mCachedValues);
        mCachedRowID = rowID;
    }
    for (unsigned long i = 0; i < mCachedValues.count; ++i) {
        if (mCachedValues.items[i]->ColumnID() == id) {
            TovikValue stored = *mCachedValues.items[i];
            stored.CoerceToType(column->defaultValue.GetType());
            value = stored;
            return true;
        }
    }
    value = column->defaultValue;
    return true;
}

bool TovikTrans::GetValue(unsigned long rowID, long columnNumber, TovikValue& value) const
{
    return ReadValue(rowID, columnNumber, value, true, true);
}

bool TovikTrans::GetValue(unsigned long rowID, long columnNumber, TovikValue& value, bool useIndexes) const
{
    return ReadValue(rowID, columnNumber, value, useIndexes, true);
}

void TovikTrans::GetRowIDs(SimpleVector<unsigned long>& rowIDs) const
{
    rowIDs.count = 0;
    if (mStorage) {
        ForgetCache();
        const SimpleVector<unsigned long>& live = mStorage->LiveRowIDs();
        const bool deletions = mDeletedRows.count > 0;
        for (unsigned long i = 0; i < live.count; ++i)
            if (!deletions || !mDeletedRows.FindNode(live.items[i]))
                rowIDs.push_back(live.items[i]);
    }
    for (unsigned long i = 0; i < mChangedRows.count; ++i) {
        const TTChangedRow* row = mChangedRows.GetItem(mChangedRows.items[i]);
        if (row && !row->update && !mDeletedRows.FindNode(row->rowID))
            rowIDs.push_back(row->rowID);
    }
    // After the walk, which finds damage the opening could not.
    CheckFiles();
}

long TovikTrans::QtyRows() const
{
    CheckFiles();
    return (mStorage ? mStorage->QtyRows() : 0) + mChangedRows.Count();
}

long TovikTrans::AddRow(TovikRow& values, bool takeOwnership)
{
    if (!CheckFiles()) {
        if (takeOwnership)
            DeleteRowValues(values);
        return -1;
    }
    TovikRow own;
    CopyValues(own, values, takeOwnership);
    unsigned long rowID = NextUnusedRowID();
    bool explicitID = false;
    for (unsigned long i = 0; i < own.count; ++i) {
        CoerceToCorrectType(*own.items[i]);
        if (own.items[i]->ColumnID() == 0) {
            rowID = (uint32_t)own.items[i]->GetInteger();
            explicitID = true;
        }
    }
    if ((explicitID && ContainsRow(rowID)) || rowID == kInvalidRowID) {
        DeleteRowValues(own);
        return -1;
    }
    TTChangedRow* row = new TTChangedRow(rowID, false);
    row->AddValues(own, true);
    mChangedRows.SetItem(rowID, row);
    WidenBinsForRows(mChangedRows);
    AddRowToIndices(rowID, kNewRowKeys);
    if ((uint32_t)rowID > mLastRowIDUsed)
        mLastRowIDUsed = (uint32_t)rowID;
    mLastRowID = (uint32_t)rowID;
    // A row deleted earlier in the transaction and added again stays
    // unlisted until the commit (GetRowIDs).
    const bool listed = !mDeletedRows.FindNode(rowID);
    for (const std::unique_ptr<TovikKeyLookup>& lookup : mKeyLookups) {
        if (listed)
            lookup->RowAdded(*this, rowID);
        else
            lookup->RowDeleted(rowID);
    }
    DropWornKeyLookups();
    return (long)rowID;
}

void TovikTrans::UpdateRow(unsigned long rowID, TovikRow& values, bool takeOwnership)
{
    if (!CheckFiles()) {
        if (takeOwnership)
            DeleteRowValues(values);
        return;
    }
    SimpleVector<unsigned long> affected;
    for (unsigned long n = 0; n < mIndexes.count; ++n) {
        for (unsigned long i = 0; i < values.count; ++i) {
            if (Covers(mIndexes.items[n], values.items[i]->ColumnID())) {
                affected.push_back(n);
                RemoveRowFromIndex(rowID, n);
                break;
            }
        }
    }
    if (rowID == mCachedRowID)
        ForgetCache();
    TovikRow own;
    CopyValues(own, values, takeOwnership);
    SimpleVector<unsigned long> changedIDs;
    for (unsigned long i = 0; i < own.count; ++i) {
        CoerceToCorrectType(*own.items[i]);
        changedIDs.push_back(own.items[i]->ColumnID());
    }
    if (TTChangedRow* row = mChangedRows.GetItem(rowID)) {
        row->UpdateValues(own, true);
    } else {
        row = new TTChangedRow(rowID, true);
        row->AddValues(own, true);
        mChangedRows.SetItem(rowID, row);
        WidenBinsForRows(mChangedRows);
    }
    for (unsigned long i = 0; i < affected.count; ++i)
        AddRowToIndex(rowID, affected.items[i]);
    // Only the lookups of the columns given see a new value.
    for (const std::unique_ptr<TovikKeyLookup>& lookup : mKeyLookups) {
        const unsigned long id = columns.items[lookup->ColumnNumber() - 1]->columnID;
        for (unsigned long i = 0; i < changedIDs.count; ++i) {
            if (changedIDs.items[i] == id) {
                lookup->RowChanged(*this, rowID);
                break;
            }
        }
    }
    DropWornKeyLookups();
}

void TovikTrans::DeleteRow(unsigned long rowID)
{
    if (!CheckFiles())
        return;
    for (const std::unique_ptr<TovikKeyLookup>& lookup : mKeyLookups)
        lookup->RowDeleted(rowID);
    if (!mDeletedRows.FindNode(rowID)) {
        mDeletedRows.SetItem(rowID, 1);
        WidenBinsForRows(mDeletedRows);
    }
    if (TTChangedRow* row = mChangedRows.GetItem(rowID)) {
        mChangedRows.RemoveItem(rowID);
        delete row;
    }
    for (unsigned long n = 0; n < mIndexes.count; ++n)
        RemoveRowFromIndex(rowID, n);
}

void TovikTrans::AddRowToIndex(unsigned long rowID, unsigned long indexNumber, KeysOf keysOf)
{
    TovikIndex* index = mIndexes.items[indexNumber];
    const SimpleVector<unsigned long>& ids = index->GetColumnIDs();
    TovikKeyList keys;
    for (unsigned long i = 0; i < ids.count; ++i) {
        TovikValue* key = new TovikValue;
        if (!ReadValue(rowID, FindColumnNumber(ids.items[i]), *key, false, keysOf != kCommittedKeys))
            key->SetNull(kTypeNone);
        keys.push_back(key);
    }
    if (keysOf == kNewRowKeys)
        index->AddNewRow(keys, rowID);
    else
        index->Add(keys, rowID);
    for (unsigned long i = 0; i < keys.count; ++i)
        delete keys.items[i];
}

void TovikTrans::AddRowToIndices(unsigned long rowID, KeysOf keysOf)
{
    for (unsigned long n = 0; n < mIndexes.count; ++n)
        AddRowToIndex(rowID, n, keysOf);
}

void TovikTrans::RemoveRowFromIndex(unsigned long rowID, unsigned long indexNumber)
{
    TovikKeyList none;
    mIndexes.items[indexNumber]->Delete(none, rowID);
}

bool TovikTrans::AddIndex(const string& name, const SimpleVector<unsigned long>& columnIDs)
{
    for (unsigned long i = 0; i < columnIDs.count; ++i)
        if (FindColumnNumber(columnIDs.items[i]) < 0)
            return false;
    TovikIndex* index = new TovikIndex(columnIDs);
    index->SetName(name);
    mIndexes.push_back(index);
    SimpleVector<unsigned long> rowIDs;
    GetRowIDs(rowIDs);
    index->PresizeFor((long)rowIDs.count);
    for (unsigned long i = 0; i < rowIDs.count; ++i)
        AddRowToIndex(rowIDs.items[i], mIndexes.count - 1);
    return true;
}

bool TovikTrans::DropIndex(const string& name)
{
    for (unsigned long n = 0; n < mIndexes.count; ++n) {
        if (mIndexes.items[n]->GetName().Compare(name) == 0) {
            mDroppedIndexes.push_back(mIndexes.items[n]);
            mIndexes.deleteIdx(n);
            return true;
        }
    }
    return false;
}

void TovikTrans::GetIndexNames(SimpleVector<string>& names) const
{
    names.resize(0);
    for (unsigned long n = 0; n < mIndexes.count; ++n)
        names.push_back(mIndexes.items[n]->GetName());
}

bool TovikTrans::HasChangesToCommit() const
{
    return mChangedRows.count > 0 || mDeletedRows.count > 0;
}

string TovikTrans::IndexFileName(const TovikIndex* index) const
{
    return ::IndexFileName(mName, index->GetName());
}

bool TovikTrans::SaveIndex(TovikIndex* index, bool inPlace)
{
    const string file = IndexFileName(index);
    const string cache = ::KeyCacheFileName(mName, index->GetName());
    if (inPlace && index->CanSaveChanges() && mFileAccess->ContainsFile(file)) {
        // Records appended and tagged leave the key cache true, once
        // stamped with the file as it is then; a record rewritten with
        // other values would not: the cache goes first.
        TovikFileStamp before;
        const bool stamped = !index->RewritesInPlace() && mFileAccess->FileStamp(file, &before);
        if (!stamped && !TovikKeyCache::Discard(*mFileAccess, cache))
            return false;
        TovikStream* stream = mFileAccess->OpenFile(file, false, false);
        if (!stream || !index->SaveChanges(stream))
            return false;
        // A cache outgrown by what was appended is made anew, and so is
        // one for a file that at least doubled: either costs about as much
        // as the appends did, all told.
        TovikFileStamp after;
        const TovikKeyCache::Stamping stamping =
            stamped ? TovikKeyCache::Restamp(*mFileAccess, file, cache, before) : TovikKeyCache::kNotServed;
        if (stamping == TovikKeyCache::kOutgrown ||
            (stamping == TovikKeyCache::kNotServed && stamped && mFileAccess->FileStamp(file, &after) &&
             after.length >= 2 * before.length))
            MakeKeyCache(index);
        return true;
    }
    // Written whole, an index first reads the entries its file holds.
    if (index->AwaitsLoad()) {
        TovikStream* stream = mFileAccess->OpenFile(file, false, true);
        if (!stream || !index->LoadFromFile(stream))
            return false;
    }
    const string fresh = file + string(kNewSuffix);
    mFileAccess->DeleteFile(fresh);
    TovikStream* stream = mFileAccess->OpenFile(fresh, true, false);
    // Written whole and flushed before it takes the old file's place.
    if (!stream || !index->SaveToFile(stream) || !mFileAccess->RenameFile(fresh, file))
        return false;
    // A cache of the file it replaced serves no more.
    MakeKeyCache(index);
    return true;
}

void TovikTrans::MakeKeyCache(const TovikIndex* index)
{
    const string cache = ::KeyCacheFileName(mName, index->GetName());
    // One that could not be made anew is stale: it goes.
    if ((index->GetColumnIDs().count != 1 ||
         !TovikKeyCache::Make(*mFileAccess, IndexFileName(index), cache, index->GetColumnIDs().items[0])) &&
        mFileAccess->ContainsFile(cache))
        mFileAccess->DeleteFile(cache);
}

bool TovikTrans::CommitIndices(bool inPlace)
{
    bool ok = true;
    for (unsigned long n = 0; n < mIndexes.count; ++n)
        if (mIndexes.items[n]->IsChanged() && !SaveIndex(mIndexes.items[n], inPlace))
            ok = false;
    return ok;
}

bool TovikTrans::DeleteLeftoverFiles()
{
    SimpleVector<string> names;
    mFileAccess->FindFiles(mName + string("."), names);
    bool ok = true;
    for (unsigned long i = 0; i < names.count; ++i)
        if (IsOwnFile(names.items[i], nullptr) && !mFileAccess->DeleteFile(names.items[i]))
            ok = false;
    return ok;
}

bool TovikTrans::Failed(TovikStatus* status, const char* what)
{
    if (status)
        *status = TovikStatus(kTEInternalSQLError, string("Unable to write ") + string(what) + string(" of table ") +
                                                       mName + string("."));
    return false;
}

bool TovikTrans::HasWorkToCommit() const
{
    if (HasChangesToCommit() || mNewTable || mDroppedIndexes.count > 0)
        return true;
    for (unsigned long n = 0; n < mIndexes.count; ++n)
        if (mIndexes.items[n]->IsChanged())
            return true;
    return !mStoredMetadataKnown || mStoredLastRowID != mLastRowIDUsed || mStoredLastColumnID != mLastColumnIDUsed;
}

void TovikTrans::NoteCommit(TovikCommitJournal& journal)
{
    mCommitLength = -1;
    if (FilesProblem().State() != kTEStateSuccess || !HasWorkToCommit())
        return;
    // Before any note: an index that must be loaded to take its changes
    // may be found damaged and built again.
    PrepareIndexChanges();
    if (mNewTable) {
        journal.NoteNewTable(mName);
    } else if (mStorage) {
        mCommitLength = mStorage->FileLength();
        journal.NoteLength(TableFileName(mName, kRecordSuffix), mCommitLength);
        if (HasChangesToCommit())
            journal.NoteDerived(TableFileName(mName, kMapSuffix));
        for (unsigned long n = 0; n < mIndexes.count; ++n) {
            const string file = IndexFileName(mIndexes.items[n]);
            if (mIndexes.items[n]->IsChanged() && !mFileAccess->ContainsFile(file))
                journal.NoteMade(file);
        }
        for (unsigned long n = 0; n < mDroppedIndexes.count; ++n) {
            const TovikIndex* dropped = mDroppedIndexes.items[n];
            for (const string& file : {IndexFileName(dropped), ::KeyCacheFileName(mName, dropped->GetName())})
                if (mFileAccess->ContainsFile(file))
                    journal.NoteDeleteAfter(file);
        }
    }
    if (mIndexes.count > 0 || mDroppedIndexes.count > 0)
        journal.NoteIndexes(mName);
}

void TovikTrans::NoteOverwrites(TovikCommitJournal& journal) const
{
    if (!mStorage)
        return;
    const string file = TableFileName(mName, kRecordSuffix);
    for (const TovikStorage::HeldWrite& held : mStorage->HeldWrites())
        journal.NoteOverwrite(file, held.offset, mStorage->HeldBytesBefore(held), held.length);
}

bool TovikTrans::SetCommitGate(const std::function<bool()>& gate)
{
    // A new table's first commit deletes and makes files, and indexes due
    // for repair are written whole, before any row.
    if (gate && (mNewTable || mIndexesStale))
        return false;
    return !mStorage || mStorage->SetGate(gate);
}

bool TovikTrans::FinishCommit(TovikStatus* status)
{
    if (mStorage && mCommitLength >= 0) {
        mCommitLength = -1;
        const bool written = mStorage->WriteHeldWrites() && mStorage->FlushToDisk();
        ForgetCache();
        if (!written) {
            mWriteFailed = true;
            return Failed(status, "the rows");
        }
    }
    if (!mIndexesHeld)
        return true;
    mIndexesHeld = false;
    if (CommitIndices(true))
        return true;
    mWriteFailed = true;
    ForgetKeyLookups();
    return Failed(status, "an index");
}

void TovikTrans::NoteSetAside(TovikCommitJournal& journal)
{
    mAsideFiles.resize(0);
    SimpleVector<string> names;
    mFileAccess->FindFiles(mName + string("."), names);
    // Files written anew are left: whoever takes the name next deletes
    // them, and the table needs them back only when they are complete.
    for (unsigned long i = 0; i < names.count; ++i) {
        if (!IsOwnFile(names.items[i], nullptr) || EndsWith(names.items[i], kNewSuffix))
            continue;
        journal.NoteSetAside(names.items[i], names.items[i] + string(kAsideSuffix));
        mAsideFiles.push_back(names.items[i]);
    }
}

void TovikTrans::CloseStorage()
{
    ForgetKeyLookups();
    ForgetCache();
    delete mStorage;
    mStorage = nullptr;
}

bool TovikTrans::SetAside()
{
    CloseStorage();
    bool ok = true;
    for (unsigned long i = 0; i < mAsideFiles.count; ++i)
        ok = mFileAccess->RenameFile(mAsideFiles.items[i], mAsideFiles.items[i] + string(kAsideSuffix)) && ok;
    return ok;
}

bool TovikTrans::Commit(TovikStatus* status, TovikCommitJournal* journal)
{
    RepairIndexes();
    // Files that cannot be used are not written; changes meant for them are
    // reported lost.
    if (!CheckFiles()) {
        const bool changes = HasChangesToCommit();
        Rollback();
        if (changes && status)
            *status = FilesProblem();
        return !changes;
    }
    // Indexes are made ready to take their changes before any row is
    // written: one built again is built from the committed rows.
    PrepareIndexChanges();
    // Nothing to write: the files are left alone.
    if (!HasWorkToCommit()) {
        ForgetCache();
        return true;
    }
    bool ok = true;
    if (mNewTable) {
        // Files a former table of this name left behind are not this table's.
        if (!DeleteLeftoverFiles())
            ok = Failed(status, "the files");
        mNewTable = false;
        OpenStorage();
        if (!mStorage)
            ok = Failed(status, "the record file");
    }
    // In a commit of the whole database, what lies in the file now is held
    // until the journal keeps a copy of what will replace it; the journal
    // also rebuilds the indexes of a commit it undoes, so no marker is
    // needed.
    if (journal && mStorage && mCommitLength >= 0)
        mStorage->HoldOverwrites(mCommitLength);
    const long movedBefore = mStorage ? mStorage->MovedRecords() : 0;
    const string marker = mName + string(kCommitMarkerSuffix);
    bool marked = false;
    if (!journal && mStorage && mIndexes.count > 0 && HasChangesToCommit()) {
        // Flushed before the first row is written: a crash from here on
        // leaves it, and the indexes are rebuilt.
        TovikStream* stream = mFileAccess->OpenFile(marker, true, false);
        marked = stream && stream->FlushToDisk();
        if (stream && !stream->Close())
            marked = false;
        delete stream;
        if (!marked)
            ok = Failed(status, "the commit marker");
    }
    // The row IDs are known now; written before the rows, so that a crash
    // among the rows never hands out their IDs again.
    if (ok && !SaveMetadata())
        ok = Failed(status, "the metadata");
    ForgetCache();
    for (unsigned long i = 0; i < mChangedRows.count; ++i) {
        TTChangedRow* row = mChangedRows.GetItem(mChangedRows.items[i]);
        if (!row || !mStorage || !ok)
            continue;
        if (row->update) {
            if (mStorage->GoToRowID(row->rowID, true) && !mStorage->UpdateRecord(row->values))
                ok = Failed(status, "a row");
        } else if (!mStorage->AddNewRecord(row->rowID, row->values)) {
            ok = Failed(status, "a row");
        }
    }
    for (unsigned long i = 0; i < mChangedRows.count; ++i)
        delete mChangedRows.GetItem(mChangedRows.items[i]);
    mChangedRows.Presize(kPreparedRows);
    for (unsigned long i = 0; ok && mStorage && i < mDeletedRows.count; ++i)
        if (mStorage->GoToRowID(mDeletedRows.items[i], true) && !mStorage->DeleteRecord())
            ok = Failed(status, "a deletion");
    mDeletedRows.Presize(kPreparedRows);
    // The journal deletes them once the commit is done.
    for (unsigned long i = 0; i < mDroppedIndexes.count; ++i) {
        const string file = IndexFileName(mDroppedIndexes.items[i]);
        if (!journal && ok && mFileAccess->ContainsFile(file) && !mFileAccess->DeleteFile(file))
            ok = Failed(status, "an index");
        // A cache left behind would serve no other file.
        const string cache = ::KeyCacheFileName(mName, mDroppedIndexes.items[i]->GetName());
        if (!journal && ok && mFileAccess->ContainsFile(cache))
            mFileAccess->DeleteFile(cache);
        delete mDroppedIndexes.items[i];
    }
    mDroppedIndexes.resize(0);
    // In a commit of the whole database, FinishCommit flushes, once the held
    // writes are made.
    if (ok && mStorage && !(journal && mCommitLength >= 0) && !mStorage->FlushToDisk())
        ok = Failed(status, "the rows");
    // Changes are written into an index file in place only where a crash
    // midway has the indexes rebuilt: under the journal or the marker. In a
    // commit of the whole database they wait for FinishCommit, after the
    // journal's last notes: only the writes to the record file, which
    // wait for the journal's notes (SetCommitGate), and the map's "Drty"
    // tag come first.
    mIndexesHeld = ok && journal != nullptr;
    if (ok && !journal && !CommitIndices(marked))
        ok = Failed(status, "an index");
    // Left in place after a failure, so that the next opening rebuilds the
    // indexes from whatever rows reached the file.
    if (ok && marked && !mFileAccess->DeleteFile(marker))
        ok = Failed(status, "the commit marker");
    ForgetCache();
    // What the files hold is no longer known, nor do the indexes in memory
    // match them: the table is used no more until it is loaded again.
    if (!ok)
        mWriteFailed = true;
    // The rows keep their order unless a record moved to the end of the
    // file, where the committed rows are listed from now on.
    if (!ok || !mStorage || mStorage->MovedRecords() != movedBefore)
        ForgetKeyLookups();
    return ok;
}

void TovikTrans::Rollback()
{
    ForgetKeyLookups();
    while (mDroppedIndexes.count > 0) {
        mIndexes.push_back(mDroppedIndexes.items[0]);
        mDroppedIndexes.deleteIdx(0);
    }
    // An index whose entries wait in its file is what the file holds again;
    // the others take the stored rows back below.
    for (unsigned long n = 0; n < mIndexes.count; ++n)
        mIndexes.items[n]->DropPendingChanges();
    SimpleVector<unsigned long> restore;
    for (unsigned long i = 0; i < mChangedRows.count; ++i) {
        TTChangedRow* row = mChangedRows.GetItem(mChangedRows.items[i]);
        if (!row)
            continue;
        if (row->update)
            restore.push_back(row->rowID);
        else
            for (unsigned long n = 0; n < mIndexes.count; ++n)
                if (!mIndexes.items[n]->AwaitsLoad())
                    RemoveRowFromIndex(row->rowID, n);
        delete row;
    }
    for (unsigned long i = 0; i < mDeletedRows.count; ++i)
        restore.push_back(mDeletedRows.items[i]);
    mChangedRows.Presize(kPreparedRows);
    mDeletedRows.Presize(kPreparedRows);
    ForgetCache();
    LoadMetadata();
    // Only rows the record file holds go back into the indexes: a row added
    // and deleted in the transaction has no entry to restore.
    for (unsigned long i = 0; i < restore.count; ++i) {
        ForgetCache();
        if (mStorage && mStorage->GoToRowID(restore.items[i], true))
            for (unsigned long n = 0; n < mIndexes.count; ++n)
                if (!mIndexes.items[n]->AwaitsLoad())
                    AddRowToIndex(restore.items[i], n);
    }
    ForgetCache();
}

bool TovikTrans::DeleteStorage()
{
    CloseStorage();
    bool ok = true;
    const string files[] = {mName + string(kRecordSuffix), mName + string(kMapSuffix)};
    for (const string& file : files)
        if (mFileAccess->ContainsFile(file) && !mFileAccess->DeleteFile(file))
            ok = false;
    for (unsigned long n = 0; n < mIndexes.count; ++n) {
        const string file = IndexFileName(mIndexes.items[n]);
        if (mFileAccess->ContainsFile(file) && !mFileAccess->DeleteFile(file))
            ok = false;
        const string cache = ::KeyCacheFileName(mName, mIndexes.items[n]->GetName());
        if (mFileAccess->ContainsFile(cache) && !mFileAccess->DeleteFile(cache))
            ok = false;
    }
    return ok;
}
