/*
 * Keeps a volume's block entries in the order added and finds them by start or by owner. The
 * adding and changing methods keep the entry list, both indexes, the free count and the changed
 * range in step, so an entry's fields must not be written around them. Entries stay put in their
 * chunks until Clear, which keeps the pointers in mEntries valid. A writer asks TakeChanged which
 * entries to store again and has WriteEntries encode them.
 */
#include "Universal/VirtualVolumes/BlockMap.h"

#include "Universal/ByteOrder.h"
#include "Universal/FailedAssertion.h"

#include <string.h>

#include <algorithm>

namespace {

const char kBlockMapSource[] = "../Universal/VirtualVolumes/BlockMap";

// Big-endian words, a swap each rather than a loop over bytes: a large
// volume's map has many thousand entries of three.
inline void StoreBig(unsigned char* at, uint32_t value)
{
    value = __builtin_bswap32(value);
    memcpy(at, &value, 4);
}

inline uint32_t LoadBig(const unsigned char* at)
{
    uint32_t value;
    memcpy(&value, at, 4);
    return __builtin_bswap32(value);
}

}  // namespace

// mChunkUsed starts at a full chunk so that the first entry added allocates one. mLastOwnerEntry
// relies on mByOwner being declared, and so constructed, before it.
BlockMap::BlockMap()
    : mFreeCount(0), mInStartOrder(true), mByStartSorted(true), mChanges(0), mLowestChanged(0), mChangedEnd(0xFFFFFFFF), mLastOwnerEntry(mByOwner.end()), mChunkUsed(kEntriesPerChunk) {}

BlockMap::~BlockMap()
{
    Clear();
}

void BlockMap::Clear()
{
    // Only the chunks are deleted; the pointers in mEntries lead into them and own nothing.
    for (unsigned long i = 0; i < mChunks.count; ++i) delete[] mChunks.items[i];
    mChunks.count = 0;
    mChunks.resize(0);
    mChunkUsed = kEntriesPerChunk;
    mEntries.count = 0;
    mEntries.resize(0);
    mInStartOrder = true;
    std::vector<std::pair<uint32_t, uint32_t>>().swap(mByStart);
    mByStartSorted = true;
    mByOwner.clear();
    // Clearing the set invalidates its iterators, so the hint must be reset with it.
    mLastOwnerEntry = mByOwner.end();
    mFreeCount = 0;
    // The count goes on rather than restarting, so a writer comparing counts notices the clearing.
    ++mChanges;
    mLowestChanged = 0;
    mChangedEnd = 0xFFFFFFFF;
}

void BlockMap::AddEntry(uint32_t idnum, uint32_t blockStart, uint32_t sequence)
{
    const uint32_t index = (uint32_t)mEntries.count;
    // Entries come from arrays of many, so that a map of a large volume
    // costs one allocation per array rather than one per block.
    if (mChunkUsed == kEntriesPerChunk) {
        mChunks.push_back(new MapObject[kEntriesPerChunk]);
        mChunkUsed = 0;
    }
    MapObject* entry = &mChunks.items[mChunks.count - 1][mChunkUsed++];
    *entry = MapObject{blockStart, idnum, sequence};
    mEntries.push_back(entry);
    // Blocks are mostly added at the end of the file, each following the
    // one added before it in its owner's chain: the hints make those
    // insertions cheap.
    if (mInStartOrder && index > 0 && mEntries.items[index - 1]->mBlockStart >= blockStart) {
        // Out of order (only a damaged stored map lists blocks so): the
        // pairs take over.
        mInStartOrder = false;
        mByStart.reserve(mEntries.count + 1);
        // Backfills the entries before this one, which are still ascending. With starts 0 and 512
        // listed and 256 arriving, the pairs become (0,0), (512,1), then (256,2) below, which
        // marks them unsorted.
        for (uint32_t i = 0; i < index; ++i) mByStart.emplace_back(mEntries.items[i]->mBlockStart, i);
    }
    if (!mInStartOrder) {
        // An equal start leaves the pairs sorted, since the new index is the higher one.
        if (!mByStart.empty() && mByStart.back().first > blockStart) mByStartSorted = false;
        mByStart.emplace_back(blockStart, index);
    }
    // A poor hint costs time, not correctness: the set still places the key where it belongs.
    if (sequence == 0)
        mLastOwnerEntry = mByOwner.emplace_hint(
            mLastOwnerEntry == mByOwner.end() ? mByOwner.end() : std::next(mLastOwnerEntry), idnum, sequence, index);
    if (idnum == 0) ++mFreeCount;
    ++mChanges;
    if (index < mLowestChanged) mLowestChanged = index;
    if (index + 1 > mChangedEnd) mChangedEnd = index + 1;
}

void BlockMap::AddEntries(uint32_t idnum, uint32_t firstStart, uint32_t length, uint32_t firstSequence,
                          uint32_t count)
{
    // A run of a file's chain added at the end of the file, past every
    // block listed, needs no index entry (no first block, no free one):
    // its entries are written straight, a whole chunk at a time, which is
    // what a large write adds a thousand of. Anything else goes one by one.
    const uint32_t index = (uint32_t)mEntries.count;
    if (idnum == 0 || firstSequence == 0 || length == 0 || !mInStartOrder ||
        (index > 0 && mEntries.items[index - 1]->mBlockStart >= firstStart)) {
        for (uint32_t i = 0; i < count; ++i)
            AddEntry(idnum, firstStart + i * length, idnum ? firstSequence + i : 0);
        return;
    }
    if (count == 0) return;
    // The loop below writes past the current count through a raw pointer, so room for the whole
    // run must exist first. At least doubling spares repeated runs a reallocation each.
    if (mEntries.capacity < mEntries.count + count) {
        const unsigned long doubled = 2 * mEntries.capacity;
        mEntries.resize(doubled > mEntries.count + count ? doubled : mEntries.count + count);
    }
    MapObject** to = mEntries.items + mEntries.count;
    uint32_t start = firstStart, sequence = firstSequence;
    for (uint32_t left = count; left > 0;) {
        if (mChunkUsed == kEntriesPerChunk) {
            mChunks.push_back(new MapObject[kEntriesPerChunk]);
            mChunkUsed = 0;
        }
        MapObject* entry = &mChunks.items[mChunks.count - 1][mChunkUsed];
        // With 1000 of 1024 taken and 50 to add, 24 go here and 26 into a new chunk.
        uint32_t take = (uint32_t)(kEntriesPerChunk - mChunkUsed);
        if (take > left) take = left;
        mChunkUsed += take;
        left -= take;
        for (uint32_t i = 0; i < take; ++i, ++entry, start += length, ++sequence) {
            *entry = MapObject{start, idnum, sequence};
            *to++ = entry;
        }
    }
    mEntries.count += count;
    mChanges += count;
    if (index < mLowestChanged) mLowestChanged = index;
    if (index + count > mChangedEnd) mChangedEnd = index + count;
}

void BlockMap::ChangeEntryByBlockStart(uint32_t blockStart, uint32_t idnum, uint32_t sequence)
{
    uint32_t index = 0;
    if (mInStartOrder) {
        MapObject** const end = mEntries.items + mEntries.count;
        // Starts are strictly ascending in this mode, so at most one entry can match.
        MapObject** const at = std::lower_bound(
            mEntries.items, end, blockStart, [](const MapObject* entry, uint32_t start) { return entry->mBlockStart < start; });
        if (at == end || (*at)->mBlockStart != blockStart) return;
        index = (uint32_t)(at - mEntries.items);
    } else {
        if (!mByStartSorted) {
            std::sort(mByStart.begin(), mByStart.end());
            mByStartSorted = true;
        }
        // Index 0 makes this key sort no later than any pair with the same start, so among
        // duplicates the entry added first is found.
        auto found = std::lower_bound(mByStart.begin(), mByStart.end(), std::make_pair(blockStart, 0u));
        if (found == mByStart.end() || found->first != blockStart) return;
        index = found->second;
    }
    MapObject* entry = mEntries.items[index];
    const uint32_t newSequence = sequence == kKeepSequence ? entry->mSequence : sequence;
    if (entry->mIDnum == 0 && idnum != 0) --mFreeCount;
    if (entry->mIDnum != 0 && idnum == 0) ++mFreeCount;
    // The key contains owner, sequence and index, so it must be erased while the entry still holds
    // its old values, then inserted again under the new ones.
    if (entry->mSequence == 0) mByOwner.erase(std::make_tuple(entry->mIDnum, entry->mSequence, index));
    // The erased key may be the one the hint points to.
    mLastOwnerEntry = mByOwner.end();
    entry->mIDnum = idnum;
    entry->mSequence = newSequence;
    if (newSequence == 0) mByOwner.insert(std::make_tuple(idnum, newSequence, index));
    ++mChanges;
    if (index < mLowestChanged) mLowestChanged = index;
    if (index + 1 > mChangedEnd) mChangedEnd = index + 1;
}

void BlockMap::TakeChanged(uint32_t* first, uint32_t* end)
{
    const uint32_t count = (uint32_t)mEntries.count;
    *end = mChangedEnd < count ? mChangedEnd : count;
    *first = mLowestChanged < *end ? mLowestChanged : *end;
    // This is the empty range: a change at index 5 next makes it [5, 6), and without a change both
    // results are 0.
    mLowestChanged = 0xFFFFFFFF;
    mChangedEnd = 0;
}

int32_t BlockMap::FindBlockStartByID(uint32_t idnum, uint32_t* outStart, uint32_t firstIndex,
                                     uint32_t sequence) const
{
    if (sequence != 0) {
        // Not indexed: the entries in order.
        for (unsigned long i = firstIndex; i < mEntries.count; ++i) {
            const MapObject* entry = mEntries.items[i];
            if (entry->mIDnum == idnum && entry->mSequence == sequence) {
                if (outStart) *outStart = entry->mBlockStart;
                return (int32_t)i;
            }
        }
        if (outStart) *outStart = 0xFFFFFFFF;
        return -1;
    }
    // Finds the lowest index not below firstIndex for this owner, or else some later key, which
    // the test below rejects. Passing the last result plus one walks through all matches.
    auto found = mByOwner.lower_bound(std::make_tuple(idnum, sequence, firstIndex));
    if (found == mByOwner.end() || std::get<0>(*found) != idnum || std::get<1>(*found) != sequence) {
        if (outStart) *outStart = 0xFFFFFFFF;
        return -1;
    }
    const uint32_t index = std::get<2>(*found);
    if (outStart) *outStart = mEntries.items[index]->mBlockStart;
    return (int32_t)index;
}

uint32_t BlockMap::WriteBlockMapToBuffer(unsigned char** outBuffer) const
{
    const uint32_t size = 8 + 12 * (uint32_t)mEntries.count;
    unsigned char* buffer = new unsigned char[size];
    WriteEntriesToBuffer(buffer, 0);
    *outBuffer = buffer;
    return size;
}

void BlockMap::WriteEntriesToBuffer(unsigned char* buffer, uint32_t from) const
{
    nstorelong(buffer, kBlockMapMagic);
    nstorelong(buffer + 4, (uint32_t)mEntries.count);
    // Entry positions are fixed by index, so entry 2 begins at byte 32 whatever `from` is.
    WriteEntries(buffer + 8 + 12 * from, from, (uint32_t)mEntries.count);
}

void BlockMap::WriteEntries(unsigned char* out, uint32_t from, uint32_t to) const
{
    for (uint32_t i = from; i < to; ++i, out += 12) {
        const MapObject* entry = mEntries.items[i];
        StoreBig(out, entry->mBlockStart);
        StoreBig(out + 4, entry->mIDnum);
        StoreBig(out + 8, entry->mSequence);
    }
}

bool BlockMap::ConstructBlockMapFromBuffer(const unsigned char* buffer, uint32_t size)
{
    if (!buffer) {
        DisplayRuntimeError(4, kBlockMapSource, 236, "buffer", nullptr);
        return false;
    }
    if (size < 8 || nloadlong(buffer) != kBlockMapMagic) return false;
    const uint32_t count = nloadlong(buffer + 4);
    // Dividing avoids the 32-bit overflow that 12 * count could have with a damaged count; 44
    // bytes admit 3 entries. The size test above keeps size - 8 from wrapping.
    if (count > (size - 8) / 12) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const unsigned char* at = buffer + 8 + 12 * i;
        // The stored order is start, owner, sequence, whereas AddEntry takes the owner first.
        // Going through it rebuilds the indexes and the free count, even for starts out of order.
        AddEntry(LoadBig(at + 4), LoadBig(at), LoadBig(at + 8));
    }
    return true;
}
