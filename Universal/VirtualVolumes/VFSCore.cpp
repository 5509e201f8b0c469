// The block store: making and opening a volume, and its files' handles,
// positions, reads and writes. Block headers, allocation, the stored block
// map and the known-block cache are in the VFS*.cpp files beside this one.
#include "Universal/VirtualVolumes/VFSCore.h"

#include <limits.h>
#include <string.h>
#include <sys/uio.h>

#include "Universal/ByteOrder.h"
#include "Universal/FailedAssertion.h"
#include "Universal/FileIO/UnixDataFile.h"
#include "Universal/VirtualVolumes/VFSVolumeFile.h"

namespace {

// At most this many bytes of the volume file are read or written in one go
// when a run of blocks is moved at once.
const unsigned long kRunLimit = 256 * 1024;
// On a plain file a run costs no copy, only a header per block: longer runs
// mean fewer calls.
const unsigned long kDirectRunLimit = 4 * 1024 * 1024;
// The most pieces one call reads or writes.
const int kMostPieces = IOV_MAX;
// Handles are 0 ... 32766.
const unsigned long kMostHandles = 32767;

}  // namespace

// ---------------------------------------------------------------------------
// Making and opening

VFSVolume::VFSVolume()
{
    Initialize();
}

void VFSVolume::Initialize()
{
    mValid = false;
    mDiskFile = nullptr;
    mOwnsDiskFile = false;
    mNextIDPos = -1;
    mMinBlockSize = 256;
    mDefaultBlockSize = 1024;
    mUsualBits = 0;  // the bits of 0.0, whose whole number is 0
    mUsualLength = 0;
    mMaxBlockSize = 16384;
    mBlockMap = new BlockMap;
    mZeroFillBlocks = true;
    mVersion = kVolumeVersion;
    mFileLength = 0;
    mStoredMapChanges = 0;
    mStoredMapCurrent = false;
    mStoredMapKnown = false;
    mStoredMapHead = 0;
    mStoredMapHeld = 0;
    mMapChunk = nullptr;
    mScratch = nullptr;
    mScratchSize = 0;
    mDirect = nullptr;
    mAppended = KnownBlocks{0, 0, 0, 0, 0, 0};
    ForgetAllHeaders();
}

void VFSVolume::TakeStream(RandomAccessMechanism* diskFile)
{
    mDiskFile = diskFile;
    UnixDataFile* plain = dynamic_cast<UnixDataFile*>(diskFile);
    mDirect = plain && plain->MovesPartsAsItWrites() ? plain : nullptr;
}

VFSVolume* VFSVolume::Create(RandomAccessMechanism* diskFile, bool ownsDiskFile)
{
    if (!diskFile) {
        DisplayRuntimeError(4, kVFSSource, 191, "diskFile", nullptr);
        return nullptr;
    }
    diskFile->SetLength(0);
    VFSVolume* volume = new VFSVolume;
    // The volume keeps the stream even when formatting fails, so that an
    // owned stream is still closed and deleted with it.
    volume->TakeStream(diskFile);
    volume->mOwnsDiskFile = ownsDiskFile;
    if (!diskFile->SeekFromStart(0) || !diskFile->WriteLong((int)kVolumeMagic) ||
        !diskFile->WriteLong(kVolumeVersion))
        return volume;
    volume->mValid = true;
    const VFSBlockHeader metadata = {kBlockMagic, kMetadataIDnum, 0, 40, 0};
    volume->mNextIDPos = kMetadataBlockStart + kBlockHeaderSize;
    // The counter 2 (the folder layer's root comes first), the map size 0
    // (nothing stored yet) and the trailer.
    if (!volume->WriteHeader(metadata) || !diskFile->WriteLong(2) || !diskFile->WriteLong(0) ||
        !diskFile->WriteLong((int)kBlockTrailer))
        volume->mValid = false;
    volume->mFileLength = 48;
    volume->mMapFromTheBlocks = true;
    return volume;
}

VFSVolume::VFSVolume(RandomAccessMechanism* diskFile, bool ownsDiskFile)
{
    Initialize();
    mOwnsDiskFile = ownsDiskFile;
    if (!diskFile) {
        DisplayRuntimeError(4, kVFSSource, 248, "diskFile", nullptr);
        return;
    }
    int magic = 0, version = 0;
    bool accepted = diskFile->SeekFromStart(0) && diskFile->ReadLong(magic) && (uint32_t)magic == kVolumeMagic;
    if (accepted) {
        accepted = diskFile->ReadLong(version);
        if (accepted) {
            // Version 1 kept the headers' doubles in the host's order.
            diskFile->swapDoubles = version != 1;
            mVersion = version;
            // Only the versions ever written are known.
            accepted = version >= 1 && version <= kVolumeVersion;
        }
    }
    if (!accepted) {
        if (ownsDiskFile) delete diskFile;
        return;
    }
    mValid = true;
    TakeStream(diskFile);
    const int length = diskFile->GetLength();
    mFileLength = length < 0 ? 0 : length;
    VFSBlockHeader metadata;
    if (length < 0 || !Seek(kMetadataBlockStart) || !ReadHeader(&metadata) ||
        !IsSound(metadata, kMetadataBlockStart) || metadata.mIDnum != kMetadataIDnum || metadata.mSequence != 0 ||
        metadata.mBlockLength < kBlockHeaderSize + 8 + kBlockTrailerSize) {
        // A file that begins as a volume but whose first block is not
        // there whole is a damaged volume, not some other file.
        mValid = false;
        mDamageSeen = length >= 0;
        return;
    }
    mNextIDPos = kMetadataBlockStart + kBlockHeaderSize;
    LoadBlockMap();
}

VFSVolume::~VFSVolume()
{
    UpdateBlockMap();
    if (mDiskFile) {
        mDiskFile->Close();
        if (mOwnsDiskFile) delete mDiskFile;
    }
    for (unsigned long i = 0; i < mOpenFiles.count; ++i) delete mOpenFiles.items[i];
    delete mBlockMap;
    delete[] mScratch;
    delete[] mMapChunk;
}

// ---------------------------------------------------------------------------
// The volume file

bool VFSVolume::Seek(double offset)
{
    return IsWhole(offset) && mDiskFile->SeekFromStart((long)offset);
}

uint32_t VFSVolume::UsualBlockLength()
{
    // Compared as bits, made again only when the field changed.
    uint64_t bits;
    memcpy(&bits, &mDefaultBlockSize, 8);
    if (bits != mUsualBits) {
        mUsualBits = bits;
        mUsualLength = (uint32_t)(unsigned long)mDefaultBlockSize;
    }
    return mUsualLength;
}

unsigned char* VFSVolume::Scratch(unsigned long size)
{
    if (size > mScratchSize) {
        delete[] mScratch;
        mScratch = new unsigned char[size];
        mScratchSize = size;
    }
    return mScratch;
}

bool VFSVolume::WriteAt(uint32_t offset, const void* bytes, unsigned long count)
{
    if (offset > kLargestOffset) return false;
    if (!mDirect) return mDiskFile->SeekFromStart((long)offset) && mDiskFile->WriteData(bytes, (int)count);
    iovec part = {const_cast<void*>(bytes), count};
    return mDirect->WritePartsAt((long long)offset, &part, 1, (long long)count);
}

bool VFSVolume::FlushToDisk()
{
    const bool mapped = UpdateBlockMap();
    const bool flushed = FlushVolumeFile();
    return mapped && flushed;
}

bool VFSVolume::FlushVolumeFile()
{
    if (!mDiskFile) return false;
    mDiskFile->lastError = 0;
    mDiskFile->FlushToDisk();
    return mValid && mDiskFile->lastError == 0;
}

bool VFSVolume::InOneSector(int16_t handle, uint32_t first, uint32_t second, uint32_t bytes)
{
    // The smallest part of a file a disk writes whole.
    const uint32_t kSector = 512;
    VFSFileRef* ref = Handle(handle);
    if (!ref || ref->mIDnum == 0 || bytes == 0 || first + bytes < first || second + bytes < second) return false;
    // Byte by byte: a value may run from one block into another.
    uint32_t sector = 0;
    for (uint32_t i = 0; i < 2 * bytes; ++i) {
        uint32_t offset = 0;
        if (!VolumeOffsetOf(ref, (i < bytes ? first : second - bytes) + i, &offset)) return false;
        if (i == 0) sector = offset / kSector;
        else if (offset / kSector != sector) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Files

bool VFSVolume::FindFileFirstBlock(uint32_t idnum, VFSBlockHeader* outHeader, double* outStart)
{
    if (!mValid || idnum == 0) return false;
    VFSBlockHeader header;
    if (idnum == kMetadataIDnum) {
        // Not in the map: walk the blocks from the first one.
        for (double start = kMetadataBlockStart; ReadHeaderAt(start, &header); start += header.mBlockLength) {
            if (header.mIDnum == kMetadataIDnum && header.mSequence == 0) {
                *outHeader = header;
                *outStart = start;
                return true;
            }
        }
        return false;
    }
    // A map entry counts only when the block on disk agrees with it.
    uint32_t index = 0;
    for (;;) {
        uint32_t start = 0;
        const int32_t found = mBlockMap->FindBlockStartByID(idnum, &start, index, 0);
        if (found < 0 && !mMapFromTheBlocks) {
            // A map taken from the file may be one a power cut left behind
            // the blocks (its size written, some of its entries not): the
            // blocks themselves say, once.
            RefreshMapFromTheBlocks();
            index = 0;
            continue;
        }
        if (found < 0) return false;
        if (ReadHeaderAt(start, &header) && header.mIDnum == idnum && header.mSequence == 0) {
            *outHeader = header;
            *outStart = start;
            return true;
        }
        index = (uint32_t)found + 1;
    }
}

uint32_t VFSVolume::CreateFile()
{
    if (!mValid) return 0;
    int counter = 0;
    if (!Seek(mNextIDPos) || !mDiskFile->ReadLong(counter)) return 0;
    // A damaged counter must neither hand out the metadata file's number
    // nor one that a file still has.
    uint32_t idnum = (uint32_t)counter;
    while (idnum >= 2 && idnum != 0xFFFFFFFF && mBlockMap->FindBlockStartByID(idnum, nullptr, 0, 0) >= 0) ++idnum;
    if (idnum < 2 || idnum == 0xFFFFFFFF) return 0;
    if (!Seek(mNextIDPos) || !mDiskFile->WriteLong((int)(idnum + 1))) return 0;
    double length = 0;
    const double start = FindOrAllocateBlock(&length);
    if (start < 0 || !ClaimBlock(start, length, idnum, 0)) return 0;
    mBlockMap->ChangeEntryByBlockStart((uint32_t)start, idnum, 0);
    return idnum;
}

bool VFSVolume::IsOpenFile(uint32_t idnum) const
{
    for (unsigned long i = mOpenFiles.count; i-- > 0;) {
        const VFSFileRef* ref = mOpenFiles.items[i];
        if (ref && ref->mIDnum == idnum) return true;
    }
    return false;
}

bool VFSVolume::DeleteFile(uint32_t idnum)
{
    if (!mValid || idnum < 2 || IsOpenFile(idnum)) return false;
    VFSBlockHeader header;
    double start = 0;
    if (!FindFileFirstBlock(idnum, &header, &start) || !MarkStoredMapStale()) return false;
    for (;;) {
        ForgetHeaders((uint32_t)start, (uint32_t)start + kBlockHeaderSize);
        if (!Seek(start + 4) || !mDiskFile->WriteLong(0)) return false;
        mBlockMap->ChangeEntryByBlockStart((uint32_t)start, 0, 0);
        if (!(header.mNextBlock > 0)) return true;
        const double next = header.mNextBlock;
        const uint32_t sequence = header.mSequence + 1;
        // The chain ends where it leaves the file.
        if (!ReadHeaderAt(next, &header) || header.mIDnum != idnum || header.mSequence != sequence) return true;
        start = next;
    }
}

int16_t VFSVolume::OpenFile(uint32_t idnum)
{
    if (!mValid) return -1;
    unsigned long slot = mOpenFiles.count;
    for (unsigned long i = mOpenFiles.count; i-- > 0;) {
        if (!mOpenFiles.items[i]) {
            slot = i;
            break;
        }
    }
    // A full table refuses only while every slot is taken: a slot closed
    // again is handed out anew.
    if (slot >= kMostHandles) return -1;
    VFSBlockHeader header;
    double start = 0;
    if (!FindFileFirstBlock(idnum, &header, &start)) return -1;
    // A first block found is a sound one: its start and length are whole.
    const uint32_t first = (uint32_t)start;
    const uint32_t length = (uint32_t)header.mBlockLength;
    VFSFileRef* ref = new VFSFileRef{header.mIDnum, header.mSequence, length, LinkOf(header.mNextBlock), 0,
                                     first,         kBlockHeaderSize, first,  length};
    if (slot == mOpenFiles.count)
        mOpenFiles.push_back(ref);
    else
        mOpenFiles.items[slot] = ref;
    return (int16_t)slot;
}

void VFSVolume::CloseFile(int16_t handle)
{
    if (!Handle(handle)) return;
    delete mOpenFiles.items[handle];
    mOpenFiles.items[handle] = nullptr;
}

VFSFileRef* VFSVolume::Handle(int16_t handle) const
{
    if (!mValid || handle < 0 || (unsigned long)handle >= mOpenFiles.count) return nullptr;
    return mOpenFiles.items[handle];
}

bool VFSVolume::EnterBlock(VFSFileRef* ref, const VFSBlockHeader& header, uint32_t start, uint32_t sequence,
                           uint32_t position)
{
    if (!IsSound(header, start)) return false;
    if (header.mIDnum != ref->mIDnum) {
        // The block went to another file: the handle is dead.
        ref->mIDnum = 0;
        return false;
    }
    // Sequences rise by one along a chain, so a link back into the chain
    // is refused instead of followed for ever.
    if (header.mSequence != sequence) return false;
    ref->mSequence = header.mSequence;
    ref->mBlockLength = (uint32_t)header.mBlockLength;
    ref->mNextBlock = LinkOf(header.mNextBlock);
    ref->mBlockStart = start;
    ref->mPosWithinBlock = kBlockHeaderSize;
    ref->mFilePosition = position;
    return true;
}

bool VFSVolume::MoveToBlock(VFSFileRef* ref, uint32_t start, uint32_t sequence, uint32_t position)
{
    if (start > kLargestOffset) return false;  // a broken link
    VFSBlockHeader header;
    return ReadBlockHeader(start, &header) && EnterBlock(ref, header, start, sequence, position);
}

bool VFSVolume::VolumeOffsetOf(VFSFileRef* ref, uint32_t position, uint32_t* offset)
{
    if (!MoveTo(ref, position)) return false;
    // A position at the end of a block's data is the first data byte of
    // the next block.
    if (ref->mPosWithinBlock + kBlockTrailerSize == ref->mBlockLength &&
        (ref->mNextBlock == 0 || !MoveToBlock(ref, ref->mNextBlock, ref->mSequence + 1, ref->mFilePosition)))
        return false;
    *offset = ref->mBlockStart + ref->mPosWithinBlock;
    return true;
}

bool VFSVolume::SetFilePosition(int16_t handle, double position)
{
    VFSFileRef* ref = Handle(handle);
    if (!ref || ref->mIDnum == 0) return false;
    if (position == ref->mFilePosition) return true;
    if (!(position >= 0)) return false;
    // Positions are whole numbers; any from 2^32 on lies beyond every
    // chain, as the largest below it does.
    if (position >= 4294967295.0) return MoveTo(ref, 0xFFFFFFFF);
    const uint32_t whole = (uint32_t)position;
    return whole == position && MoveTo(ref, whole);
}

bool VFSVolume::SetFilePositionWhole(int16_t handle, uint32_t position)
{
    VFSFileRef* ref = Handle(handle);
    return ref && ref->mIDnum != 0 && MoveTo(ref, position);
}

bool VFSVolume::MoveTo(VFSFileRef* ref, uint32_t position)
{
    if (position == ref->mFilePosition) return true;
    // The file positions of the current block's first data byte and of
    // the place just past its last.
    const uint32_t first = ref->mFilePosition - (ref->mPosWithinBlock - kBlockHeaderSize);
    uint32_t end = first + (ref->mBlockLength - kBlockHeaderSize - kBlockTrailerSize);
    if (position >= first && position <= end) {
        ref->mPosWithinBlock = kBlockHeaderSize + (position - first);
        ref->mFilePosition = position;
        return true;
    }
    if (position < first) {
        if (!MoveToBlock(ref, ref->mFirstBlockStart, 0, 0)) return false;
        if (position == 0) return true;
        end = ref->mBlockLength - kBlockHeaderSize - kBlockTrailerSize;
    }
    while (position >= end) {
        if (ref->mNextBlock == 0) {
            if (position != end) return false;  // beyond the chain
            ref->mPosWithinBlock = ref->mBlockLength - kBlockTrailerSize;
            ref->mFilePosition = end;
            return true;
        }
        if (!MoveToBlock(ref, ref->mNextBlock, ref->mSequence + 1, end)) return false;
        end += ref->mBlockLength - kBlockHeaderSize - kBlockTrailerSize;
    }
    ref->mPosWithinBlock += position - ref->mFilePosition;
    ref->mFilePosition = position;
    return true;
}

bool VFSVolume::ReadRun(VFSFileRef* ref, unsigned char** out, uint32_t* want, uint32_t* done)
{
    const unsigned long usual = UsualBlockLength();
    const unsigned long capacity = usual - kBlockHeaderSize - kBlockTrailerSize;
    const unsigned long room = ref->mBlockLength - ref->mPosWithinBlock - kBlockTrailerSize;
    const uint32_t start = ref->mBlockStart + ref->mPosWithinBlock;
    const unsigned long rest = *want - room;
    // Enough for the rest of this block and the blocks after it, if they
    // are of the usual size; the parse below takes whatever they are.
    unsigned long span = kRunLimit;
    if (rest < kRunLimit) {
        const unsigned long blocks = rest / capacity + (rest % capacity != 0);
        const unsigned long needed = room + kBlockTrailerSize + rest + blocks * kBlockHeaderSize + kBlockTrailerSize;
        if (needed < span) span = needed;
    }
    if (span > mFileLength - start) span = mFileLength - start;
    unsigned char* bytes = Scratch(span);
    int count = 0;
    if (!mDiskFile->SeekFromStart((long)start) || !mDiskFile->ReadData(bytes, (int)span, &count) ||
        (unsigned long)count < room)
        return false;
    const unsigned long available = (unsigned long)count;
    const uint32_t firstPosition = ref->mFilePosition;
    unsigned long wanted = rest;
    unsigned long copied = room;
    memcpy(*out, bytes, copied);
    unsigned long offset = copied + kBlockTrailerSize;
    // The handle's place, kept in locals while the run lasts.
    uint32_t blockStart = ref->mBlockStart;
    uint32_t sequence = ref->mSequence;
    unsigned long blockLength = ref->mBlockLength;
    uint32_t link = ref->mNextBlock;
    unsigned long within = blockLength - kBlockTrailerSize;
    bool entered = true;
    // A block of the usual size is recognised by its raw header: it
    // belongs to the file, comes next in its sequence, has the usual length
    // and links to the block right behind it or to none.
    const bool longsBig = mDiskFile->bigEndian != 0;
    const bool doublesBig = longsBig && mDiskFile->swapDoubles;
    const uint64_t fileLength = mFileLength;
    unsigned char expected[kBlockHeaderSize];
    StoreLong(expected, kBlockMagic, longsBig);
    StoreLong(expected + 4, ref->mIDnum, longsBig);
    StoreWholeDouble(expected + 12, (uint32_t)usual, doublesBig);
    unsigned char none[8];
    StoreWholeDouble(none, 0, doublesBig);
    bool linked = link == blockStart + blockLength;
    while (wanted > 0 && linked && offset + kBlockHeaderSize <= available) {
        const uint32_t next = blockStart + (uint32_t)blockLength;
        const unsigned char* at = bytes + offset;
        StoreLong(expected + 8, sequence + 1, longsBig);
        StoreWholeDouble(expected + 20, next + (uint32_t)usual, doublesBig);
        if ((uint64_t)next + usual <= fileLength && memcmp(at, expected, 20) == 0 &&
            (memcmp(at + 20, expected + 20, 8) == 0 || memcmp(at + 20, none, 8) == 0)) {
            ++sequence;
            linked = memcmp(at + 20, none, 8) != 0;
            link = linked ? next + (uint32_t)usual : 0;
            blockLength = usual;
        } else {
            // Anything else goes the careful way, from the handle's place.
            ref->mSequence = sequence;
            ref->mBlockLength = (uint32_t)blockLength;
            ref->mNextBlock = link;
            ref->mBlockStart = blockStart;
            ref->mPosWithinBlock = (uint32_t)within;
            ref->mFilePosition = firstPosition + (uint32_t)copied;
            VFSBlockHeader read;
            DecodeHeader(at, &read);
            if (!EnterBlock(ref, read, next, sequence + 1, ref->mFilePosition)) {
                entered = false;
                break;
            }
            sequence = ref->mSequence;
            blockLength = ref->mBlockLength;
            link = ref->mNextBlock;
            linked = link == next + blockLength;
        }
        blockStart = next;
        const unsigned long data = blockLength - kBlockHeaderSize - kBlockTrailerSize;
        unsigned long take = available - offset - kBlockHeaderSize;
        if (take > data) take = data;
        if (take > wanted) take = wanted;
        memcpy(*out + copied, at + kBlockHeaderSize, take);
        wanted -= take;
        copied += take;
        within = kBlockHeaderSize + take;
        if (take < data) break;
        offset += blockLength;
    }
    *out += copied;
    *want -= (uint32_t)copied;
    *done += (uint32_t)copied;
    ref->mFilePosition = firstPosition + (uint32_t)copied;
    if (!entered) return false;
    ref->mSequence = sequence;
    ref->mBlockLength = (uint32_t)blockLength;
    ref->mNextBlock = link;
    ref->mBlockStart = blockStart;
    ref->mPosWithinBlock = (uint32_t)within;
    return true;
}

bool VFSVolume::ReadRunDirect(VFSFileRef* ref, unsigned char** out, uint32_t* want, uint32_t* done)
{
    const unsigned long usual = UsualBlockLength();
    const unsigned long capacity = usual - kBlockHeaderSize - kBlockTrailerSize;
    uint32_t blockStart = ref->mBlockStart;
    uint32_t sequence = ref->mSequence;
    const unsigned long blockLength = ref->mBlockLength;
    const unsigned long room = blockLength - kBlockTrailerSize - ref->mPosWithinBlock;
    const unsigned long wanted = *want - room;
    // The blocks of the usual size that the rest asks for, as far as they
    // fit in the file.
    unsigned long blocks = wanted / capacity + (wanted % capacity != 0);
    if (blocks > kDirectRunLimit / usual) blocks = kDirectRunLimit / usual;
    const unsigned long fit = (mFileLength - (blockStart + blockLength)) / usual;
    if (blocks > fit) blocks = fit;
    // Blocks whose headers this volume knows need no second look (the run
    // stops where that knowledge does).
    const uint32_t runStart = blockStart + (uint32_t)blockLength;
    bool ends = false;
    uint32_t known = blocks > 0 ? KnownChain(runStart, ref->mIDnum, sequence + 1, (uint32_t)usual, &ends) : 0;
    // Such a run takes as many blocks as one call reads (one piece for the
    // rest of this block, one per block, one more for a last header that
    // its short data would not overwrite): the pieces are not walked again
    // after the read.
    if (known > (unsigned long)kMostPieces - 2) {
        known = kMostPieces - 2;
        ends = false;
    }
    if (known > 0 && blocks > known) blocks = known;
    // The pieces: the rest of this block, then per block the trailer before
    // its header and the header into the scratch, its data into the buffer.
    // Where the headers are known, they land instead at the start of the
    // next block's place in the buffer, which that block's data then
    // overwrites (pieces are filled in order): one piece per block instead
    // of two, which is what a scattered read costs most by.
    const unsigned long most = 2 * blocks + 1;
    unsigned char* space = Scratch(most * sizeof(iovec) + blocks * 32);
    iovec* parts = reinterpret_cast<iovec*>(space);
    unsigned char* heads = space + most * sizeof(iovec);
    // Every block of the run but the last is read whole.
    const unsigned long lastTake =
        blocks == 0 ? 0 : wanted - (blocks - 1) * capacity < capacity ? wanted - (blocks - 1) * capacity : capacity;
    int n = 0;
    parts[n++] = {*out, room};
    unsigned char* to = *out + room;
    if (known > 0 && blocks > 0) {
        parts[0].iov_len += 32;
        for (unsigned long i = 0; i + 1 < blocks; ++i, to += capacity) parts[n++] = {to, capacity + 32};
        if (lastTake < 32) {
            parts[n - 1].iov_len -= 32;
            parts[n++] = {heads, 32};
        }
        parts[n++] = {to, lastTake};
    } else {
        for (unsigned long i = 0; i < blocks; ++i, to += capacity) {
            parts[n++] = {heads + i * 32, 32};
            parts[n++] = {to, i + 1 < blocks ? capacity : lastTake};
        }
    }
    const unsigned long long full =
        room + (unsigned long long)blocks * 32 + (blocks ? (blocks - 1) * capacity + lastTake : 0);
    const long long got =
        mDirect->ReadPartsAt((long long)(blockStart + ref->mPosWithinBlock), parts, n, (long long)full);
    if (got < (long long)room) return false;
    // The blocks that arrived whole: all of them, or as many as the bytes
    // that arrived hold (the file ended early).
    unsigned long complete = blocks;
    if ((unsigned long long)got < full) {
        const unsigned long long whole = ((unsigned long long)got - room) / (32 + capacity);
        if (whole < complete) complete = (unsigned long)whole;
    }
    // Only what the headers vouch for counts: a block of the usual size
    // belongs to the file, comes next in its sequence, has the usual length
    // and links to the block right behind it or to none. The run ends
    // before any other block; the careful way takes it from there.
    const bool longsBig = mDiskFile->bigEndian != 0;
    const bool doublesBig = longsBig && mDiskFile->swapDoubles;
    // The header as seven words: magic, owner, sequence, two of the length
    // and two of the link (a link of 0 is all zero bytes). The words that
    // vary (the sequence and the link) are followed block by block.
    uint32_t expected[5];
    StoreLong(reinterpret_cast<unsigned char*>(&expected[0]), kBlockMagic, longsBig);
    StoreLong(reinterpret_cast<unsigned char*>(&expected[1]), ref->mIDnum, longsBig);
    StoreWholeDouble(reinterpret_cast<unsigned char*>(&expected[3]), (uint32_t)usual, doublesBig);
    // The first block of the run starts right after this one, and links to
    // the block after it.
    WholeDoubles links(blockStart + (uint32_t)blockLength + (uint32_t)usual, (uint32_t)usual, doublesBig);
    const unsigned char* head = heads + kBlockTrailerSize;
    const uint32_t firstSequence = sequence + 1;
    unsigned long valid = 0;
    bool linked = true;
    if (known > 0) {
        valid = complete;
        linked = !(ends && valid == known);
    }
    for (; known == 0 && valid < complete; ++valid, head += 32) {
        uint32_t words[7];
        memcpy(words, head, sizeof words);
        const uint32_t stored = longsBig ? __builtin_bswap32(words[2]) : words[2];
        if (((words[0] ^ expected[0]) | (words[1] ^ expected[1]) | (words[3] ^ expected[3]) |
             (words[4] ^ expected[4]) | (stored ^ (firstSequence + (uint32_t)valid))) != 0)
            break;
        if ((words[5] | words[6]) == 0) {
            // The last block of the chain ends the run.
            linked = false;
            ++valid;
            break;
        }
        if (words[5] != links.mWords[0] || words[6] != links.mWords[1]) break;
        links.Next();
    }
    if (known == 0 && valid > 0)
        KnowBlocks(KnownBlocks{runStart, (uint32_t)valid, (uint32_t)usual, ref->mIDnum, firstSequence,
                               linked ? runStart + (uint32_t)(valid * usual) : 0});
    unsigned long copied = room, within = blockLength - kBlockTrailerSize;
    if (valid > 0) {
        const unsigned long take = valid < blocks ? capacity : lastTake;
        copied = room + (valid - 1) * capacity + take;
        within = kBlockHeaderSize + take;
        blockStart += (uint32_t)blockLength + (uint32_t)((valid - 1) * usual);
        ref->mSequence = sequence + (uint32_t)valid;
        ref->mBlockLength = (uint32_t)usual;
        ref->mNextBlock = linked ? blockStart + (uint32_t)usual : 0;
        ref->mBlockStart = blockStart;
    }
    *out += copied;
    *want -= (uint32_t)copied;
    *done += (uint32_t)copied;
    ref->mFilePosition += (uint32_t)copied;
    ref->mPosWithinBlock = (uint32_t)within;
    return true;
}

VFSFileRef* VFSVolume::ReadingHandle(int16_t handle, const void* count, const void* outBuffer) const
{
    if (!count || !outBuffer) {
        DisplayRuntimeError(4, kVFSSource, 898, "ioBytes and outBuffer", nullptr);
        return nullptr;
    }
    return Handle(handle);
}

bool VFSVolume::ReadFileData(int16_t handle, double* ioBytes, void* outBuffer)
{
    VFSFileRef* ref = ReadingHandle(handle, ioBytes, outBuffer);
    if (!ref) return false;
    const double asked = *ioBytes;
    if (!(asked > 0)) return true;
    *ioBytes = 0;
    if (ref->mIDnum == 0) return false;
    // Whole bytes only: a fraction of one is never read, and the read
    // fails. No chain holds 2^32 bytes.
    const uint32_t want = asked >= 4294967295.0 ? 0xFFFFFFFF : (uint32_t)asked;
    uint32_t done = 0;
    const bool read = ReadBytes(ref, want, &done, static_cast<unsigned char*>(outBuffer));
    *ioBytes = done;
    return read && want == asked;
}

bool VFSVolume::ReadFileBytes(int16_t handle, uint32_t* ioBytes, void* outBuffer)
{
    VFSFileRef* ref = ReadingHandle(handle, ioBytes, outBuffer);
    if (!ref) return false;
    const uint32_t want = *ioBytes;
    if (want == 0) return true;
    *ioBytes = 0;
    return ref->mIDnum != 0 && ReadBytes(ref, want, ioBytes, static_cast<unsigned char*>(outBuffer));
}

bool VFSVolume::ReadBytes(VFSFileRef* ref, uint32_t want, uint32_t* done, unsigned char* out)
{
    if (want == 0) return true;
    for (;;) {
        const uint32_t room = ref->mBlockLength - ref->mPosWithinBlock - kBlockTrailerSize;
        if (room > 0) {
            if (want > room && ref->mNextBlock == ref->mBlockStart + ref->mBlockLength) {
                // The chain goes on right behind this block.
                if (!(mDirect ? ReadRunDirect(ref, &out, &want, done) : ReadRun(ref, &out, &want, done)))
                    return false;
                if (want == 0) return true;
                continue;
            }
            const uint32_t n = want < room ? want : room;
            const uint32_t at = ref->mBlockStart + ref->mPosWithinBlock;
            int count = 0;
            if (mDirect) {
                iovec part = {out, n};
                const long long got = mDirect->ReadPartsAt((long long)at, &part, 1);
                if (got <= 0) return false;
                count = (int)got;
            } else if (!mDiskFile->SeekFromStart((long)at) || !mDiskFile->ReadData(out, (int)n, &count) ||
                       count <= 0) {
                return false;
            }
            out += count;
            *done += (uint32_t)count;
            ref->mPosWithinBlock += (uint32_t)count;
            ref->mFilePosition += (uint32_t)count;
            want -= (uint32_t)count;
            if (want == 0) return true;
            continue;
        }
        if (ref->mNextBlock == 0) return false;  // the chain ended
        if (!MoveToBlock(ref, ref->mNextBlock, ref->mSequence + 1, ref->mFilePosition)) return false;
    }
}

bool VFSVolume::ExtendChain(VFSFileRef* ref, const unsigned char** data, uint32_t* bytes, uint32_t lead)
{
    const uint32_t idnum = ref->mIDnum;
    const uint32_t sequence = ref->mSequence + 1;
    double length = 0;
    // Without a free block (as nearly always while a file grows) no
    // floating point is needed.
    const double reused = lead > 0 || mBlockMap->mFreeCount == 0 ? -1 : FindFreeBlock(&length);
    if (reused >= 0) {
        // A free block found is a sound one: its start and length are whole.
        if (!ClaimBlock(reused, length, idnum, sequence)) return false;
        mBlockMap->ChangeEntryByBlockStart((uint32_t)reused, idnum, sequence);
        ref->mNextBlock = (uint32_t)reused;
        if (!WriteRefHeader(ref)) return false;
        ref->mSequence = sequence;
        ref->mBlockLength = (uint32_t)length;
        ref->mNextBlock = 0;
        ref->mBlockStart = (uint32_t)reused;
        ref->mPosWithinBlock = kBlockHeaderSize;
        return true;
    }
    // No free block: new blocks at the end, as many as the data needs (up
    // to a run), written with the data in one go.
    const unsigned long usual = UsualBlockLength();
    const unsigned long capacity = usual - kBlockHeaderSize - kBlockTrailerSize;
    const unsigned long rest = *bytes - lead;
    unsigned long wanted = rest / capacity + (rest % capacity != 0);
    const unsigned long limit = mDirect ? kDirectRunLimit : kRunLimit;
    if ((unsigned long long)wanted * usual > limit) wanted = limit / usual;
    uint32_t first = 0;
    const unsigned long added = AppendBlocks(idnum, sequence, wanted, *data, *bytes, &first, lead);
    if (added == 0) return false;
    // The link goes last: until it is written, nothing leads to the blocks.
    ref->mNextBlock = first;
    if (!WriteRefHeader(ref)) return false;
    ref->mFilePosition += lead;
    *data += lead;
    *bytes -= lead;
    unsigned long consumed = added * capacity;
    if (consumed > *bytes) consumed = *bytes;
    ref->mSequence = sequence + (uint32_t)(added - 1);
    ref->mBlockLength = (uint32_t)usual;
    ref->mNextBlock = 0;
    ref->mBlockStart = first + (uint32_t)((added - 1) * usual);
    ref->mPosWithinBlock = (uint32_t)(kBlockHeaderSize + consumed - (added - 1) * capacity);
    ref->mFilePosition += (uint32_t)consumed;
    *data += consumed;
    *bytes -= (uint32_t)consumed;
    return true;
}

bool VFSVolume::WriteFileData(int16_t handle, const void* buffer, double bytes)
{
    VFSFileRef* ref = Handle(handle);
    if (!ref || ref->mIDnum == 0) return false;
    if (!(bytes > 0)) return true;
    if (!buffer) return false;
    // Whole bytes only, fewer than a volume file can hold: a fraction of
    // one is never written, and the write fails.
    if (!(bytes <= kLargestOffset)) return false;
    const uint32_t whole = (uint32_t)bytes;
    return WriteBytes(ref, static_cast<const unsigned char*>(buffer), whole) && whole == bytes;
}

bool VFSVolume::WriteFileBytes(int16_t handle, const void* buffer, uint32_t bytes)
{
    VFSFileRef* ref = Handle(handle);
    if (!ref || ref->mIDnum == 0) return false;
    if (bytes == 0) return true;
    return buffer && bytes <= kLargestOffset && WriteBytes(ref, static_cast<const unsigned char*>(buffer), bytes);
}

bool VFSVolume::WriteBytes(VFSFileRef* ref, const unsigned char* data, uint32_t bytes)
{
    if (bytes == 0) return true;
    for (;;) {
        const uint32_t room = ref->mBlockLength - ref->mPosWithinBlock - kBlockTrailerSize;
        const uint32_t n = bytes < room ? bytes : room;
        if (n > 0) {
            if (mDirect && n < bytes && ref->mNextBlock == 0 && mBlockMap->mFreeCount == 0 &&
                ref->mBlockStart + ref->mBlockLength == mFileLength) {
                // The last block of the volume file fills up and new ones
                // follow: all in one write.
                if (!ExtendChain(ref, &data, &bytes, n)) return false;
                if (bytes == 0) return true;
                continue;
            }
            if (!WriteAt(ref->mBlockStart + ref->mPosWithinBlock, data, n)) return false;
            data += n;
            ref->mPosWithinBlock += n;
            ref->mFilePosition += n;
            bytes -= n;
            if (bytes == 0) return true;
        }
        if (ref->mNextBlock != 0) {
            // A chain whose next block was lost goes on from here anew.
            VFSBlockHeader next;
            const int link = NextLink(ref, &next);
            if (link < 0) return false;
            if (link > 0) {
                if (!EnterBlock(ref, next, ref->mNextBlock, ref->mSequence + 1, ref->mFilePosition)) return false;
                continue;
            }
            ref->mNextBlock = 0;
        }
        if (!ExtendChain(ref, &data, &bytes)) return false;
        if (bytes == 0) return true;
    }
}

int VFSVolume::NextLink(const VFSFileRef* ref, VFSBlockHeader* header)
{
    const uint32_t next = ref->mNextBlock;
    if (next > kLargestOffset || next < kMetadataBlockStart || (uint64_t)next + kBlockHeaderSize > mFileLength)
        return 0;
    if (!ReadBlockHeader(next, header)) return -1;
    return IsSound(*header, next) && header->mIDnum == ref->mIDnum && header->mSequence == ref->mSequence + 1;
}

// ---------------------------------------------------------------------------
// Typed file values: big-endian from version 3 on, host order before.
bool VFSVolume::WriteTypedValue(int16_t handle, const void* value, int size)
{
    unsigned char bytes[8];
    memcpy(bytes, value, (size_t)size);
    if (mVersion > 2) swapBytes(bytes, size);
    return WriteFileData(handle, bytes, size);
}

bool VFSVolume::ReadTypedValue(int16_t handle, void* value, int size)
{
    unsigned char bytes[8] = {};
    double count = size;
    const bool read = ReadFileData(handle, &count, bytes);
    if (mVersion > 2) swapBytes(bytes, size);
    memcpy(value, bytes, (size_t)size);
    return read && count == size;
}

bool VFSVolume::WriteFileStartDouble(int16_t handle, double value)
{
    // Turned round as a word, without the floating-point unit.
    uint64_t bits;
    memcpy(&bits, &value, 8);
    if (mVersion > 2) bits = __builtin_bswap64(bits);
    return WriteFileStartBits(handle, bits);
}

bool VFSVolume::WriteFileStartWhole(int16_t handle, uint32_t value)
{
    // The double's bits made with integer operations alone.
    uint64_t bits;
    StoreWholeDouble(reinterpret_cast<unsigned char*>(&bits), value, mVersion > 2);
    return WriteFileStartBits(handle, bits);
}

bool VFSVolume::WriteFileStartBits(int16_t handle, uint64_t bits)
{
    VFSFileRef* ref = Handle(handle);
    if (!ref || ref->mIDnum == 0) return false;
    if (ref->mFirstBlockLength < kBlockHeaderSize + 8 + kBlockTrailerSize) {
        // A first block too small to hold the value: the long way, through
        // the handle, back to where it was.
        const uint32_t position = ref->mFilePosition;
        return MoveTo(ref, 0) && WriteFileData(handle, &bits, 8) && MoveTo(ref, position);
    }
    const uint32_t at = ref->mFirstBlockStart + kBlockHeaderSize;
    // On a plain file the same eight bytes are written again after every
    // write that grows the file: the file stores them in place.
    if (mDirect) return mDirect->RewriteAt((long long)at, &bits, 8);
    return WriteAt(at, &bits, 8);
}

bool VFSVolume::WriteFileLong(int16_t handle, int32_t value)
{
    return WriteTypedValue(handle, &value, 4);
}

bool VFSVolume::WriteFileDouble(int16_t handle, double value)
{
    return WriteTypedValue(handle, &value, 8);
}

bool VFSVolume::WriteFileShort(int16_t handle, int16_t value)
{
    return WriteTypedValue(handle, &value, 2);
}

bool VFSVolume::ReadFileLong(int16_t handle, int32_t* value)
{
    return value && ReadTypedValue(handle, value, 4);
}

bool VFSVolume::ReadFileDouble(int16_t handle, double* value)
{
    return value && ReadTypedValue(handle, value, 8);
}

bool VFSVolume::ReadFileShort(int16_t handle, int16_t* value)
{
    return value && ReadTypedValue(handle, value, 2);
}
