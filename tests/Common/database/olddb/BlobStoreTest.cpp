// Long values in the BLOB store of the older database: the records a value
// becomes, reading it back byte for byte, deleting it, and damaged lists.
#include <gtest/gtest.h>

#include <map>

#include "Common/database/olddb/BlobStore.h"
#include "support/BoundedTime.h"
#include "support/ProgramRun.h"
#include "tests/Common/database/olddb/OldDbTestSupport.h"

namespace {

struct BlobFile {
    ScratchFolder folder;
    qzdbDatabase* database;
    BlobFile() : database(createDatabase((folder / "blob.db").c_str()))
    {
        database->createTable(string(kBlobStreamName));
    }
    ~BlobFile() { delete database; }

    // Live records of the store by id.
    std::map<uint32_t, Bytes> Records()
    {
        std::map<uint32_t, Bytes> records;
        for (const Bytes& r : LiveRows(database, kBlobStreamName)) records[RowId(r)] = r;
        return records;
    }
    int DeletedRecords()
    {
        int deleted = 0;
        qzdbCursor* cursor = getTableCursor(database, string(kBlobStreamName), nullptr, nullptr, 0);
        while (cursor->nextRecord()) {
            uint8_t* record = cursor->lockEntireRecordData();
            if (RecordState(record) == kRecordDeleted) ++deleted;
            cursor->unlockRecordData();
        }
        delete cursor;
        return deleted;
    }
};

Bytes Pattern(long length)
{
    Bytes bytes((size_t)length);
    uint32_t x = 12345;
    for (long i = 0; i < length; ++i) {
        x = x * 1103515245u + 12345u;
        bytes[(size_t)i] = (uint8_t)(x >> 16);
    }
    return bytes;
}

Bytes Read(qzdbDatabase* database, uint32_t id)
{
    QZ::Handle handle = readBLOB(database, id);
    if (!handle) return Bytes{0xDE, 0xAD};
    Bytes out = BytesOf(*handle, QZ::GetHandleSize(handle));
    QZ::DisposeHandle(handle);
    return out;
}

uint32_t Kind(const Bytes& record) { return Big32(record, 16); }

std::vector<uint32_t> ListIds(const Bytes& record)
{
    std::vector<uint32_t> ids;
    for (size_t at = 20; at + 8 <= record.size(); at += 8) ids.push_back(Big32(record, at));
    return ids;
}

}  // namespace

TEST(OldDbBlobs, ValuesRoundTripWithTheirRecordLayout)
{
    BlobFile f;
    struct Case {
        long length;
        size_t chunks;
        size_t lists;
    };
    for (const Case& c : {Case{0, 1, 0}, Case{4000, 1, 0}, Case{4001, 2, 1}, Case{2000001, 501, 2}}) {
        SCOPED_TRACE(c.length);
        std::map<uint32_t, Bytes> before = f.Records();
        Bytes value = Pattern(c.length);
        uint32_t id = 0;
        ASSERT_TRUE(writeBLOB(f.database, &id, value.data(), c.length));
        EXPECT_EQ(value, Read(f.database, id));
        std::map<uint32_t, Bytes> after = f.Records();
        size_t chunks = 0, lists = 0;
        for (const auto& entry : after) {
            if (before.count(entry.first)) continue;
            (Kind(entry.second) == kBlobDataChunk ? chunks : lists)++;
        }
        EXPECT_EQ(c.chunks, chunks);
        EXPECT_EQ(c.lists, lists);
        const Bytes& top = after[id];
        if (c.length <= 4000) {
            EXPECT_EQ(kBlobDataChunk, Kind(top));
            continue;
        }
        ASSERT_EQ(kBlobChunkList, Kind(top));
        std::vector<uint32_t> ids = ListIds(top);
        if (c.length == 4001) {
            // Two data chunks of 4000 and 1 bytes, named in order.
            ASSERT_EQ(2u, ids.size());
            EXPECT_EQ(4000u + 20u, after[ids[0]].size());
            EXPECT_EQ(1u + 20u, after[ids[1]].size());
            EXPECT_EQ(4000u, Big32(top, 24));
            EXPECT_EQ(1u, Big32(top, 32));
        } else {
            // The first list, full, then the last chunk of one byte.
            ASSERT_EQ(2u, ids.size());
            EXPECT_EQ(kBlobChunkList, Kind(after[ids[0]]));
            EXPECT_EQ(500u, ListIds(after[ids[0]]).size());
            EXPECT_EQ(21u, after[ids[1]].size());
        }
    }
}

TEST(OldDbBlobs, AChunkRecordIsByteExact)
{
    BlobFile f;
    uint32_t id;
    ASSERT_TRUE(writeBLOB(f.database, &id, "abc", 3));
    Bytes record = f.Records()[id];
    uint32_t t = RecordStamp(f.database->getTransaction());
    Bytes expected = {0x00, 0x17, 'A', (uint8_t)(t >> 16), (uint8_t)(t >> 8), (uint8_t)t,
                      (uint8_t)(id >> 24), (uint8_t)(id >> 16), (uint8_t)(id >> 8), (uint8_t)id,
                      0x01, 0x0E, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 'a', 'b', 'c'};
    EXPECT_EQ(expected, record);
}

TEST(OldDbBlobs, MissingIdsGiveNothingAndDeletingMarksEveryChunk)
{
    BlobFile f;
    // A value no record holds is damage the reader reports, never a value
    // read as empty.
    const unsigned long faults = f.database->readFaults();
    EXPECT_EQ(nullptr, readBLOB(f.database, 12345));
    EXPECT_EQ(faults + 1, f.database->readFaults());
    EXPECT_FALSE(deleteBLOB(f.database, 12345));
    uint32_t keep, gone;
    Bytes small = Pattern(10), large = Pattern(2000001);
    ASSERT_TRUE(writeBLOB(f.database, &keep, small.data(), 10));
    ASSERT_TRUE(writeBLOB(f.database, &gone, large.data(), (long)large.size()));
    size_t records = f.Records().size();
    ASSERT_EQ(1u + 503u, records);
    EXPECT_TRUE(deleteBLOB(f.database, gone));
    EXPECT_EQ(503, f.DeletedRecords());
    EXPECT_EQ(1u, f.Records().size());
    EXPECT_EQ(small, Read(f.database, keep));
    EXPECT_EQ(nullptr, readBLOB(f.database, gone));
    EXPECT_EQ(faults + 2, f.database->readFaults());
    EXPECT_FALSE(deleteBLOB(f.database, gone));
    ASSERT_TRUE(f.database->commitTransaction());
    EXPECT_EQ(small, Read(f.database, keep));
}

// A list followed without the check would go round and round: the steps
// get a minute, a thousand times what they need.
TEST(OldDbBlobs, DamagedListsAreRefusedNotFollowed)
{
    EndsWithin(60, [] {
        BlobFile f;
        uint32_t data;
        ASSERT_TRUE(WriteBlobChunk(f.database, &data, "xyz", 3));
        // A list that names the chunk and then itself (its id is the next key
        // to be drawn) would loop.
        uint32_t selfId = f.database->getUniqueKey() + 1;
        uint8_t entries[16];
        nstorelong(entries, data);
        nstorelong(entries + 4, 3);
        nstorelong(entries + 8, selfId);
        nstorelong(entries + 12, 3);
        uint32_t listId;
        ASSERT_TRUE(WriteBlobList(f.database, &listId, entries, 16));
        ASSERT_EQ(selfId, listId);
        EXPECT_EQ(nullptr, readBLOB(f.database, listId));
        // Deleting it ends too, and takes the chunk with it.
        EXPECT_TRUE(deleteBLOB(f.database, listId));
        EXPECT_EQ(nullptr, readBLOB(f.database, data));

        // A list naming one chunk twice is refused as well.
        uint32_t chunk;
        ASSERT_TRUE(WriteBlobChunk(f.database, &chunk, "q", 1));
        nstorelong(entries, chunk);
        nstorelong(entries + 8, chunk);
        ASSERT_TRUE(WriteBlobList(f.database, &listId, entries, 16));
        EXPECT_EQ(nullptr, readBLOB(f.database, listId));
        EXPECT_EQ(Bytes{'q'}, Read(f.database, chunk));

        // A record of an unknown kind gives nothing.
        qzdbCursor* cursor = getTableCursor(f.database, string(kBlobStreamName), nullptr, nullptr, 0);
        while (cursor->nextRecord()) {
            uint8_t* record = cursor->lockEntireRecordData();
            if (nloadlong(record + 6) == chunk) {
                ASSERT_TRUE(cursor->markRecordDirty());
                nstorelong(record + 16, 2);
            }
            cursor->unlockRecordData();
        }
        delete cursor;
        EXPECT_EQ(nullptr, readBLOB(f.database, chunk));
    });
}
