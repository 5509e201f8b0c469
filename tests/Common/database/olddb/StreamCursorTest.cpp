// Streams and cursors of the older database: splits and new roots, walks,
// searches, updates, and cursors that keep their place while others change
// the blocks they are in.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "Common/database/olddb/RecordBlock.h"
#include "Common/database/olddb/RecordThumb.h"
#include "Universal/PurgeableObject.h"
#include "support/ProgramRun.h"
#include "tests/Common/database/olddb/OldDbTestSupport.h"

namespace {

// Rows in these tests are keyed by the text in column 1.
const Bytes kKeyOnFirst = {1};

// A database in a scratch folder with one table, "t". The folder is declared before the database
// because the path is built from it, and it goes away after the destructor has closed the
// database. Cursors from Cursor() belong to the caller and have to be deleted before the Table
// ends.
struct Table {
    ScratchFolder folder;
    qzdbDatabase* database;
    Table() : database(createDatabase((folder / "t.db").c_str())) { database->createTable(string("t")); }
    ~Table() { delete database; }

    bool Add(const std::string& key, int32_t n, size_t pad = 0, bool unique = true, qzdbEngineError* error = nullptr)
    {
        // Column 2 carries a number that tells rows with the same key apart. The padding in column
        // 3 sets how many rows fit a block; with none the column is left out.
        TestRow row;
        row.Text(1, key).Integer(2, n);
        if (pad) row.Text(3, std::string(pad, 'p'));
        return AddRow(database, "t", row, kKeyOnFirst, unique, error);
    }
    qzdbCursor* Cursor() { return getTableCursor(database, string("t"), nullptr, kKeyOnFirst.data(), 1); }
    std::vector<std::string> Keys()
    {
        // The keys are listed in the order of the walk, so comparing the list checks the order of
        // the rows as well as their presence.
        std::vector<std::string> keys;
        for (const Bytes& r : LiveRows(database, "t", kKeyOnFirst)) keys.push_back(ColumnText(r, 1));
        return keys;
    }
    // The root block of "t", from its contents record.
    uint32_t Root()
    {
        // A cursor without a table walks the contents stream, where each table has a record with
        // its root block.
        qzdbCursor contents(database, nullptr, nullptr, nullptr, 0);
        while (contents.nextRecord()) {
            uint8_t* record = contents.lockEntireRecordData();
            // The name begins at offset 18, so a record of 19 bytes has a name of one letter.
            bool isT = RecordLength(record) == 19 && record[18] == 't';
            // Read before the unlock, after which the record pointer is no longer to be used.
            uint32_t root = nloadlong(record + 10);
            contents.unlockRecordData();
            if (isT) return root;
        }
        return 0xFFFFFFFF;
    }
};

Bytes KeyOf(const std::string& text)
{
    TestRow row;
    row.Text(1, text);
    return row.Key(kKeyOnFirst);
}

std::string CurrentKey(qzdbCursor* cursor)
{
    // The lock may give null when the cursor is on no record. The key is then the empty string,
    // and the unlock still follows.
    uint8_t* record = cursor->lockEntireRecordData();
    std::string key = record ? ColumnText(BytesOf(record, RecordLength(record)), 1) : std::string();
    cursor->unlockRecordData();
    return key;
}

std::string Name(int i)
{
    char text[16];
    // Three digits with leading zeros make text order agree with number order: k009 comes before
    // k010.
    snprintf(text, sizeof(text), "k%03d", i);
    return text;
}

}  // namespace

// Growing a root must change the place the stream is found by: the contents record for a table,
// the file header for the contents stream itself. If either kept the old block, the rows that
// moved to the new leaf would be lost to searches from the root.
TEST(OldDbStreams, AFullOnlyLeafGrowsARootNamedWhereTheStreamIsFound)
{
    Table t;
    // Such a row takes 10 + 10 + 6 + 986 = 1012 bytes. Eight make 8096 and fit the 8174 bytes of a
    // block's record area; the ninth does not.
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(t.Add(Name(i), i, 980));
    ASSERT_EQ(1u, t.Root());
    ASSERT_TRUE(t.Add(Name(8), 8, 980));
    uint32_t root = t.Root();
    ASSERT_EQ(2u, root);
    qzdbRecordBlock* block = t.database->lockRecordBlock(root);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(kIndexBlock, block->streamType());
    EXPECT_EQ(root, block->streamId());
    uint32_t transaction = RecordStamp(t.database->getTransaction());
    // The old leaf under the empty key, the new one under its first key.
    Bytes first = {0x00, 0x0C, 'A', (uint8_t)(transaction >> 16), (uint8_t)(transaction >> 8), (uint8_t)transaction,
                   0x00, 0x00, 0x00, 0x00, 0x00, 0x01};
    long length;
    const uint8_t* entry = block->recordAt(0, &length);
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(first, BytesOf(entry, length));
    // Records lie one behind the other, so the second entry starts where the 12 bytes of the first
    // end.
    entry = block->recordAt(12, &length);
    ASSERT_NE(nullptr, entry);
    Bytes key = KeyOf(Name(8));
    EXPECT_EQ(12 + (long)key.size(), length);
    EXPECT_EQ(1u, nloadshort(entry + 6));
    EXPECT_EQ(3u, nloadlong(entry + 8));
    EXPECT_EQ(key, BytesOf(entry + 12, length - 12));
    // Two entries of 12 fixed bytes and a key of 6 bytes for "k008" come to 30.
    EXPECT_EQ(24 + (long)key.size(), block->usedBytes());
    t.database->unlockRecordBlock(block);
    EXPECT_EQ(9u, t.Keys().size());

    // The contents stream's new root goes into the header.
    EXPECT_EQ(0u, t.database->contentsRoot());
    std::string pad(200, 'n');
    // A contents record is 18 bytes and the name, here 204 letters. Forty of them need 8880 bytes,
    // more than one block holds, so the contents stream must split.
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(t.database->createTable(string((Name(i) + pad).c_str())));
    uint32_t contentsRoot = t.database->contentsRoot();
    EXPECT_NE(0u, contentsRoot);
    ASSERT_TRUE(t.database->commitTransaction());
    // The header is read from the file after the commit, big-endian at offset 20.
    EXPECT_EQ(contentsRoot, Big32(ReadWholeFile(t.folder / "t.db"), 20));
    // The last table made is found by way of the new root.
    qzdbCursor* cursor = getTableCursor(t.database, string((Name(39) + pad).c_str()), nullptr, nullptr, 0);
    EXPECT_NE(nullptr, cursor);
    delete cursor;
    EXPECT_EQ(9u, t.Keys().size());
}

TEST(OldDbStreams, InsertingInPlaceLeavesTheCursorOnItsRecord)
{
    Table t;
    for (const char* k : {"a", "b", "c"}) ASSERT_TRUE(t.Add(k, 0));
    qzdbCursor* cursor = t.Cursor();
    ASSERT_TRUE(tableCursorNextRow(cursor));
    ASSERT_TRUE(tableCursorNextRow(cursor));
    EXPECT_EQ("b", CurrentKey(cursor));
    TestRow row;
    row.Text(1, "ab").Integer(2, 9);
    Bytes record = row.Record();
    // insertRecordAtThumb takes the record as it is. Record() leaves the state, the transaction
    // and the row id at zero, so they are filled in here first.
    SetRecordState(record.data(), kRecordLive, t.database->getTransaction());
    nstorelong(record.data() + 6, t.database->getUniqueKey());
    // The record goes in just before the one the cursor is on, and keeping key order is up to the
    // caller: "ab" belongs between "a" and "b". The cursor then has to move along by the length of
    // the new record, or it would now be on "ab".
    ASSERT_TRUE(cursor->insertRecordAtThumb(record.data(), (long)record.size()));
    EXPECT_EQ("b", CurrentKey(cursor));
    ASSERT_TRUE(tableCursorNextRow(cursor));
    EXPECT_EQ("c", CurrentKey(cursor));
    delete cursor;
    EXPECT_EQ((std::vector<std::string>{"a", "ab", "b", "c"}), t.Keys());
}

TEST(OldDbStreams, AWalkVisitsLeavesUnderDeletedIndexEntries)
{
    Table t;
    // At eight rows to a leaf, 30 rows need several leaves, so the root has a second entry to
    // mark.
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(t.Add(Name(i), i, 980));
    uint32_t root = t.Root();
    qzdbRecordBlock* block = t.database->lockRecordBlock(root);
    ASSERT_EQ(kIndexBlock, block->streamType());
    long length;
    uint8_t* entry = block->recordAt(0, &length);
    // The first entry starts at 0, so its length is the offset of the second.
    entry = block->recordAt(length, &length);  // the second entry
    ASSERT_NE(nullptr, entry);
    ASSERT_TRUE(block->markDirty(t.database));
    SetRecordState(entry, kRecordDeleted, t.database->getTransaction());
    t.database->unlockRecordBlock(block);
    // A deleted mark on an index entry says nothing about the rows below it. A walk that skipped
    // the entry would lose a whole leaf of live rows.
    EXPECT_EQ(30u, t.Keys().size());
}

// A row moved ahead of the scan that moves it would be met again, and updated again. So the old
// row goes at once, while the new one is held back until the cursor is deleted.
TEST(OldDbStreams, AnUpdateKeepingItsKeyStaysInPlaceAndAChangedKeyWaitsForTheCursorsEnd)
{
    Table t;
    for (const char* k : {"a", "b", "c"}) ASSERT_TRUE(t.Add(k, 1));
    qzdbCursor* cursor = t.Cursor();
    std::vector<std::string> seen;
    while (tableCursorNextRow(cursor)) {
        std::string key = CurrentKey(cursor);
        seen.push_back(key);
        TestRow row;
        row.Text(1, key == "b" ? "z" : key).Integer(2, 10);
        Bytes record = row.Record();
        Bytes newKey = KeyOf(key == "b" ? "z" : key);
        EXPECT_TRUE(updateTableCursorRecord(cursor, record.data(), (long)record.size(), newKey.data(), (long)newKey.size()));
        if (key == "b") {
            // In between, the row is in the table under neither key.
            EXPECT_EQ((std::vector<std::string>{"a", "c"}), t.Keys());
        }
    }
    // The scan met "b" but not the "z" it became.
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), seen);
    delete cursor;
    // Deleting the cursor is what puts the held row in, so it is part of the update and must come
    // before the table is read.
    EXPECT_EQ((std::vector<std::string>{"a", "c", "z"}), t.Keys());
    for (const Bytes& r : LiveRows(t.database, "t", kKeyOnFirst)) EXPECT_EQ(10, ColumnInteger(r, 2));
    // A record longer than a block is refused before anything changes.
    cursor = t.Cursor();
    ASSERT_TRUE(tableCursorNextRow(cursor));
    TestRow huge;
    // 8200 bytes of text alone exceed the 8174 of a record area.
    huge.Text(1, "a").Text(3, std::string(8200, 'h'));
    Bytes record = huge.Record();
    Bytes key = KeyOf("a");
    EXPECT_FALSE(updateTableCursorRecord(cursor, record.data(), (long)record.size(), key.data(), (long)key.size()));
    delete cursor;
    EXPECT_EQ((std::vector<std::string>{"a", "c", "z"}), t.Keys());
}

TEST(OldDbStreams, ARowsLengthLimitIsOneRecordArea)
{
    Table t;
    qzdbEngineError error = {0, string()};
    // 10 + (2 + 4 + 1) + (2 + 4) + (2 + 4 + 8145) = 8174.
    EXPECT_TRUE(t.Add("a", 1, 8145, true, &error));
    EXPECT_EQ(0, error.code);
    // One byte more makes 8175, and the row is refused.
    EXPECT_FALSE(t.Add("b", 1, 8146, true, &error));
    EXPECT_EQ(2006, error.code);
    EXPECT_STREQ("Insert failed: data too long", error.message.CString());
    EXPECT_EQ((std::vector<std::string>{"a"}), t.Keys());
}

// The row id is drawn before the key is checked, so a refused row uses one up: with "a" at n, the
// second "a" takes n + 1 and "b" gets n + 2. Ids may therefore have gaps.
TEST(OldDbStreams, APrimaryKeyViolationInsertsNothingButDrawsAKey)
{
    Table t;
    ASSERT_TRUE(t.Add("a", 1));
    uint32_t before = RowId(LiveRows(t.database, "t", kKeyOnFirst)[0]);
    qzdbEngineError error = {0, string()};
    EXPECT_FALSE(t.Add("a", 2, 0, true, &error));
    EXPECT_EQ(2005, error.code);
    EXPECT_STREQ("Insert failed: primary key violation", error.message.CString());
    ASSERT_TRUE(t.Add("b", 3));
    std::vector<Bytes> rows = LiveRows(t.database, "t", kKeyOnFirst);
    ASSERT_EQ(2u, rows.size());
    // Still the first row's number, so the refused insert did not overwrite it.
    EXPECT_EQ(1, ColumnInteger(rows[0], 2));
    EXPECT_EQ(before + 2, RowId(rows[1]));
    // Without the unique flag equal keys stand side by side.
    EXPECT_TRUE(t.Add("a", 4, 0, false));
    EXPECT_EQ((std::vector<std::string>{"a", "a", "b"}), t.Keys());
}

TEST(OldDbStreams, AnEqualKeyBeginningALaterLeafIsFound)
{
    Table t;
    for (int i = 0; i < 9; ++i) ASSERT_TRUE(t.Add(Name(i), i, 980));
    // k008 begins the second leaf, under an index entry with its own key:
    // the search descends into the first leaf and ends past its last record.
    qzdbCursor* cursor = t.Cursor();
    bool found = false;
    Bytes key = KeyOf(Name(8));
    ASSERT_TRUE(cursor->findInsertionPoint(key.data(), (long)key.size(), &found));
    // Block 1 is the first leaf, although the equal key is in the next one.
    EXPECT_EQ(1u, cursor->head()->mBlock);
    EXPECT_FALSE(cursor->isOnRecord());
    // The search has to look on into the following leaf to set this. Without that, the unique
    // insert below would let a second k008 in.
    EXPECT_TRUE(found);
    // The walk from there still meets it first.
    ASSERT_TRUE(cursor->nextRecord());
    EXPECT_EQ(Name(8), CurrentKey(cursor));
    delete cursor;
    qzdbEngineError error = {0, string()};
    EXPECT_FALSE(t.Add(Name(8), 99, 0, true, &error));
    EXPECT_EQ(2005, error.code);
    // Once it is deleted, the key is free again.
    cursor = t.Cursor();
    ASSERT_TRUE(cursor->findInsertionPoint(key.data(), (long)key.size(), &found));
    // The insertion point is not on a record here, so the cursor must step onto k008 before it can
    // delete it.
    ASSERT_TRUE(cursor->nextRecord());
    ASSERT_TRUE(cursor->deleteRecord());
    delete cursor;
    EXPECT_TRUE(t.Add(Name(8), 100));
    EXPECT_EQ(9u, t.Keys().size());
}

TEST(OldDbStreams, ReadingRowsByKeyFillsTheValueArea)
{
    Table t;
    Bytes fieldsKey = {0, 2};
    ASSERT_TRUE(t.database->createTable(string("fields")));
    struct Field {
        int32_t table;
        const char* name;
        int16_t type;
    };
    // The rows go in out of order. For table 2 the collation gives A, a, b.
    for (const Field& f : {Field{2, "b", 5}, Field{1, "x", 3}, Field{2, "A", 3}, Field{2, "a", 7}, Field{3, "q", 2}}) {
        TestRow row;
        // 70000 does not fit 16 bits, which shows what narrowing does to it.
        row.Integer(0, f.table).Integer(1, 70000 + f.type).Text(2, f.name).SmallInt(4, f.type);
        ASSERT_TRUE(AddRow(t.database, "fields", row, fieldsKey, true));
    }
    struct Area {
        int16_t narrowed;
        int16_t pad;
        int32_t widened;
        string name;
        string missing;
        int32_t untouched;
        std::vector<std::string>* names;
    } area = {0, 0, 0, string(), string(), 1234, nullptr};
    std::vector<std::string> names;
    area.names = &names;
    // A tuple names a column, the type wanted and where in the area it goes. An integer read as a
    // small integer keeps its low 16 bits: 70003 gives 4467. A small integer widens to an integer,
    // a missing text column gives an empty string, and an integer asked for as a double leaves its
    // place as it was.
    const tuple tuples[] = {
        {1, kColumnSmallInt, (uint16_t)offsetof(Area, narrowed)},
        {4, kColumnInteger, (uint16_t)offsetof(Area, widened)},
        {2, kColumnText, (uint16_t)offsetof(Area, name)},
        {9, kColumnText, (uint16_t)offsetof(Area, missing)},
        {1, kColumnDouble, (uint16_t)offsetof(Area, untouched)},
    };
    TestRow probe;
    // With column 0 alone the key is 01 80 00 00 02, the first five bytes of the key of any row of
    // table 2.
    probe.Integer(0, 2);
    Bytes key = probe.Key(Bytes{0});
    // The lambda captures nothing, so the list it adds to reaches it through a pointer in the
    // area.
    auto collect = [](void* valueArea, const tuple*, long count) {
        Area* a = (Area*)valueArea;
        EXPECT_EQ(5, count);
        EXPECT_EQ((int16_t)(70000 + a->widened), a->narrowed);
        EXPECT_TRUE(a->missing.IsEmpty());
        EXPECT_EQ(1234, a->untouched);
        a->names->push_back(std::string(a->name.CString(), a->name.Length()) + ":" + std::to_string(a->widened));
    };
    Bytes firstColumn = {0};
    EXPECT_TRUE(iterateTableRecordsByKey(t.database, string("fields"), key.data(), (long)key.size(), &area, tuples, 5,
                                         collect, firstColumn.data(), 1));
    EXPECT_EQ((std::vector<std::string>{"A:3", "a:7", "b:5"}), names);
    // False tells a table that does not exist from one where no row matches.
    EXPECT_FALSE(iterateTableRecordsByKey(t.database, string("none"), key.data(), (long)key.size(), &area, tuples, 5,
                                          collect, firstColumn.data(), 1));

    // A key constraint passes only rows whose key begins with its bytes.
    keyConstraint constraint = {kKeyConstraintPrefix, key.data(), (long)key.size(), nullptr, nullptr};
    qzdbCursor* cursor = getTableCursor(t.database, string("fields"), &constraint, fieldsKey.data(), 2);
    int rows = 0;
    while (tableCursorNextRow(cursor)) {
        const void* value;
        int type;
        long length;
        // The value is read before it is released, and each fetch is paired with its own release.
        tableCursorColumnValue(cursor, 0, &value, &type, &length);
        EXPECT_EQ(kColumnInteger, type);
        EXPECT_EQ(2, *(const int32_t*)value);
        releaseTableCursorColumnValue(cursor);
        tableCursorColumnValue(cursor, 3, &value, &type, &length);
        EXPECT_EQ(0, type);
        releaseTableCursorColumnValue(cursor);
        ++rows;
    }
    EXPECT_EQ(3, rows);
    const void* value;
    int type;
    long length;
    // The cursor has run past its last row, and a column then reads as NULL instead of failing.
    tableCursorColumnValue(cursor, 0, &value, &type, &length);
    EXPECT_EQ(0, type);
    releaseTableCursorColumnValue(cursor);
    delete cursor;
    // With this operation the cursor passes no row at all, so an unhandled constraint does not
    // turn into a scan of the whole table.
    constraint.operation = (keyConstraintOperation)1;
    cursor = getTableCursor(t.database, string("fields"), &constraint, fieldsKey.data(), 2);
    EXPECT_FALSE(tableCursorNextRow(cursor));
    delete cursor;
}

TEST(OldDbStreams, ACursorKeepsItsPlaceWhileOthersInsertAndSplit)
{
    Table t;
    // Such a row takes 332 bytes, 24 to a block, so the hundred rows begin on several leaves.
    for (int i = 0; i < 200; i += 2) ASSERT_TRUE(t.Add(Name(i), i, 300));
    qzdbCursor* scan = t.Cursor();
    std::vector<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(tableCursorNextRow(scan));
        seen.push_back(CurrentKey(scan));
    }
    // Others insert everywhere, splitting the scan's leaf and those above.
    std::set<std::string> expectedAhead;
    for (int i = 0; i < 200; ++i) {
        // 37 and 200 have no common factor, so each number from 0 to 199 comes up once, in
        // scattered order. Odd ones fill the gaps; even ones get an "x", which sorts right after
        // the existing row: k004, k004x, k005.
        int n = (i * 37) % 200;
        std::string key = Name(n) + (n % 2 ? "" : "x");
        ASSERT_TRUE(t.Add(key, n, 300));
        // A row put in behind the scan is rightly missed. One ahead of it has to turn up later.
        if (key > seen.back()) expectedAhead.insert(key);
        // Now and then the scan moves on between the insertions.
        if (i % 9 == 0 && tableCursorNextRow(scan)) {
            seen.push_back(CurrentKey(scan));
            // What the scan has just met is no longer ahead. A key it skipped would stay in the
            // set and fail the last check.
            expectedAhead.erase(seen.back());
        }
    }
    while (tableCursorNextRow(scan)) seen.push_back(CurrentKey(scan));
    delete scan;
    // Strictly rising keys rule out both a row met twice and a step back.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i - 1], seen[i]);
    std::set<std::string> seenSet(seen.begin(), seen.end());
    EXPECT_EQ(seen.size(), seenSet.size());
    for (int i = 0; i < 200; i += 2) EXPECT_EQ(1u, seenSet.count(Name(i))) << Name(i);
    for (const std::string& key : expectedAhead) EXPECT_EQ(1u, seenSet.count(key)) << key;
}

TEST(OldDbStreams, ACursorKeepsItsPlaceWhenItsBlockIsPurgedOrRolledBack)
{
    Table t;
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(t.Add(Name(i), i, 100));
    // The rows are committed first, so that the rollback further down takes away just what was
    // added after.
    ASSERT_TRUE(t.database->commitTransaction());
    qzdbCursor* scan = t.Cursor();
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(tableCursorNextRow(scan));
    ASSERT_EQ(Name(9), CurrentKey(scan));
    // Rows before the scan's place are deleted and committed; reading the
    // block again from the disk removes them under the scan.
    qzdbCursor* other = t.Cursor();
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(tableCursorNextRow(other));
        ASSERT_TRUE(other->deleteRecord());
    }
    delete other;
    ASSERT_TRUE(t.database->commitTransaction());
    // Goes on until there is nothing more to purge, so the next access has to read the block
    // again. The five deleted rows are then gone from before the scan's place, and an offset kept
    // from earlier would point too far on.
    while (purgableObject::PurgeLeastRecentlyUsed()) {
    }
    ASSERT_TRUE(tableCursorNextRow(scan));
    EXPECT_EQ(Name(10), CurrentKey(scan));
    // Rows a rolled-back transaction added around the scan are gone again.
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(t.Add(Name(i) + "m", i, 300));
    ASSERT_TRUE(tableCursorNextRow(scan));
    EXPECT_EQ(Name(10) + "m", CurrentKey(scan));
    // The scan is on k010m, a row this removes. It must fall back to the place between k010 and
    // k011 and go on with k011.
    EXPECT_TRUE(t.database->rollbackTransaction());
    std::vector<std::string> rest;
    while (tableCursorNextRow(scan)) rest.push_back(CurrentKey(scan));
    delete scan;
    std::vector<std::string> expected;
    for (int i = 11; i < 40; ++i) expected.push_back(Name(i));
    EXPECT_EQ(expected, rest);
}

TEST(OldDbStreams, AScanThatGrowsEveryRowItPassesMeetsEachRowOnce)
{
    // Long keys make index blocks of a few entries, so the splits under the
    // scan reach up through the levels above it, at every place in a leaf.
    for (size_t keyPad : {700u, 900u, 1300u}) {
        for (size_t grown : {2000u, 3000u, 5000u}) {
            SCOPED_TRACE(keyPad);
            SCOPED_TRACE(grown);
            Table t;
            std::string pad(keyPad, 'q');
            for (int i = 0; i < 60; ++i) ASSERT_TRUE(t.Add(Name(i) + pad, i, 10));
            qzdbCursor* scan = t.Cursor();
            std::vector<std::string> seen;
            // The cap ends the loop if the scan keeps meeting rows again. There are 60, so 200 is
            // out of reach when it works.
            while (tableCursorNextRow(scan) && seen.size() < 200) {
                std::string key = CurrentKey(scan);
                seen.push_back(key);
                TestRow row;
                row.Text(1, key).Integer(2, 1).Text(3, std::string(grown, 'g'));
                Bytes record = row.Record();
                Bytes newKey = KeyOf(key);
                // The key stays, so the row is replaced where it is, but its new length can split
                // the leaf under the scan's own cursor.
                ASSERT_TRUE(updateTableCursorRecord(scan, record.data(), (long)record.size(), newKey.data(),
                                                    (long)newKey.size()));
            }
            delete scan;
            std::vector<std::string> expected;
            for (int i = 0; i < 60; ++i) expected.push_back(Name(i) + pad);
            EXPECT_EQ(expected, seen);
            EXPECT_EQ(expected, t.Keys());
            for (const Bytes& r : LiveRows(t.database, "t", kKeyOnFirst)) EXPECT_EQ(grown, ColumnText(r, 3).size());
        }
    }
}

TEST(OldDbStreams, AnUpdatingScanAfterManyInsertionsAndDeletionsMeetsEachRowOnce)
{
    // Deleted records of the running transaction stay in their blocks, and
    // new rows go between them: the scan must know its place among them.
    Table t;
    // A fixed seed gives the same sequence of steps on each run.
    std::minstd_rand random(7);
    std::set<int> live;
    for (int step = 0; step < 1500; ++step) {
        int n = (int)(random() % 400);
        // A number without a row gets one two times in three; a number that has one loses it.
        if (random() % 3 != 0 && !live.count(n)) {
            ASSERT_TRUE(t.Add(Name(n), n, 20 + random() % 200, false));
            live.insert(n);
        } else if (live.count(n)) {
            Bytes key = KeyOf(Name(n));
            qzdbCursor* cursor = t.Cursor();
            bool found = false;
            // The search stops ahead of the key. Earlier deleted records with the same key may lie
            // there too, and the step to the next row has to end on the live one.
            ASSERT_TRUE(cursor->findInsertionPoint(key.data(), (long)key.size(), &found));
            ASSERT_TRUE(found);
            ASSERT_TRUE(tableCursorNextRow(cursor));
            ASSERT_TRUE(cursor->deleteRecord());
            delete cursor;
            live.erase(n);
        }
    }
    uint32_t blocksBefore = t.database->blockCount();
    qzdbCursor* scan = t.Cursor();
    std::vector<std::string> seen;
    // Twice the number of live rows is the stop for a scan that meets rows again.
    while (tableCursorNextRow(scan) && seen.size() < 2 * live.size()) {
        std::string key = CurrentKey(scan);
        seen.push_back(key);
        TestRow row;
        row.Text(1, key).Integer(2, 1).Text(3, std::string(900, 'g'));
        Bytes record = row.Record();
        Bytes newKey = KeyOf(key);
        ASSERT_TRUE(updateTableCursorRecord(scan, record.data(), (long)record.size(), newKey.data(), (long)newKey.size()));
    }
    delete scan;
    std::vector<std::string> expected;
    for (int n : live) expected.push_back(Name(n));
    EXPECT_EQ(expected, seen);
    EXPECT_EQ(expected, t.Keys());
    // Each row grew by about 900 bytes: some 9 rows to a block.
    EXPECT_LT(t.database->blockCount(), blocksBefore + live.size() / 4 + 20);
}

TEST(OldDbStreams, ReadingRowsByAKeyPrefixPassesDeletedRecords)
{
    Table t;
    Bytes pair = {0, 2};
    ASSERT_TRUE(t.database->createTable(string("pairs")));
    auto add = [&](int32_t a, const char* b) {
        TestRow row;
        row.Integer(0, a).Text(2, b);
        return AddRow(t.database, "pairs", row, pair, true);
    };
    ASSERT_TRUE(add(1, "x"));
    ASSERT_TRUE(add(2, "z"));
    ASSERT_TRUE(add(3, "w"));
    // (2, z) is deleted; (1, y) comes after (1, x) and before it in key order.
    qzdbCursor* cursor = getTableCursor(t.database, string("pairs"), nullptr, pair.data(), 2);
    ASSERT_TRUE(tableCursorNextRow(cursor));
    ASSERT_TRUE(tableCursorNextRow(cursor));
    ASSERT_TRUE(cursor->deleteRecord());
    delete cursor;
    ASSERT_TRUE(add(1, "y"));
    struct Area {
        string b;
        std::vector<std::string>* seen;
    } area = {string(), nullptr};
    std::vector<std::string> seen;
    area.seen = &seen;
    const tuple tuples[] = {{2, kColumnText, (uint16_t)offsetof(Area, b)}};
    TestRow probe;
    // The prefix is 01 80 00 00 01. Both rows of 1 must be read, and neither the deleted (2, z)
    // nor the live (3, w) after them.
    probe.Integer(0, 1);
    Bytes first = {0};
    Bytes key = probe.Key(first);
    EXPECT_TRUE(iterateTableRecordsByKey(
        t.database, string("pairs"), key.data(), (long)key.size(), &area, tuples, 1,
        [](void* valueArea, const tuple*, long) {
            Area* a = (Area*)valueArea;
            a->seen->push_back(a->b.CString());
        },
        first.data(), 1));
    EXPECT_EQ((std::vector<std::string>{"x", "y"}), seen);
}

TEST(OldDbStreams, KeysThatCannotFitTwoToAnIndexBlockAreRefused)
{
    // An index entry is 12 bytes and the key: two of 4087 bytes fill a
    // block. A text key field is the text's length and 2.
    const size_t kLongest = 4073;
    struct Case {
        size_t length;
        bool accepted;
    };
    // At 6000 and 8149 the row itself, 22 bytes and the text, would still fit a block, so it is
    // the key that is refused. At 8158 the row is too long as well. The error code is the same.
    for (const Case& c : {Case{kLongest, true}, Case{kLongest + 1, false}, Case{6000, false}, Case{8149, false},
                          Case{8158, false}}) {
        SCOPED_TRACE(c.length);
        Table t;
        qzdbEngineError error = {0, string()};
        // Forty rows whose keys differ only at their end.
        for (int i = 0; i < 40; ++i) {
            // Name adds four letters, so the text is exactly c.length long.
            std::string key = std::string(c.length - 4, 'k') + Name(i);
            EXPECT_EQ(c.accepted, t.Add(key, i, 0, true, &error));
            EXPECT_EQ(c.accepted ? 0 : 2006, error.code);
        }
        std::vector<std::string> keys = t.Keys();
        EXPECT_EQ(c.accepted ? 40u : 0u, keys.size());
        if (!c.accepted) continue;
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
        qzdbCursor* cursor = t.Cursor();
        int depth = 0;
        ASSERT_TRUE(cursor->nextRecord());
        // Counts the levels from the leaf up to the root through the parent links. Rows of 4095
        // bytes stand one to a leaf, and 40 leaves at two entries to an index block need six
        // levels above them, seven in all. The limit leaves one to spare.
        for (qzdbRecordThumb* th = cursor->head(); th; th = th->mParent) ++depth;
        EXPECT_LE(depth, 8);
        // An update to a key that is too long changes nothing.
        TestRow row;
        // One letter past the longest key allowed.
        std::string longer = keys[0] + "x";
        row.Text(1, longer).Integer(2, 0);
        Bytes record = row.Record();
        Bytes key = KeyOf(longer);
        EXPECT_FALSE(updateTableCursorRecord(cursor, record.data(), (long)record.size(), key.data(), (long)key.size()));
        delete cursor;
        EXPECT_EQ(keys, t.Keys());
    }
    // So is a table whose name makes too long a key in the contents stream
    // (01 01, the name, 00).
    Table t;
    // The name and 3 bytes make the key, so 4072 letters reach the same limit of 4075 that holds
    // for rows.
    EXPECT_TRUE(t.database->createTable(string(std::string(4072, 'n').c_str())));
    EXPECT_FALSE(t.database->createTable(string(std::string(4073, 'm').c_str())));
    EXPECT_EQ(ENAMETOOLONG, t.database->lastError());
    EXPECT_EQ(nullptr, getTableCursor(t.database, string(std::string(4073, 'm').c_str()), nullptr, nullptr, 0));
}
