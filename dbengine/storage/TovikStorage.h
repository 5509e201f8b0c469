// A record file: the rows of one stored table, or the entries of one index.
// A 256-byte metadata block, then records back to back:
//
//   tag "RcSt" (live) or "Trsh" (deleted) | row ID (4) | body length n (4) |
//   body (n bytes, TovikRecordBody.h)
//
// Records are appended, rewritten in place when the new values fit, and
// tagged deleted; nothing is compacted. An optional row-position map file
// ("RMap" or "Drty", a count, {row ID, record start} pairs, "MEnd") finds a
// row without a scan; a map that is not "RMap", or is short or missing, is
// rebuilt from the records at opening. All integers are big-endian; the
// metadata block is opaque here.
//
// Damage: what an interruption cannot explain is damage, and is reported
// (IsDamaged) rather than read around: a record past the end of the file, a
// broken record header or body, a map that reads "RMap" but lists a row
// where its live record is not. A map marked dirty or missing is rebuilt,
// and a record cut short at the end under it is an append that never
// finished: neither is damage.
//
// Surviving an interruption: the map is marked "Drty" (and handed to the
// system) before the record file changes, so a map that reads "RMap" always
// matches the records. An update that moves a record appends the new record
// before it tags the old one "Trsh", so the row always has a live record;
// when the map is rebuilt, a row found live twice keeps its later record
// (the earlier one is tagged "Trsh"), and a record cut short at the end of
// the file (an append that did not finish: no record tag follows its start)
// is cut away, so that later appends stay reachable.
#pragma once

#include <stdint.h>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "dbengine/storage/RowMap.h"
#include "dbengine/storage/TovikScatteredWrites.h"
#include "dbengine/storage/TovikTable.h"

class TovikStream;

class TovikStorage {
public:
    static const long kMetadataSize = 256;
    static const long kHeaderSize = 12;
    // Bodies up to this length are read into memory at once and parsed
    // there; longer ones are parsed from the stream.
    static const long kInMemoryBody = 64 * 1024;

    // Takes both streams; the map file may be null (an index has none). A
    // storage read only from the start, or only appended to (an index
    // file), may go without row positions: then GoToRowID scans, and
    // QtyRows is 0.
    TovikStorage(TovikStream* recordFile, TovikStream* mapFile, bool findsRows = true);
    // Flushes, then closes both files.
    ~TovikStorage();
    TovikStorage(const TovikStorage&) = delete;
    TovikStorage& operator=(const TovikStorage&) = delete;

    // Move to the first, or the next, live record; false at the end.
    bool GoToFirstRecord();
    bool NextRecord();
    // The row IDs of the live records in the order GoToFirstRecord and
    // NextRecord visit them. Kept from one walk of the file on, and brought
    // up to date by every append, rewrite and tag, so reading them again
    // costs no walk; the current record is not moved while they are kept.
    const SimpleVector<unsigned long>& LiveRowIDs();
    // Makes the row's record current, a deleted one too unless
    // `skipDeleted`; false when the row has none. A live record the last
    // walk read (LiveRowIDs) is taken as the walk found it while nothing
    // has been written since: a scan reads no header twice.
    bool GoToRowID(unsigned long rowID, bool skipDeleted);
    unsigned long GetRowID() const { return mCurrentRowID; }
    // The file offset of the current record (for inspection).
    long GetRecordStart() const { return (long)mCurrentStart; }
    // The file offset just past the current record.
    long GetRecordEnd() const { return (long)mCurrentEnd; }

    // The current record's values into `values`; true when every value was
    // read within the record.
    bool ReadRecordValues(TovikRow& values);
    // Reads only the value ReadRecordValues would give as the first of
    // column `columnID` (not 0) into `value`, setting `found` when the
    // record holds one; the damage it finds is noted as ReadRecordValues
    // notes it. False, with nothing read, for a body too long to read at
    // once.
    bool ReadRecordValue(unsigned long columnID, TovikValue& value, bool* found);
    // Appends a record; true when it was written whole.
    bool AddNewRecord(unsigned long rowID, const TovikRow& values);
    // Merges the values into the current record by column ID: in place when
    // they fit, otherwise as a new record appended for the same row. A
    // deleted or damaged record is left alone (false).
    bool UpdateRecord(const TovikRow& values);
    // The start of the row's record as the row positions give it; false
    // when they do not list the row.
    bool FindPosition(unsigned long rowID, long* position);
    // Tags the current record deleted; its row stays in the row positions.
    bool DeleteRecord();
    // How many updates moved their record to the end of the file so far.
    long MovedRecords() const { return mMovedRecords; }

    // Entries of the row list: every append lists its row, a moved record's
    // row again; only a rebuild shortens it.
    long QtyRows() const;

    // The 256-byte block: read whole, or written from the text's first bytes
    // padded with zeros.
    bool ReadMetadata(string* text);
    bool WriteMetadata(const string& text);

    // Flushes the record file, then saves the map when it changed (its list
    // flushed before its "RMap" tag is handed over), else flushes the map;
    // false when any write failed.
    bool FlushToDisk();

    // The record file's length, writes not yet handed over included.
    long FileLength() const;

    // Writes that change the first `length` bytes of the record file (a
    // record rewritten in place, a tag, the metadata block) are held back
    // from here on, each with the bytes it replaces, while appends go on:
    // a commit of the whole database adds what it adds first, keeps a copy
    // of what it will overwrite, and only then overwrites. Reads of held
    // bytes see what the file holds until the writes are made.
    // (A commit holds a write for each row it changes: the bytes are kept
    // in two shared buffers, not two per write.)
    struct HeldWrite {
        int64_t offset;
        size_t at;  // into mHeldBefore
        long length;
    };
    void HoldOverwrites(int64_t length);
    const std::vector<HeldWrite>& HeldWrites() const { return mHeldWrites; }
    // The bytes a held write replaces.
    const unsigned char* HeldBytesBefore(const HeldWrite& held) const { return mHeldBefore.data() + held.at; }
    // Sets the gate of the record file and the map (TovikStream::SetGate);
    // false when one cannot wait. (While writes are held the map takes
    // nothing: it is marked and saved when they are made, FlushToDisk.)
    bool SetGate(const std::function<bool()>& gate);
    // Makes the held writes (where they overlap, the later one's bytes
    // stay; see TovikScatteredWrites) and holds no more; false when one
    // failed.
    bool WriteHeldWrites();

    // The files show damage (see above); found when they are opened or
    // first walked or read, and kept from then on.
    bool IsDamaged() const { return mDamaged; }
    // The largest row ID the files have shown so far (0 when none): every
    // whole record header read, every map pair read, and the map's last
    // listing, read at opening with its end tag. Its owner holds the last
    // row ID handed out, which no row of the files may pass.
    unsigned long LargestRowIDSeen() const { return mLargestRowIDSeen; }
    // The largest row ID the files hold: the map's pairs are read for it
    // once when nothing has read them since the map was loaded.
    unsigned long LargestRowID();
    // A read of the files failed (the system reported an error); kept.
    bool ReadFailed() const { return mReadFailed; }
    // The last walk of the live rows (LiveRowIDs) stopped at damage before
    // the end of the record file: live rows after it were not seen.
    bool WalkStoppedShort() const { return mWalkStoppedShort && mDamaged; }

private:
    enum HeaderResult { kHeaderRead, kHeaderAtEnd, kHeaderBroken, kHeaderCut };

    HeaderResult ReadHeader(bool skipDeleted);
    bool MoveTo(int64_t position);
    void ReportError(int number);
    // Writes "RcSt", the row ID, end - start - 12 and the body of `bodySize`
    // bytes at `start`; the record becomes current.
    bool WriteRecord(int64_t start,
                     int64_t end,
                     unsigned long rowID,
                     const TovikRow& values,
                     long bodySize);
    bool WriteTag(int64_t start, const char* tag);
    // The row's first listing among the kept live rows goes (at the next
    // LiveRowIDs: many tags cost one pass).
    void UnlistLive(unsigned long rowID);
    // Writes at `offset`, or holds the write back (see HoldOverwrites).
    bool Put(int64_t offset, const unsigned char* bytes, long length);
    // The reused buffer, at least `size` bytes.
    unsigned char* Scratch(long size);
    // The `bodyLength` bytes at the record file's position, where the file
    // holds them or read into the scratch buffer; nil (the read failure
    // noted) when they cannot be read. Valid until the next use of the file
    // or the buffer.
    const unsigned char* ReadBody(long bodyLength);
    bool ReadCurrentValues(TovikRow& values, bool* wholeRecord);
    // The record file's length, and where the current record's body starts
    // and how much of it the file holds (negative when none); false when
    // there is no current record or the length is unknown.
    bool CurrentBody(long* fileLength, int64_t* bodyStart, long* bodyLength);

    // The walked record at `index` becomes current when it is the row's;
    // false (nothing changed) when not.
    bool TakeWalked(size_t index, unsigned long rowID);
    // The index of the walked record that starts at `position`, or past
    // the last when none does.
    size_t WalkedAt(long position) const;
    // Forgets the walked records (a write, or new row positions).
    void DropWalk();

    bool MarkRowPosMapDirty();
    bool LoadRowPosMap();
    // Finds the row's live record through a binary search of the map's
    // pairs where they lie; false when that does not find it.
    bool ProbeStoredPairs(unsigned long rowID, long* position);
    // Reads the map's pairs, as they lie, once.
    void ReadStoredPairs();
    // Files the map's pairs in the row positions, checking each.
    void FileStoredPairs();
    void DropStoredPairs();
    void BuildRowPosMap();
    bool SaveRowPosMap();
    // True when a record tag lies anywhere from `from` to the end of the
    // record file (or the file cannot be read).
    bool TagFollows(int64_t from);
    void NoteRowID(unsigned long rowID)
    {
        if (rowID > mLargestRowIDSeen)
            mLargestRowIDSeen = rowID;
    }

    TovikStream* mRecordFile;
    int64_t mCurrentStart;
    unsigned long mCurrentRowID;
    int64_t mCurrentEnd;
    bool mCurrentValid;  // a header has been read at mCurrentStart
    bool mCurrentDeleted;
    TovikStream* mMapFile;
    RowMap<long> mRowPositions;
    bool mMapDirty;
    // Reused for encoding and reading records.
    unsigned char* mScratch;
    long mScratchSize;
    // LiveRowIDs, valid while mLiveRowIDsKept; a write that fails drops them.
    SimpleVector<unsigned long> mLiveRowIDs;
    bool mLiveRowIDsKept;
    bool mLiveRowIDsSeenHeld;
    std::unordered_map<unsigned long, unsigned long> mUnlisted;  // row ID, listings to drop
    // Each live record the last walk read, in file order (ascending
    // starts), kept while the record file and the row positions are as the
    // walk found them (mWalkedKept): every write, and every load or rebuild
    // of the positions, drops them. Reading such a header again would give
    // what the walk got. While the positions named each walked record
    // (mWalkedAgrees), the next walked record is taken for its row without
    // asking them (a scan reads the rows in walk order: mWalkCursor).
    struct WalkedRecord {
        unsigned long rowID;
        long start;
        long bodyLength;
    };
    std::vector<WalkedRecord> mWalked;
    bool mWalkedKept;
    bool mWalkedAgrees;
    size_t mWalkCursor;
    bool mDamaged;
    bool mReadFailed;
    bool mWalkStoppedShort = false;
    unsigned long mLargestRowIDSeen;
    // Writes below mHeldBelow are held back while it is not 0.
    int64_t mHeldBelow;
    std::vector<HeldWrite> mHeldWrites;
    std::vector<unsigned char> mHeldBefore;
    TovikScatteredWrites mHeldAfter;
    // While the map is rebuilt, a record cut short at the end is judged by
    // the rebuild, not taken for damage at once.
    bool mRebuilding;
    long mMovedRecords;
    // The leading entries of the row list that the map file holds as they
    // are; 0 when unknown.
    long mMapSavedCount;
    bool mFindsRows;
    // The map's pairs (row ID, record start) as the file holds them
    // (big-endian), while the row positions have not been filed from them
    // (mPairsUnfiled); not yet read while mPairsUnread. Read, they are
    // mStoredCount pairs.
    std::unique_ptr<uint32_t[]> mStoredPairs;
    bool mPairsUnfiled;
    bool mPairsUnread;
    // LargestRowID has noted every pair while they lay unread.
    bool mPairsWeighed;
    long mStoredCount;
    long mUnfiledLookups;
    // While the pairs are unfiled, the rows appended since (row ID, record
    // start), listed after them: an insert into a large table files no
    // row, and the map's save writes only these.
    std::vector<std::pair<unsigned long, long>> mAppendedPairs;
};
