// The known-block cache: runs of blocks whose headers this volume wrote or
// checked itself, read again without a second look.
#include "Universal/VirtualVolumes/VFSCore.h"

void VFSVolume::ForgetAllHeaders()
{
    mKnown.clear();
    mLastKnown = nullptr;
    mAppended.count = 0;
}

VFSVolume::KnownBlocks* VFSVolume::KnownRunAt(uint32_t start)
{
    if (mLastKnown && start >= mLastKnown->start && start < mLastKnown->start + mLastKnown->count * mLastKnown->length)
        return mLastKnown;
    std::map<uint32_t, KnownBlocks>::iterator run = mKnown.upper_bound(start);
    if (run == mKnown.begin()) return nullptr;
    --run;
    return start < run->second.start + run->second.count * run->second.length ? &run->second : nullptr;
}

void VFSVolume::ForgetHeaders(uint32_t from, uint32_t to)
{
    if (from >= to || (mKnown.empty() && mAppended.count == 0)) return;
    std::map<uint32_t, KnownBlocks>::iterator run = mKnown.upper_bound(from);
    if (run != mKnown.begin()) {
        std::map<uint32_t, KnownBlocks>::iterator before = run;
        --before;
        if (from < before->second.start + before->second.count * before->second.length) run = before;
    }
    while (run != mKnown.end() && run->second.start < to) {
        if (&run->second == mLastKnown) mLastKnown = nullptr;
        run = mKnown.erase(run);
    }
    if (mAppended.count > 0 && from < mAppended.start + mAppended.count * mAppended.length && to > mAppended.start)
        mAppended.count = 0;
}

void VFSVolume::KnowLink(const VFSFileRef* ref, bool written)
{
    const uint32_t at = ref->mBlockStart;
    KnownBlocks* run = mLastKnown;
    // What a growing file does nearly every time: the last block of the
    // run made last links to the blocks just added right behind it, which
    // join the run (as the steps below would join them).
    if (written && run && mAppended.count > 0 && ref->mNextBlock == mAppended.start &&
        mAppended.start == run->start + run->count * run->length && at + run->length == mAppended.start &&
        ref->mIDnum == run->owner && mAppended.owner == run->owner && mAppended.length == run->length &&
        ref->mBlockLength == run->length && ref->mSequence + 1 == mAppended.sequence &&
        mAppended.sequence == run->sequence + run->count) {
        run->count += mAppended.count;
        run->lastLink = mAppended.lastLink;
        mAppended.count = 0;
        return;
    }
    // The last block of a known run keeps its fields and takes the new
    // link; any other header written is no longer known.
    run = written ? KnownRunAt(at) : nullptr;
    if (run && at == run->start + (run->count - 1) * run->length && ref->mIDnum == run->owner &&
        ref->mSequence == run->sequence + run->count - 1 && ref->mBlockLength == run->length)
        run->lastLink = ref->mNextBlock;
    else
        ForgetHeaders(at, at + kBlockHeaderSize);
    // The blocks added last belong to the chain once this link leads to
    // them.
    if (written && mAppended.count > 0 && ref->mNextBlock == mAppended.start && ref->mIDnum == mAppended.owner &&
        ref->mSequence + 1 == mAppended.sequence) {
        const KnownBlocks appended = mAppended;
        mAppended.count = 0;
        KnowBlocks(appended, false);
    }
}

void VFSVolume::KnowBlocks(const KnownBlocks& blocks, bool overlapsKnown)
{
    if (blocks.count == 0) return;
    if (overlapsKnown) ForgetHeaders(blocks.start, blocks.start + blocks.count * blocks.length);
    KnownBlocks* run = blocks.start > 0 ? KnownRunAt(blocks.start - 1) : nullptr;
    if (run && run->owner == blocks.owner && run->length == blocks.length &&
        run->start + run->count * run->length == blocks.start && run->sequence + run->count == blocks.sequence &&
        run->lastLink == blocks.start) {
        run->count += blocks.count;
        run->lastLink = blocks.lastLink;
        mLastKnown = run;
        return;
    }
    mLastKnown = &(mKnown[blocks.start] = blocks);
}

uint32_t VFSVolume::KnownChain(uint32_t start, uint32_t owner, uint32_t sequence, uint32_t length, bool* ends)
{
    *ends = false;
    const KnownBlocks* run = KnownRunAt(start);
    if (!run || owner != run->owner || length != run->length || (start - run->start) % length != 0) return 0;
    const uint32_t index = (start - run->start) / length;
    if (run->sequence + index != sequence) return 0;
    uint32_t count = run->count - index;
    if (run->lastLink == 0)
        *ends = true;
    else if (run->lastLink != run->start + run->count * length)
        --count;  // the last one leads elsewhere: a run stops before it
    return count;
}
