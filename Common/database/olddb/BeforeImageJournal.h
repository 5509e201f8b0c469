// The before-image journal of a running transaction, a file beside the
// database. It holds the database header as it was when the transaction
// began and the block count then, and, before any block that existed then
// is overwritten in the database file, that block's image as committed.
// Copying the images back, cutting the file to its old length and writing
// the old header undoes the transaction, whether the process is still
// running (rollback) or ended in the middle (recovery on opening).
//
// The journal's own layout never leaves this engine: a header {"qzdbJrnl",
// transaction, block count, the 64 header bytes, CRC-32 of those 80 bytes}
// and records {block number, CRC-32 of transaction + block number + image,
// the 8192-byte image}, big-endian. A record that is cut short or does not
// match its check ends the journal: it was being written when the process
// ended, so its block had not been overwritten yet.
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
    bool Sync();
    bool ReadImage(uint32_t block, uint8_t* image);
    // The blocks held, in the order they were journaled.
    const IntMap<uint32_t>& Blocks() const { return mRecords; }

    // Ends the transaction's journal: closes and removes the file.
    bool End();

    enum RecoveryResult { kNoJournal, kRecovered, kRecoveryFailed };
    // Undoes, from its journal, the transaction `transaction` that was
    // running when a process using `database` ended. kNoJournal when there
    // is no journal of that transaction (a journal of another one is stale
    // and removed when the file can be written).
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
    uint32_t mRecordCount;
    IntMap<uint32_t> mRecords;  // block number -> record index

    qzdbJournal(const qzdbJournal&) = delete;
    qzdbJournal& operator=(const qzdbJournal&) = delete;
};
