// Block headers: their stored form, and reading and writing them.
#include "Universal/VirtualVolumes/VFSCore.h"

#include <string.h>
#include <sys/uio.h>

#include "Universal/FailedAssertion.h"
#include "Universal/FileIO/UnixDataFile.h"
#include "Universal/VirtualVolumes/VFSVolumeFile.h"

// Converts block headers between memory and a packed 28-byte form, and moves that form to and from
// the volume file. Encoding and decoding must agree on offsets and byte order. Stream reads and
// writes start wherever the last seek or transfer left off, while the direct path names its
// offset. Reading alone proves nothing about a header; a separate check weighs it against its
// start and the file length.
void VFSVolume::EncodeHeader(const VFSBlockHeader& header, unsigned char* bytes) const
{
    const bool longsBig = mDiskFile->bigEndian != 0;
    // Doubles are big-endian only if the longs are too and swapDoubles is set, so a version 1
    // volume can mix big-endian longs with host-order doubles.
    const bool doublesBig = longsBig && mDiskFile->swapDoubles;
    StoreLong(bytes, header.mMagic, longsBig);
    StoreLong(bytes + 4, header.mIDnum, longsBig);
    StoreLong(bytes + 8, header.mSequence, longsBig);
    StoreDouble(bytes + 12, header.mBlockLength, doublesBig);
    StoreDouble(bytes + 20, header.mNextBlock, doublesBig);
}

void VFSVolume::DecodeHeader(const unsigned char* bytes, VFSBlockHeader* header) const
{
    const bool longsBig = mDiskFile->bigEndian != 0;
    const bool doublesBig = longsBig && mDiskFile->swapDoubles;
    header->mMagic = LoadLong(bytes, longsBig);
    header->mIDnum = LoadLong(bytes + 4, longsBig);
    header->mSequence = LoadLong(bytes + 8, longsBig);
    header->mBlockLength = LoadDouble(bytes + 12, doublesBig);
    header->mNextBlock = LoadDouble(bytes + 20, doublesBig);
}

bool VFSVolume::ReadHeader(VFSBlockHeader* outHeader)
{
    if (!outHeader) {
        DisplayRuntimeError(4, kVFSSource, 711, "outHeader", nullptr);
        return false;
    }
    if (!mValid) return false;
    unsigned char bytes[kBlockHeaderSize];
    int count = 0;
    // A short read fails before decoding, so the caller's header stays untouched.
    if (!mDiskFile->ReadData(bytes, kBlockHeaderSize, &count) || count != kBlockHeaderSize) return false;
    DecodeHeader(bytes, outHeader);
    return true;
}

bool VFSVolume::WriteHeader(const VFSBlockHeader& header)
{
    if (!mValid) return false;
    // Written wherever the stream stands: nothing is known any more.
    ForgetAllHeaders();
    unsigned char bytes[kBlockHeaderSize];
    EncodeHeader(header, bytes);
    return mDiskFile->WriteData(bytes, kBlockHeaderSize);
}

// Needs mFileLength set first. A block at 8 of length 40 passes in a 48-byte file; length 41 would
// end at 49 and fails. The link is not checked here.
bool VFSVolume::IsSound(const VFSBlockHeader& header, double start) const
{
    return header.mMagic == kBlockMagic && IsWhole(header.mBlockLength) &&
           header.mBlockLength >= kBlockHeaderSize + kBlockTrailerSize && start >= kMetadataBlockStart &&
           start + header.mBlockLength <= mFileLength;
}

bool VFSVolume::ReadHeaderAt(double start, VFSBlockHeader* header)
{
    // On failure the header may already hold the unsound values.
    return Seek(start) && ReadHeader(header) && IsSound(*header, start);
}

// Leaves soundness to the caller: NextLink must tell a failed read (-1) from a block that doesn't
// belong (0).
bool VFSVolume::ReadBlockHeader(uint32_t start, VFSBlockHeader* header)
{
    if (!mDirect) return Seek(start) && ReadHeader(header);
    unsigned char bytes[kBlockHeaderSize];
    iovec part = {bytes, kBlockHeaderSize};
    if (mDirect->ReadPartsAt((long long)start, &part, 1) != kBlockHeaderSize) return false;
    DecodeHeader(bytes, header);
    return true;
}

// Stores the handle's current block fields; ExtendChain sets mNextBlock first, so this write is
// what links new blocks into the chain.
bool VFSVolume::WriteRefHeader(const VFSFileRef* ref)
{
    if (!mValid) return false;
    // Made of whole numbers: the same bytes EncodeHeader makes of them.
    const bool longsBig = mDiskFile->bigEndian != 0;
    const bool doublesBig = longsBig && mDiskFile->swapDoubles;
    unsigned char bytes[kBlockHeaderSize];
    StoreLong(bytes, kBlockMagic, longsBig);
    StoreLong(bytes + 4, ref->mIDnum, longsBig);
    StoreLong(bytes + 8, ref->mSequence, longsBig);
    StoreWholeDouble(bytes + 12, ref->mBlockLength, doublesBig);
    StoreWholeDouble(bytes + 20, ref->mNextBlock, doublesBig);
    const bool written = WriteAt(ref->mBlockStart, bytes, kBlockHeaderSize);
    KnowLink(ref, written);
    return written;
}
