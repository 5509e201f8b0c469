// Where the blocks of a virtual volume lie and whom they belong to: one
// entry per block {start in the volume file, owning file number (0: free),
// position in the owner's chain}, in the order the entries were added.
//
// The stored form, kept in the volume's metadata file, is always
// big-endian: "BMap", the entry count n, then n times start, owner and
// sequence (8 + 12n bytes).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "Universal/SimpleVector.h"

struct MapObject {
    uint32_t mBlockStart;
    uint32_t mIDnum;  // 0: free
    uint32_t mSequence;
};
static_assert(sizeof(MapObject) == 12, "a map entry is three words");
static_assert(offsetof(MapObject, mBlockStart) == 0 && offsetof(MapObject, mIDnum) == 4 &&
                  offsetof(MapObject, mSequence) == 8,
              "map entries are start, owner, sequence");

// "BMap"
const uint32_t kBlockMapMagic = 0x424D6170;
// The sequence argument of ChangeEntryByBlockStart that keeps the sequence.
const uint32_t kKeepSequence = 0xFFFFFFFF;

class BlockMap {
public:
    BlockMap();
    ~BlockMap();
    BlockMap(const BlockMap&) = delete;
    BlockMap& operator=(const BlockMap&) = delete;

    void AddEntry(uint32_t idnum, uint32_t blockStart, uint32_t sequence);
    // `count` entries, as AddEntry would add them one by one: blocks of
    // `length` bytes from `firstStart` on, owned by `idnum` with the
    // sequences from `firstSequence` on (all 0 for free blocks).
    void AddEntries(uint32_t idnum, uint32_t firstStart, uint32_t length, uint32_t firstSequence, uint32_t count);
    // The first entry starting at `blockStart` gets the owner, and the
    // sequence unless it is kKeepSequence. Nothing happens when no entry
    // starts there.
    void ChangeEntryByBlockStart(uint32_t blockStart, uint32_t idnum, uint32_t sequence);
    // The index of the first entry at or after `firstIndex` with that owner
    // and sequence, its start in *outStart; -1 and 0xFFFFFFFF when none.
    int32_t FindBlockStartByID(uint32_t idnum, uint32_t* outStart, uint32_t firstIndex, uint32_t sequence) const;
    // A new buffer (delete[] by the caller) with the stored form; its size.
    uint32_t WriteBlockMapToBuffer(unsigned char** outBuffer) const;
    // The stored form into `buffer` (8 + 12 * the entry count bytes): the
    // magic, the count and the entries from index `from` on; the entries
    // before it are left as they are.
    void WriteEntriesToBuffer(unsigned char* buffer, uint32_t from) const;
    // The stored form of the entries [from, to), one after another, into
    // `out` (12 bytes each).
    void WriteEntries(unsigned char* out, uint32_t from, uint32_t to) const;
    // The entries added or changed since the last call lie in
    // [*first, *end) (every entry after Clear), within the entry count: a
    // stored form made at the last call still holds the others, as far as
    // it reaches.
    void TakeChanged(uint32_t* first, uint32_t* end);
    // Appends the entries of a stored map. False, adding nothing, unless
    // the buffer begins with "BMap" and holds all the entries it counts.
    bool ConstructBlockMapFromBuffer(const unsigned char* buffer, uint32_t size);
    // Drops every entry.
    void Clear();

    // Grows with every change of the entries, so that a writer can tell
    // whether writing the map changed it.
    unsigned long ChangeCount() const { return mChanges; }

    SimpleVector<MapObject*> mEntries;  // owned, through mChunks
    uint32_t mFreeCount;                // entries with owner 0

private:
    // Indexes over mEntries, so that lookups do not scan a map of many
    // thousand blocks. By start: while every entry starts past the one
    // added before it (blocks are added at the end of the file), mEntries
    // itself is in order; otherwise (start, index) pairs, sorted when next
    // needed. By owner: (owner, sequence, index) of the entries whose
    // sequence is 0 (first blocks and free blocks), which are what is
    // looked for; the blocks further along a chain, nearly all of a large
    // volume, cost no index entry of their own.
    bool mInStartOrder;
    std::vector<std::pair<uint32_t, uint32_t>> mByStart;
    bool mByStartSorted;
    std::set<std::tuple<uint32_t, uint32_t, uint32_t>> mByOwner;
    unsigned long mChanges;
    uint32_t mLowestChanged;
    uint32_t mChangedEnd;  // past the highest entry changed
    // The owner-index entry added last; end() when unknown.
    std::set<std::tuple<uint32_t, uint32_t, uint32_t>>::iterator mLastOwnerEntry;
    // The arrays the entries live in; the last one has mChunkUsed taken.
    static const unsigned long kEntriesPerChunk = 1024;
    SimpleVector<MapObject*> mChunks;
    unsigned long mChunkUsed;
};
