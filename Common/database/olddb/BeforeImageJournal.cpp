#include "Common/database/olddb/BeforeImageJournal.h"

#include <string.h>

#include "Common/database/olddb/DatabaseFile.h"
#include "Common/database/olddb/OldDatabaseFormat.h"
#include "Universal/ByteOrder.h"
#include "Universal/MemoryAllocator.h"

namespace {

const uint8_t kJournalMagic[8] = {'q', 'z', 'd', 'b', 'J', 'r', 'n', 'l'};

enum : long {
    kJournalHeaderSize = 8 + 4 + 4 + kFileHeaderSize + 4,
    kJournalRecordSize = 4 + 4 + kRecordBlockSize,
};

uint64_t RecordOffset(uint32_t index)
{
    return (uint64_t)kJournalHeaderSize + (uint64_t)index * (uint64_t)kJournalRecordSize;
}

uint32_t RecordChecksum(uint32_t transaction, uint32_t block, const uint8_t* image)
{
    uint8_t head[8];
    nstorelong(head, transaction);
    nstorelong(head + 4, block);
    uint32_t crc = qzdbJournal::Checksum(0, head, 8);
    return qzdbJournal::Checksum(crc, image, kRecordBlockSize);
}

void BuildHeader(uint8_t* out, uint32_t transaction, uint32_t blockCount, const uint8_t* header)
{
    memcpy(out, kJournalMagic, 8);
    nstorelong(out + 8, transaction);
    nstorelong(out + 12, blockCount);
    memcpy(out + 16, header, kFileHeaderSize);
    nstorelong(out + 80, qzdbJournal::Checksum(0, out, 80));
}

}  // namespace

uint32_t qzdbJournal::Checksum(uint32_t crc, const uint8_t* bytes, long count)
{
    static uint32_t sTable[256];
    static bool sReady = false;
    if (!sReady) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            sTable[n] = c;
        }
        sReady = true;
    }
    crc = ~crc;
    for (long i = 0; i < count; ++i) crc = sTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

qzdbJournal::qzdbJournal(qzdbFile* database, qzdbFile* file, uint32_t transaction,
                         uint32_t blockCount, const uint8_t* header)
    : mDatabase(database),
      mFile(file),
      mTransaction(transaction),
      mBlockCount(blockCount),
      mRecordCount(0)
{
    memcpy(mHeader, header, sizeof(mHeader));
}

qzdbJournal::~qzdbJournal() { delete mFile; }

qzdbJournal* qzdbJournal::Begin(qzdbFile* database, uint32_t transaction, uint32_t blockCount,
                                const uint8_t* header)
{
    qzdbFile* file = database->OpenJournal(true);
    if (!file) return nullptr;
    uint8_t head[kJournalHeaderSize];
    BuildHeader(head, transaction, blockCount, header);
    if (!file->WriteAt(0, head, sizeof(head)) || !file->Sync()) {
        database->SetLastError(file->LastError());
        delete file;
        database->RemoveJournal();
        return nullptr;
    }
    return new qzdbJournal(database, file, transaction, blockCount, header);
}

bool qzdbJournal::Holds(uint32_t block) const
{
    uint32_t index;
    return mRecords.GetEntry((int)block, index);
}

bool qzdbJournal::Append(uint32_t block, const uint8_t* image)
{
    uint8_t head[8];
    nstorelong(head, block);
    nstorelong(head + 4, RecordChecksum(mTransaction, block, image));
    uint64_t offset = RecordOffset(mRecordCount);
    if (!mFile->WriteAt(offset, head, 8) || !mFile->WriteAt(offset + 8, image, kRecordBlockSize)) {
        mDatabase->SetLastError(mFile->LastError());
        return false;
    }
    mRecords.AddEntry((int)block, mRecordCount);
    ++mRecordCount;
    return true;
}

bool qzdbJournal::Sync()
{
    if (mFile->Sync()) return true;
    mDatabase->SetLastError(mFile->LastError());
    return false;
}

bool qzdbJournal::ReadImage(uint32_t block, uint8_t* image)
{
    uint32_t index;
    if (!mRecords.GetEntry((int)block, index)) return false;
    if (mFile->ReadAt(RecordOffset(index) + 8, image, kRecordBlockSize)) return true;
    mDatabase->SetLastError(mFile->LastError());
    return false;
}

bool qzdbJournal::End()
{
    delete mFile;
    mFile = nullptr;
    return mDatabase->RemoveJournal();
}

qzdbJournal::RecoveryResult qzdbJournal::Recover(qzdbFile* database, uint32_t transaction)
{
    qzdbFile* file = database->OpenJournal(false);
    if (!file) return kNoJournal;
    uint8_t head[kJournalHeaderSize];
    bool valid = file->ReadAt(0, head, sizeof(head)) && memcmp(head, kJournalMagic, 8) == 0 &&
                 nloadlong(head + 80) == Checksum(0, head, 80) && nloadlong(head + 8) == transaction;
    if (!valid) {
        delete file;
        // Left over from an earlier transaction: it restores nothing.
        if (!database->IsReadOnly()) database->RemoveJournal();
        return kNoJournal;
    }
    if (database->IsReadOnly()) {
        delete file;
        return kRecoveryFailed;
    }
    uint32_t blockCount = nloadlong(head + 12);
    uint8_t* record = (uint8_t*)OSalloc(kJournalRecordSize, kMemFullFatal);
    bool ok = true;
    for (uint32_t index = 0; ok; ++index) {
        if (!file->ReadAt(RecordOffset(index), record, kJournalRecordSize)) break;
        uint32_t block = nloadlong(record);
        if (nloadlong(record + 4) != RecordChecksum(transaction, block, record + 8)) break;
        if (block < blockCount)
            ok = database->WriteAt(kFileHeaderSize + (uint64_t)block * kRecordBlockSize,
                                   record + 8, kRecordBlockSize);
    }
    OSfree(record);
    delete file;
    ok = ok && database->SetLength(kFileHeaderSize + (uint64_t)blockCount * kRecordBlockSize) &&
         database->WriteAt(0, head + 16, kFileHeaderSize) && database->Sync();
    // The journal goes only once the file is whole again: an end in between
    // finds it and recovers once more.
    if (!ok || !database->RemoveJournal()) return kRecoveryFailed;
    return kRecovered;
}
