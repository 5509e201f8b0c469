#include "dbengine/storage/TovikTrans.h"

#include <string.h>

#include <memory>

#include "dbengine/storage/TovikFileAccess.h"
#include "dbengine/storage/TovikIndex.h"
#include "dbengine/storage/TovikKeyLookup.h"
#include "dbengine/storage/TovikStatus.h"
#include "dbengine/storage/TovikStorage.h"
#include "dbengine/storage/TovikStream.h"
#include "dbengine/storage/TovikTableFiles.h"

const char kRowIDColumnName[] = "_rowid";

namespace {

const TovikColumnInfo& RowIDColumn()
{
    static const TovikColumnInfo* column = [] {
        TovikColumnInfo* made = new TovikColumnInfo;
        made->name = string(kRowIDColumnName);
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

TovikTrans::TovikTrans(TovikFileAccess* fileAccess, const string& name) : TovikTrans(fileAccess, name, false, true) {}

TovikTrans::TovikTrans(TovikFileAccess* fileAccess, const string& name, bool newTable)
    : TovikTrans(fileAccess, name, newTable, false)
{
}

TovikTrans::TovikTrans(TovikFileAccess* fileAccess, const string& name, bool newTable, bool makeFiles)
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
        OpenStorage(makeFiles);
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

void TovikTrans::OpenStorage(bool makeFiles)
{
    TovikStream* records = mFileAccess->OpenFile(mName + string(kRecordSuffix), makeFiles, false);
    if (!records)
        return;
    TovikStream* map = mFileAccess->OpenFile(mName + string(kMapSuffix), true, false);
    mStorage = new TovikStorage(records, map);
}

void TovikTrans::CloseStorage()
{
    ForgetKeyLookups();
    ForgetCache();
    delete mStorage;
    mStorage = nullptr;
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
    if (DescriptionDamaged())
        return TovikStatus(kTEInternalSQLError, mDescriptionProblem);
    const char* problem = nullptr;
    const string records = mName + string(kRecordSuffix);
    // Lost, or never made: the table's rows are not where its files say.
    if (!mStorage && !mNewTable && mFileAccess && mFileAccess->GetFolder() && !mFileAccess->ContainsFile(records))
        return TovikStatus(kTEInternalSQLError, string("Error: The file ") + records + string(" of table ") + mName +
                                                    string(" is missing."));
    if (!mStorage && !mNewTable)
        problem = "Error: Unable to open the record file of table ";
    else if (mWriteFailed)
        problem = "Error: Unable to finish writing table ";
    else if (mStorage && mStorage->ReadFailed())
        problem = "Error: Unable to read table ";
    else if (FilesDamaged())
        problem = "Error: Damaged files of table ";
    if (!problem)
        return TovikStatus();
    return TovikStatus(kTEInternalSQLError, string(problem) + mName + string("."));
}

bool TovikTrans::FilesDamaged() const
{
    // Every row ID the files hold was handed out, so none passes the last
    // one: a last row ID below a row's would hand that row's ID out again,
    // and the new row would take the old one's place.
    return mStorage && (mStorage->IsDamaged() || mStorage->LargestRowIDSeen() > mLastRowIDUsed);
}

bool TovikTrans::CheckFiles() const
{
    if ((mStorage || mNewTable) && !mWriteFailed && !(mStorage && mStorage->ReadFailed()) && !FilesDamaged() &&
        !DescriptionDamaged())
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
    NoteDescriptionDamage();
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
    // Without one, the last row ID is the largest the files hold, deleted
    // records and the map's listings of them included, so that no later
    // reading finds a row past it. (Walked here, not through GetRowIDs,
    // whose check of the files would judge them against a last row ID of 0.)
    if (mLastRowIDUsed == 0 && mStorage) {
        ForgetCache();
        mStorage->LiveRowIDs();
        mLastRowIDUsed = (uint32_t)mStorage->LargestRowIDSeen();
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

bool TovikTrans::HoldsRow(unsigned long rowID) const
{
    CheckFiles();
    // A row deleted and added again in the transaction is not listed
    // before the commit (GetRowIDs).
    if (mDeletedRows.count > 0 && mDeletedRows.FindNode(rowID))
        return false;
    if (const TTChangedRow* changed = mChangedRows.count > 0 ? mChangedRows.GetItem(rowID) : nullptr)
        if (!changed->update)
            return true;
    ForgetCache();
    return mStorage && mStorage->GoToRowID(rowID, true);
}

bool TovikTrans::RowsMayBeMissing() const
{
    return mStorage && mStorage->WalkStoppedShort();
}

bool TovikTrans::RowRecordReads(unsigned long rowID) const
{
    const TTChangedRow* changed = mChangedRows.count > 0 ? mChangedRows.GetItem(rowID) : nullptr;
    if (changed && !changed->update)
        return true;
    if (!mStorage)
        return false;
    ForgetCache();
    TovikRow values;
    const bool read = mStorage->GoToRowID(rowID, true) && mStorage->ReadRecordValues(values);
    DeleteRowValues(values);
    return read;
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
    // An ID handed out must be past every row the files hold, the ones no
    // statement has read yet too.
    if (!explicitID && mStorage) {
        mStorage->LargestRowID();
        if (!CheckFiles()) {
            DeleteRowValues(own);
            return -1;
        }
    }
    // An ID handed out past the largest would read as a negative number.
    if ((explicitID && ContainsRow(rowID)) || (!explicitID && rowID > kLargestRowID) || rowID == kInvalidRowID) {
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
