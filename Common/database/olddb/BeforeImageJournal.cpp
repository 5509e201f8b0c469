#include "Common/database/olddb/BeforeImageJournal.h"

#include <errno.h>
#include <string.h>

#include "Common/database/olddb/DatabaseFile.h"
#include "Common/database/olddb/OldDatabaseFormat.h"
#include "Universal/ByteOrder.h"
#include "Universal/MemoryAllocator.h"

namespace {

const uint8_t kJournalMagic[8] = {'q', 'z', 'd', 'b', 'J', 'r', 'n', 'l'};

enum : uint32_t {
    kImageTag = 0x494D4147,  // "IMAG"
    kSealTag = 0x5345414C,   // "SEAL"
};

enum : long {
    kJournalHeaderSize = 8 + 4 + 4 + kFileHeaderSize + 4,
    kRecordHeadSize = 12,  // tag, block number or count, check
    kImageRecordSize = kRecordHeadSize + kRecordBlockSize,
    kSealRecordSize = kRecordHeadSize,
};
static_assert(kJournalHeaderSize % 4 == 0 && kImageRecordSize % 4 == 0 && kSealRecordSize % 4 == 0,
              "journal records lie at multiples of 4");

uint32_t RecordChecksum(uint32_t transaction, uint32_t tag, uint32_t value, const uint8_t* image)
{
    uint8_t head[12];
    nstorelong(head, transaction);
    nstorelong(head + 4, tag);
    nstorelong(head + 8, value);
    uint32_t crc = qzdbJournal::Checksum(0, head, 12);
    return image ? qzdbJournal::Checksum(crc, image, kRecordBlockSize) : crc;
}

void BuildHeader(uint8_t* out, uint32_t transaction, uint32_t blockCount, const uint8_t* header)
{
    memcpy(out, kJournalMagic, 8);
    nstorelong(out + 8, transaction);
    nstorelong(out + 12, blockCount);
    memcpy(out + 16, header, kFileHeaderSize);
    nstorelong(out + 80, qzdbJournal::Checksum(0, out, 80));
}

// What a journal holds, read through once: where the records end that can
// be trusted, and whether anything before the last seal is damaged.
struct JournalScan {
    uint64_t end;    // the records from the header up to here are applied
    bool damaged;
};

// ReadRecord's answer for a record the file holds but would not give.
const uint32_t kUnreadableRecord = 1;

// Reads the record at `offset`: its kind (0: none or not whole, else the
// tag), and whether it matches its check. The image lands in `image`.
uint32_t ReadRecord(qzdbFile* file, uint64_t offset, uint64_t length, uint32_t transaction, uint8_t* image,
                    uint32_t* value, bool* intact)
{
    uint8_t head[kRecordHeadSize];
    if (length < offset + kRecordHeadSize) return 0;
    if (!file->ReadAt(offset, head, sizeof(head))) return kUnreadableRecord;
    uint32_t tag = nloadlong(head);
    *value = nloadlong(head + 4);
    uint32_t check = nloadlong(head + 8);
    if (tag == kImageTag) {
        if (length < offset + kImageRecordSize) return 0;
        if (!file->ReadAt(offset + kRecordHeadSize, image, kRecordBlockSize)) return kUnreadableRecord;
        *intact = check == RecordChecksum(transaction, tag, *value, image);
        return tag;
    }
    if (tag == kSealTag) {
        *intact = check == RecordChecksum(transaction, tag, *value, nullptr);
        return tag;
    }
    return 0xFFFFFFFF;  // not a record: its length is unknown
}

// True when a whole seal of the transaction lies at a multiple of 4 from
// `offset` on (every record's length is one), or when what follows cannot
// be read: only a journal known to end in an unsealed tail is a crash's.
bool SealFollows(qzdbFile* file, uint64_t offset, uint64_t length, uint32_t transaction)
{
    const uint64_t kChunk = 64 * 1024;
    uint8_t* bytes = (uint8_t*)OSalloc((long)(kChunk + kSealRecordSize), kMemFullFatal);
    bool found = false;
    for (uint64_t at = offset; !found && at + kSealRecordSize <= length; at += kChunk) {
        const uint64_t span = length - at < kChunk + kSealRecordSize ? length - at : kChunk + kSealRecordSize;
        if (!file->ReadAt(at, bytes, (uint32_t)span)) {
            found = true;
            break;
        }
        for (uint64_t i = 0; !found && i + kSealRecordSize <= span && i < kChunk; i += 4)
            found = nloadlong(bytes + i) == kSealTag &&
                    nloadlong(bytes + i + 8) == RecordChecksum(transaction, kSealTag, nloadlong(bytes + i + 4), nullptr);
    }
    OSfree(bytes);
    return found;
}

JournalScan ScanJournal(qzdbFile* file, uint64_t length, uint32_t transaction, uint8_t* image)
{
    JournalScan scan = {(uint64_t)kJournalHeaderSize, false};
    uint64_t offset = kJournalHeaderSize;
    uint32_t images = 0;
    bool badSinceSeal = false;
    for (;;) {
        uint32_t value = 0;
        bool intact = false;
        uint32_t tag = ReadRecord(file, offset, length, transaction, image, &value, &intact);
        if (tag == 0) break;  // the file ends inside it: it was being written
        // What cannot be read may be anything: nothing is applied from it.
        if (tag == kUnreadableRecord) {
            scan.damaged = true;
            break;
        }
        if (tag == 0xFFFFFFFF) {
            // Damage, or the start of a record that never reached the disk
            // whole: what was being written when the process or the power
            // went, after the last seal (a power cut may keep any of the
            // sectors written since the last flush). Only a seal after it
            // shows that it had been flushed.
            scan.damaged = SealFollows(file, offset + 4, length, transaction);
            break;
        }
        if (tag == kImageTag) {
            ++images;
            if (!intact) badSinceSeal = true;
            offset += kImageRecordSize;
            continue;
        }
        offset += kSealRecordSize;
        if (!intact || value != images) {
            badSinceSeal = true;
            continue;
        }
        // A whole seal: every image before it was written whole.
        if (badSinceSeal) {
            scan.damaged = true;
            break;
        }
        scan.end = offset;
    }
    // Images after the last seal were never flushed, so their blocks were
    // never overwritten: the whole ones are applied, the others are not
    // needed.
    if (!scan.damaged) scan.end = offset;
    return scan;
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
      mImageCount(0),
      mSealedCount(0),
      mUnsynced(false),
      mEnd(kJournalHeaderSize)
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
    uint32_t at;
    return mRecords.GetEntry((int)block, at);
}

bool qzdbJournal::Append(uint32_t block, const uint8_t* image)
{
    uint8_t head[kRecordHeadSize];
    nstorelong(head, kImageTag);
    nstorelong(head + 4, block);
    nstorelong(head + 8, RecordChecksum(mTransaction, kImageTag, block, image));
    if (!mFile->WriteAt(mEnd, head, sizeof(head)) || !mFile->WriteAt(mEnd + sizeof(head), image, kRecordBlockSize)) {
        mDatabase->SetLastError(mFile->LastError());
        return false;
    }
    mRecords.AddEntry((int)block, (uint32_t)(mEnd / 4));
    mEnd += kImageRecordSize;
    ++mImageCount;
    mUnsynced = true;
    return true;
}

bool qzdbJournal::Sync()
{
    if (mSealedCount != mImageCount) {
        // The images reach the disk before their seal is written: a power
        // cut may keep a write's sectors in any order, and a seal that came
        // through with an image it covers lost would pass for damage.
        if (!mFile->Sync()) {
            mDatabase->SetLastError(mFile->LastError());
            return false;
        }
        uint8_t seal[kSealRecordSize];
        nstorelong(seal, kSealTag);
        nstorelong(seal + 4, mImageCount);
        nstorelong(seal + 8, RecordChecksum(mTransaction, kSealTag, mImageCount, nullptr));
        if (!mFile->WriteAt(mEnd, seal, sizeof(seal))) {
            mDatabase->SetLastError(mFile->LastError());
            return false;
        }
        mEnd += kSealRecordSize;
        mSealedCount = mImageCount;
        mUnsynced = true;
    }
    if (!mUnsynced) return true;
    if (mFile->Sync()) {
        mUnsynced = false;
        return true;
    }
    mDatabase->SetLastError(mFile->LastError());
    return false;
}

bool qzdbJournal::ReadImage(uint32_t block, uint8_t* image)
{
    uint32_t at;
    if (!mRecords.GetEntry((int)block, at)) return false;
    uint32_t value = 0;
    bool intact = false;
    uint32_t tag = ReadRecord(mFile, (uint64_t)at * 4, mEnd, mTransaction, image, &value, &intact);
    if (tag == kImageTag && intact && value == block) return true;
    mDatabase->SetLastError(tag == 0 && mFile->LastError() ? mFile->LastError() : EBADMSG);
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
    // The database's flag says a transaction was running, so its journal's
    // header reached the disk before: one that is not whole, or belongs to
    // another transaction, is damage, kept for whoever can mend it.
    uint8_t head[kJournalHeaderSize];
    uint64_t length = 0;
    bool valid = file->GetLength(&length) && file->ReadAt(0, head, sizeof(head)) &&
                 memcmp(head, kJournalMagic, 8) == 0 && nloadlong(head + 80) == Checksum(0, head, 80) &&
                 nloadlong(head + 8) == transaction;
    if (!valid || database->IsReadOnly()) {
        delete file;
        database->SetLastError(database->IsReadOnly() ? EROFS : EBADMSG);
        return kRecoveryFailed;
    }
    uint32_t blockCount = nloadlong(head + 12);
    uint8_t* image = (uint8_t*)OSalloc(kRecordBlockSize, kMemFullFatal);
    // Everything is checked before anything is written: a journal that
    // cannot be applied whole leaves the file as the process left it.
    JournalScan scan = ScanJournal(file, length, transaction, image);
    bool ok = !scan.damaged;
    if (!ok) database->SetLastError(EBADMSG);
    for (uint64_t offset = kJournalHeaderSize; ok && offset < scan.end;) {
        uint32_t value = 0;
        bool intact = false;
        uint32_t tag = ReadRecord(file, offset, length, transaction, image, &value, &intact);
        if (tag == kImageTag) {
            if (intact && value < blockCount)
                ok = database->WriteAt(kFileHeaderSize + (uint64_t)value * kRecordBlockSize, image, kRecordBlockSize);
            offset += kImageRecordSize;
        } else if (tag == kSealTag) {
            offset += kSealRecordSize;
        } else {
            // The journal changed under the scan.
            database->SetLastError(EIO);
            ok = false;
        }
    }
    OSfree(image);
    delete file;
    ok = ok && database->SetLength(kFileHeaderSize + (uint64_t)blockCount * kRecordBlockSize) &&
         database->WriteAt(0, head + 16, kFileHeaderSize) && database->Sync();
    // The journal goes only once the file is whole again: an end in between
    // finds it and recovers once more.
    if (!ok || !database->RemoveJournal()) return kRecoveryFailed;
    return kRecovered;
}
