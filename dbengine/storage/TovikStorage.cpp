#include "dbengine/storage/TovikStorage.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "Universal/ByteOrder.h"
#include "dbengine/storage/TovikRecordBody.h"
#include "dbengine/storage/TovikScatteredWrites.h"
#include "dbengine/storage/TovikStream.h"

namespace {

const char kLiveTag[] = "RcSt";
const char kDeletedTag[] = "Trsh";
const char kMapCleanTag[] = "RMap";
const char kMapDirtyTag[] = "Drty";
const char kMapEndTag[] = "MEnd";

// Finding a few rows in the map as it was read costs less than filing
// every row; past this many the rows are filed.
const long kUnfiledLookups = 8;
// Rows appended while the map's pairs are unfiled are kept apart, up to
// this many (each lookup looks through them); past it every row is filed.
const size_t kAppendedUnfiled = 4096;

bool HasTag(const unsigned char* bytes, const char* tag)
{
    return memcmp(bytes, tag, 4) == 0;
}

}  // namespace

TovikStorage::TovikStorage(TovikStream* recordFile, TovikStream* mapFile, bool findsRows)
    : mRecordFile(recordFile),
      mCurrentStart(kMetadataSize),
      mCurrentRowID(kInvalidRowID),
      mCurrentEnd(kMetadataSize),
      mCurrentValid(false),
      mCurrentDeleted(false),
      mMapFile(mapFile),
      mRowPositions(1000),
      mMapDirty(false),
      mScratch(nullptr),
      mScratchSize(0),
      mLiveRowIDsKept(false),
      mLiveRowIDsSeenHeld(false),
      mWalkedKept(false),
      mWalkedAgrees(false),
      mWalkCursor(0),
      mDamaged(false),
      mReadFailed(false),
      mLargestRowIDSeen(0),
      mHeldBelow(0),
      mRebuilding(false),
      mMovedRecords(0),
      mMapSavedCount(0),
      mFindsRows(findsRows || mapFile),
      mPairsUnfiled(false),
      mPairsUnread(false),
      mPairsWeighed(false),
      mStoredCount(0),
      mUnfiledLookups(0)
{
    // A file shorter than its metadata block (a new one) gets the block
    // when the first record is added, not at opening: opening writes
    // nothing there.
    if (mFindsRows && !LoadRowPosMap())
        BuildRowPosMap();
    GoToFirstRecord();
}

TovikStorage::~TovikStorage()
{
    FlushToDisk();
    delete mRecordFile;
    delete mMapFile;
    delete[] mScratch;
}

void TovikStorage::ReportError(int number)
{
    fprintf(stderr, "TovikStorage error %d\n", number);
}

bool TovikStorage::MoveTo(int64_t position)
{
    return position <= kMaxStreamLength && mRecordFile->SeekFromStart((long)position);
}

TovikStorage::HeaderResult TovikStorage::ReadHeader(bool skipDeleted)
{
    for (;;) {
        long length = mRecordFile->GetLength();
        long position = mRecordFile->GetPosition();
        if (length < 0) {
            mCurrentValid = false;
            mReadFailed = true;
            ReportError(2);
            return kHeaderBroken;
        }
        if (position >= length)
            return kHeaderAtEnd;
        unsigned char copy[kHeaderSize];
        mCurrentStart = position;
        const unsigned char* header = mRecordFile->ReadInPlace(kHeaderSize);
        if (!header && mRecordFile->ReadData(copy, kHeaderSize, nullptr))
            header = copy;
        if (!header) {
            mCurrentValid = false;
            ReportError(2);
            // Fewer bytes than a header at the end: a record cut short.
            if (position + kHeaderSize <= length)
                mReadFailed = true;
            else if (!mRebuilding)
                mDamaged = true;
            return kHeaderCut;
        }
        mCurrentRowID = nloadlong(header + 4);
        long bodyLength = (long)(int32_t)nloadlong(header + 8);
        mCurrentEnd = (int64_t)position + kHeaderSize + bodyLength;
        bool live = HasTag(header, kLiveTag);
        // No row has the ID that stands for "no row" (kInvalidRowID): a
        // record of a table's file that says so is damage, which would
        // otherwise pass for a row that never binds.
        const bool noRow = mFindsRows && mCurrentRowID == kInvalidRowID;
        if ((!live && !HasTag(header, kDeletedTag)) || bodyLength <= 0 ||
            mCurrentEnd > kMaxStreamLength || noRow) {
            mCurrentValid = false;
            mDamaged = true;
            ReportError(1);
            return kHeaderBroken;
        }
        if (mCurrentEnd > length && !mRebuilding)
            mDamaged = true;
        // A record cut short at the end may be an append that never
        // finished, whose row ID was never handed out for good.
        if (mCurrentEnd <= length)
            NoteRowID(mCurrentRowID);
        mCurrentValid = true;
        mCurrentDeleted = !live;
        if (live || !skipDeleted)
            return kHeaderRead;
        if (mCurrentEnd > length) {
            mCurrentValid = false;
            return kHeaderCut;
        }
        if (!MoveTo(mCurrentEnd))
            return kHeaderAtEnd;
    }
}

bool TovikStorage::GoToFirstRecord()
{
    return MoveTo(kMetadataSize) && ReadHeader(true) == kHeaderRead;
}

bool TovikStorage::NextRecord()
{
    return mCurrentValid && MoveTo(mCurrentEnd) && ReadHeader(true) == kHeaderRead;
}

const SimpleVector<unsigned long>& TovikStorage::LiveRowIDs()
{
    if (mLiveRowIDsKept && !mUnlisted.empty()) {
        // The rows tagged since lose their first listings, all in one pass.
        unsigned long kept = 0;
        for (unsigned long i = 0; i < mLiveRowIDs.count; ++i) {
            const unsigned long rowID = mLiveRowIDs.items[i];
            auto found = mUnlisted.find(rowID);
            if (found != mUnlisted.end() && found->second > 0) {
                --found->second;
                continue;
            }
            mLiveRowIDs.items[kept++] = rowID;
        }
        mLiveRowIDs.count = kept;
        mUnlisted.clear();
    }
    if (!mLiveRowIDsKept) {
        // Every row is listed: every position the map gives is checked.
        if (mMapFile)
            FileStoredPairs();
        mUnlisted.clear();
        mLiveRowIDs.count = 0;
        mWalkedKept = false;
        mWalked.clear();
        mWalked.reserve((size_t)QtyRows());
        mWalkedAgrees = mMapFile != nullptr;
        // As GoToFirstRecord and NextRecord walk, keeping how the walk ends.
        HeaderResult walk = MoveTo(kMetadataSize) ? ReadHeader(true) : kHeaderBroken;
        for (; walk == kHeaderRead; walk = MoveTo(mCurrentEnd) ? ReadHeader(true) : kHeaderBroken) {
            mLiveRowIDs.push_back(mCurrentRowID);
            mWalked.push_back(WalkedRecord{mCurrentRowID, (long)mCurrentStart,
                                           (long)(mCurrentEnd - mCurrentStart - kHeaderSize)});
            // A table's map lists each row where its live record is.
            if (mMapFile) {
                long position = -1;
                if (!FindPosition(mCurrentRowID, &position) || position != mCurrentStart) {
                    mDamaged = true;
                    mWalkedAgrees = false;
                }
            }
        }
        // A last record running past the end of the file may hold the
        // headers of the records after it.
        mWalkStoppedShort = walk != kHeaderAtEnd || (mCurrentValid && mCurrentEnd > mRecordFile->GetLength());
        mLiveRowIDsKept = true;
        mWalkedKept = true;
        mWalkCursor = 0;
        // A walk while writes are held saw the tags they will replace.
        mLiveRowIDsSeenHeld = mHeldBelow != 0;
    }
    return mLiveRowIDs;
}

void TovikStorage::UnlistLive(unsigned long rowID)
{
    if (mLiveRowIDsKept)
        ++mUnlisted[rowID];
}

bool TovikStorage::TakeWalked(size_t index, unsigned long rowID)
{
    if (index >= mWalked.size() || mWalked[index].rowID != rowID)
        return false;
    // As ReadHeader found it, and would find it again: a live record of
    // the row.
    const WalkedRecord& walked = mWalked[index];
    mCurrentStart = walked.start;
    mCurrentRowID = rowID;
    mCurrentEnd = (int64_t)walked.start + kHeaderSize + walked.bodyLength;
    mCurrentValid = true;
    mCurrentDeleted = false;
    mWalkCursor = index + 1;
    return true;
}

void TovikStorage::DropWalk()
{
    // The walk is not made again before the next walk of the live rows
    // (mostly not until the table is opened again): its memory goes.
    if (!mWalkedKept)
        return;
    mWalkedKept = false;
    std::vector<WalkedRecord>().swap(mWalked);
}

size_t TovikStorage::WalkedAt(long position) const
{
    auto found = std::lower_bound(mWalked.begin(), mWalked.end(), position,
                                  [](const WalkedRecord& walked, long start) { return walked.start < start; });
    return found != mWalked.end() && found->start == position ? (size_t)(found - mWalked.begin()) : mWalked.size();
}

bool TovikStorage::GoToRowID(unsigned long rowID, bool skipDeleted)
{
    if (mCurrentValid && rowID == mCurrentRowID && !(skipDeleted && mCurrentDeleted))
        return true;
    // The map would give the next walked record's start for its row (the
    // walk checked that it does), and its header would read as it did.
    if (mWalkedKept && mWalkedAgrees && TakeWalked(mWalkCursor, rowID))
        return true;
    // A position from the map counts only when it leads to a record of this
    // row: a damaged map never yields another row's record.
    long position = -1;
    if (FindPosition(rowID, &position)) {
        if (mWalkedKept && TakeWalked(WalkedAt(position), rowID))
            return true;
        long length = mRecordFile->GetLength();
        if (position >= kMetadataSize && position < length && MoveTo(position) &&
            ReadHeader(false) == kHeaderRead) {
            if (mCurrentRowID != rowID)
                mDamaged = true;
            else if (!(skipDeleted && mCurrentDeleted))
                return true;
        } else {
            mDamaged = true;
        }
    }
    if (!GoToFirstRecord())
        return false;
    do {
        if (mCurrentRowID == rowID)
            return true;
    } while (NextRecord());
    return false;
}

bool TovikStorage::CurrentBody(long* fileLength, int64_t* bodyStart, long* bodyLength)
{
    if (!mCurrentValid)
        return false;
    const long length = mRecordFile->GetLength();
    if (length < 0)
        return false;
    *fileLength = length;
    const int64_t end = mCurrentEnd < length ? mCurrentEnd : length;
    *bodyStart = mCurrentStart + kHeaderSize;
    *bodyLength = (long)(end - *bodyStart);
    return true;
}

bool TovikStorage::ReadRecordValue(unsigned long columnID, TovikValue& value, bool* found)
{
    *found = false;
    long length = 0;
    int64_t bodyStart = 0;
    long bodyLength = 0;
    if (!CurrentBody(&length, &bodyStart, &bodyLength))
        return true;
    if (bodyLength > kInMemoryBody)
        return false;
    if (bodyLength < 0 || !MoveTo(bodyStart))
        return true;
    const unsigned char* bytes = ReadBody(bodyLength);
    if (!bytes)
        return true;
    if (!ReadRecordColumn(bytes, bodyLength, columnID, value, found) || mCurrentEnd > length)
        mDamaged = true;
    return true;
}

bool TovikStorage::ReadCurrentValues(TovikRow& values, bool* wholeRecord)
{
    long length = 0;
    int64_t bodyStart = 0;
    long bodyLength = 0;
    if (!CurrentBody(&length, &bodyStart, &bodyLength))
        return false;
    if (wholeRecord)
        *wholeRecord = mCurrentEnd <= length;
    if (bodyLength < 0 || !MoveTo(bodyStart))
        return false;
    bool read = false;
    if (bodyLength > kInMemoryBody) {
        TovikRecordReader in(mRecordFile, bodyLength);
        read = ReadRecordBody(in, values);
    } else {
        const unsigned char* bytes = ReadBody(bodyLength);
        if (!bytes)
            return false;
        TovikRecordReader in(bytes, bodyLength);
        read = ReadRecordBody(in, values);
    }
    // Every record written holds its whole body.
    if (!read || mCurrentEnd > length)
        mDamaged = true;
    return read;
}

bool TovikStorage::ReadRecordValues(TovikRow& values)
{
    return ReadCurrentValues(values, nullptr);
}

bool TovikStorage::WriteRecord(int64_t start,
                               int64_t end,
                               unsigned long rowID,
                               const TovikRow& values,
                               long bodySize)
{
    long total = kHeaderSize + bodySize;
    unsigned char* bytes = Scratch(total);
    memcpy(bytes, kLiveTag, 4);
    nstorelong(bytes + 4, (uint32_t)rowID);
    nstorelong(bytes + 8, (uint32_t)(end - start - kHeaderSize));
    WriteRecordBody(bytes + kHeaderSize, values);

    // A record rewritten in place keeps its row's place among the live
    // rows; an append lists its row at the end (AddNewRecord).
    mCurrentValid = false;
    if (!Put(start, bytes, total)) {
        mLiveRowIDsKept = false;
        return false;
    }
    mCurrentStart = start;
    mCurrentRowID = rowID;
    mCurrentEnd = end;
    mCurrentValid = true;
    mCurrentDeleted = false;
    return true;
}

const unsigned char* TovikStorage::ReadBody(long bodyLength)
{
    if (const unsigned char* bytes = mRecordFile->ReadInPlace(bodyLength))
        return bytes;
    unsigned char* bytes = Scratch(bodyLength);
    if (mRecordFile->ReadData(bytes, bodyLength, nullptr))
        return bytes;
    mReadFailed = true;
    return nullptr;
}

unsigned char* TovikStorage::Scratch(long size)
{
    if (size > mScratchSize) {
        delete[] mScratch;
        mScratchSize = size > 4096 ? size : 4096;
        mScratch = new unsigned char[mScratchSize];
    }
    return mScratch;
}

bool TovikStorage::WriteTag(int64_t start, const char* tag)
{
    const bool ok = Put(start, (const unsigned char*)tag, 4);
    if (!ok)
        mLiveRowIDsKept = false;
    return ok;
}

bool TovikStorage::Put(int64_t offset, const unsigned char* bytes, long length)
{
    DropWalk();
    if (offset >= mHeldBelow)
        return MoveTo(offset) && mRecordFile->WriteData(bytes, length);
    const size_t at = mHeldBefore.size();
    mHeldBefore.resize(at + (size_t)length);
    if (!MoveTo(offset) || !mRecordFile->ReadData(mHeldBefore.data() + at, length, nullptr)) {
        mHeldBefore.resize(at);
        return false;
    }
    mHeldWrites.push_back(HeldWrite{offset, at, length});
    mHeldAfter.Add(offset, bytes, length);
    return true;
}

long TovikStorage::FileLength() const
{
    return mRecordFile->GetLength();
}

void TovikStorage::HoldOverwrites(int64_t length)
{
    mHeldBelow = length;
    std::vector<HeldWrite>().swap(mHeldWrites);
    std::vector<unsigned char>().swap(mHeldBefore);
    mHeldAfter.Clear();
}

bool TovikStorage::SetGate(const std::function<bool()>& gate)
{
    const bool records = mRecordFile->SetGate(gate);
    return (!mMapFile || mMapFile->SetGate(gate)) && records;
}

bool TovikStorage::WriteHeldWrites()
{
    DropWalk();
    mHeldBelow = 0;
    // The journal holds what they replace: a commit cut short among them is
    // undone whole, so they need not keep their order.
    const bool ok = mHeldAfter.WriteTo(*mRecordFile);
    mHeldAfter.Clear();
    std::vector<HeldWrite>().swap(mHeldWrites);
    std::vector<unsigned char>().swap(mHeldBefore);
    // The live rows were kept as they are once the held writes are made.
    if (!ok || mLiveRowIDsSeenHeld)
        mLiveRowIDsKept = false;
    mCurrentValid = false;
    return ok;
}

bool TovikStorage::AddNewRecord(unsigned long rowID, const TovikRow& values)
{
    long bodySize = CalcSchemaAndDataSize(values);
    long start = mRecordFile->GetLength();
    if (start >= 0 && start < kMetadataSize && mRecordFile->SetLength(kMetadataSize))
        start = kMetadataSize;
    if (bodySize < 0 || start < kMetadataSize)
        return false;
    int64_t end = (int64_t)start + kHeaderSize + bodySize;
    if (end > kMaxStreamLength)
        return false;
    if (!MarkRowPosMapDirty() || !WriteRecord(start, end, rowID, values, bodySize))
        return false;
    if (mLiveRowIDsKept)
        mLiveRowIDs.push_back(rowID);
    if (!mFindsRows)
        return true;
    if (mPairsUnfiled && mAppendedPairs.size() < kAppendedUnfiled) {
        mAppendedPairs.push_back(std::make_pair(rowID, start));
        return true;
    }
    FileStoredPairs();
    mRowPositions.SetItem(rowID, start);
    WidenBinsForRows(mRowPositions);
    return true;
}

bool TovikStorage::UpdateRecord(const TovikRow& values)
{
    TovikRow work;
    bool whole = false;
    // A deleted record is not brought back. A record cut short or damaged is
    // not rewritten: what it lacks, or what its unknown types hold, is not
    // known.
    bool ok = !mCurrentDeleted && ReadCurrentValues(work, &whole) && whole &&
              HoldsOnlyStoredTypes(work);
    for (unsigned long i = 0; ok && i < values.count; ++i) {
        const TovikValueWithID* given = values.items[i];
        unsigned long j = 0;
        while (j < work.count && work.items[j]->ColumnID() != given->ColumnID())
            ++j;
        if (j < work.count)
            static_cast<TovikValue&>(*work.items[j]) = *given;
        else
            work.push_back(new TovikValueWithID(*given, given->ColumnID()));
    }
    long bodySize = ok ? CalcSchemaAndDataSize(work) : -1;
    if (bodySize < 0) {
        ok = false;
    } else if (mCurrentStart + kHeaderSize + bodySize <= mCurrentEnd) {
        ok = WriteRecord(mCurrentStart, mCurrentEnd, mCurrentRowID, work, bodySize);
    } else {
        // The new record goes in before the old one is tagged, so the row
        // has a live record at every moment.
        int64_t oldStart = mCurrentStart;
        const unsigned long rowID = mCurrentRowID;
        ++mMovedRecords;
        ok = AddNewRecord(rowID, work) && WriteTag(oldStart, kDeletedTag);
        if (ok)
            UnlistLive(rowID);
    }
    DeleteRowValues(work);
    return ok;
}

bool TovikStorage::DeleteRecord()
{
    if (!mCurrentValid || !WriteTag(mCurrentStart, kDeletedTag))
        return false;
    if (!mCurrentDeleted)
        UnlistLive(mCurrentRowID);
    mCurrentDeleted = true;
    return true;
}

bool TovikStorage::ReadMetadata(string* text)
{
    unsigned char block[kMetadataSize];
    if (!mRecordFile->SeekFromStart(0) || !mRecordFile->ReadData(block, kMetadataSize, nullptr))
        return false;
    if (text)
        *text = StringFromBytes(block, kMetadataSize, kEncodingUnknown);
    return true;
}

bool TovikStorage::WriteMetadata(const string& text)
{
    unsigned char block[kMetadataSize];
    memset(block, 0, sizeof block);
    long length = text.Length() < kMetadataSize ? text.Length() : kMetadataSize;
    if (length > 0)
        memcpy(block, text.CString(), (size_t)length);
    return Put(0, block, kMetadataSize);
}

bool TovikStorage::FlushToDisk()
{
    bool ok = mRecordFile->FlushToDisk();
    // A map that reads "RMap" must not list records the system does not
    // have yet.
    const bool save = ok && mMapDirty;
    if (save)
        ok = SaveRowPosMap();
    // A saved map's list is on the disk before its "RMap" tag is written;
    // the tag need not wait for the disk: until it gets there the map reads
    // "Drty" and is rebuilt, and the next change waits for its "Drty".
    if (mMapFile)
        ok = (save ? mMapFile->HandOver() : mMapFile->FlushToDisk()) && ok;
    return ok;
}

// ---- Row positions and the map file ----

bool TovikStorage::MarkRowPosMapDirty()
{
    // In a commit of the whole database the journal deletes the map of a
    // commit it undoes, and the map is saved (marked first) before the
    // commit stands: it is not marked before then, so that nothing reaches
    // it before the journal.
    if (!mMapDirty && mMapFile && mHeldBelow == 0) {
        if (!mMapFile->SeekFromStart(0) || !mMapFile->WriteData(kMapDirtyTag, 4) || !mMapFile->FlushToDisk())
            return false;
    }
    mMapDirty = true;
    return true;
}

bool TovikStorage::LoadRowPosMap()
{
    if (!mMapFile)
        return false;
    DropWalk();
    mRowPositions.RemoveAll();
    DropStoredPairs();
    long length = mMapFile->GetLength();
    unsigned char head[8];
    if (length < 12 || !mMapFile->SeekFromStart(0) || !mMapFile->ReadData(head, 8, nullptr) ||
        !HasTag(head, kMapCleanTag))
        return false;
    long count = (long)(int32_t)nloadlong(head + 4);
    if (count < 0 || (int64_t)count * 8 + 12 > length)
        return false;
    // The last pair comes with the end tag: the row appended last, which
    // costs the opening no further read.
    unsigned char tail[12];
    const long tailAt = count > 0 ? 8 * count : 8;
    const long tailLength = count > 0 ? 12 : 4;
    if (!mMapFile->SeekFromStart(tailAt) || !mMapFile->ReadData(tail, tailLength, nullptr) ||
        !HasTag(tail + tailLength - 4, kMapEndTag))
        return false;
    if (count > 0)
        NoteRowID(nloadlong(tail));
    // The pairs stay in the file until a row is looked up, and are filed
    // only once more than a few are (FileStoredPairs): most openings look
    // up a few rows, or none, before anything needs every row.
    mPairsUnfiled = true;
    mPairsUnread = true;
    mPairsWeighed = false;
    mStoredCount = count;
    mUnfiledLookups = 0;
    mMapDirty = false;
    mMapSavedCount = count;
    return true;
}

void TovikStorage::ReadStoredPairs()
{
    if (!mPairsUnread)
        return;
    mPairsUnread = false;
    // Not cleared first: every pair is read over.
    mStoredPairs.reset(mStoredCount > 0 ? new uint32_t[2 * (size_t)mStoredCount] : nullptr);
    if (mStoredCount > 0 &&
        (!mMapFile->SeekFromStart(8) || !mMapFile->ReadData(mStoredPairs.get(), mStoredCount * 8, nullptr))) {
        // The rows are then found by a walk of the records.
        mReadFailed = true;
        mStoredPairs.reset();
        mStoredCount = 0;
    }
    for (long i = 0; i < mStoredCount; ++i)
        NoteRowID(nloadlong(reinterpret_cast<const unsigned char*>(&mStoredPairs[2 * (size_t)i])));
}

unsigned long TovikStorage::LargestRowID()
{
    // Filed or rebuilt, the positions were made from every pair or every
    // record, each noted; pairs read were noted as they were read. Pairs
    // still in the file are weighed a piece at a time and not kept, so the
    // lookups that follow probe the file as before.
    if (!mPairsUnfiled || !mPairsUnread || mPairsWeighed)
        return mLargestRowIDSeen;
    mPairsWeighed = true;
    unsigned char piece[8 * 1024];
    const long perPiece = (long)sizeof piece / 8;
    for (long at = 0; at < mStoredCount; at += perPiece) {
        const long count = mStoredCount - at < perPiece ? mStoredCount - at : perPiece;
        if (!mMapFile->SeekFromStart(8 + 8 * at) || !mMapFile->ReadData(piece, 8 * count, nullptr)) {
            mReadFailed = true;
            break;
        }
        for (long i = 0; i < count; ++i)
            NoteRowID(nloadlong(piece + 8 * i));
    }
    return mLargestRowIDSeen;
}

void TovikStorage::DropStoredPairs()
{
    mStoredPairs.reset();
    mPairsUnfiled = false;
    mPairsUnread = false;
    mStoredCount = 0;
    std::vector<std::pair<unsigned long, long>>().swap(mAppendedPairs);
}

void TovikStorage::FileStoredPairs()
{
    if (!mPairsUnfiled)
        return;
    ReadStoredPairs();
    // Every position must lie inside the record file's records: one that
    // does not is damage, found before any unchecked position is used.
    const long length = mRecordFile->GetLength();
    const long count = mStoredCount;
    mRowPositions.Presize(count + (long)mAppendedPairs.size());
    for (long i = 0; i < count; ++i) {
        const unsigned char* pair = reinterpret_cast<const unsigned char*>(&mStoredPairs[2 * (size_t)i]);
        const long position = (long)(int32_t)nloadlong(pair + 4);
        if (position < kMetadataSize || (int64_t)position + kHeaderSize > length)
            mDamaged = true;
        mRowPositions.SetItem(nloadlong(pair), position);
    }
    // Rows appended since come after, as they were listed.
    for (const std::pair<unsigned long, long>& appended : mAppendedPairs)
        mRowPositions.SetItem(appended.first, appended.second);
    DropStoredPairs();
}

bool TovikStorage::ProbeStoredPairs(unsigned long rowID, long* position)
{
    // Rows are listed as they were appended, so row IDs mostly ascend: a
    // binary search over the pairs in the file finds most rows in a few
    // reads. What it finds counts only when it leads to the row's live
    // record; a clean map lists each row last where its one live record is,
    // so that is the position the row's last listing gives too. Anything
    // else (no listing found where the search looks, a listing of a record
    // since moved or deleted) is left to the search of every pair.
    long low = 0, high = mStoredCount;
    unsigned char pair[8];
    while (low < high) {
        const long middle = low + (high - low) / 2;
        if (!mMapFile->SeekFromStart(8 + 8 * middle) || !mMapFile->ReadData(pair, 8, nullptr))
            return false;
        const unsigned long listed = nloadlong(pair);
        if (listed == rowID) {
            const long start = (long)(int32_t)nloadlong(pair + 4);
            unsigned char header[kHeaderSize];
            const long length = mRecordFile->GetLength();
            if (start < kMetadataSize || length < 0 || (int64_t)start + kHeaderSize > length || !MoveTo(start) ||
                !mRecordFile->ReadData(header, kHeaderSize, nullptr) || !HasTag(header, kLiveTag) ||
                nloadlong(header + 4) != rowID)
                return false;
            *position = start;
            return true;
        }
        if (listed < rowID)
            low = middle + 1;
        else
            high = middle;
    }
    return false;
}

bool TovikStorage::FindPosition(unsigned long rowID, long* position)
{
    // A row appended since is listed last at its latest append.
    for (size_t i = mAppendedPairs.size(); i-- > 0;) {
        if (mAppendedPairs[i].first == rowID) {
            *position = mAppendedPairs[i].second;
            return true;
        }
    }
    if (mPairsUnfiled && ++mUnfiledLookups <= kUnfiledLookups) {
        if (mPairsUnread && ProbeStoredPairs(rowID, position))
            return true;
        ReadStoredPairs();
        // Compared as the file holds them. A row listed again (its record
        // moved) is found at its last listing, as the filed rows keep it.
        uint32_t wanted;
        nstorelong(reinterpret_cast<unsigned char*>(&wanted), (uint32_t)rowID);
        for (size_t i = 2 * (size_t)mStoredCount; i >= 2; i -= 2) {
            if (mStoredPairs[i - 2] == wanted) {
                *position = (long)(int32_t)nloadlong(reinterpret_cast<const unsigned char*>(&mStoredPairs[i - 1]));
                return true;
            }
        }
        return false;
    }
    FileStoredPairs();
    const RowMap<long>::Node* node = mRowPositions.FindNode(rowID);
    if (!node)
        return false;
    *position = node->item;
    return true;
}

long TovikStorage::QtyRows() const
{
    return mPairsUnfiled ? mStoredCount + (long)mAppendedPairs.size() : mRowPositions.Count();
}

void TovikStorage::BuildRowPosMap()
{
    MarkRowPosMapDirty();
    DropWalk();
    mRowPositions.RemoveAll();
    DropStoredPairs();
    mMapSavedCount = 0;
    long length = mRecordFile->GetLength();
    HeaderResult result = kHeaderAtEnd;
    mRebuilding = true;
    if (MoveTo(kMetadataSize)) {
        while ((result = ReadHeader(true)) == kHeaderRead) {
            if (mCurrentEnd > length) {
                result = kHeaderCut;
                break;
            }
            int64_t start = mCurrentStart, end = mCurrentEnd;
            RowMap<long>::Node* earlier = mRowPositions.FindNode(mCurrentRowID);
            // Two live records of one row: an interrupted move; the later
            // one is the newer. Only a table's record file (the one with a
            // map) is repaired; an index file keeps its first record.
            if (earlier && mMapFile)
                WriteTag(earlier->item, kDeletedTag);
            mRowPositions.SetItem(mCurrentRowID, (long)start);
            WidenBinsForRows(mRowPositions);
            if (!MoveTo(end))
                break;
        }
    }
    // A record cut short at the end is an append that never finished: it is
    // cut away so that later appends follow the last whole record. When
    // another record tag follows its start, the length was damaged instead,
    // and the records after it stay in the file.
    mRebuilding = false;
    if (result == kHeaderCut && !mReadFailed) {
        if (TagFollows(mCurrentStart + 4))
            mDamaged = true;
        else if (mMapFile)
            mRecordFile->SetLength((long)mCurrentStart);
    }
    mCurrentValid = false;
    mLiveRowIDsKept = false;
}

bool TovikStorage::TagFollows(int64_t from)
{
    const long kPiece = 4096;
    long length = mRecordFile->GetLength();
    unsigned char* bytes = Scratch(kPiece);
    // Pieces overlap by three bytes, so a tag across a border is seen.
    for (int64_t at = from; at + 4 <= length; at += kPiece - 3) {
        long piece = length - at < kPiece ? (long)(length - at) : kPiece;
        if (!MoveTo(at) || !mRecordFile->ReadData(bytes, piece, nullptr))
            return true;  // unknown: keep the bytes
        for (long i = 0; i + 4 <= piece; ++i)
            if (HasTag(bytes + i, kLiveTag) || HasTag(bytes + i, kDeletedTag))
                return true;
    }
    return false;
}

bool TovikStorage::SaveRowPosMap()
{
    if (!mMapFile)
        return true;
    // While the pairs lie unfiled as the file holds them, the file lacks
    // only the rows appended since.
    const bool unfiled = mPairsUnfiled && mMapSavedCount == mStoredCount;
    if (!unfiled)
        FileStoredPairs();
    const long count = QtyRows();
    int64_t size = 12 + (int64_t)count * 8;
    if (size > kMaxStreamLength)
        return false;
    // The list only grows between rebuilds, and an entry once written
    // stays true (a row listed again, its record moved, is listed again
    // further on, and loading keeps a row's last listing): only the entries
    // the file lacks are written, with the count and "MEnd" after them.
    const long from = unfiled ? mStoredCount : mMapSavedCount > 0 && mMapSavedCount <= count ? mMapSavedCount : 0;
    const int64_t partSize = 8 * (int64_t)(count - from) + 4;
    unsigned char* bytes = new unsigned char[(size_t)partSize];
    // Every listing of a row gives its latest record, as the filed rows do.
    std::unordered_map<unsigned long, long> latest;
    if (unfiled)
        for (const std::pair<unsigned long, long>& appended : mAppendedPairs)
            latest[appended.first] = appended.second;
    for (long i = from; i < count; ++i) {
        const unsigned long rowID =
            unfiled ? mAppendedPairs[(size_t)(i - from)].first : mRowPositions.GetRowIDByIndex(i);
        const long position = unfiled ? latest[rowID] : mRowPositions.GetItem(rowID);
        nstorelong(bytes + 8 * (i - from), (uint32_t)rowID);
        nstorelong(bytes + 8 * (i - from) + 4, (uint32_t)position);
    }
    memcpy(bytes + partSize - 4, kMapEndTag, 4);
    unsigned char head[8];
    memcpy(head, kMapDirtyTag, 4);
    nstorelong(head + 4, (uint32_t)count);
    // The list reaches the system whole before the tag says it is current.
    bool ok = mMapFile->SeekFromStart(0) && mMapFile->WriteData(head, 8) &&
              mMapFile->SeekFromStart(8 + 8 * from) && mMapFile->WriteData(bytes, (long)partSize) &&
              mMapFile->FlushToDisk() && mMapFile->SeekFromStart(0) && mMapFile->WriteData(kMapCleanTag, 4);
    delete[] bytes;
    if (ok) {
        mMapDirty = false;
        mMapSavedCount = count;
        // The file now lists the appended rows among its pairs, which are
        // read again from it when a lookup needs them whole.
        if (unfiled) {
            mStoredCount = count;
            mStoredPairs.reset();
            mPairsUnread = true;
            std::vector<std::pair<unsigned long, long>>().swap(mAppendedPairs);
        }
    } else {
        mMapSavedCount = 0;
    }
    return ok;
}
