// The recorded barrier frames (see CompiledCodeBarrier.h): a list threaded
// through the frames that record them, newest first.
#include "Common/kernel/CompiledCodeBarrier.h"

namespace {

CompiledCodeBarrier* sNewestBarrier;

}  // namespace

CompiledCodeBarrier::CompiledCodeBarrier(void* frame)
    : mNewer(nullptr), mOlder(sNewestBarrier), mFrame((uintptr_t)frame)
{
    if (sNewestBarrier) sNewestBarrier->mNewer = this;
    sNewestBarrier = this;
}

CompiledCodeBarrier::~CompiledCodeBarrier()
{
    // A thread that switched stacks may leave its barrier after a newer one
    // of another thread: unlink from wherever it is.
    if (mNewer)
        mNewer->mOlder = mOlder;
    else
        sNewestBarrier = mOlder;
    if (mOlder) mOlder->mNewer = mNewer;
}

uintptr_t FindCompiledCodeBarrierAbove(uintptr_t frame)
{
    // Stacks of different threads never overlap, so the lowest barrier
    // above the frame is on the frame's own stack whenever that stack has
    // one.
    uintptr_t lowest = 0;
    for (CompiledCodeBarrier* b = sNewestBarrier; b; b = b->mOlder) {
        if (b->mFrame > frame && (lowest == 0 || b->mFrame < lowest)) lowest = b->mFrame;
    }
    return lowest;
}
