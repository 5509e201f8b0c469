// The file, its header and blocks, the block cache and transactions of the
// older database: what lies on the disk after each step.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "Common/database/olddb/BeforeImageJournal.h"
#include "Common/database/olddb/RecordBlock.h"
#include "Universal/PurgeableObject.h"
#include "support/ProgramRun.h"
#include "tests/Common/database/olddb/OldDbTestSupport.h"

namespace {

const Bytes kKeyOnFirst = {1};

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

void Patch32(const std::string& path, long offset, uint32_t value)
{
    Bytes file = ReadWholeFile(path);
    file[offset] = (uint8_t)(value >> 24);
    file[offset + 1] = (uint8_t)(value >> 16);
    file[offset + 2] = (uint8_t)(value >> 8);
    file[offset + 3] = (uint8_t)value;
    WriteWholeFile(path, file);
}

// A database with one table "t" keyed on its text column 1.
qzdbDatabase* MakeTable(const std::string& path)
{
    qzdbDatabase* database = createDatabase(path.c_str());
    if (database) database->createTable(string("t"));
    return database;
}

void AddNamed(qzdbDatabase* database, const std::string& key, int32_t n)
{
    TestRow row;
    row.Text(1, key).Integer(2, n);
    EXPECT_TRUE(AddRow(database, "t", row, kKeyOnFirst, true));
}

// A file in memory holding table "t" with the row "a", committed.
void MakeFileWithOneRow(MemoryStore* store, MemoryStore* journal)
{
    qzdbDatabase database;
    ASSERT_TRUE(database.Create(new MemoryFile(store, journal, false)));
    ASSERT_TRUE(database.createTable(string("t")));
    AddNamed(&database, "a", 1);
    ASSERT_TRUE(database.Close());
}

std::vector<std::string> Keys(qzdbDatabase* database)
{
    std::vector<std::string> keys;
    for (const Bytes& r : LiveRows(database, "t", kKeyOnFirst)) keys.push_back(ColumnText(r, 1));
    return keys;
}

// Every change the disk files make, in order.
struct Change {
    qzdbStorageChange kind;
    int fd;
    uint64_t offset;
    Bytes bytes;
};
std::vector<Change>* gChanges;

void RecordChange(qzdbStorageChange kind, int fd, uint64_t offset, const void* bytes, uint32_t count)
{
    gChanges->push_back(Change{kind, fd, offset, bytes ? BytesOf(bytes, count) : Bytes()});
}

struct ChangeLog {
    std::vector<Change> changes;
    ChangeLog()
    {
        gChanges = &changes;
        gDatabaseStorageSeam = RecordChange;
    }
    ~ChangeLog() { gDatabaseStorageSeam = nullptr; }
};

}  // namespace

TEST(OldDbFile, CreatingWritesTheHeaderAndAnEmptyContentsLeaf)
{
    ScratchFolder folder;
    std::string path = folder / "new.db";
    qzdbDatabase* database = createDatabase(path.c_str());
    ASSERT_NE(nullptr, database);
    // Making block 0 started the first transaction: 1, 1 and 1 are on the
    // disk already, beside the journal.
    Bytes open = ReadWholeFile(path);
    ASSERT_EQ(64u + 8192u, open.size());
    EXPECT_EQ(Hex("FE ED DB DB 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 00"),
              Bytes(open.begin(), open.begin() + 24));
    EXPECT_TRUE(Exists(path + "-journal"));
    delete database;

    Bytes file = ReadWholeFile(path);
    ASSERT_EQ(64u + 8192u, file.size());
    Bytes expected(64 + 8192, 0);
    Bytes head = Hex("FE ED DB DB 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 01 00 00 00 00");
    std::copy(head.begin(), head.end(), expected.begin());
    Bytes block = Hex("BE EF 00 02 00 00 00 00 00 00 00 01 FF FF FF FF 00 00");
    std::copy(block.begin(), block.end(), expected.begin() + 64);
    EXPECT_EQ(expected, file);
    EXPECT_FALSE(Exists(path + "-journal"));
}

TEST(OldDbFile, TheCatalogStreamsMakeFourBlocksNamedInTheContentsStream)
{
    ScratchFolder folder;
    std::string path = folder / "catalog.db";
    qzdbDatabase* database = createDatabase(path.c_str());
    ASSERT_NE(nullptr, database);
    for (const char* name : {"sys$tables", "sys$fields", "sys$blob"}) EXPECT_TRUE(database->createTable(string(name)));
    delete database;
    Bytes file = ReadWholeFile(path);
    ASSERT_EQ(32832u, file.size());
    EXPECT_EQ(4u, Big32(file, 16));  // three unique keys drawn
    // The contents leaf holds the three names in key order; each record
    // {length, 'A' and transaction 1, unique key, root, name length, name}.
    Bytes leaf(file.begin() + 64, file.begin() + 64 + 8192);
    EXPECT_EQ(Hex("BE EF 00 02 00 00 00 00 00 00 00 01"), Bytes(leaf.begin(), leaf.begin() + 12));
    EXPECT_EQ(26 + 28 + 28, (leaf[16] << 8) | leaf[17]);
    EXPECT_EQ(Hex("00 1A 41 00 00 01 00 00 00 03 00 00 00 03 00 00 00 08 73 79 73 24 62 6C 6F 62"
                  "00 1C 41 00 00 01 00 00 00 02 00 00 00 02 00 00 00 0A 73 79 73 24 66 69 65 6C 64 73"
                  "00 1C 41 00 00 01 00 00 00 01 00 00 00 01 00 00 00 0A 73 79 73 24 74 61 62 6C 65 73"),
              Bytes(leaf.begin() + 18, leaf.begin() + 18 + 82));
    // Each table stream's first block is an empty table leaf of its own.
    for (uint32_t n = 1; n <= 3; ++n) {
        size_t at = 64 + 8192 * n;
        EXPECT_EQ(0xBEEF0003u, Big32(file, at));
        EXPECT_EQ(n, Big32(file, at + 4));
    }
    // Opening again finds each table whatever the case of its name.
    database = openDatabase(path.c_str());
    ASSERT_NE(nullptr, database);
    qzdbCursor* cursor = getTableCursor(database, string("SYS$Fields"), nullptr, nullptr, 0);
    EXPECT_NE(nullptr, cursor);
    delete cursor;
    EXPECT_EQ(nullptr, getTableCursor(database, string("sys$nothing"), nullptr, nullptr, 0));
    delete database;
}

TEST(OldDbFile, AnOpenTransactionFlagWithoutAJournalIsRefused)
{
    ScratchFolder folder;
    std::string path = folder / "flag.db";
    delete createDatabase(path.c_str());
    Patch32(path, 12, 1);
    int error = 0;
    EXPECT_EQ(nullptr, openDatabase(path.c_str(), &error));
    EXPECT_NE(0, error);
    Patch32(path, 12, 0);
    Patch32(path, 8, 41);
    qzdbDatabase* database = openDatabase(path.c_str());
    ASSERT_NE(nullptr, database);
    EXPECT_EQ(42u, database->getTransaction());
    delete database;
    Patch32(path, 0, 0xFEEDDBDC);
    EXPECT_EQ(nullptr, openDatabase(path.c_str()));
    Patch32(path, 0, 0xFEEDDBDB);
    Patch32(path, 4, 2);
    EXPECT_EQ(nullptr, openDatabase(path.c_str()));
}

TEST(OldDbFile, TheFirstChangeWritesTheHeaderBeforeAnyBlock)
{
    ScratchFolder folder;
    std::string path = folder / "order.db";
    qzdbDatabase* database = MakeTable(path);
    ASSERT_TRUE(database->commitTransaction());
    {
        // Committing with nothing running writes nothing.
        ChangeLog log;
        EXPECT_TRUE(database->commitTransaction());
        EXPECT_TRUE(log.changes.empty());
    }
    uint32_t transaction = database->getTransaction();
    ChangeLog log;
    AddNamed(database, "k", 1);
    EXPECT_TRUE(database->commitTransaction());
    // The journal is made and flushed, then the header's transaction, flag
    // and key counter go to the file and are flushed, before any block.
    size_t header = 0;
    while (header < log.changes.size() &&
           !(log.changes[header].kind == kStorageWrite && log.changes[header].offset == 8))
        ++header;
    ASSERT_LT(header, log.changes.size());
    ASSERT_GT(header, 0u);
    EXPECT_EQ(kStorageCreate, log.changes[0].kind);
    Bytes words = log.changes[header].bytes;
    ASSERT_EQ(12u, words.size());
    EXPECT_EQ(transaction, Big32(words, 0));
    EXPECT_EQ(1u, Big32(words, 4));
    int fd = log.changes[header].fd;
    EXPECT_EQ(kStorageSync, log.changes[header + 1].kind);
    for (size_t i = 0; i < header; ++i) EXPECT_NE(fd, log.changes[i].fd);
    // Commit: the journal holds the old blocks before they are overwritten,
    // and the flag is cleared last.
    size_t lastBlock = 0, flagCleared = 0, journalImage = 0;
    for (size_t i = header + 1; i < log.changes.size(); ++i) {
        const Change& c = log.changes[i];
        if (c.kind != kStorageWrite) continue;
        if (c.fd == fd && c.offset >= 64) lastBlock = i;
        if (c.fd == fd && c.offset == 12) flagCleared = i;
        if (c.fd != fd && c.bytes.size() == 8192 && !journalImage) journalImage = i;
    }
    EXPECT_GT(journalImage, header);
    EXPECT_GT(lastBlock, journalImage);
    EXPECT_GT(flagCleared, lastBlock);
    EXPECT_EQ(Hex("00 00 00 00"), Bytes(log.changes[flagCleared].bytes.begin(), log.changes[flagCleared].bytes.begin() + 4));
    EXPECT_EQ(kStorageRemove, log.changes.back().kind);
    delete database;
}

TEST(OldDbFile, RollbackUndoesInsertionsAndDeletions)
{
    ScratchFolder folder;
    std::string path = folder / "rollback.db";
    qzdbDatabase* database = MakeTable(path);
    AddNamed(database, "a", 1);
    AddNamed(database, "b", 2);
    ASSERT_TRUE(database->commitTransaction());
    AddNamed(database, "c", 3);
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), Keys(database));
    EXPECT_TRUE(database->rollbackTransaction());
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), Keys(database));
    EXPECT_FALSE(Exists(path + "-journal"));

    qzdbCursor* cursor = getTableCursor(database, string("t"), nullptr, kKeyOnFirst.data(), 1);
    ASSERT_TRUE(tableCursorNextRow(cursor));
    EXPECT_TRUE(cursor->deleteRecord());
    delete cursor;
    EXPECT_EQ((std::vector<std::string>{"b"}), Keys(database));
    EXPECT_TRUE(database->rollbackTransaction());
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), Keys(database));
    delete database;

    database = openDatabase(path.c_str());
    ASSERT_NE(nullptr, database);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), Keys(database));
    // A rollback with nothing running still moves on to the next number.
    uint32_t transaction = database->getTransaction();
    EXPECT_TRUE(database->rollbackTransaction());
    EXPECT_EQ(transaction + 1, database->getTransaction());
    delete database;
}

TEST(OldDbFile, DeletedRowsOfEarlierTransactionsGoWhenTheirBlockIsRead)
{
    ScratchFolder folder;
    std::string path = folder / "purge.db";
    qzdbDatabase* database = MakeTable(path);
    AddNamed(database, "a", 1);
    AddNamed(database, "b", 2);
    ASSERT_TRUE(database->commitTransaction());
    qzdbCursor* cursor = getTableCursor(database, string("t"), nullptr, kKeyOnFirst.data(), 1);
    ASSERT_TRUE(tableCursorNextRow(cursor));
    EXPECT_TRUE(cursor->deleteRecord());
    delete cursor;
    delete database;  // commits
    Bytes before = ReadWholeFile(path);
    uint32_t leaf = 1;  // the table's only block
    long usedBefore = (before[64 + 8192 * leaf + 16] << 8) | before[64 + 8192 * leaf + 17];

    database = openDatabase(path.c_str());
    qzdbRecordBlock* block = database->lockRecordBlock(leaf);
    ASSERT_NE(nullptr, block);
    EXPECT_LT(block->usedBytes(), usedBefore);
    EXPECT_TRUE(block->dirty);
    EXPECT_TRUE(database->isTransactionOpen());
    database->unlockRecordBlock(block);
    EXPECT_EQ((std::vector<std::string>{"b"}), Keys(database));
    ASSERT_TRUE(database->commitTransaction());
    Bytes after = ReadWholeFile(path);
    long usedAfter = (after[64 + 8192 * leaf + 16] << 8) | after[64 + 8192 * leaf + 17];
    EXPECT_EQ(usedAfter, block->usedBytes());
    EXPECT_LT(usedAfter, usedBefore);
    delete database;
}

TEST(OldDbFile, StampsPastTwentyFourBitsStillRollBackAndPurge)
{
    ScratchFolder folder;
    std::string path = folder / "stamps.db";
    delete MakeTable(path);
    Patch32(path, 8, 0x01000005);
    qzdbDatabase* database = openDatabase(path.c_str());
    ASSERT_EQ(0x01000006u, database->getTransaction());
    AddNamed(database, "a", 1);
    AddNamed(database, "b", 2);
    ASSERT_TRUE(database->commitTransaction());

    // Delete "a", then push its block out of the cache and read it again
    // inside the same transaction: the deletion of the running transaction
    // must stay, so that the rollback brings the row back.
    qzdbCursor* cursor = getTableCursor(database, string("t"), nullptr, kKeyOnFirst.data(), 1);
    ASSERT_TRUE(tableCursorNextRow(cursor));
    EXPECT_TRUE(cursor->deleteRecord());
    delete cursor;
    while (purgableObject::PurgeLeastRecentlyUsed()) {
    }
    EXPECT_EQ((std::vector<std::string>{"b"}), Keys(database));
    qzdbRecordBlock* block = database->lockRecordBlock(1);
    long length;
    const uint8_t* first = block->recordAt(0, &length);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(kRecordDeleted, RecordState(first));
    EXPECT_EQ(0x000007u, RecordTransaction(first));
    database->unlockRecordBlock(block);
    EXPECT_TRUE(database->rollbackTransaction());
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), Keys(database));

    // Committed, the deletion is purged when the block is read next.
    cursor = getTableCursor(database, string("t"), nullptr, kKeyOnFirst.data(), 1);
    ASSERT_TRUE(tableCursorNextRow(cursor));
    EXPECT_TRUE(cursor->deleteRecord());
    delete cursor;
    delete database;
    database = openDatabase(path.c_str());
    block = database->lockRecordBlock(1);
    first = block->recordAt(0, &length);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(kRecordLive, RecordState(first));
    EXPECT_EQ(nullptr, block->recordAt(length, &length));
    database->unlockRecordBlock(block);
    delete database;
}

TEST(OldDbFile, RollbackAfterSplitsAndNewRootsKeepsEveryCommittedRowFound)
{
    ScratchFolder folder;
    std::string path = folder / "splits.db";
    qzdbDatabase* database = MakeTable(path);
    std::string pad(700, 'x');
    for (int i = 0; i < 10; ++i) AddNamed(database, "k" + std::to_string(100 + i * 2) + pad, i);
    ASSERT_TRUE(database->commitTransaction());
    std::vector<std::string> committed = Keys(database);
    Bytes fileBefore = ReadWholeFile(path);

    // Enough rows and tables to split leaves, grow the table's root and the
    // contents stream's root, and split index blocks.
    for (int i = 0; i < 120; ++i) AddNamed(database, "k" + std::to_string(101 + 2 * i) + pad, 1000 + i);
    for (int i = 0; i < 300; ++i) EXPECT_TRUE(database->createTable(string(("table" + std::to_string(i) + pad.substr(0, 40)).c_str())));
    EXPECT_NE(0u, database->contentsRoot());
    EXPECT_TRUE(database->rollbackTransaction());

    EXPECT_EQ(0u, database->contentsRoot());
    EXPECT_EQ(committed, Keys(database));
    EXPECT_EQ(nullptr, getTableCursor(database, string("table7"), nullptr, nullptr, 0));
    for (int i = 0; i < 10; ++i) {
        TestRow probe;
        probe.Text(1, "k" + std::to_string(100 + i * 2) + pad);
        Bytes key = probe.Key(kKeyOnFirst);
        qzdbCursor* cursor = getTableCursor(database, string("t"), nullptr, kKeyOnFirst.data(), 1);
        bool found = false;
        EXPECT_TRUE(cursor->findInsertionPoint(key.data(), (long)key.size(), &found));
        EXPECT_TRUE(found) << i;
        delete cursor;
        // A unique insertion of a committed key is still refused.
        TestRow again;
        again.Text(1, "k" + std::to_string(100 + i * 2) + pad).Integer(2, -1);
        qzdbEngineError error = {0, string()};
        EXPECT_FALSE(AddRow(database, "t", again, kKeyOnFirst, true, &error));
        EXPECT_EQ(2005, error.code);
    }
    delete database;
    // The file is as it was, but for the header's counters: the blocks the
    // transaction added are cut off.
    Bytes fileAfter = ReadWholeFile(path);
    ASSERT_EQ(fileBefore.size(), fileAfter.size());
    EXPECT_EQ(Bytes(fileBefore.begin() + 24, fileBefore.end()), Bytes(fileAfter.begin() + 24, fileAfter.end()));
}

TEST(OldDbFile, ARollbackLeavesTheCacheAsTheFileIs)
{
    // Changes made after a rollback must build on what the file holds, not
    // on blocks the rollback left behind in the cache: blocks added by the
    // transaction (a new table's stream, splits) and blocks it changed.
    ScratchFolder folder;
    std::string path = folder / "cache.db";
    qzdbDatabase* database = MakeTable(path);
    AddNamed(database, "a", 1);
    ASSERT_TRUE(database->commitTransaction());
    const Bytes committed = ReadWholeFile(path);
    const uint32_t blocks = database->blockCount();
    std::string pad(900, 'z');
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(database->createTable(string("u")));
        for (int i = 0; i < 20; ++i) AddNamed(database, "b" + std::to_string(i) + pad, i);
        EXPECT_LT(blocks, database->blockCount());
        EXPECT_TRUE(database->rollbackTransaction());
        EXPECT_EQ(blocks, database->blockCount());
        EXPECT_EQ(committed.size(), ReadWholeFile(path).size());
        EXPECT_EQ((std::vector<std::string>{"a"}), Keys(database));
        EXPECT_EQ(nullptr, getTableCursor(database, string("u"), nullptr, nullptr, 0));
    }
    AddNamed(database, "c", 3);
    ASSERT_TRUE(database->commitTransaction());
    delete database;
    database = openDatabase(path.c_str());
    ASSERT_NE(nullptr, database);
    EXPECT_EQ((std::vector<std::string>{"a", "c"}), Keys(database));
    delete database;
}

TEST(OldDbFile, AFailedRollbackRefusesEverythingUntilTheFileIsOpenedAgain)
{
    MemoryStore store, journal;
    ASSERT_NO_FATAL_FAILURE(MakeFileWithOneRow(&store, &journal));
    std::string pad(500, 'w');
    long budget = 0;
    for (; budget < 100; ++budget) {
        SCOPED_TRACE(budget);
        const Bytes committed = store.bytes;
        qzdbDatabase database;
        MemoryFile* file = new MemoryFile(&store, &journal, false);
        ASSERT_TRUE(database.Open(file));
        for (int i = 0; i < 40; ++i) AddNamed(&database, "b" + std::to_string(i) + pad, i);
        // Blocks written out during the transaction give the rollback
        // images to put back.
        while (purgableObject::PurgeLeastRecentlyUsed()) {
        }
        file->changesLeft = budget;
        const bool undone = database.rollbackTransaction();
        file->changesLeft = -1;
        if (undone) {
            EXPECT_EQ(0, database.brokenOff());
            EXPECT_EQ((std::vector<std::string>{"a"}), Keys(&database));
            EXPECT_TRUE(database.Close());
            EXPECT_EQ(Bytes(committed.begin() + 24, committed.end()), Bytes(store.bytes.begin() + 24, store.bytes.end()));
            break;
        }
        EXPECT_NE(0, database.brokenOff());
        // Nothing is read, changed or committed any more, and nothing of
        // the half-undone state reaches the file.
        EXPECT_EQ(nullptr, database.lockRecordBlock(0));
        EXPECT_TRUE(Keys(&database).empty());
        TestRow row;
        row.Text(1, "c").Integer(2, 3);
        EXPECT_FALSE(AddRow(&database, "t", row, kKeyOnFirst, true));
        EXPECT_FALSE(database.commitTransaction());
        EXPECT_FALSE(database.rollbackTransaction());
        EXPECT_FALSE(database.Close());
        qzdbDatabase reopened;
        ASSERT_TRUE(reopened.Open(new MemoryFile(&store, &journal, false)));
        EXPECT_EQ((std::vector<std::string>{"a"}), Keys(&reopened));
        EXPECT_TRUE(reopened.Close());
        EXPECT_EQ(Bytes(committed.begin() + 24, committed.end()), Bytes(store.bytes.begin() + 24, store.bytes.end()));
    }
    // Every change the rollback makes was made to fail once.
    EXPECT_LT(3, budget);
    EXPECT_GT(100, budget);
}

TEST(OldDbFile, ARollbackRestoresBlocksWrittenOutDuringTheTransaction)
{
    ScratchFolder folder;
    std::string path = folder / "evicted.db";
    qzdbDatabase* database = MakeTable(path);
    std::string pad(500, 'y');
    for (int i = 0; i < 40; ++i) AddNamed(database, "a" + std::to_string(i) + pad, i);
    ASSERT_TRUE(database->commitTransaction());
    std::vector<std::string> committed = Keys(database);
    for (int i = 0; i < 40; ++i) {
        AddNamed(database, "b" + std::to_string(i) + pad, i);
        // Write every cached block out now and then, as a cache under memory
        // pressure does.
        if (i % 7 == 0)
            while (purgableObject::PurgeLeastRecentlyUsed()) {
            }
    }
    EXPECT_TRUE(database->rollbackTransaction());
    EXPECT_EQ(committed, Keys(database));
    delete database;
    database = openDatabase(path.c_str());
    EXPECT_EQ(committed, Keys(database));
    delete database;
}

TEST(OldDbFile, AReadOnlyFileOpensButRefusesEveryChange)
{
    MemoryStore store, journal;
    ASSERT_NO_FATAL_FAILURE(MakeFileWithOneRow(&store, &journal));
    Bytes before = store.bytes;
    qzdbDatabase database;
    ASSERT_TRUE(database.Open(new MemoryFile(&store, &journal, true)));
    EXPECT_TRUE(database.isReadOnly());
    EXPECT_EQ((std::vector<std::string>{"a"}), Keys(&database));
    TestRow row;
    row.Text(1, "b").Integer(2, 2);
    EXPECT_FALSE(AddRow(&database, "t", row, kKeyOnFirst, true));
    EXPECT_EQ(EBADF, database.lastError());
    qzdbCursor* cursor = getTableCursor(&database, string("t"), nullptr, kKeyOnFirst.data(), 1);
    ASSERT_TRUE(tableCursorNextRow(cursor));
    EXPECT_FALSE(cursor->deleteRecord());
    delete cursor;
    EXPECT_FALSE(database.createTable(string("u")));
    EXPECT_EQ((std::vector<std::string>{"a"}), Keys(&database));
    EXPECT_TRUE(database.rollbackTransaction());
    EXPECT_TRUE(database.Close());
    EXPECT_EQ(before, store.bytes);
}

TEST(OldDbFile, AFailedWriteIsReportedAndTheNextOpeningRecovers)
{
    // The file's changes fail from some point on, or its journal's.
    const struct {
        const char* what;
        bool fileFails;
        int uncertain;  // commits reported failed whose row is there
    } modes[] = {
        {"the file", true, 1},
        {"the journal", false, 0},
    };
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.what);
        MemoryStore store, journal;
        ASSERT_NO_FATAL_FAILURE(MakeFileWithOneRow(&store, &journal));
        int uncertain = 0;
        for (long budget = 0; budget < 40; ++budget) {
            SCOPED_TRACE(budget);
            Bytes committed = store.bytes;
            qzdbDatabase database;
            MemoryFile* file = new MemoryFile(&store, &journal, false);
            ASSERT_TRUE(database.Open(file));
            file->changesLeft = mode.fileFails ? budget : -1;
            file->journalChangesLeft = mode.fileFails ? -1 : budget;
            TestRow row;
            row.Text(1, "b").Integer(2, 2);
            bool added = AddRow(&database, "t", row, kKeyOnFirst, true);
            bool committedOk = added && database.commitTransaction();
            bool closed = database.Close();
            qzdbDatabase reopened;
            ASSERT_TRUE(reopened.Open(new MemoryFile(&store, &journal, false)));
            std::vector<std::string> keys = Keys(&reopened);
            EXPECT_TRUE(reopened.Close());
            // A commit reported done holds, and nothing committed before is
            // lost. A commit reported failed is undone, unless only the
            // flush after its last write failed (the disk may have it or
            // not): the row is there whole or not at all. A block is never
            // written while the journal's flush of its image has failed.
            if (committedOk) {
                EXPECT_EQ((std::vector<std::string>{"a", "b"}), keys);
                if (closed) break;
            } else if (keys.size() == 2) {
                EXPECT_EQ((std::vector<std::string>{"a", "b"}), keys);
                ++uncertain;
            } else {
                EXPECT_EQ((std::vector<std::string>{"a"}), keys);
            }
            store.bytes = committed;
        }
        EXPECT_EQ(mode.uncertain, uncertain);
    }
}

namespace {

std::vector<std::string> KeysOf(qzdbDatabase* database, const char* table)
{
    std::vector<std::string> keys;
    for (const Bytes& r : LiveRows(database, table, kKeyOnFirst)) keys.push_back(ColumnText(r, 1));
    return keys;
}

// A transaction that ended with its process: two flushes of the journal
// (each sealing the images before it) and their blocks overwritten.
struct Interrupted {
    MemoryStore store, journal;
    Bytes file, log;
    std::vector<std::string> t, u;
    std::vector<std::pair<size_t, std::string>> records;  // offset and tag of each journal record

    Interrupted()
    {
        {
            qzdbDatabase database;
            EXPECT_TRUE(database.Create(new MemoryFile(&store, &journal, false)));
            for (const char* table : {"t", "u"}) {
                EXPECT_TRUE(database.createTable(string(table)));
                for (int i = 0; i < 5; ++i) {
                    TestRow row;
                    row.Text(1, std::string(table) + std::to_string(i)).Integer(2, i);
                    EXPECT_TRUE(AddRow(&database, table, row, kKeyOnFirst, true));
                }
            }
            EXPECT_TRUE(database.Close());
        }
        qzdbDatabase database;
        MemoryFile* f = new MemoryFile(&store, &journal, false);
        EXPECT_TRUE(database.Open(f));
        t = KeysOf(&database, "t");
        u = KeysOf(&database, "u");
        for (const char* table : {"t", "u"}) {
            TestRow row;
            row.Text(1, std::string(table) + "new").Integer(2, 9);
            EXPECT_TRUE(AddRow(&database, table, row, kKeyOnFirst, true));
            EXPECT_TRUE(database.commitBlocks());
        }
        // The process ends before the commit's next write.
        f->changesLeft = 0;
        EXPECT_FALSE(database.Close());
        file = store.bytes;
        log = journal.bytes;
        for (size_t at = 84; at + 12 <= log.size();) {
            std::string tag(log.begin() + (long)at, log.begin() + (long)at + 4);
            records.emplace_back(at, tag);
            at += tag == "IMAG" ? 8204 : 12;
        }
    }

    // Opens the file as left, with the journal changed by `damage` (and
    // unreadable from `unreadableFrom` on, when that is not -1).
    qzdbDatabase* Open(const Bytes& damaged, int* error, long long unreadableFrom = -1)
    {
        store.bytes = file;
        journal.bytes = damaged;
        journal.exists = true;
        qzdbDatabase* database = new qzdbDatabase;
        MemoryFile* opened = new MemoryFile(&store, &journal, false);
        opened->journalReadsFailFrom = unreadableFrom;
        if (database->Open(opened)) return database;
        *error = database->lastError();
        delete database;
        return nullptr;
    }
};

}  // namespace

TEST(OldDbFile, ARecoveryAppliesTheWholeJournalOrRefusesAndKeepsIt)
{
    Interrupted crash;
    ASSERT_EQ(1u, Big32(crash.file, 12)) << "the transaction is running";
    ASSERT_EQ((std::vector<std::pair<size_t, std::string>>{{84, "IMAG"}, {8288, "SEAL"}, {8300, "IMAG"}, {16504, "SEAL"}}),
              crash.records);
    Bytes tornImage(crash.log);
    Bytes head = Hex("49 4D 41 47 00 00 00 00 00 00 00 00");
    tornImage.insert(tornImage.end(), head.begin(), head.end());
    tornImage.resize(tornImage.size() + 3000, 0x5A);
    Bytes wholeUnsealed(tornImage);
    wholeUnsealed.resize(crash.log.size() + 8204, 0x5A);
    Bytes otherTransaction(crash.log);
    otherTransaction[11] ^= 1;
    nstorelong(otherTransaction.data() + 80, qzdbJournal::Checksum(0, otherTransaction.data(), 80));
    struct Case {
        const char* what;
        Bytes journal;
        bool recovers;
        long long unreadableFrom = -1;
    };
    auto flipped = [&](size_t at) {
        Bytes b(crash.log);
        b[at] ^= 0x10;
        return b;
    };
    // The last seal's own write torn by a power cut before its flush: its
    // sectors kept in any order, so either end of it may be lost.
    auto zeroed = [&](size_t at, size_t count) {
        Bytes b(crash.log);
        std::fill(b.begin() + (long)at, b.begin() + (long)(at + count), 0);
        return b;
    };
    Bytes sealCutShort(crash.log.begin(), crash.log.begin() + 16504 + 4);
    const Case cases[] = {
        {"as left", crash.log, true},
        {"the last seal torn, its tag kept", zeroed(16504 + 4, 8), true},
        {"the last seal torn, its tag lost", zeroed(16504, 4), true},
        {"the last seal cut short after its tag", sealCutShort, true},
        {"an image cut short after the last seal", tornImage, true},
        {"a whole image after the last seal that fails its check", wholeUnsealed, true},
        {"the last seal damaged", flipped(16504 + 9), true},
        {"the first image damaged", flipped(84 + 12 + 100), false},
        {"the last image damaged", flipped(8300 + 12 + 5000), false},
        // Whether a seal follows the damage cannot be read: damage all the
        // same, not a tail a crash left.
        {"the last image damaged and the journal unreadable from its seal on", flipped(8300 + 12 + 5000), false,
         16504},
        {"an image's block number damaged", flipped(8300 + 7), false},
        {"the first seal damaged", flipped(8288 + 5), false},
        {"a tag damaged", flipped(8300), false},
        {"the header damaged", flipped(20), false},
        {"the journal of another transaction", otherTransaction, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int error = 0;
        qzdbDatabase* database = crash.Open(c.journal, &error, c.unreadableFrom);
        if (c.recovers) {
            ASSERT_NE(nullptr, database);
            EXPECT_EQ(crash.t, KeysOf(database, "t"));
            EXPECT_EQ(crash.u, KeysOf(database, "u"));
            EXPECT_FALSE(crash.journal.exists);
            EXPECT_TRUE(database->Close());
            delete database;
            continue;
        }
        // Refused with the file as the process left it and the journal kept
        // for whoever can mend it: once it is whole again, it recovers.
        EXPECT_EQ(nullptr, database);
        delete database;
        EXPECT_EQ(EBADMSG, error);
        EXPECT_EQ(crash.file, crash.store.bytes);
        EXPECT_TRUE(crash.journal.exists);
        EXPECT_EQ(c.journal, crash.journal.bytes);
        database = crash.Open(crash.log, &error);
        ASSERT_NE(nullptr, database);
        EXPECT_EQ(crash.t, KeysOf(database, "t"));
        delete database;
    }
}

// A recovery whose write, length change or flush fails (each in turn, once
// or from then on) is not done: the opening refuses, and the journal stays
// as it was, though the file may be half restored, so that the next opening
// restores it whole.
TEST(OldDbFile, ARecoveryThatCannotWriteOrSyncTheFileKeepsItsJournal)
{
    Interrupted crash;
    long budget = 0;
    for (; budget < 200; ++budget) {
        SCOPED_TRACE(budget / 2);
        const bool once = budget % 2 == 1;
        SCOPED_TRACE(once ? "fails once" : "fails from then on");
        crash.store.bytes = crash.file;
        crash.journal.bytes = crash.log;
        crash.journal.exists = true;
        qzdbDatabase database;
        MemoryFile* file = new MemoryFile(&crash.store, &crash.journal, false);
        file->changesLeft = budget / 2;
        file->failsOnce = once;
        if (database.Open(file)) {
            file->changesLeft = -1;
            EXPECT_EQ(crash.t, KeysOf(&database, "t"));
            EXPECT_EQ(crash.u, KeysOf(&database, "u"));
            EXPECT_FALSE(crash.journal.exists);
            EXPECT_TRUE(database.Close());
            if (once)
                break;
            continue;
        }
        EXPECT_TRUE(crash.journal.exists) << "the recovery was not done";
        EXPECT_EQ(crash.log, crash.journal.bytes);
        qzdbDatabase again;
        ASSERT_TRUE(again.Open(new MemoryFile(&crash.store, &crash.journal, false)));
        EXPECT_EQ(crash.t, KeysOf(&again, "t"));
        EXPECT_EQ(crash.u, KeysOf(&again, "u"));
        EXPECT_FALSE(crash.journal.exists);
        EXPECT_TRUE(again.Close());
    }
    // Every change the recovery makes (two images, the length, the header,
    // the flush) was made to fail.
    EXPECT_LE(2 * 5, budget);
    EXPECT_GT(200, budget);
}

namespace {

// A row whose key an update changed waits in its cursor; the one given is
// moved to the key `to`.
bool MoveRow(qzdbCursor* cursor, const std::string& to, size_t payload)
{
    TestRow row;
    row.Text(1, to).Integer(2, 0).Text(3, std::string(payload, 'm'));
    Bytes record = row.Record();
    Bytes key = row.Key(kKeyOnFirst);
    return updateTableCursorRecord(cursor, record.data(), (long)record.size(), key.data(), (long)key.size());
}

}  // namespace

TEST(OldDbFile, ACommitThatCannotPlaceMovedRowsFailsAndKeepsTheCommittedState)
{
    MemoryStore store, journal;
    qzdbDatabase database;
    MemoryFile* file = new MemoryFile(&store, &journal, false);
    ASSERT_TRUE(database.Create(file));
    ASSERT_TRUE(database.createTable(string("t")));
    // One leaf, nearly full: the moved row needs a new block.
    for (int i = 0; i < 7; ++i) {
        TestRow row;
        row.Text(1, "k" + std::to_string(i)).Integer(2, i).Text(3, std::string(1000, 'p'));
        ASSERT_TRUE(AddRow(&database, "t", row, kKeyOnFirst, true));
    }
    ASSERT_TRUE(database.commitTransaction());
    std::vector<std::string> committed = KeysOf(&database, "t");

    // A scan kept open moves its row; the commit must place it.
    qzdbCursor* scan = getTableCursor(&database, string("t"), nullptr, kKeyOnFirst.data(), 1);
    ASSERT_TRUE(tableCursorNextRow(scan));
    ASSERT_TRUE(MoveRow(scan, "z", 1000));
    file->refuseGrowth = true;
    EXPECT_FALSE(database.commitTransaction());
    EXPECT_EQ(ENOSPC, database.lastError());
    Bytes header(store.bytes.begin(), store.bytes.begin() + 64);
    EXPECT_EQ(1u, Big32(header, 12)) << "the transaction is still running";
    // The row waited: once the file can grow, the commit places it.
    file->refuseGrowth = false;
    EXPECT_TRUE(database.commitTransaction());
    std::vector<std::string> moved = {"k1", "k2", "k3", "k4", "k5", "k6", "z"};
    EXPECT_EQ(moved, KeysOf(&database, "t"));
    // The scan goes on after its row, and does not meet it again.
    std::vector<std::string> rest;
    while (tableCursorNextRow(scan)) {
        uint8_t* record = scan->lockEntireRecordData();
        rest.push_back(ColumnText(BytesOf(record, RecordLength(record)), 1));
        scan->unlockRecordData();
    }
    EXPECT_EQ(std::vector<std::string>(moved.begin(), moved.end() - 1), rest);
    delete scan;

    // A cursor that closes when its row cannot be placed loses a change of
    // the transaction: it can only roll back.
    for (int i = 0; i < 4; ++i) {
        TestRow row;
        row.Text(1, "n" + std::to_string(i)).Integer(2, i).Text(3, std::string(1000, 'q'));
        ASSERT_TRUE(AddRow(&database, "t", row, kKeyOnFirst, true));
    }
    ASSERT_TRUE(database.commitTransaction());
    committed = KeysOf(&database, "t");
    uint32_t blocks = database.blockCount();
    scan = getTableCursor(&database, string("t"), nullptr, kKeyOnFirst.data(), 1);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(tableCursorNextRow(scan));
    ASSERT_TRUE(MoveRow(scan, "a", 3000));
    file->refuseGrowth = true;
    delete scan;
    file->refuseGrowth = false;
    EXPECT_FALSE(database.commitTransaction());
    EXPECT_EQ(ENOSPC, database.lastError());
    EXPECT_TRUE(database.rollbackTransaction());
    EXPECT_EQ(committed, KeysOf(&database, "t"));
    EXPECT_EQ(blocks, database.blockCount());
    EXPECT_TRUE(database.Close());
}

