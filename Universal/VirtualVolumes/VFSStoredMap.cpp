// The block map as the metadata file stores it: loading it when the volume
// opens, rebuilding it from the blocks when the stored one cannot be taken,
// and writing it back.
#include "Universal/VirtualVolumes/VFSCore.h"

#include "Universal/ByteOrder.h"
#include "Universal/VirtualVolumes/VFSVolumeFile.h"

void VFSVolume::LoadBlockMap()
{
    bool loaded = false;
    const int16_t handle = OpenFile(kMetadataIDnum);
    unsigned char sizeBytes[4];
    double count = 4;
    if (handle >= 0 && SetFilePosition(handle, 4) && ReadFileData(handle, &count, sizeBytes) && count == 4) {
        const uint32_t size = nloadlong(sizeBytes);
        // A size the file cannot hold is damage, not a request for memory.
        if (size >= 8 && size <= mFileLength) {
            unsigned char* stored = new unsigned char[size];
            double read = size;
            const bool whole = ReadFileData(handle, &read, stored) && read == size;
            loaded = whole && mBlockMap->ConstructBlockMapFromBuffer(stored, size);
            if (loaded) {
                // The map is what the file holds.
                uint32_t first = 0, end = 0;
                mBlockMap->TakeChanged(&first, &end);
                mStoredMapKnown = true;
                mStoredMapHead = mStoredMapHeld = (uint32_t)mBlockMap->mEntries.count;
            }
            delete[] stored;
        }
    }
    if (handle >= 0) CloseFile(handle);
    if (loaded) {
        mStoredMapCurrent = true;
        mStoredMapChanges = mBlockMap->ChangeCount();
        // A writer that did not clear the stored map before adding blocks
        // left one older than the blocks.
        if (MapReachesTheEnd()) return;
    }
    mBlockMap->Clear();
    RebuildBlockMapFromScratch(true);
    TakeMapFromTheBlocks();
}

void VFSVolume::RefreshMapFromTheBlocks()
{
    // The blocks as they are, up to the first one that cannot be read
    // (damage, which no scan passes); past it, what the map said.
    BlockMap* taken = mBlockMap;
    mBlockMap = new BlockMap;
    const double reached = RebuildBlockMapFromScratch(false);
    for (unsigned long i = 0; i < taken->mEntries.count; ++i) {
        const MapObject* entry = taken->mEntries.items[i];
        if (entry->mBlockStart >= reached) mBlockMap->AddEntry(entry->mIDnum, entry->mBlockStart, entry->mSequence);
    }
    delete taken;
    TakeMapFromTheBlocks();
}

void VFSVolume::TakeMapFromTheBlocks()
{
    // Written only once a block changes: a volume that is only read keeps
    // every byte, and the next opening builds the same map from the same
    // blocks. Whatever the file holds in the map's place is then marked
    // out of date first, and the map written whole.
    mMapFromTheBlocks = true;
    mStoredMapCurrent = true;
    mStoredMapKnown = false;
    mMapAsOpened = !mBlocksChanged;
}

bool VFSVolume::MapReachesTheEnd()
{
    double last = kMetadataBlockStart;
    for (unsigned long i = 0; i < mBlockMap->mEntries.count; ++i)
        if (mBlockMap->mEntries.items[i]->mBlockStart > last) last = mBlockMap->mEntries.items[i]->mBlockStart;
    VFSBlockHeader header;
    return ReadHeaderAt(last, &header) && last + header.mBlockLength == mFileLength;
}

bool VFSVolume::MarkStoredMapStale()
{
    mMapAsOpened = false;
    mBlocksChanged = true;
    if (!mStoredMapCurrent) return true;
    static const unsigned char kNoMap[4] = {0, 0, 0, 0};
    if (!Seek(mNextIDPos + 4) || !mDiskFile->WriteData(kNoMap, 4)) return false;
    mStoredMapCurrent = false;
    return true;
}

double VFSVolume::RebuildBlockMapFromScratch(bool atOpening)
{
    // Every sound block advances the scan by at least 32 bytes; the first
    // damaged one ends it.
    double start = kMetadataBlockStart;
    VFSBlockHeader header;
    while (start + kBlockHeaderSize <= mFileLength && ReadHeaderAt(start, &header)) {
        mBlockMap->AddEntry(header.mIDnum, (uint32_t)start, header.mIDnum ? header.mSequence : 0);
        start += header.mBlockLength;
    }
    // Blocks added at the end that did not reach the file whole (nothing
    // links to them yet: a link is written after its block) are cut away,
    // so that the blocks added next follow the last whole one. Anything
    // else that ends the scan is damage, and stays. (Once the volume is
    // open, the blocks it added lie past any such block: nothing is cut.)
    if (!atOpening || start >= mFileLength || start < kMetadataBlockStart + 40) return start;
    const bool cut = start + kBlockHeaderSize > mFileLength ||
                     (Seek(start) && ReadHeader(&header) && header.mMagic == kBlockMagic &&
                      IsWhole(header.mBlockLength) && header.mBlockLength >= kBlockHeaderSize + kBlockTrailerSize &&
                      start + header.mBlockLength > mFileLength);
    if (!cut) return start;
    ForgetAllHeaders();
    mFileLength = start;
    mCutPending = true;
    return start;
}

bool VFSVolume::CutPartialBlock()
{
    if (!mCutPending) return true;
    if (!mDiskFile->SetLength((int)mFileLength)) return false;
    mCutPending = false;
    return true;
}

bool VFSVolume::UpdateBlockMap()
{
    if (!mValid) return false;
    if (mMapAsOpened) return true;
    if (mStoredMapCurrent && mStoredMapChanges == mBlockMap->ChangeCount()) return true;
    // The size goes to 0 while the map's bytes are rewritten, and takes the
    // new size last: a map cut short is never taken for a whole one.
    if (!MarkStoredMapStale()) return false;
    // Writing the map may give the metadata file blocks of its own, which
    // changes the map: write it again until the stored copy lists every
    // block as it is (each round adds at most a few entries).
    // One handle for every round: the entries of each round after the
    // first start where the round before stopped writing.
    const int16_t handle = OpenFile(kMetadataIDnum);
    if (handle < 0) return false;
    for (int round = 0; round < 16; ++round) {
        const unsigned long changes = mBlockMap->ChangeCount();
        uint32_t first = 0, end = 0;
        mBlockMap->TakeChanged(&first, &end);
        const uint32_t count = (uint32_t)mBlockMap->mEntries.count;
        unsigned char head[8];
        nstorelong(head, kBlockMapMagic);
        nstorelong(head + 4, count);
        bool written = true;
        if (!mStoredMapKnown) {
            // Nothing known of what the file holds: all of it.
            written = SetFilePosition(handle, 8) && WriteFileData(handle, head, 8) && WriteMapEntries(handle, 0, count);
            mStoredMapHead = count;
        } else {
            // The entries changed since the last round, and those the file
            // does not hold yet.
            if (count > mStoredMapHeld) {
                if (first > mStoredMapHeld) first = mStoredMapHeld;
                end = count;
            }
            written = first >= end || WriteMapEntries(handle, first, end);
        }
        mStoredMapKnown = written;
        mStoredMapHeld = count;
        const bool settled = written && mBlockMap->ChangeCount() == changes;
        // The count waits for the last round, so that the rounds before
        // write only entries.
        if (settled && mStoredMapHead != count) {
            written = SetFilePosition(handle, 8) && WriteFileData(handle, head, 8);
            mStoredMapKnown = written;
            mStoredMapHead = count;
        }
        if (written && settled) {
            unsigned char sizeBytes[4];
            nstorelong(sizeBytes, 8 + 12 * count);
            written = SetFilePosition(handle, 4) && WriteFileData(handle, sizeBytes, 4);
            if (written) {
                mStoredMapCurrent = true;
                mStoredMapChanges = changes;
            }
        }
        if (!written || mStoredMapCurrent) break;
    }
    CloseFile(handle);
    return mStoredMapCurrent && mStoredMapChanges == mBlockMap->ChangeCount();
}

bool VFSVolume::WriteMapEntries(int16_t handle, uint32_t from, uint32_t to)
{
    // A stretch at a time, from room made once: the map of a large volume
    // has many thousand entries.
    const uint32_t kChunkEntries = 4096;
    if (!mMapChunk) mMapChunk = new unsigned char[12 * kChunkEntries];
    if (!SetFilePosition(handle, 16 + 12 * (double)from)) return false;
    while (from < to) {
        const uint32_t n = to - from < kChunkEntries ? to - from : kChunkEntries;
        mBlockMap->WriteEntries(mMapChunk, from, from + n);
        if (!WriteFileData(handle, mMapChunk, 12 * n)) return false;
        from += n;
    }
    return true;
}
