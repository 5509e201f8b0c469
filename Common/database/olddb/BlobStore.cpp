#include "Common/database/olddb/BlobStore.h"

#include <string.h>

#include "Common/database/olddb/OldDatabase.h"
#include "Common/database/olddb/RecordEncoding.h"
#include "Common/database/olddb/StreamCursor.h"
#include "Universal/IntMap.h"
#include "Universal/MemoryAllocator.h"
#include "Universal/SimpleVector.h"

namespace {

bool WriteBlobRecord(qzdbDatabase* database, uint32_t* id, uint32_t kind, const void* payload, long length)
{
    if (length < 0 || length > kBlobChunkBytes) return false;
    long size = (long)sizeof(qzdbBlobRecord) + length;
    uint8_t* record = (uint8_t*)OSalloc(size, kMemFullFatal);
    qzdbBlobRecord* blob = reinterpret_cast<qzdbBlobRecord*>(record);
    *id = database->getUniqueKey();
    nstoreshort(blob->row.header.length, (uint16_t)size);
    SetRecordState(record, kRecordLive, database->getTransaction());
    nstorelong(blob->row.rowId, *id);
    blob->columnId = 1;
    blob->type = kColumnBinary;
    nstorelong(blob->valueLength, (uint32_t)(4 + length));
    nstorelong(blob->kind, kind);
    if (length > 0) memcpy(record + sizeof(qzdbBlobRecord), payload, (size_t)length);
    bool ok = false;
    if (qzdbCursor* cursor = database->openTableCursor(string(kBlobStreamName), nullptr, nullptr, 0)) {
        const uint8_t* key;
        long keyLength;
        bool mustFree, found;
        if (cursor->getRecordKey(record, kTableLeafBlock, &key, &keyLength, &mustFree)) {
            ok = cursor->findInsertionPoint(key, keyLength, &found) && cursor->insertRecordAtThumb(record, size);
            qzdbCursor::disposeRecordKey(key, mustFree);
        }
        delete cursor;
    }
    OSfree(record);
    return ok;
}

// A record of the store as it must be: column 1, binary, a value length
// that matches the record.
bool IsBlobRecord(const uint8_t* record, long length)
{
    const qzdbBlobRecord* blob = reinterpret_cast<const qzdbBlobRecord*>(record);
    return length >= (long)sizeof(qzdbBlobRecord) && blob->columnId == 1 && blob->type == kColumnBinary &&
           nloadlong(blob->valueLength) == (uint32_t)(length - offsetof(qzdbBlobRecord, kind));
}

// A copy (OSalloc) of the live record with that id, marked deleted on the
// way when `remove` is set (`removed` then says whether that worked); nil
// when there is none or it is not a record of the store.
uint8_t* TakeBlobRecord(qzdbDatabase* database, uint32_t id, bool remove, bool* removed)
{
    qzdbCursor* cursor = database->openTableCursor(string(kBlobStreamName), nullptr, nullptr, 0);
    if (!cursor) return nullptr;
    // Rows without key columns are keyed by their id, least significant
    // byte first.
    uint8_t key[4] = {(uint8_t)id, (uint8_t)(id >> 8), (uint8_t)(id >> 16), (uint8_t)(id >> 24)};
    uint8_t* copy = nullptr;
    bool found;
    bool searched = cursor->findInsertionPoint(key, 4, &found);
    while (searched && cursor->nextRecord()) {
        uint8_t* record = cursor->lockEntireRecordData();
        if (!record) break;
        const uint8_t* rowId = record + offsetof(qzdbRowRecord, rowId);
        uint8_t recordKey[4] = {rowId[3], rowId[2], rowId[1], rowId[0]};
        int c = CompareRecordKeys(recordKey, 4, key, 4);
        long length = RecordLength(record);
        bool match = c == 0 && RecordState(record) != kRecordDeleted;
        if (match && IsBlobRecord(record, length)) {
            copy = (uint8_t*)OSalloc(length, kMemFullFatal);
            memcpy(copy, record, (size_t)length);
        }
        cursor->unlockRecordData();
        if (match) {
            if (copy && remove) *removed = cursor->deleteRecord();
            break;
        }
        // Records come in key order: past the id, nothing else can match.
        if (c > 0) break;
    }
    delete cursor;
    return copy;
}

uint32_t BlobKind(const uint8_t* record) { return nloadlong(reinterpret_cast<const qzdbBlobRecord*>(record)->kind); }

long BlobPayloadLength(const uint8_t* record) { return RecordLength(record) - (long)sizeof(qzdbBlobRecord); }

const uint8_t* BlobPayload(const uint8_t* record) { return record + sizeof(qzdbBlobRecord); }

// A chunk list being walked: its record and the next entry.
struct ListWalk {
    uint8_t* record;
    long next;
    bool operator==(const ListWalk& other) const { return record == other.record; }
};

long ListEntries(const uint8_t* record) { return BlobPayloadLength(record) / 8; }

uint32_t ListEntryId(const ListWalk& walk) { return nloadlong(BlobPayload(walk.record) + 8 * walk.next); }

// Bytes of a value being read back.
struct ValueBytes {
    uint8_t* data = nullptr;
    long size = 0;
    long capacity = 0;

    ~ValueBytes()
    {
        if (data) OSfree(data);
    }

    bool Append(const uint8_t* bytes, long count)
    {
        // A handle holds at most 2^31 - 1 bytes: a longer value is refused,
        // never wrapped.
        if ((uint64_t)size + (uint64_t)count > 0x7FFFFFFFull) return false;
        if (size + count > capacity) {
            long wanted = capacity < 8192 ? 8192 : capacity;
            while (wanted < size + count) wanted = wanted > 0x3FFFFFFF ? 0x7FFFFFFF : wanted * 2;
            uint8_t* grown = (uint8_t*)OSalloc(wanted, kMemFullReturnNil);
            if (!grown) return false;
            if (size > 0) memcpy(grown, data, (size_t)size);
            if (data) OSfree(data);
            data = grown;
            capacity = wanted;
        }
        if (count > 0) memcpy(data + size, bytes, (size_t)count);
        size += count;
        return true;
    }
};

}  // namespace

bool WriteBlobChunk(qzdbDatabase* database, uint32_t* id, const void* payload, long length)
{
    return WriteBlobRecord(database, id, kBlobDataChunk, payload, length);
}

bool WriteBlobList(qzdbDatabase* database, uint32_t* id, const void* payload, long length)
{
    return WriteBlobRecord(database, id, kBlobChunkList, payload, length);
}

bool writeBLOB(qzdbDatabase* database, uint32_t* id, const void* bytes, long length)
{
    if (length <= kBlobChunkBytes) return WriteBlobChunk(database, id, bytes, length < 0 ? 0 : length);
    uint8_t* list = (uint8_t*)OSalloc(kBlobListEntries * 8, kMemFullFatal);
    long entries = 0;
    long listBytes = 0;  // bytes of the value the list names
    bool ok = true;
    for (long at = 0; ok && at < length; at += kBlobChunkBytes) {
        if (entries == kBlobListEntries) {
            uint32_t listId;
            ok = WriteBlobList(database, &listId, list, entries * 8);
            if (!ok) break;
            nstorelong(list, listId);
            nstorelong(list + 4, (uint32_t)listBytes);
            entries = 1;
        }
        long chunkLength = length - at < kBlobChunkBytes ? length - at : kBlobChunkBytes;
        uint32_t chunkId;
        ok = WriteBlobChunk(database, &chunkId, (const uint8_t*)bytes + at, chunkLength);
        if (!ok) break;
        nstorelong(list + 8 * entries, chunkId);
        nstorelong(list + 8 * entries + 4, (uint32_t)chunkLength);
        ++entries;
        listBytes += chunkLength;
    }
    if (ok) ok = WriteBlobList(database, id, list, entries * 8);
    OSfree(list);
    return ok;
}

QZ::Handle readBLOB(qzdbDatabase* database, uint32_t id)
{
    IntMap<uint32_t>* visited = new IntMap<uint32_t>;  // its table is too big for a frame
    SimpleVector<ListWalk> lists;
    ValueBytes value;
    bool ok = true;
    // A value whose records are not all there as the store writes them (a
    // row naming no value, a list naming one twice, a record of no known
    // kind) is damage of the file.
    bool damaged = false;
    uint32_t next = id;
    for (;;) {
        // Each record is read once: a list naming one again would loop.
        uint32_t seen;
        if (visited->GetEntry((int)next, seen)) {
            ok = false;
            damaged = true;
            break;
        }
        visited->AddEntry((int)next, 1);
        uint8_t* record = TakeBlobRecord(database, next, false, nullptr);
        if (!record) {
            ok = false;
            damaged = true;
            break;
        }
        if (BlobKind(record) == kBlobDataChunk) {
            ok = value.Append(BlobPayload(record), BlobPayloadLength(record));
            OSfree(record);
        } else if (BlobKind(record) == kBlobChunkList) {
            lists.push_back(ListWalk{record, 0});
        } else {
            OSfree(record);
            ok = false;
            damaged = true;
        }
        if (!ok) break;
        // The next record: the next entry of the innermost list not done.
        while (lists.count > 0 && lists[lists.count - 1].next >= ListEntries(lists[lists.count - 1].record))
            OSfree(lists.pop_back().record);
        if (lists.count == 0) break;
        ListWalk& walk = lists[lists.count - 1];
        next = ListEntryId(walk);
        ++walk.next;
    }
    while (lists.count > 0) OSfree(lists.pop_back().record);
    delete visited;
    if (damaged) database->noteDamage();
    if (!ok) return nullptr;
    QZ::Handle handle = QZ::NewHandle(value.size);
    if (QZ::GetHandleSize(handle) != value.size) {
        QZ::DisposeHandle(handle);
        return nullptr;
    }
    if (value.size > 0) memcpy(*handle, value.data, (size_t)value.size);
    return handle;
}

bool deleteBLOB(qzdbDatabase* database, uint32_t id)
{
    SimpleVector<ListWalk> lists;
    bool result = false;
    uint32_t next = id;
    for (bool first = true;; first = false) {
        bool removed = false;
        uint8_t* record = TakeBlobRecord(database, next, true, &removed);
        if (first) result = record && removed;
        if (record && BlobKind(record) == kBlobChunkList)
            lists.push_back(ListWalk{record, 0});
        else if (record)
            OSfree(record);
        // A record already deleted is not found again, so even a damaged
        // list that names itself ends.
        while (lists.count > 0 && lists[lists.count - 1].next >= ListEntries(lists[lists.count - 1].record))
            OSfree(lists.pop_back().record);
        if (lists.count == 0) break;
        ListWalk& walk = lists[lists.count - 1];
        next = ListEntryId(walk);
        ++walk.next;
    }
    return result;
}
