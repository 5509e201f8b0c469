#include "dbengine/storage/TovikIndex.h"

#include <string.h>

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "Universal/ByteOrder.h"
#include "dbengine/storage/TovikIndexFileReader.h"
#include "dbengine/storage/TovikKeyLookup.h"
#include "dbengine/storage/TovikRecordBody.h"
#include "dbengine/storage/TovikScatteredWrites.h"
#include "dbengine/storage/TovikStorage.h"
#include "dbengine/storage/TovikStream.h"

namespace {

const char kDeletedTag[] = "Trsh";

// The usual index record: a live entry holding one Integer of a column
// whose ID takes one byte, or such a record tagged deleted.
const long kPlainRecord = TovikStorage::kHeaderSize + 7;

// Four bytes as they lie in memory, read as one word of this machine.
constexpr uint32_t Word(unsigned char a, unsigned char b, unsigned char c, unsigned char d)
{
    return (uint32_t)a | (uint32_t)b << 8 | (uint32_t)c << 16 | (uint32_t)d << 24;
}
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "Word reads bytes in little-endian order");

// What a usual record holds, checked word by word: a search reads about a
// million of them.
struct PlainRecordShape {
    explicit PlainRecordShape(unsigned long columnID)
        : shape(Word(1, (unsigned char)columnID, (unsigned char)kTypeInteger, 0))
    {
    }
    // Nonzero for any record but a live usual one; one test for both.
    uint32_t Other(const unsigned char* p) const
    {
        uint32_t tag, bodyLength, head;
        memcpy(&tag, p, 4);
        memcpy(&bodyLength, p + 8, 4);
        memcpy(&head, p + TovikStorage::kHeaderSize, 4);
        return (tag ^ kLive) | (bodyLength ^ kBodyLength) | ((head & kFirstThree) ^ shape);
    }
    // The same, zero for a usual record tagged deleted too: the smaller of
    // the tag's differences from the two tags is zero only for one of them.
    uint32_t OtherOrDeleted(const unsigned char* p) const
    {
        uint32_t tag, bodyLength, head;
        memcpy(&tag, p, 4);
        memcpy(&bodyLength, p + 8, 4);
        memcpy(&head, p + TovikStorage::kHeaderSize, 4);
        const uint32_t live = tag ^ kLive, deleted = tag ^ kDeleted;
        return (live < deleted ? live : deleted) | (bodyLength ^ kBodyLength) | ((head & kFirstThree) ^ shape);
    }
    static constexpr uint32_t kLive = Word('R', 'c', 'S', 't');
    static constexpr uint32_t kDeleted = Word('T', 'r', 's', 'h');
    static constexpr uint32_t kBodyLength = Word(0, 0, 0, 7);
    static constexpr uint32_t kFirstThree = Word(0xFF, 0xFF, 0xFF, 0);
    const uint32_t shape;
};

// Whether a usual record's value lies in the range: values from low to
// high, taken as the distance above low. A range of one value compares the
// bytes as they lie, unturned.
struct ValueInRange {
    explicit ValueInRange(const TovikKeyRange& range)
        : low((uint32_t)range.low), span((uint32_t)range.high - (uint32_t)range.low)
    {
        nstorelong(reinterpret_cast<unsigned char*>(&stored), low);
    }
    uint32_t operator()(const unsigned char* p, bool single) const
    {
        uint32_t raw;
        memcpy(&raw, p + TovikStorage::kHeaderSize + 3, 4);
        if (single)
            return raw == stored;
        return __builtin_bswap32(raw) - low <= span;
    }
    const uint32_t low;
    const uint32_t span;
    uint32_t stored;  // low as the file holds it
};

// The loops below run a million times a search, each in a function of its
// own that lies within one aligned block of code: where a loop's jumps cross
// a page of code, a binary translator (as runs this 32-bit code on 64-bit
// machines) can no longer chain them and the loop runs several times
// slower. Each function is smaller than its alignment.
#define QZ_TIGHT_LOOP __attribute__((noinline, aligned(1024)))

// Reads groups of eight usual records outside the range from `p` on, none
// starting after `last`, without a branch between them; returns at the
// first group that holds a record of another form or one in the range
// (which the caller reads record by record), or where fewer than a group
// remain. The groups take records tagged deleted too when `kDeleted` (a
// test more per record, for files where deletions are scattered).
template <bool kSingle, bool kDeleted>
QZ_TIGHT_LOOP const unsigned char* SkipGroups(const unsigned char* p,
                                              const unsigned char* last,
                                              const PlainRecordShape& plain,
                                              const ValueInRange& inRange)
{
    const long kGroup = 8;
    for (; last - p >= (kGroup - 1) * kPlainRecord; p += kGroup * kPlainRecord) {
        uint32_t other = 0, found = 0;
#pragma GCC unroll 8
        for (long i = 0; i < kGroup; ++i) {
            other |= kDeleted ? plain.OtherOrDeleted(p + i * kPlainRecord) : plain.Other(p + i * kPlainRecord);
            found |= inRange(p + i * kPlainRecord, kSingle);
        }
        if (__builtin_expect((other | found) != 0, 0))
            break;
    }
    return p;
}

// Reads the run of usual records from `p` on, none starting after `last`,
// adding each live entry's row whose value lies in the range; returns where
// the run ends: at the first record of another form, which the caller reads
// the general way (and so judges), or past `last`. Record by record, until
// a stretch of records that groups can take suggests that more follow
// (SkipGroups, taking deleted records too when the stretch held one).
QZ_TIGHT_LOOP const unsigned char* SkimPlainRecords(const unsigned char* p,
                                                    const unsigned char* last,
                                                    unsigned long columnID,
                                                    const TovikKeyRange& range,
                                                    SimpleVector<unsigned long>& rowIDs)
{
    const long kStretch = 32;
    const PlainRecordShape plain(columnID);
    const ValueInRange inRange(range);
    const bool any = range.low <= range.high;
    // An empty range is taken as one value: whatever matches it adds nothing.
    const bool single = range.low >= range.high;
    long stretch = 0;
    bool deletedInStretch = false;
    while (p <= last) {
        if (stretch >= kStretch) {
            if (deletedInStretch)
                p = single ? SkipGroups<true, true>(p, last, plain, inRange)
                           : SkipGroups<false, true>(p, last, plain, inRange);
            else
                p = single ? SkipGroups<true, false>(p, last, plain, inRange)
                           : SkipGroups<false, false>(p, last, plain, inRange);
            stretch = 0;
            deletedInStretch = false;
            if (p > last)
                break;
        }
        const uint32_t other = plain.Other(p);
        const uint32_t found = inRange(p, single);
        if ((other | found) == 0) {
            ++stretch;
        } else if (other != 0) {
            uint32_t tag, bodyLength;
            memcpy(&tag, p, 4);
            memcpy(&bodyLength, p + 8, 4);
            if (tag != PlainRecordShape::kDeleted || bodyLength != PlainRecordShape::kBodyLength)
                break;
            // Deleted: groups that take deleted records could have taken
            // it, unless its value lies in the range.
            if (plain.OtherOrDeleted(p) == 0 && !found) {
                ++stretch;
                deletedInStretch = true;
            } else {
                stretch = 0;
                deletedInStretch = false;
            }
        } else {
            stretch = 0;
            deletedInStretch = false;
            const unsigned long rowID = nloadlong(p + 4);
            if (any && rowID != kInvalidRowID)
                rowIDs.push_back(rowID);
        }
        p += kPlainRecord;
    }
    return p;
}

// The writes of a commit into an index file as it is: records appended at
// its end in one write, records rewritten in place keeping their length
// (their body length says so; spare bytes after the values stay as they
// were), and "Trsh" tags. A crash among them has the indexes rebuilt, so
// the ones in place are made in the order of their places in the file.
class IndexFileWrites {
public:
    explicit IndexFileWrites(long fileLength) : mFileLength(fileLength), mAppendsFirst(false) {}

    // The appended records reach the disk before any write in place.
    void PutAppendsFirst(bool first) { mAppendsFirst = first; }

    // Appends a record of the prepared values for the row; its start.
    long Append(unsigned long rowID, const TovikRow& prepared)
    {
        const long start = End();
        Encode(rowID, TovikStorage::kHeaderSize + CalcSchemaAndDataSize(prepared), prepared, mAppended);
        return start;
    }
    // Just past the last record appended.
    long End() const { return mFileLength + (long)mAppended.size(); }
    void Rewrite(long start, long length, unsigned long rowID, const TovikRow& prepared)
    {
        mRecord.clear();
        Encode(rowID, length, prepared, mRecord);
        mInPlace.Add(start, mRecord.data(), TovikStorage::kHeaderSize + CalcSchemaAndDataSize(prepared));
    }
    void Tag(long start) { mInPlace.Add(start, kDeletedTag, 4); }
    // Makes the writes and flushes the file; takes the stream and closes
    // it. False when one failed.
    bool WriteTo(TovikStream* file)
    {
        std::unique_ptr<TovikStream> owned(file);
        bool ok = mAppended.empty() ||
                  (file->SeekFromStart(mFileLength) && file->WriteData(mAppended.data(), (long)mAppended.size()) &&
                   (!mAppendsFirst || file->FlushToDisk()));
        return ok && mInPlace.WriteTo(*file) && file->FlushToDisk();
    }

private:
    // A record `length` bytes long, its body the prepared values, onto the
    // end of `bytes`.
    static void Encode(unsigned long rowID, long length, const TovikRow& prepared, std::vector<unsigned char>& bytes)
    {
        const size_t at = bytes.size();
        bytes.resize(at + (size_t)length);
        unsigned char* out = bytes.data() + at;
        memcpy(out, "RcSt", 4);
        nstorelong(out + 4, (uint32_t)rowID);
        nstorelong(out + 8, (uint32_t)(length - TovikStorage::kHeaderSize));
        WriteRecordBody(out + TovikStorage::kHeaderSize, prepared);
    }

    const long mFileLength;
    bool mAppendsFirst;
    std::vector<unsigned char> mAppended;
    std::vector<unsigned char> mRecord;
    TovikScatteredWrites mInPlace;
};

}  // namespace

TovikIndexEntry::~TovikIndexEntry()
{
    for (unsigned long i = 0; i < values.count; ++i)
        delete values.items[i];
}

TovikIndex::TovikIndex(const SimpleVector<unsigned long>& columnIDs)
    : mGaps(0),
      mEntriesByRowID(1000),
      mVacantNodes(0),
      mChanged(true),
      mAwaitsLoad(false),
      mFileKnown(false),
      mFileLength(0),
      mPlaceholderStart(-1),
      mDeadBytes(0)
{
    for (unsigned long i = 0; i < columnIDs.count; ++i)
        mColumnIDs.push_back(columnIDs.items[i]);
}

TovikIndex::~TovikIndex()
{
    for (unsigned long i = 0; i < mEntries.count; ++i)
        delete mEntries.items[i];
}

TovikIndexEntry* TovikIndex::NewEntry(unsigned long rowID)
{
    TovikIndexEntry* entry = new TovikIndexEntry();
    entry->rowID = rowID;
    entry->slot = mEntries.count;
    mEntries.push_back(entry);
    // A row deleted earlier takes its vacant node back, without listing the
    // row a second time.
    if (RowMap<TovikIndexEntry*>::Node* node = mEntriesByRowID.FindNode(rowID)) {
        node->item = entry;
        --mVacantNodes;
    } else {
        mEntriesByRowID.SetItem(rowID, entry);
        WidenBinsForRows(mEntriesByRowID);
    }
    return entry;
}

void TovikIndex::AddPending(const TovikKeyList* keys, unsigned long rowID, bool newRow)
{
    mPending.push_back(PendingChange{rowID, keys == nullptr, newRow, std::vector<TovikValue>()});
    if (keys)
        for (unsigned long i = 0; i < keys->count; ++i)
            mPending.back().keys.push_back(*keys->items[i]);
    mPlan.reset();
    mChanged = true;
}

void TovikIndex::ApplyPending()
{
    std::vector<PendingChange> pending;
    pending.swap(mPending);
    mPlan.reset();
    TovikKeyList keys;
    for (PendingChange& change : pending) {
        keys.count = 0;
        for (TovikValue& key : change.keys)
            keys.push_back(&key);
        if (change.removal)
            Delete(keys, change.rowID);
        else
            Add(keys, change.rowID);
    }
}

void TovikIndex::DropPendingChanges()
{
    std::vector<PendingChange>().swap(mPending);
    mPlan.reset();
    if (mAwaitsLoad)
        mChanged = false;
}

void TovikIndex::AddNewRow(const TovikKeyList& keys, unsigned long rowID)
{
    if (mAwaitsLoad)
        AddPending(&keys, rowID, true);
    else
        Add(keys, rowID);
}

void TovikIndex::Add(const TovikKeyList& keys, unsigned long rowID)
{
    if (mAwaitsLoad) {
        AddPending(&keys, rowID, false);
        return;
    }
    TovikIndexEntry* entry = mEntriesByRowID.GetItem(rowID);
    if (!entry) {
        entry = NewEntry(rowID);
    } else if (entry->fileStart >= 0 && !entry->rewrite) {
        entry->rewrite = true;
        mRewrites.push_back(rowID);
    }
    for (unsigned long i = 0; i < keys.count; ++i) {
        if (i < entry->values.count)
            *entry->values.items[i] = *keys.items[i];
        else
            entry->values.push_back(new TovikValue(*keys.items[i]));
    }
    mChanged = true;
}

void TovikIndex::Delete(const TovikKeyList&, unsigned long rowID)
{
    if (mAwaitsLoad) {
        AddPending(nullptr, rowID, false);
        return;
    }
    RowMap<TovikIndexEntry*>::Node* node = mEntriesByRowID.FindNode(rowID);
    if (!node || !node->item)
        return;
    mEntries.items[node->item->slot] = nullptr;
    ++mGaps;
    if (node->item->fileStart >= 0) {
        mTrashStarts.push_back(node->item->fileStart);
        mDeadBytes += node->item->fileEnd - node->item->fileStart;
    }
    delete node->item;
    // The row's node stays, vacant: taking the row out of the map's row list
    // would move every row ID listed after it, for each deleted row.
    node->item = nullptr;
    ++mVacantNodes;
    mChanged = true;
    if (mGaps > 64 && mGaps * 2 > mEntries.count)
        CloseGaps();
    if (mVacantNodes > 64 && mVacantNodes * 2 > (unsigned long)mEntriesByRowID.Count())
        DropVacantNodes();
}

void TovikIndex::DropVacantNodes()
{
    mEntriesByRowID.Presize(mEntriesByRowID.Count() - (long)mVacantNodes);
    for (unsigned long i = 0; i < mEntries.count; ++i) {
        if (TovikIndexEntry* entry = mEntries.items[i]) {
            mEntriesByRowID.SetItem(entry->rowID, entry);
            WidenBinsForRows(mEntriesByRowID);
        }
    }
    mVacantNodes = 0;
}

void TovikIndex::CloseGaps() const
{
    if (mGaps == 0)
        return;
    unsigned long kept = 0;
    for (unsigned long i = 0; i < mEntries.count; ++i) {
        if (TovikIndexEntry* entry = mEntries.items[i]) {
            entry->slot = kept;
            mEntries.items[kept++] = entry;
        }
    }
    mEntries.count = kept;
    mGaps = 0;
}

bool TovikIndex::GetColumnValue(unsigned long rowID,
                                unsigned long columnID,
                                TovikValue& value) const
{
    unsigned long position = 0;
    while (position < mColumnIDs.count && mColumnIDs.items[position] != columnID)
        ++position;
    if (position == mColumnIDs.count)
        return false;
    const TovikIndexEntry* entry = mEntriesByRowID.GetItem(rowID);
    // An entry loaded from a damaged file may hold fewer values.
    if (!entry || position >= entry->values.count)
        return false;
    value = *entry->values.items[position];
    return true;
}

bool TovikIndex::LoadFromFile(TovikStream* file)
{
    // An index reads its file once from the start: it needs no row
    // positions.
    TovikStorage storage(file, nullptr, false);
    TovikRow values;
    ForgetFile();
    mAwaitsLoad = false;
    // A record that does not read whole, or holds types no record holds, is
    // passed over: its values are not known and could not be saved again.
    if (storage.GoToFirstRecord() && storage.ReadRecordValues(values) &&
        HoldsOnlyStoredTypes(values) && values.count > 0) {
        mColumnIDs.resize(0);
        for (unsigned long i = 0; i < values.count; ++i)
            mColumnIDs.push_back(values.items[i]->ColumnID());
        // Records of one index are about equally long: one bin size for all.
        const long first = storage.GetRecordEnd() - storage.GetRecordStart();
        PresizeFor(first > 0 ? (storage.FileLength() - TovikStorage::kMetadataSize) / first : 0);
        bool known = true;
        long liveBytes = 0;
        do {
            unsigned long rowID = storage.GetRowID();
            const long start = storage.GetRecordStart(), end = storage.GetRecordEnd();
            if (rowID == kInvalidRowID) {
                known = known && mPlaceholderStart < 0;
                mPlaceholderStart = start;
                liveBytes += end - start;
                continue;
            }
            if (mEntriesByRowID.GetItem(rowID) || !storage.ReadRecordValues(values) ||
                !HoldsOnlyStoredTypes(values)) {
                known = false;
                continue;
            }
            TovikIndexEntry* entry = NewEntry(rowID);
            for (unsigned long i = 0; i < values.count; ++i)
                entry->values.push_back(new TovikValue(*values.items[i]));
            entry->fileStart = start;
            entry->fileEnd = end;
            liveBytes += end - start;
        } while (storage.NextRecord());
        mChanged = false;
        mFileLength = storage.FileLength();
        mDeadBytes = mFileLength - TovikStorage::kMetadataSize - liveBytes;
        mFileKnown = known && !storage.IsDamaged() && !storage.ReadFailed();
    }
    DeleteRowValues(values);
    // What changed while the entries waited in the file.
    ApplyPending();
    return !storage.IsDamaged() && !storage.ReadFailed();
}

bool TovikIndex::ReadColumnIDs(TovikStream* file)
{
    TovikStorage storage(file, nullptr, false);
    TovikRow values;
    if (storage.GoToFirstRecord() && storage.ReadRecordValues(values) && HoldsOnlyStoredTypes(values) &&
        values.count > 0) {
        mColumnIDs.resize(0);
        for (unsigned long i = 0; i < values.count; ++i)
            mColumnIDs.push_back(values.items[i]->ColumnID());
        mAwaitsLoad = true;
        mChanged = false;
        mFileLength = storage.FileLength();
        mPlaceholderStart = storage.GetRowID() == kInvalidRowID ? storage.GetRecordStart() : -1;
    }
    DeleteRowValues(values);
    return !storage.IsDamaged() && !storage.ReadFailed();
}

bool TovikIndex::FindInFile(TovikStream* file,
                            unsigned long columnID,
                            const TovikKeyRange& range,
                            SimpleVector<unsigned long>& rowIDs,
                            long from)
{
    std::unique_ptr<TovikStream> owned(file);
    rowIDs.count = 0;
    if (from < 0)
        from = TovikStorage::kMetadataSize;
    TovikIndexFileReader reader(file, from);
    if (reader.Length() < 0 || from < TovikStorage::kMetadataSize)
        return false;
    const bool plainColumn = columnID < 0xFF;
    long at = from;
    while (at < reader.Length()) {
        if (plainColumn && at >= reader.HeldFrom() && reader.HeldTo() - at >= kPlainRecord) {
            const unsigned char* const first = reader.At(at);
            at += (long)(SkimPlainRecords(first, reader.At(reader.HeldTo() - kPlainRecord), columnID, range, rowIDs) -
                         first);
            if (at >= reader.Length())
                break;
        }
        TovikIndexFileReader::Header header;
        bool entry = false, integer = false;
        long value = 0;
        if (!reader.ReadEntry(at, columnID, &header, &entry, &integer, &value))
            return false;
        if (entry && (!integer || (value >= range.low && value <= range.high)))
            rowIDs.push_back(header.rowID);
        at = header.end;
    }
    return true;
}

void TovikIndex::ForgetFile()
{
    mFileKnown = false;
    mFileLength = 0;
    mPlaceholderStart = -1;
    mDeadBytes = 0;
    mTrashStarts.clear();
    mRewrites.clear();
    for (unsigned long i = 0; i < mEntries.count; ++i) {
        if (TovikIndexEntry* entry = mEntries.items[i]) {
            entry->fileStart = entry->fileEnd = -1;
            entry->rewrite = false;
        }
    }
}

void TovikIndex::MakePrepared(TovikRow& prepared) const
{
    for (unsigned long i = 0; i < mColumnIDs.count; ++i) {
        TovikValueWithID* value = new TovikValueWithID();
        value->SetInteger(0);
        value->SetColumnID(mColumnIDs.items[i]);
        prepared.push_back(value);
    }
}

void TovikIndex::FillPrepared(const TovikKeyList& values, TovikRow& prepared)
{
    for (unsigned long i = 0; i < prepared.count && i < values.count; ++i)
        static_cast<TovikValue&>(*prepared.items[i]) = *values.items[i];
}

bool TovikIndex::CanSaveChanges() const
{
    if (mAwaitsLoad)
        return mPlan != nullptr;
    CloseGaps();
    if (!mFileKnown || mEntries.count == 0)
        return false;
    const long liveBytes = mFileLength - TovikStorage::kMetadataSize - mDeadBytes;
    if (mDeadBytes > liveBytes + 64 * 1024)
        return false;
    TovikRow prepared;
    MakePrepared(prepared);
    bool fits = true;
    for (unsigned long rowID : mRewrites) {
        const TovikIndexEntry* entry = mEntriesByRowID.GetItem(rowID);
        if (!entry || !entry->rewrite || entry->fileStart < 0)
            continue;
        FillPrepared(entry->values, prepared);
        const long body = CalcSchemaAndDataSize(prepared);
        if (body < 0 || TovikStorage::kHeaderSize + body > entry->fileEnd - entry->fileStart) {
            fits = false;
            break;
        }
    }
    DeleteRowValues(prepared);
    return fits;
}

bool TovikIndex::RewritesInPlace() const
{
    if (mAwaitsLoad) {
        if (mPlan)
            for (const PlannedRecord& record : mPlan->records)
                if (record.start >= 0)
                    return true;
        return false;
    }
    for (unsigned long rowID : mRewrites) {
        const TovikIndexEntry* entry = mEntriesByRowID.GetItem(rowID);
        if (entry && entry->rewrite && entry->fileStart >= 0)
            return true;
    }
    return false;
}

bool TovikIndex::SaveChanges(TovikStream* file)
{
    if (mAwaitsLoad)
        return SavePlanned(file);
    CloseGaps();
    TovikRow prepared;
    MakePrepared(prepared);
    IndexFileWrites writes(mFileLength);
    // New entries come last in the entry order: appended in one write.
    unsigned long firstNew = mEntries.count;
    while (firstNew > 0 && mEntries.items[firstNew - 1]->fileStart < 0)
        --firstNew;
    // A live record is all that tells an opening which columns the index
    // has: when every record the file holds is to be tagged deleted (the
    // placeholder of an empty index among them), the new ones are on the
    // disk first, so that a power cut never leaves none.
    writes.PutAppendsFirst(firstNew == 0 && (mPlaceholderStart >= 0 || !mTrashStarts.empty()));
    for (unsigned long e = firstNew; e < mEntries.count; ++e) {
        TovikIndexEntry* entry = mEntries.items[e];
        FillPrepared(entry->values, prepared);
        entry->fileStart = writes.Append(entry->rowID, prepared);
        entry->fileEnd = writes.End();
    }
    // Changed entries in place, keeping their record's length.
    for (unsigned long rowID : mRewrites) {
        TovikIndexEntry* entry = mEntriesByRowID.GetItem(rowID);
        if (!entry || !entry->rewrite)
            continue;
        entry->rewrite = false;
        if (entry->fileStart < 0)
            continue;
        FillPrepared(entry->values, prepared);
        writes.Rewrite(entry->fileStart, entry->fileEnd - entry->fileStart, rowID, prepared);
    }
    // The records of deleted entries, and the placeholder of an index that
    // was empty.
    if (mPlaceholderStart >= 0) {
        mTrashStarts.push_back(mPlaceholderStart);
        mPlaceholderStart = -1;
    }
    for (long start : mTrashStarts)
        writes.Tag(start);
    const bool ok = writes.WriteTo(file);
    DeleteRowValues(prepared);
    mTrashStarts.clear();
    mRewrites.clear();
    if (!ok) {
        ForgetFile();
        return false;
    }
    mFileLength = writes.End();
    mChanged = false;
    return true;
}

bool TovikIndex::PrepareChanges(TovikStream* file)
{
    std::unique_ptr<TovikStream> owned(file);
    mPlan.reset();
    if (!mAwaitsLoad || file->GetLength() != mFileLength)
        return false;
    // The rows whose entry the file may hold: those a change touches, but
    // rows new to the table. Their records are found by one reading of the
    // file, which also counts what it holds.
    struct Located {
        long start = -1;
        long end = -1;
    };
    std::unordered_map<unsigned long, Located> located;
    for (const PendingChange& change : mPending)
        if (change.newRow)
            located.erase(change.rowID), located.emplace(change.rowID, Located{-2, -2});
    for (const PendingChange& change : mPending)
        if (!located.count(change.rowID))
            located.emplace(change.rowID, Located());
    unsigned long lowest = kInvalidRowID, highest = 0;
    for (const std::pair<const unsigned long, Located>& row : located) {
        if (row.second.start == -2)
            continue;
        lowest = std::min(lowest, row.first);
        highest = std::max(highest, row.first);
    }
    const bool read = lowest <= highest;
    long liveEntries = 0, liveBytes = 0, placeholder = mPlaceholderStart;
    if (read) {
        TovikIndexFileReader reader(file);
        placeholder = -1;
        for (long at = TovikStorage::kMetadataSize; at < mFileLength;) {
            TovikIndexFileReader::Header header;
            if (!reader.ReadHeader(at, &header))
                return false;
            if (header.live) {
                liveBytes += header.end - at;
                if (header.rowID == kInvalidRowID) {
                    if (placeholder < 0)
                        placeholder = at;
                } else {
                    ++liveEntries;
                    if (header.rowID >= lowest && header.rowID <= highest) {
                        auto found = located.find(header.rowID);
                        // Loading takes a row's first record; a second one
                        // makes the file unknown, written whole.
                        if (found != located.end() && found->second.start >= 0)
                            return false;
                        if (found != located.end() && found->second.start == -1)
                            found->second = Located{at, header.end};
                    }
                }
            }
            at = header.end;
        }
    }
    // The changes in order, as loading would apply them: an entry the file
    // holds is rewritten or tagged deleted, any other is appended.
    struct RowState {
        bool inFile = false;  // the file's entry, still an entry
        long start = -1;
        long end = -1;
        bool rewrite = false;
        bool trash = false;
        std::vector<TovikValue> keys;  // a rewrite's values
        long appended = -1;            // into `appended`
    };
    std::unordered_map<unsigned long, RowState> rows;
    std::vector<PlannedRecord> appended;
    std::vector<bool> appendedLive;
    for (const PendingChange& change : mPending) {
        auto made = rows.emplace(change.rowID, RowState());
        RowState& row = made.first->second;
        if (made.second) {
            const Located& at = located[change.rowID];
            row.inFile = at.start >= 0;
            row.start = at.start;
            row.end = at.end;
        }
        if (change.removal) {
            if (row.appended >= 0) {
                appendedLive[(size_t)row.appended] = false;
                row.appended = -1;
            } else if (row.inFile) {
                row.inFile = false;
                row.rewrite = false;
                row.trash = true;
            }
        } else if (row.appended >= 0) {
            appended[(size_t)row.appended].keys = change.keys;
        } else if (row.inFile) {
            row.rewrite = true;
            row.keys = change.keys;
        } else {
            row.appended = (long)appended.size();
            appended.push_back(PlannedRecord{change.rowID, -1, 0, change.keys});
            appendedLive.push_back(true);
        }
    }
    // Laid out as SaveChanges of the loaded index would write them: the
    // rewrites (in any order: the writes are made in the order of their
    // places), then the appended records in order.
    std::unique_ptr<Plan> plan(new Plan);
    TovikRow prepared;
    MakePrepared(prepared);
    TovikKeyList keys;
    auto bodySize = [&](const std::vector<TovikValue>& values) {
        keys.count = 0;
        for (const TovikValue& value : values)
            keys.push_back(const_cast<TovikValue*>(&value));
        FillPrepared(keys, prepared);
        return CalcSchemaAndDataSize(prepared);
    };
    bool fits = true;
    long trashed = 0, trashedBytes = 0;
    for (std::pair<const unsigned long, RowState>& row : rows) {
        RowState& state = row.second;
        if (state.trash) {
            plan->trash.push_back(state.start);
            ++trashed;
            trashedBytes += state.end - state.start;
        } else if (state.rewrite) {
            const long body = bodySize(state.keys);
            fits = fits && body >= 0 && TovikStorage::kHeaderSize + body <= state.end - state.start;
            plan->records.push_back(PlannedRecord{row.first, state.start, state.end - state.start, state.keys});
        }
    }
    long added = 0;
    for (size_t i = 0; i < appended.size(); ++i) {
        if (!appendedLive[i])
            continue;
        fits = fits && bodySize(appended[i].keys) >= 0;
        plan->records.push_back(std::move(appended[i]));
        ++added;
    }
    DeleteRowValues(prepared);
    // An index left without entries is written whole (its placeholder),
    // and so is a file more trash than entries.
    const long dead = read ? mFileLength - TovikStorage::kMetadataSize - liveBytes + trashedBytes : 0;
    if (!fits || (read && liveEntries - trashed + added == 0) ||
        dead > mFileLength - TovikStorage::kMetadataSize - dead + 64 * 1024)
        return false;
    if (added > 0 && placeholder >= 0)
        plan->trash.push_back(placeholder);
    // As SaveChanges does when no record of the file stays live.
    plan->appendsFirst = added > 0 && (placeholder >= 0 || (read && trashed > 0 && trashed == liveEntries));
    mPlan = std::move(plan);
    return true;
}

bool TovikIndex::SavePlanned(TovikStream* file)
{
    std::unique_ptr<TovikStream> owned(file);
    std::unique_ptr<Plan> plan(std::move(mPlan));
    if (!plan || file->GetLength() != mFileLength)
        return false;
    TovikRow prepared;
    MakePrepared(prepared);
    TovikKeyList keys;
    IndexFileWrites writes(mFileLength);
    for (PlannedRecord& record : plan->records) {
        keys.count = 0;
        for (TovikValue& value : record.keys)
            keys.push_back(&value);
        FillPrepared(keys, prepared);
        if (record.start >= 0)
            writes.Rewrite(record.start, record.length, record.rowID, prepared);
        else
            writes.Append(record.rowID, prepared);
    }
    for (long start : plan->trash)
        writes.Tag(start);
    writes.PutAppendsFirst(plan->appendsFirst);
    DeleteRowValues(prepared);
    const bool appended = writes.End() > mFileLength;
    const bool ok = writes.WriteTo(owned.release());
    if (ok) {
        mFileLength = writes.End();
        // Entries appended took the placeholder's place.
        if (appended)
            mPlaceholderStart = -1;
        std::vector<PendingChange>().swap(mPending);
        mChanged = false;
    }
    return ok;
}

bool TovikIndex::SaveToFile(TovikStream* file)
{
    // The entries are in the file: written now, it would lose them.
    if (mAwaitsLoad) {
        delete file;
        return false;
    }
    TovikStorage storage(file, nullptr, false);
    TovikRow prepared;
    MakePrepared(prepared);
    bool ok = true;
    CloseGaps();
    ForgetFile();
    if (mEntries.count == 0) {
        ok = storage.AddNewRecord(kInvalidRowID, prepared);
        mPlaceholderStart = storage.GetRecordStart();
    }
    for (unsigned long e = 0; ok && e < mEntries.count; ++e) {
        TovikIndexEntry* entry = mEntries.items[e];
        FillPrepared(entry->values, prepared);
        ok = storage.AddNewRecord(entry->rowID, prepared);
        entry->fileStart = storage.GetRecordStart();
        entry->fileEnd = storage.GetRecordEnd();
    }
    ok = storage.FlushToDisk() && ok;
    if (ok) {
        mChanged = false;
        mFileKnown = true;
        mFileLength = storage.FileLength();
    } else {
        ForgetFile();
    }
    DeleteRowValues(prepared);
    return ok;
}
