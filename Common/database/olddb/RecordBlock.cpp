/*
 * Checks block images and takes a cached block from clean to dirty and out of the cache. A block's
 * first change needs a transaction and joins the changed chain; purging writes a dirty block
 * before its tracking object is deleted.
 */
#include "Common/database/olddb/RecordBlock.h"

#include <string.h>

#include "Common/database/olddb/OldDatabase.h"

const uint8_t* qzdbRecordBlock::recordAt(long offset, long* length) const { return recordAtInline(offset, length); }

bool IsWellFormedBlock(const uint8_t* image)
{
    const qzdbBlockHeader* header = reinterpret_cast<const qzdbBlockHeader*>(image);
    uint32_t type = nloadlong(header->streamType);
    long minimum = MinimumRecordLength(type);
    long used = nloadshort(header->usedBytes);
    if (minimum == 0 || used > kRecordAreaSize) return false;
    const uint8_t* records = image + kBlockHeaderSize;
    for (long offset = 0; offset < used;) {
        if (offset + 2 > used) return false;
        long n = RecordLength(records + offset);
        // The minimum also keeps the walk advancing, as a zero length would loop forever. With 25
        // bytes used in a table leaf, lengths 10 and 15 pass, 10 and 16 fail.
        if (n < minimum || offset + n > used) return false;
        if (type == kContentsLeafBlock) {
            const qzdbContentsRecord* c = reinterpret_cast<const qzdbContentsRecord*>(records + offset);
            if (nloadlong(c->nameLength) != (uint32_t)(n - (long)sizeof(qzdbContentsRecord)))
                return false;
        }
        offset += n;
    }
    return true;
}

bool qzdbRecordBlock::markDirty(qzdbDatabase* database)
{
    if (dirty) return true;
    if (!database->startTransaction()) return false;
    // Set only once a transaction runs, so after a failed start the next call tries again.
    dirty = 1;
    database->joinChangedChain(this);
    return true;
}

qzdbRecordTracking::qzdbRecordTracking(qzdbDatabase* owner)
    : next(nullptr), previous(nullptr), lockCount(0), database(owner)
{
    block.dirty = 0;
    block.number = 0;
    block.layout = 0;
}

qzdbRecordTracking::~qzdbRecordTracking() { database->forgetCachedBlock(this); }

bool qzdbRecordTracking::purge()
{
    if (lockCount > 0) return false;
    if (block.dirty && !database->writeCachedBlock(this)) return false;
    // After true the object is gone; callers must not touch it.
    delete this;
    return true;
}
