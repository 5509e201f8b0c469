// The block store of a virtual volume: numbered files kept as chains of
// blocks inside one volume file, with a block map that tells which block
// belongs to which file.
//
// The volume file: the magic "VFSv" and the format version (3 is written),
// then blocks one after another. A block is a 28-byte header {"BlkS", owner
// (0: free), sequence in the owner's chain, length of the whole block, start
// of the owner's next block (0: last)}, its data, and "BlkE" in its last 4
// bytes. The metadata file (number 1) begins with the 40-byte block at
// offset 8, whose 8 data bytes are the next file number to hand out and the
// size of the stored block map that follows them.
//
// Byte order: the magic, the version, the block headers and the file-number
// counter follow the stream's own settings (headers' doubles only with
// `swapDoubles`); the stored map and its size are always big-endian; the
// typed file values are big-endian from version 3 on.
//
// Everything read from the volume file is checked before it is used: a
// damaged volume opens invalid or makes the operation fail, never reading
// outside the file or following a chain in circles.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <set>

#include "Universal/FileIO/RandomAccessMechanism.h"
#include "Universal/SimpleVector.h"
#include "Universal/VirtualVolumes/BlockMap.h"

class UnixDataFile;

// "VFSv", "BlkS" and "BlkE" as 32-bit values.
const uint32_t kVolumeMagic = 0x56465376;
const uint32_t kBlockMagic = 0x426C6B53;
const uint32_t kBlockTrailer = 0x426C6B45;
const int32_t kVolumeVersion = 3;
const int kBlockHeaderSize = 28;
const int kBlockTrailerSize = 4;
// The metadata file, and where its first block lies.
const uint32_t kMetadataIDnum = 1;
const double kMetadataBlockStart = 8;

struct VFSBlockHeader {
    uint32_t mMagic;
    uint32_t mIDnum;     // owner; 0: free
    uint32_t mSequence;  // 0 for the first block of a file
    double mBlockLength;  // header, data and trailer
    double mNextBlock;    // 0: the last block
};
static_assert(sizeof(VFSBlockHeader) == 28, "a block header is 28 bytes");
static_assert(offsetof(VFSBlockHeader, mIDnum) == 4 && offsetof(VFSBlockHeader, mSequence) == 8 &&
                  offsetof(VFSBlockHeader, mBlockLength) == 12 && offsetof(VFSBlockHeader, mNextBlock) == 20,
              "block header fields in their stored order");

// One open handle, all in whole numbers: positions and lengths in a volume
// file stay below 2^31, and whole-number arithmetic is what the processor
// does fast even where floating point is emulated. The current block's
// header is kept as its owner, sequence, length and link; the length of a
// block a handle stands in is always a sound one (see IsSound).
// 28 <= mPosWithinBlock <= mBlockLength - 4; the position is the data of
// the blocks before the current one plus mPosWithinBlock - 28.
struct VFSFileRef {
    uint32_t mIDnum;     // of the current block; 0: a dead handle
    uint32_t mSequence;  // of the current block
    uint32_t mBlockLength;
    uint32_t mNextBlock;  // 0: the last block; kBrokenLink: a link to nowhere
    uint32_t mFilePosition;
    uint32_t mBlockStart;
    uint32_t mPosWithinBlock;
    uint32_t mFirstBlockStart;
    uint32_t mFirstBlockLength;
};

// A stored link that is no whole offset a volume file can have (damage):
// following it fails, as following the stored value would.
const uint32_t kBrokenLink = 0xFFFFFFFF;

class VFSVolume {
public:
    // Formats a new volume in the stream (emptied first). Null only for a
    // null stream; the volume may come out invalid.
    static VFSVolume* Create(RandomAccessMechanism* diskFile, bool ownsDiskFile);
    // Opens an existing volume; mValid tells whether it succeeded.
    VFSVolume(RandomAccessMechanism* diskFile, bool ownsDiskFile);
    // Writes the block map back, closes the stream, deletes it when owned.
    virtual ~VFSVolume();
    VFSVolume(const VFSVolume&) = delete;
    VFSVolume& operator=(const VFSVolume&) = delete;

    bool IsValid() const { return mValid; }
    // Whether a read met damage that the layers above could only pass over
    // (a folder counting more children than it holds, or listing a file
    // whose first block the volume file no longer holds), or the file
    // begins as a volume does but its blocks cannot be read: what the
    // layers made of it then is no listing to trust.
    bool DamageSeen() const { return mDamageSeen; }
    void NoteDamage() { mDamageSeen = true; }
    // A file that a folder lists but the volume file does not hold (its
    // first block is gone): damage, noted once per file.
    void NoteMissingFile(uint32_t idnum)
    {
        mDamageSeen = true;
        mMissingFiles.insert(idnum);
    }
    // How many such files were met.
    unsigned long MissingFiles() const { return (unsigned long)mMissingFiles.size(); }
    // Whether a handle of the file is open.
    bool IsOpenFile(uint32_t idnum) const;

    // A new empty file: its number, 0 on failure.
    uint32_t CreateFile();
    // Frees every block of a file that no handle has open.
    bool DeleteFile(uint32_t idnum);
    // A handle positioned at 0, or -1.
    int16_t OpenFile(uint32_t idnum);
    void CloseFile(int16_t handle);
    bool SetFilePosition(int16_t handle, double position);
    // Reads up to *ioBytes bytes; *ioBytes returns how many were read. The
    // store knows no end of file but the end of the chain.
    bool ReadFileData(int16_t handle, double* ioBytes, void* outBuffer);
    // Writes at the position, extending the chain as needed.
    bool WriteFileData(int16_t handle, const void* buffer, double bytes);
    bool WriteFileLong(int16_t handle, int32_t value);
    bool WriteFileDouble(int16_t handle, double value);
    bool WriteFileShort(int16_t handle, int16_t value);
    bool ReadFileLong(int16_t handle, int32_t* value);
    bool ReadFileDouble(int16_t handle, double* value);
    bool ReadFileShort(int16_t handle, int16_t* value);
    // Writes a typed double at position 0 of the handle's file without
    // moving the handle: how a file's length reaches its header while the
    // handle stays where the data goes.
    bool WriteFileStartDouble(int16_t handle, double value);
    // The same for a whole number, made into the double without the
    // floating-point unit.
    bool WriteFileStartWhole(int16_t handle, uint32_t value);
    // The same operations for callers whose positions and counts are whole
    // numbers already (a volume file's stream), without the conversions.
    bool SetFilePositionWhole(int16_t handle, uint32_t position);
    bool ReadFileBytes(int16_t handle, uint32_t* ioBytes, void* outBuffer);
    bool WriteFileBytes(int16_t handle, const void* buffer, uint32_t bytes);
    // Writes the block map back and flushes the stream; false when either
    // failed (the stream's last error says why).
    bool FlushToDisk();
    // Flushes the stream alone: what was written to the volume file so far
    // reaches the disk (when the stream's flush waits for it) before
    // anything written after. False when the flush failed.
    bool FlushVolumeFile();
    // True when `bytes` bytes at the file position `first` and as many at
    // `second` lie, all of them, in one sector of the volume file: a disk
    // writes a sector whole, so two writes there reach it in the order
    // they were made, whatever a power cut keeps. False also when a
    // position lies past the file's chain.
    bool InOneSector(int16_t handle, uint32_t first, uint32_t second, uint32_t bytes);

    // The fields at their defaults: invalid, no stream, a new empty map.
    void Initialize();
    // A free block of an acceptable size, or a new free block at the end of
    // the file: its start and length, or -1.
    double FindOrAllocateBlock(double* outLength);
    bool FindFileFirstBlock(uint32_t idnum, VFSBlockHeader* outHeader, double* outStart);
    // The five header fields at the stream's position; true when all were
    // read.
    bool ReadHeader(VFSBlockHeader* outHeader);
    // The five fields at the stream's position; true when all were written.
    bool WriteHeader(const VFSBlockHeader& header);
    // Adds an entry for every block from the first on, up to the first
    // that cannot be read; the offset where that one starts (or the end).
    // At the opening, a block cut short at the end is cut off there (see
    // mCutPending).
    double RebuildBlockMapFromScratch(bool atOpening);
    // True when the stored map lists every block as it is afterwards, or
    // when no block has changed since the opening rebuilt the map (which
    // the next opening rebuilds the same way): nothing is written then.
    bool UpdateBlockMap();

    bool mValid;
    RandomAccessMechanism* mDiskFile;
    bool mOwnsDiskFile;
    double mNextIDPos;  // offset of the file-number counter; -1 until known
    double mMinBlockSize;      // smallest free block reused
    double mDefaultBlockSize;  // length of every block added at the end
    double mMaxBlockSize;      // largest free block reused
    SimpleVector<VFSFileRef*> mOpenFiles;  // a handle is an index; null: empty
    BlockMap* mBlockMap;
    bool mZeroFillBlocks;
    int32_t mVersion;

private:
    VFSVolume();

    bool mDamageSeen = false;
    std::set<uint32_t> mMissingFiles;

    // Opening writes nothing: a map rebuilt from the blocks is written
    // once a block changes (mMapAsOpened until then), and the end of a
    // block cut short at the end of the file (one being added when the
    // writer stopped) is cut off only before a block is added there
    // (mCutPending; mFileLength is where the whole blocks end).
    bool mMapAsOpened = false;
    bool mCutPending = false;
    // A block changed since the opening.
    bool mBlocksChanged = false;
    // The map was built from the blocks (not taken from the file) in this
    // opening, or kept by it since the volume was made: it lists every
    // block.
    bool mMapFromTheBlocks = false;
    // The map built again from the blocks up to the first that cannot be
    // read, keeping what it said of those past it; written once a block
    // changes (at once when one has).
    void RefreshMapFromTheBlocks();
    // The stored-map bookkeeping of a map built from the blocks.
    void TakeMapFromTheBlocks();
    // Cuts the file where the whole blocks end, if that is pending.
    bool CutPartialBlock();

    // The volume file's length as the store knows it.
    uint32_t mFileLength;
    // The map's change count when the stored map last matched it; the
    // volume has not changed since.
    unsigned long mStoredMapChanges;
    // The volume file's stored map is one that opening takes (its size is
    // not 0). It must match the blocks whenever the file could be read, so
    // before the blocks change, its size is set to 0 in the file: a volume
    // stopped before its map was written back again has its map rebuilt
    // from the blocks when it is opened.
    bool mStoredMapCurrent;
    // What the metadata file holds of the map, when known (it was read
    // from there or written there): the entry count in its head, and how
    // many entries from the first on it holds as the map had them when the
    // map's changes were last taken. A map written again writes only the
    // entries changed since and those the file does not hold yet, mostly
    // the entries of blocks added since; no copy of the stored form is
    // kept (fresh memory is costly where pages are slow to come by).
    bool mStoredMapKnown;
    uint32_t mStoredMapHead;
    uint32_t mStoredMapHeld;
    // Room for a stretch of the stored form made at a time.
    unsigned char* mMapChunk;
    // Writes the stored form of the entries [from, to) at their place in
    // the metadata file through `handle`.
    bool WriteMapEntries(int16_t handle, uint32_t from, uint32_t to);
    // Room for whole runs of blocks read or written in one go.
    unsigned char* mScratch;
    unsigned long mScratchSize;
    // The stream when it is a plain file, whose runs of blocks are moved
    // in one call each, the data straight between the caller's buffer and
    // the file; null for other streams, which get whole runs copied
    // through mScratch.
    UnixDataFile* mDirect;

    // Blocks whose headers this volume wrote or checked itself, in runs
    // that lie one after another in the file: `count` blocks of `length`
    // bytes from `start` on, owned by `owner`, with the sequences from
    // `sequence` on, each linked to the one behind it but the last, whose
    // link is `lastLink`. Only this volume writes its file, and every
    // header it writes passes through ForgetHeaders or KnowLink, so these
    // blocks are read without a second look at their headers. count 0:
    // none.
    struct KnownBlocks {
        uint32_t start, count, length, owner, sequence, lastLink;
    };
    // By start; the runs do not overlap.
    std::map<uint32_t, KnownBlocks> mKnown;
    // The run joined or made last, which the next blocks mostly go on from.
    KnownBlocks* mLastKnown;
    // The blocks AppendBlocks added last, known once a link leads to them.
    KnownBlocks mAppended;
    void ForgetAllHeaders();
    // Drops what is known of headers in [from, to).
    void ForgetHeaders(uint32_t from, uint32_t to);
    // The header of `ref`'s current block was written as the handle holds
    // it (or failed to be).
    void KnowLink(const VFSFileRef* ref, bool written);
    // Blocks checked (or written) as KnownBlocks describes them: joined to
    // the run they go on from, if any. `overlapsKnown`: false for blocks
    // just added at the end, where nothing was known.
    void KnowBlocks(const KnownBlocks& blocks, bool overlapsKnown = true);
    // The known run holding `start`, or null.
    KnownBlocks* KnownRunAt(uint32_t start);
    // How many blocks from `start` on are known to be the next ones of
    // `owner`'s chain from `sequence` on, of `length` bytes and each linked
    // to the one behind it or, the last, to none (*ends).
    uint32_t KnownChain(uint32_t start, uint32_t owner, uint32_t sequence, uint32_t length, bool* ends);
    VFSFileRef* Handle(int16_t handle) const;
    // A read's handle, after the alert for a missing count or buffer.
    VFSFileRef* ReadingHandle(int16_t handle, const void* count, const void* outBuffer) const;
    unsigned char* Scratch(unsigned long size);
    // mDefaultBlockSize as a whole number, converted again only when the
    // field's bits change: the floating-point unit is slow where the
    // processor is emulated, and every run of blocks asks.
    uint64_t mUsualBits;
    uint32_t mUsualLength;
    uint32_t UsualBlockLength();
    bool Seek(double offset);
    // True when a header read at `start` describes a block that lies inside
    // the file and whose link, if any, points inside it too.
    bool IsSound(const VFSBlockHeader& header, double start) const;
    bool ReadHeaderAt(double start, VFSBlockHeader* header);
    // The header of a handle's current block, with its link, at its start.
    bool WriteRefHeader(const VFSFileRef* ref);
    // `count` bytes at `offset` of the volume file, through the stream's
    // position or straight on a plain file.
    bool WriteAt(uint32_t offset, const void* bytes, unsigned long count);
    // Takes the stream given to the volume: a plain file is used straight.
    void TakeStream(RandomAccessMechanism* diskFile);
    void EncodeHeader(const VFSBlockHeader& header, unsigned char* bytes) const;
    void DecodeHeader(const unsigned char* bytes, VFSBlockHeader* header) const;
    // Makes `header` (read at `start`) the handle's current block when it
    // is the next link of its chain: sound, the handle's file, `sequence`.
    // A block of another owner kills the handle.
    bool EnterBlock(VFSFileRef* ref, const VFSBlockHeader& header, uint32_t start, uint32_t sequence,
                    uint32_t position);
    bool MoveToBlock(VFSFileRef* ref, uint32_t start, uint32_t sequence, uint32_t position);
    // The offset in the volume file of the byte at the file position.
    bool VolumeOffsetOf(VFSFileRef* ref, uint32_t position, uint32_t* offset);
    // The header of the block at `start`, as read.
    bool ReadBlockHeader(uint32_t start, VFSBlockHeader* header);
    // Whether the current block's link leads to a block that goes on its
    // chain: 1, with that block's header; 0 when it leads past the end of
    // the file or to a block that is not the next of its file (the link
    // reached the disk before a power cut, the block it leads to did not);
    // -1 when the block cannot be read.
    int NextLink(const VFSFileRef* ref, VFSBlockHeader* header);
    double FindFreeBlock(double* outLength);
    // Writes a block's header for its new owner and clears its data, so
    // that nothing of an earlier owner can be read through it.
    bool ClaimBlock(double start, double length, uint32_t idnum, uint32_t sequence);
    // Appends up to `count` blocks of the default size at the end of the
    // file, chained to each other, owned by `idnum` from `sequence` on and
    // filled with `data` (zeros past it). Returns how many were added.
    // On a plain file, `lead` bytes of `data` go first, into the rest of
    // the block that ends where the new ones start.
    unsigned long AppendBlocks(uint32_t idnum, uint32_t sequence, unsigned long count, const unsigned char* data,
                               unsigned long dataBytes, uint32_t* outFirstStart, unsigned long lead = 0);
    // WriteFileData's extension of the chain at its last block; `lead`
    // bytes of the data first fill the rest of that block (only when it
    // ends the volume file, no free block is known and the file is plain).
    bool ExtendChain(VFSFileRef* ref, const unsigned char** data, uint32_t* bytes, uint32_t lead = 0);
    // Reads on from the current block through the following blocks that
    // lie right after it, in one read of the volume file.
    bool ReadRun(VFSFileRef* ref, unsigned char** out, uint32_t* want, uint32_t* done);
    // The same on a plain file: the data goes straight into the caller's
    // buffer and the headers between into mScratch; the run stops before
    // the first block that is not one of the usual ones.
    bool ReadRunDirect(VFSFileRef* ref, unsigned char** out, uint32_t* want, uint32_t* done);
    // The whole-number cores of SetFilePosition, ReadFileData and
    // WriteFileData.
    bool MoveTo(VFSFileRef* ref, uint32_t position);
    bool ReadBytes(VFSFileRef* ref, uint32_t want, uint32_t* done, unsigned char* out);
    bool WriteBytes(VFSFileRef* ref, const unsigned char* data, uint32_t bytes);
    bool WriteTypedValue(int16_t handle, const void* value, int size);
    // WriteFileStartDouble's core: the value's eight bytes as stored.
    bool WriteFileStartBits(int16_t handle, uint64_t bits);
    bool ReadTypedValue(int16_t handle, void* value, int size);
    // Reads the stored map, or rebuilds it from the blocks.
    void LoadBlockMap();
    // True when the loaded map lists the block that ends at the end of the
    // file: blocks added after the map was stored lie past its last one.
    bool MapReachesTheEnd();
    // Sets the stored map's size to 0 in the file, once, before the blocks
    // stop matching it; false when that write fails.
    bool MarkStoredMapStale();
};
