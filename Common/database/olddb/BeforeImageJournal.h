// The before-image journal of a running transaction, a file beside the
// database. It holds the database header as it was when the transaction
// began and the block count then, and, before any block that existed then
// is overwritten in the database file, that block's image as committed.
// Copying the images back, cutting the file to its old length and writing
// the old header undoes the transaction, whether the process is still
// running (rollback) or ended in the middle (recovery on opening).
//
// The journal's own layout never leaves this engine: a header {"qzdbJrnl",
// transaction, block count, the 64 header bytes, CRC-32 of those 80 bytes},
// then records, big-endian: an image {"IMAG", block number, CRC-32 of
// transaction + tag + block number + image, the 8192-byte image} and, after
// the images of each flush, a seal {"SEAL", images so far, CRC-32 of
// transaction + tag + count}. The images of a flush reach the disk before
// their seal is written, and a block is overwritten only once its image is
// sealed and flushed, so what a process or the power ending in the middle
// can leave unfinished is the tail after the last seal (any of its sectors,
// in a power cut); recovery applies every whole image and refuses, keeping
// the journal, when anything before the last seal (or the header) is
// damaged.
#pragma once

#include <stdint.h>

#include "Universal/IntMap.h"

class qzdbFile;

class qzdbJournal {
public:
    // Creates the journal of `database` for transaction `transaction` and
    // makes it durable before returning; nil when it cannot be made (the
    // database file's last error says why).
    static qzdbJournal* Begin(qzdbFile* database, uint32_t transaction, uint32_t blockCount,
                              const uint8_t* header);
    // Closes the journal file; it stays on the disk.
    ~qzdbJournal();

    uint32_t BlockCount() const { return mBlockCount; }
    const uint8_t* Header() const { return mHeader; }

    // True when the block's before-image is in the journal.
    bool Holds(uint32_t block) const;
    // Appends a before-image (not yet durable: call Sync before overwriting
    // the block in the database).
    bool Append(uint32_t block, const uint8_t* image);
    // Seals the images appended since the last seal and flushes; at once
    // when everything written is on the disk already. A flush that failed
    // is made again by the next call.
    bool Sync();
    // The image as journaled; false (EBADMSG) when it does not match its
    // check.
    bool ReadImage(uint32_t block, uint8_t* image);
    // The blocks held, in the order they were journaled.
    const IntMap<uint32_t>& Blocks() const { return mRecords; }

    // Ends the transaction's journal: closes and removes the file.
    bool End();

    enum RecoveryResult { kNoJournal, kRecovered, kRecoveryFailed };
    // Undoes, from its journal, the transaction `transaction` that was
    // running when a process using `database` ended. kNoJournal when there
    // is no journal; kRecoveryFailed, with the journal kept and the
    // database's last error set (EBADMSG for a damaged journal or one of
    // another transaction), when it cannot be applied whole. The journal is
    // removed only once the file is consistent again.
    static RecoveryResult Recover(qzdbFile* database, uint32_t transaction);

    // CRC-32 (the polynomial of zip files), continued from `crc`.
    static uint32_t Checksum(uint32_t crc, const uint8_t* bytes, long count);

private:
    qzdbJournal(qzdbFile* database, qzdbFile* file, uint32_t transaction, uint32_t blockCount,
                const uint8_t* header);

    qzdbFile* mDatabase;
    qzdbFile* mFile;
    uint32_t mTransaction;
    uint32_t mBlockCount;
    uint8_t mHeader[64];
    uint32_t mImageCount;
    uint32_t mSealedCount;      // images covered by the last seal
    bool mUnsynced;             // written since the last flush that succeeded
    uint64_t mEnd;              // where the next record goes
    // Block number -> offset of its image record, in quarters (every
    // record's length is a multiple of 4), in journal order.
    IntMap<uint32_t> mRecords;

    qzdbJournal(const qzdbJournal&) = delete;
    qzdbJournal& operator=(const qzdbJournal&) = delete;
};
