// Database files of the older engine damaged on purpose: every block
// header byte and bytes throughout the records changed (an evenly spread
// sample of them where the machine is too slow for all in the time a test
// has), and the loops a damaged tree can hold. Opening, walking, searching, reading BLOBs and
// changing such a file may fail, but never crash, hang or read outside a
// block.
#include <gtest/gtest.h>

#include "Common/database/olddb/BlobStore.h"
#include "Common/database/olddb/RecordBlock.h"
#include "Common/database/olddb/RecordThumb.h"
#include "support/AlertRecorder.h"
#include "support/TimeBudget.h"
#include "tests/Common/database/olddb/DamagedFileWork.h"
#include "tests/Common/database/olddb/OldDbTestSupport.h"

namespace {

const Bytes kKeyOnFirst = {1};
const int kRows = 80;

// A file with the catalog tables, a table of some levels, and BLOBs.
Bytes SoundFile()
{
    MemoryStore store, journal;
    qzdbDatabase database;
    database.Create(new MemoryFile(&store, &journal, false));
    for (const char* name : {"sys$tables", "sys$fields", "sys$blob", "7"}) database.createTable(string(name));
    for (int i = 0; i < kRows; ++i) {
        TestRow row;
        row.Text(1, "key" + std::to_string(i) + std::string(300, 'k')).Integer(2, i).Double(3, i / 3.0)
            .Text(4, std::string(600, 'v'));
        AddRow(&database, "7", row, kKeyOnFirst, true);
    }
    Bytes value(6000, 0x5A);
    uint32_t id;
    writeBLOB(&database, &id, value.data(), (long)value.size());
    writeBLOB(&database, &id, "short", 5);
    database.Close();
    return store.bytes;
}

// Opens the bytes and does everything a file can be asked. Damage is a
// failure of what meets it, never the failed-assertion alert.
void Exercise(const Bytes& bytes, uint8_t options)
{
    // One file and one journal serve every run: their buffers keep their
    // room, so the runs allocate no large blocks.
    static MemoryStore store, journal;
    store.bytes.reserve(1 << 20);
    journal.bytes.reserve(1 << 20);
    store.bytes.assign(bytes.begin(), bytes.end());
    journal.bytes.clear();
    journal.exists = false;
    qzdbDatabase database;
    if (!database.Open(new MemoryFile(&store, &journal, false))) return;
    const uint8_t probe[] = {0x01, 0x8F, 0x6B, 0x00};
    damaged::ExerciseDatabase(&database, options, probe, sizeof(probe), bytes.data(), 300);
    database.Close();
}

void Put32(Bytes& bytes, size_t at, uint32_t value)
{
    bytes[at] = (uint8_t)(value >> 24);
    bytes[at + 1] = (uint8_t)(value >> 16);
    bytes[at + 2] = (uint8_t)(value >> 8);
    bytes[at + 3] = (uint8_t)value;
}

}  // namespace

TEST(OldDbDamagedFile, ChangedBytesNeverCrashOrLoop)
{
    Bytes sound = SoundFile();
    ASSERT_GT(sound.size(), 64u + 8192u * 12);
    AlertRecorder alerts;
    size_t blocks = (sound.size() - 64) / 8192;
    std::vector<std::pair<size_t, uint8_t>> changes;  // offset, value
    for (size_t b = 0; b < blocks; ++b) {
        size_t start = 64 + 8192 * b;
        size_t used = 18 + ((sound[start + 16] << 8) | sound[start + 17]);
        for (size_t at = start; at < start + used; at += at < start + 18 ? 1 : 89) {
            for (uint8_t value : {(uint8_t)0x00, (uint8_t)0xFF, (uint8_t)(sound[at] + 1)})
                changes.emplace_back(at, value);
        }
    }
    ASSERT_GT(changes.size(), 500u);
    Bytes damaged;
    CoverWithinBudget("damaged copies", EvenlySpreadOrder(0, (long)changes.size() - 1), kSweepSeconds, 100,
                      [&](long i) {
                          damaged = sound;
                          damaged[changes[(size_t)i].first] = changes[(size_t)i].second;
                          Exercise(damaged, (uint8_t)(i * 37));
                          return true;
                      });
    EXPECT_EQ(0u, alerts.count()) << (alerts.count() ? alerts.alerts()[0].file : "");
}

TEST(OldDbDamagedFile, LoopsInTheTreeAreCutOff)
{
    Bytes sound = SoundFile();
    AlertRecorder alerts;
    // The table's root and an index entry naming an ancestor or itself.
    MemoryStore store, journal;
    store.bytes = sound;
    uint32_t root;
    {
        qzdbDatabase database;
        ASSERT_TRUE(database.Open(new MemoryFile(&store, &journal, false)));
        qzdbCursor* cursor = getTableCursor(&database, string("7"), nullptr, kKeyOnFirst.data(), 1);
        ASSERT_TRUE(cursor->nextRecord());
        qzdbRecordThumb* top = cursor->head();
        while (top->mParent) top = top->mParent;
        root = top->mBlock;
        delete cursor;
    }
    size_t rootAt = 64 + 8192 * (size_t)root;
    ASSERT_EQ(kIndexBlock, Big32(sound, rootAt));
    for (uint32_t child : {root, 0u, 0xFFFFFFF0u}) {
        Bytes damaged = sound;
        Put32(damaged, rootAt + 18 + 8, child);  // the first entry's child
        Exercise(damaged, 0);
        Exercise(damaged, 0xFF);
    }
    // A contents root beyond the file, and the file cut in the middle.
    Bytes damaged = sound;
    Put32(damaged, 20, 999);
    Exercise(damaged, 0);
    Exercise(Bytes(sound.begin(), sound.begin() + 64 + 8192 * 3 + 100), 0);
    Exercise(Bytes(sound.begin(), sound.begin() + 40), 0);
    EXPECT_EQ(0u, alerts.count());
}

TEST(OldDbDamagedFile, ADamagedBlockIsRefusedWhole)
{
    Bytes sound = SoundFile();
    struct Damage {
        const char* what;
        size_t offset;
        uint32_t value;
        int width;
    };
    const Damage kDamages[] = {
        {"unknown stream type", 0, 0xBEEF0009, 4},
        {"used count past the record area", 16, 8175, 2},
        {"record longer than the used bytes", 18, 0x7FFF, 2},
        {"record shorter than its header", 18, 4, 2},
    };
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.what);
        MemoryStore store, journal;
        store.bytes = sound;
        size_t at = 64 + 8192 * 4 + d.offset;  // the first leaf of table "7"
        if (d.width == 4)
            Put32(store.bytes, at, d.value);
        else {
            store.bytes[at] = (uint8_t)(d.value >> 8);
            store.bytes[at + 1] = (uint8_t)d.value;
        }
        qzdbDatabase database;
        ASSERT_TRUE(database.Open(new MemoryFile(&store, &journal, false)));
        EXPECT_EQ(nullptr, database.lockRecordBlock(4));
        EXPECT_EQ(EBADMSG, database.lastError());
        // A walk ends at the block it cannot read.
        EXPECT_LT(LiveRows(&database, "7", kKeyOnFirst).size(), (size_t)kRows);
        EXPECT_FALSE(LiveRows(&database, kBlobStreamName).empty());
        database.Close();
    }
}
