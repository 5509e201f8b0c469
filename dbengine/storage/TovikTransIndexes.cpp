// A stored table's indexes (TovikTrans.h): loading them, adding and
// dropping them, writing their files, and the kept key lookups and file
// searches that serve queries by a column.
#include "dbengine/storage/TovikTrans.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "dbengine/storage/TovikFileAccess.h"
#include "dbengine/storage/TovikIndex.h"
#include "dbengine/storage/TovikKeyCache.h"
#include "dbengine/storage/TovikKeyLookup.h"
#include "dbengine/storage/TovikStorage.h"
#include "dbengine/storage/TovikStream.h"
#include "dbengine/storage/TovikTableFiles.h"

namespace {

// A lookup of a column whose index waits in its file costs loading the
// index as well as testing every row: the file (or its key cache) is
// searched (FindRowsOnce) this many times before it is made.
const long kSearchesBeforeLookup = 16;
// The rows changed in the open transaction are each handed out by a search
// of the index file, so it serves only while they are this few.
const unsigned long kChangedRowsSearched = 256;

}  // namespace

bool TovikTrans::Covers(const TovikIndex* index, unsigned long columnID)
{
    const SimpleVector<unsigned long>& ids = index->GetColumnIDs();
    for (unsigned long i = 0; i < ids.count; ++i)
        if (ids.items[i] == columnID)
            return true;
    return false;
}

TovikIndex* TovikTrans::CoveringIndex(unsigned long columnID) const
{
    for (unsigned long i = 0; i < mIndexes.count; ++i)
        if (Covers(mIndexes.items[i], columnID))
            return mIndexes.items[i];
    return nullptr;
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

string TovikTrans::IndexFileName(const TovikIndex* index) const
{
    return ::IndexFileName(mName, index->GetName());
}

bool TovikTrans::CommitIndices(bool inPlace)
{
    bool ok = true;
    for (unsigned long n = 0; n < mIndexes.count; ++n)
        if (mIndexes.items[n]->IsChanged() && !SaveIndex(mIndexes.items[n], inPlace))
            ok = false;
    return ok;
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
