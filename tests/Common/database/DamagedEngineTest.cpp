// Files of the older engine damaged on purpose, opened through the engine:
// a catalog it could not have written is refused; every other damage may
// make its operations fail, but never crash, hang or read outside a block.
#include "DamagedEngineWork.h"

#include "Common/database/DatabaseShutdownContext.h"
#include "Common/database/olddb/OldDatabase.h"
#include "support/AlertRecorder.h"
#include "support/TimeBudget.h"
#include "tests/Common/database/olddb/OldDbTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A file made by the engine: two tables with keys, texts, numbers, dates
// and BLOBs, one of them over several blocks.
Bytes SoundEngineFile()
{
    // The file lives in store.bytes, so what the engine writes there is the image this function
    // hands back.
    MemoryStore store, journal;
    qzdbDatabase* database = new qzdbDatabase;
    database->Create(new MemoryFile(&store, &journal, false));
    // The three system tables are made by hand before the engine is put on top, and the handle is
    // then expected not to be null.
    for (const char* name : {"sys$tables", "sys$fields", "sys$blob"}) database->createTable(string(name));
    OldEngineHandle* handle = OldEngineFromDatabase(database);
    EXPECT_NE(nullptr, handle);
    // Each definition points to the next column, so they are built last to first: people reads id,
    // name, day, memo when entered at id.
    columnDefinition memo = {nullptr, string("memo"), kColumnLongVarChar, 1};
    columnDefinition day = {&memo, string("day"), kColumnDate, 1};
    columnDefinition name = {&day, string("name"), kColumnText, 1};
    columnDefinition id = {&name, string("id"), kColumnInteger, 0};
    const uint8_t keys[] = {0};
    OldDatabaseCreateTable(handle, string("people").GetStringStorage(), &id, keys, 1);
    // Entering the same chain at name leaves out id, and a key count of 0 makes plain a table
    // without a key.
    OldDatabaseCreateTable(handle, string("plain").GetStringStorage(), &name, keys, 0);
    for (int i = 0; i < 60; ++i) {
        // Every seventh row, from row 0 to row 56, gets a memo of 4100 characters, the others 20.
        DatabaseRecordColumn m = {nullptr, string("memo"), string(std::string(i % 7 ? 20 : 4100, 'm').c_str()), 5};
        DatabaseRecordColumn d = {&m, string("day"), string("2004-03-07"), 5};
        DatabaseRecordColumn n = {&d, string("name"), string(("name" + std::to_string(i) + std::string(200, 'n')).c_str()), 5};
        // 61 is prime, so the 60 keys are all different but do not arrive in order: rows 8, 9 and
        // 10 get 56, 2 and 9.
        DatabaseRecordColumn k = {&n, string("id"), string(std::to_string(i * 7 % 61).c_str()), 5};
        OldDatabaseInsert(handle, string("people").GetStringStorage(), &k);
        OldDatabaseInsert(handle, string("plain").GetStringStorage(), &n);
    }
    EXPECT_EQ(0, OldDatabaseErrorCode(handle));
    // The handle goes before the bytes are copied, so whatever closing writes is part of the
    // image.
    OldEngineDispose(handle);
    return store.bytes;
}

void Exercise(const Bytes& bytes, uint8_t options)
{
    // The store is kept between calls and refilled with this call's bytes; the journal is emptied
    // and marked absent so that nothing of the previous copy's run reaches this one.
    static MemoryStore store, journal;
    store.bytes.assign(bytes.begin(), bytes.end());
    journal.bytes.clear();
    journal.exists = false;
    qzdbDatabase* database = new qzdbDatabase;
    // No engine handle exists yet when opening fails, so the database is deleted here.
    if (!database->Open(new MemoryFile(&store, &journal, false))) {
        delete database;
        return;
    }
    OldEngineHandle* handle = OldEngineFromDatabase(database);
    if (!handle) return;
    // The input is a 200-byte window of the file itself, starting between 64 and 646: options 37
    // gives 37 % 7 = 2 and a start of 64 + 194 = 258.
    damaged::ExerciseEngine(handle, options, bytes.data() + 64 + (options % 7) * 97, 200);
    OldEngineDispose(handle);
}

TEST(OldEngineDamagedFile, ChangedBytesNeverCrashOrLoop)
{
    const Bytes sound = SoundEngineFile();
    // The arithmetic below takes 64 leading bytes and then blocks of 8192; more than eight blocks
    // keep it and the input window inside the file.
    ASSERT_GT(sound.size(), 64u + 8192u * 8);
    // The sound file itself does everything.
    Exercise(sound, 0);
    AlertRecorder alerts;
    const size_t blocks = (sound.size() - 64) / 8192;
    std::vector<size_t> offsets;
    for (size_t b = 0; b < blocks; ++b) {
        const size_t start = 64 + 8192 * b;
        // The used length stands in bytes 16 and 17 of the block, high byte first, and does not
        // count the 18 bytes before the data: 1 and 0 give 18 + 256 = 274.
        const size_t used = 18 + ((sound[start + 16] << 8) | sound[start + 17]);
        // The first 18 bytes are sampled densely and the data thinly: offsets 0, 3, up to 15, then
        // 18, 415, 812 within the block.
        for (size_t at = start; at < start + used; at += at < start + 18 ? 3 : 397) offsets.push_back(at);
    }
    ASSERT_GT(offsets.size(), 100u);
    // Every changed byte where the machine is fast enough, else an evenly
    // spread sample.
    CoverWithinBudget("damaged copies", EvenlySpreadOrder(0, (long)offsets.size() - 1), kSweepSeconds, 50,
                      [&](long i) {
                          Bytes damaged = sound;
                          // Mask and options both depend on i, so a failing index repeats exactly:
                          // i = 2 flips with 0x5C and passes options 74, whose bit 8 makes the
                          // work end in a rollback.
                          damaged[offsets[(size_t)i]] ^= (uint8_t)(0x5A + i);
                          Exercise(damaged, (uint8_t)(i * 37));
                          return true;
                      });
    EXPECT_EQ(0u, alerts.count()) << (alerts.count() ? alerts.alerts()[0].file : "");
    delete getDBShutdownContext();
}

TEST(OldEngineDamagedFile, ACatalogItCouldNotHaveWrittenIsRefused)
{
    const Bytes sound = SoundEngineFile();
    struct Damage {
        const char* what;
        int16_t position;
        int16_t type;
        int16_t key;
    };
    // Position 9 is free in people, whose columns end at 3, so in the second and third case the
    // type or the key is the one thing wrong.
    const Damage damages[] = {
        {"a position no row can hold", 300, kColumnInteger, 0},
        {"a type the engine does not store", 9, kColumnTimestamp, 0},
        {"a key position past the key list", 9, kColumnInteger, 300},
        {"a position twice", 0, kColumnInteger, 0},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        MemoryStore store, journal;
        // Each case starts from its own copy, so one bad row never adds to another.
        store.bytes = sound;
        qzdbDatabase* database = new qzdbDatabase;
        ASSERT_TRUE(database->Open(new MemoryFile(&store, &journal, false)));
        OldEngineHandle* handle = OldEngineFromDatabase(database);
        ASSERT_NE(nullptr, handle);
        TestRow row;
        row.Integer(0, FindTableId(handle, string("people"))).Integer(1, d.position).Text(2, "bad").SmallInt(3, 1)
            .SmallInt(4, d.type);
        // A key of 0 means the field is left out of the row altogether.
        if (d.key) row.SmallInt(5, d.key);
        ASSERT_TRUE(AddRow(handle->database, "sys$fields", row, Bytes{0, 2}, true));
        // The row is written through one handle, which is then closed, so the second opening must
        // read the bad catalog from the stored bytes.
        OldEngineDispose(handle);
        database = new qzdbDatabase;
        ASSERT_TRUE(database->Open(new MemoryFile(&store, &journal, false)));
        // The file still opens as a database; it is the step that reads the catalog that refuses
        // it.
        EXPECT_EQ(nullptr, OldEngineFromDatabase(database));
    }
}

}  // namespace
