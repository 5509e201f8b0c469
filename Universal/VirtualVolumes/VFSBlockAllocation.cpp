// Allocation: a free block reused, or new blocks added at the end of the
// volume file, and a block claimed for its new owner.
#include "Universal/VirtualVolumes/VFSCore.h"

#include <string.h>
#include <sys/uio.h>

#include "Universal/FileIO/UnixDataFile.h"
#include "Universal/VirtualVolumes/VFSVolumeFile.h"

namespace {

// A zero-filled stretch for the unused data of new blocks.
const unsigned char kZeroData[16384] = {};

// Zeros, then a trailer ("BlkE") in either byte order: the unused data of
// the last block added and its trailer go as one piece.
struct ZerosThenTrailer {
    unsigned char zeros[sizeof kZeroData];
    unsigned char trailer[kBlockTrailerSize];
};
const ZerosThenTrailer kZerosThenTrailer[2] = {{{}, {0x45, 0x6B, 0x6C, 0x42}}, {{}, {0x42, 0x6C, 0x6B, 0x45}}};
static_assert(sizeof(ZerosThenTrailer) == sizeof kZeroData + kBlockTrailerSize, "the trailer right after the zeros");

}  // namespace

double VFSVolume::FindFreeBlock(double* outLength)
{
    if (!mValid || mBlockMap->mFreeCount == 0) return -1;
    uint32_t index = 0;
    for (;;) {
        uint32_t start = 0;
        const int32_t found = mBlockMap->FindBlockStartByID(0, &start, index, 0);
        if (found < 0) return -1;
        // The map may be older than the blocks: only a block that is free
        // on disk is handed out.
        VFSBlockHeader header;
        if (ReadHeaderAt(start, &header) && header.mIDnum == 0 && header.mBlockLength >= mMinBlockSize &&
            header.mBlockLength <= mMaxBlockSize) {
            *outLength = header.mBlockLength;
            return start;
        }
        index = (uint32_t)found + 1;
    }
}

unsigned long VFSVolume::AppendBlocks(uint32_t idnum, uint32_t sequence, unsigned long count,
                                      const unsigned char* data, unsigned long dataBytes, uint32_t* outFirstStart,
                                      unsigned long lead)
{
    const uint32_t start = mFileLength;
    const unsigned long blockBytes = UsualBlockLength();
    const unsigned long largest = (unsigned long)kLargestOffset;
    if (start > largest - blockBytes || !MarkStoredMapStale() || !CutPartialBlock()) return 0;
    // Divided only when the blocks would not fit (a division is slow where
    // the processor is emulated).
    if ((unsigned long long)count * blockBytes > largest - start) count = (largest - start) / blockBytes;
    if (count == 0) return 0;
    const unsigned long capacity = blockBytes - kBlockHeaderSize - kBlockTrailerSize;
    const uint32_t first = start;
    // Nothing is known of blocks past the end of the file.
    mAppended.count = 0;
    unsigned long remaining = data ? dataBytes : 0;
    const bool longsBig = mDiskFile->bigEndian != 0;
    const bool doublesBig = longsBig && mDiskFile->swapDoubles;
    if (mDirect) {
        // The pieces written: the lead, then per block its header (after
        // the trailer of the block before), its data straight from the
        // caller and zeros after it; the last trailer.
        if (lead > remaining) lead = remaining;
        const unsigned long most = 3 * count + 2;
        // Blocks of the usual size take their zeros from kZeroData, others
        // from the scratch.
        const bool ownZeros = capacity > sizeof kZeroData;
        unsigned char* space = Scratch(most * sizeof(iovec) + (count + 1) * 32 + (ownZeros ? capacity : 0));
        iovec* parts = reinterpret_cast<iovec*>(space);
        unsigned char* heads = space + most * sizeof(iovec);
        unsigned char* zeros = const_cast<unsigned char*>(kZeroData);
        if (ownZeros) {
            zeros = heads + (count + 1) * 32;
            memset(zeros, 0, capacity);
        }
        int n = 0;
        if (lead > 0) parts[n++] = {const_cast<unsigned char*>(data), lead};
        const unsigned char* from = data ? data + lead : nullptr;
        remaining -= lead;
        // Each entry is the trailer before the header and the header; what
        // does not change from block to block is made once.
        unsigned char model[32];
        StoreLong(model, kBlockTrailer, longsBig);
        StoreLong(model + 4, kBlockMagic, longsBig);
        StoreLong(model + 8, idnum, longsBig);
        StoreWholeDouble(model + 16, (uint32_t)blockBytes, doublesBig);
        WholeDoubles links(first + (uint32_t)blockBytes, (uint32_t)blockBytes, doublesBig);
        unsigned long i = 0;
        bool trailed = false;
        // The blocks that the data fills, each linked to the next: the
        // pieces of nearly every block of a large write, made without the
        // tests the last one needs.
        if (idnum != 0) {
            for (; i + 1 < count && remaining >= capacity; ++i) {
                unsigned char* entry = heads + i * 32;
                memcpy(entry, model, 32);
                StoreLong(entry + 12, sequence + (uint32_t)i, longsBig);
                memcpy(entry + 24, links.mWords, 8);
                links.Next();
                if (i == 0 && lead == 0)
                    parts[n++] = {entry + 4, kBlockHeaderSize};
                else
                    parts[n++] = {entry, kBlockTrailerSize + kBlockHeaderSize};
                parts[n++] = {const_cast<unsigned char*>(from + i * capacity), capacity};
                remaining -= capacity;
            }
        }
        for (; i < count; ++i) {
            unsigned char* entry = heads + i * 32;
            const bool chained = idnum != 0 && i + 1 < count;
            memcpy(entry, model, 32);
            StoreLong(entry + 12, idnum ? sequence + (uint32_t)i : 0, longsBig);
            if (chained) memcpy(entry + 24, links.mWords, 8);
            else memset(entry + 24, 0, 8);
            links.Next();
            // The first block's header has no trailer before it unless the
            // lead fills the block that ends here.
            if (i == 0 && lead == 0)
                parts[n++] = {entry + 4, kBlockHeaderSize};
            else
                parts[n++] = {entry, kBlockTrailerSize + kBlockHeaderSize};
            const unsigned long take = remaining < capacity ? remaining : capacity;
            if (take > 0) parts[n++] = {const_cast<unsigned char*>(from + i * capacity), take};
            remaining -= take;
            if (i + 1 == count && !ownZeros) {
                // The last block's zeros and the trailer, from one place.
                const unsigned char* both = reinterpret_cast<const unsigned char*>(&kZerosThenTrailer[longsBig ? 1 : 0]);
                parts[n++] = {const_cast<unsigned char*>(both + sizeof kZeroData - (capacity - take)),
                              capacity - take + kBlockTrailerSize};
                trailed = true;
                break;
            }
            if (take < capacity) parts[n++] = {zeros, capacity - take};
        }
        if (!trailed) {
            unsigned char* last = heads + count * 32;
            StoreLong(last, kBlockTrailer, longsBig);
            parts[n++] = {last, kBlockTrailerSize};
        }
        const long long holds = (long long)count * blockBytes + (lead > 0 ? (long long)(kBlockTrailerSize + lead) : 0);
        if (!mDirect->WritePartsAt((long long)start - (lead > 0 ? (long long)(kBlockTrailerSize + lead) : 0), parts, n,
                                   holds))
            return 0;
    } else {
        unsigned char* bytes = Scratch(count * blockBytes);
        for (unsigned long i = 0; i < count; ++i) {
            unsigned char* block = bytes + i * blockBytes;
            const bool chained = idnum != 0 && i + 1 < count;
            StoreLong(block, kBlockMagic, longsBig);
            StoreLong(block + 4, idnum, longsBig);
            StoreLong(block + 8, idnum ? sequence + (uint32_t)i : 0, longsBig);
            StoreWholeDouble(block + 12, (uint32_t)blockBytes, doublesBig);
            StoreWholeDouble(block + 20, chained ? first + (uint32_t)((i + 1) * blockBytes) : 0, doublesBig);
            // The data, and zeros after it.
            const unsigned long take = remaining < capacity ? remaining : capacity;
            if (take > 0) memcpy(block + kBlockHeaderSize, data + i * capacity, take);
            memset(block + kBlockHeaderSize + take, 0, capacity - take);
            remaining -= take;
            StoreLong(block + blockBytes - kBlockTrailerSize, kBlockTrailer, longsBig);
        }
        if (!mDiskFile->SeekFromStart((long)start) || !mDiskFile->WriteData(bytes, (int)(count * blockBytes))) return 0;
    }
    mFileLength = start + (uint32_t)(count * blockBytes);
    mBlockMap->AddEntries(idnum, first, (uint32_t)blockBytes, sequence, (uint32_t)count);
    if (idnum != 0) mAppended = KnownBlocks{first, (uint32_t)count, (uint32_t)blockBytes, idnum, sequence, 0};
    *outFirstStart = start;
    return count;
}

double VFSVolume::FindOrAllocateBlock(double* outLength)
{
    if (!mValid) return -1;
    const double reused = FindFreeBlock(outLength);
    if (reused >= 0) return reused;
    uint32_t start = 0;
    if (AppendBlocks(0, 0, 1, nullptr, 0, &start) != 1) return -1;
    *outLength = mDefaultBlockSize;
    return start;
}

bool VFSVolume::ClaimBlock(double start, double length, uint32_t idnum, uint32_t sequence)
{
    if (!MarkStoredMapStale()) return false;
    const unsigned long bytes = (unsigned long)length - kBlockTrailerSize;
    ForgetHeaders((uint32_t)start, (uint32_t)(start + length));
    unsigned char* block = Scratch(bytes);
    memset(block, 0, bytes);
    EncodeHeader(VFSBlockHeader{kBlockMagic, idnum, sequence, length, 0}, block);
    return Seek(start) && mDiskFile->WriteData(block, (int)bytes);
}
