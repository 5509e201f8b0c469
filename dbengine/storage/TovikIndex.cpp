#include "dbengine/storage/TovikIndex.h"

#include <string.h>

#include <memory>

#include "Universal/ByteOrder.h"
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

void TovikIndex::Add(const TovikKeyList& keys, unsigned long rowID)
{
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
    }
    DeleteRowValues(values);
    return !storage.IsDamaged() && !storage.ReadFailed();
}

bool TovikIndex::FindInFile(TovikStream* file,
                            unsigned long columnID,
                            const TovikKeyRange& range,
                            SimpleVector<unsigned long>& rowIDs)
{
    // The file is read in chunks and its records parsed where they lie,
    // with the checks a walk of the records makes: whatever would be damage
    // there fails here. A chunk small enough for the heap to hand the same
    // memory back at every search (below the 128 KB from which the C
    // library maps memory afresh) costs no fresh pages, and as large as
    // that keeps the reads few (a million entries take about 160); each
    // read takes a whole chunk beside the bytes kept, so that a buffered
    // stream hands it over at once instead of through its window in small
    // refills.
    const long kChunk = 120 * 1024;
    std::unique_ptr<TovikStream> owned(file);
    rowIDs.count = 0;
    const long length = file->GetLength();
    if (length < 0)
        return false;
    std::vector<unsigned char> bytes;
    long held = 0;  // bytes of `bytes` in use, from file offset `base`
    long base = TovikStorage::kMetadataSize;
    long at = base;
    // Makes the bytes from `at` to `until` (at most the file's end) present.
    auto need = [&](long until) {
        if (until <= base + held)
            return true;
        const long keep = base + held - at;
        if (keep > 0 && at > base)
            memmove(bytes.data(), bytes.data() + (at - base), (size_t)keep);
        held = keep > 0 ? keep : 0;
        base = at;
        long wanted = until - base > held + kChunk ? until - base : held + kChunk;
        if (wanted > length - base)
            wanted = length - base;
        if ((size_t)wanted > bytes.size())
            bytes.resize((size_t)wanted);
        const long more = wanted - held;
        if (more > 0 && (!file->SeekFromStart(base + held) || !file->ReadData(bytes.data() + held, more, nullptr)))
            return false;
        held = wanted;
        return until <= base + held;
    };
    const bool plainColumn = columnID < 0xFF;
    while (at < length) {
        if (plainColumn && at >= base && base + held - at >= kPlainRecord) {
            const unsigned char* const first = bytes.data() + (at - base);
            at += (long)(SkimPlainRecords(first, bytes.data() + held - kPlainRecord, columnID, range, rowIDs) - first);
            if (at >= length)
                break;
        }
        if (at + TovikStorage::kHeaderSize > length)
            return false;
        if (at + TovikStorage::kHeaderSize > base + held && !need(at + TovikStorage::kHeaderSize))
            return false;
        const unsigned char* header = bytes.data() + (at - base);
        const bool live = memcmp(header, "RcSt", 4) == 0;
        const unsigned long rowID = nloadlong(header + 4);
        const long bodyLength = (long)(int32_t)nloadlong(header + 8);
        if ((!live && memcmp(header, kDeletedTag, 4) != 0) || bodyLength <= 0 ||
            bodyLength > length - at - TovikStorage::kHeaderSize)
            return false;
        const long end = at + TovikStorage::kHeaderSize + bodyLength;
        if (live && rowID != kInvalidRowID) {
            if (end > base + held && !need(end))
                return false;
            const unsigned char* body = bytes.data() + (at - base) + TovikStorage::kHeaderSize;
            TovikDataType type = kTypeNone;
            long value = 0;
            // Most entries hold one Integer of a column whose ID takes one
            // byte: read at once.
            if (bodyLength >= 7 && body[0] == 1 && columnID < 0xFF && body[1] == columnID && body[2] == kTypeInteger) {
                type = kTypeInteger;
                value = (long)(int32_t)nloadlong(body + 3);
            } else if (!FindRecordValue(body, bodyLength, columnID, &type, &value)) {
                return false;
            }
            if (type != kTypeInteger || (value >= range.low && value <= range.high))
                rowIDs.push_back(rowID);
        }
        at = end;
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

void TovikIndex::FillPrepared(const TovikIndexEntry* entry, TovikRow& prepared) const
{
    for (unsigned long i = 0; i < prepared.count && i < entry->values.count; ++i)
        static_cast<TovikValue&>(*prepared.items[i]) = *entry->values.items[i];
}

bool TovikIndex::CanSaveChanges() const
{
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
        FillPrepared(entry, prepared);
        const long body = CalcSchemaAndDataSize(prepared);
        if (body < 0 || TovikStorage::kHeaderSize + body > entry->fileEnd - entry->fileStart) {
            fits = false;
            break;
        }
    }
    DeleteRowValues(prepared);
    return fits;
}

bool TovikIndex::SaveChanges(TovikStream* file)
{
    CloseGaps();
    TovikRow prepared;
    MakePrepared(prepared);
    std::vector<unsigned char> bytes;
    // A record of the prepared values for `rowID`, `length` bytes long (its
    // body length field says so; spare bytes after the values stay as they
    // were), into `bytes` from `at`.
    auto encode = [&bytes, &prepared](unsigned long rowID, long length, size_t at) {
        bytes.resize(at + (size_t)length);
        unsigned char* out = bytes.data() + at;
        memcpy(out, "RcSt", 4);
        nstorelong(out + 4, (uint32_t)rowID);
        nstorelong(out + 8, (uint32_t)(length - TovikStorage::kHeaderSize));
        WriteRecordBody(out + TovikStorage::kHeaderSize, prepared);
    };
    bool ok = true;
    // New entries come last in the entry order: appended in one write.
    unsigned long firstNew = mEntries.count;
    while (firstNew > 0 && mEntries.items[firstNew - 1]->fileStart < 0)
        --firstNew;
    // A live record is all that tells an opening which columns the index
    // has: when every record the file holds is to be tagged deleted (the
    // placeholder of an empty index among them), the new ones are on the
    // disk first, so that a power cut never leaves none.
    const bool noneLeft = firstNew == 0 && (mPlaceholderStart >= 0 || !mTrashStarts.empty());
    long position = mFileLength;
    for (unsigned long e = firstNew; e < mEntries.count; ++e) {
        TovikIndexEntry* entry = mEntries.items[e];
        FillPrepared(entry, prepared);
        const long body = CalcSchemaAndDataSize(prepared);
        const long length = TovikStorage::kHeaderSize + body;
        encode(entry->rowID, length, bytes.size());
        entry->fileStart = position;
        entry->fileEnd = position + length;
        position += length;
    }
    if (!bytes.empty())
        ok = file->SeekFromStart(mFileLength) && file->WriteData(bytes.data(), (long)bytes.size()) &&
             (!noneLeft || file->FlushToDisk());
    // Changed entries in place, keeping their record's length, and the tags
    // below: a crash among them has the indexes rebuilt, so they are made
    // in the order of their places in the file.
    TovikScatteredWrites inPlace;
    for (unsigned long rowID : mRewrites) {
        TovikIndexEntry* entry = mEntriesByRowID.GetItem(rowID);
        if (!ok || !entry || !entry->rewrite)
            continue;
        entry->rewrite = false;
        if (entry->fileStart < 0)
            continue;
        FillPrepared(entry, prepared);
        const long body = CalcSchemaAndDataSize(prepared);
        encode(rowID, entry->fileEnd - entry->fileStart, 0);
        inPlace.Add(entry->fileStart, bytes.data(), TovikStorage::kHeaderSize + body);
    }
    // The records of deleted entries, and the placeholder of an index that
    // was empty.
    if (mPlaceholderStart >= 0) {
        mTrashStarts.push_back(mPlaceholderStart);
        mPlaceholderStart = -1;
    }
    for (long start : mTrashStarts)
        inPlace.Add(start, kDeletedTag, 4);
    ok = ok && inPlace.WriteTo(*file) && file->FlushToDisk();
    delete file;
    DeleteRowValues(prepared);
    mTrashStarts.clear();
    mRewrites.clear();
    if (!ok) {
        ForgetFile();
        return false;
    }
    mFileLength = position;
    mChanged = false;
    return true;
}

bool TovikIndex::SaveToFile(TovikStream* file)
{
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
        FillPrepared(entry, prepared);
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
