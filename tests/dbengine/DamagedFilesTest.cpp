// A table whose files show damage: statements that read it report an error
// instead of rows that hide the damage, while what the engine's own crash
// handling explains (a map marked dirty or missing, an append cut short
// under a dirty map) reads as before.
#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "dbengine/RecordFileBytes.h"
#include "dbengine/SQLTesting.h"
#include "dbengine/storage/TovikFileAccess.h"
#include "dbengine/storage/TovikIndex.h"

namespace {

// Changes the file `name` of the database folder.
void Change(const std::string& folder, const char* name, const std::function<void(std::string&)>& change)
{
    const std::string path = folder + "/" + name;
    std::string bytes = ReadTestFile(path);
    change(bytes);
    ASSERT_TRUE(WriteTestFile(path, bytes));
}

const char kAllRows[] = "1;2;3;4;5;6;7;8;9;10";

// The table's last row ID, the first word of its record file, in the
// machine's byte order as the engine keeps it.
uint32_t LastRowID(const std::string& records)
{
    uint32_t last = 0;
    memcpy(&last, records.data(), 4);
    return last;
}

void SetLastRowID(std::string& records, uint32_t last)
{
    memcpy(&records[0], &last, 4);
}

// Gives the first record of the table's record file the row ID `rowID`,
// and the table a last row ID no lower; its map is marked dirty unless
// `keepMap`.
void ChangeFirstRowID(const std::string& folder, const std::string& table, uint32_t rowID, bool keepMap)
{
    Change(folder, (table + ".dat").c_str(), [rowID](std::string& b) {
        PutBigLong(b, RecordStart(b, 0) + 4, rowID);
        if (rowID != 0xFFFFFFFF && LastRowID(b) < rowID)
            SetLastRowID(b, rowID);
    });
    if (!keepMap)
        Change(folder, (table + ".map").c_str(), [](std::string& b) { b.replace(0, 4, "Drty"); });
}

TEST(DamagedFiles, DamageIsReportedWhereTheFilesShowIt)
{
    const struct {
        const char* what;
        std::function<void(const std::string&)> damage;
        const char* rows;  // null: the damage is reported
    } cases[] = {
        {"a changed byte of a body length",
         [](const std::string& db) { Change(db, "t.dat", [](std::string& b) { b[RecordStart(b, 3) + 11] += 1; }); },
         nullptr},
        {"a body length running past the end of the file",
         [](const std::string& db) {
             Change(db, "t.dat", [](std::string& b) { PutBigLong(b, RecordStart(b, 9) + 8, 5000); });
         },
         nullptr},
        {"a record tag broken in the middle",
         [](const std::string& db) { Change(db, "t.dat", [](std::string& b) { b.replace(RecordStart(b, 4), 4, "XXXX"); }); },
         nullptr},
        {"the record file cut to nothing",
         [](const std::string& db) { Change(db, "t.dat", [](std::string& b) { b.clear(); }); }, nullptr},
        {"the record file cut inside its last record",
         [](const std::string& db) { Change(db, "t.dat", [](std::string& b) { b.resize(b.size() - 3); }); },
         nullptr},
        {"a map entry pointing inside a record",
         [](const std::string& db) { Change(db, "t.map", [](std::string& b) { PutBigLong(b, 8 + 8 * 4 + 4, BigLong(b, 8 + 8 * 4 + 4) + 4); }); },
         nullptr},
        {"a map entry past the end of the record file",
         [](const std::string& db) { Change(db, "t.map", [](std::string& b) { PutBigLong(b, 8 + 8 * 9 + 4, 100000); }); },
         nullptr},
        {"a map marked dirty", [](const std::string& db) { Change(db, "t.map", [](std::string& b) { b.replace(0, 4, "Drty"); }); },
         kAllRows},
        {"no map", [](const std::string& db) { ASSERT_EQ(0, unlink((db + "/t.map").c_str())); }, kAllRows},
        // Row IDs at the ends of their range, read from the records (the
        // map marked dirty): a row may have any but the one that stands for
        // no row, which once made every query of the table run without end.
        {"row ID 0 under a dirty map", [](const std::string& db) { ChangeFirstRowID(db, "t", 0, false); }, kAllRows},
        {"row ID 0x7FFFFFFF under a dirty map",
         [](const std::string& db) { ChangeFirstRowID(db, "t", 0x7FFFFFFF, false); }, kAllRows},
        {"row ID 0x80000000 under a dirty map",
         [](const std::string& db) { ChangeFirstRowID(db, "t", 0x80000000, false); }, kAllRows},
        {"row ID 0xFFFFFFFF under a dirty map",
         [](const std::string& db) { ChangeFirstRowID(db, "t", 0xFFFFFFFF, false); }, nullptr},
        {"row ID 0xFFFFFFFF under the map", [](const std::string& db) { ChangeFirstRowID(db, "t", 0xFFFFFFFF, true); },
         nullptr},
        // A last row ID below a row's: the next row would be given that
        // row's ID and take its place.
        {"a last row ID below the rows' under the map",
         [](const std::string& db) { Change(db, "t.dat", [](std::string& b) { SetLastRowID(b, 1); }); }, nullptr},
        {"a last row ID below the rows' under a dirty map",
         [](const std::string& db) {
             Change(db, "t.dat", [](std::string& b) { SetLastRowID(b, 9); });
             Change(db, "t.map", [](std::string& b) { b.replace(0, 4, "Drty"); });
         },
         nullptr},
        {"an append cut short under a dirty map",
         [](const std::string& db) {
             Change(db, "t.map", [](std::string& b) { b.replace(0, 4, "Drty"); });
             Change(db, "t.dat", [](std::string& b) { b.resize(b.size() - 3); });
         },
         "1;2;3;4;5;6;7;8;9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SQLDatabase sql;
        ASSERT_EQ(kSuccess, sql.Exec("CREATE TABLE t (a integer, s varchar)"));
        for (int i = 1; i <= 10; ++i) {
            const std::string insert = "INSERT INTO t VALUES (" + std::to_string(i) + ", 'row " + std::to_string(i) + "')";
            ASSERT_EQ(kSuccess, sql.Exec(insert.c_str()));
        }
        ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
        sql.db.reset();
        c.damage(sql.Folder() + "/db");
        sql.Reopen();
        std::string status;
        const std::string rows = sql.Query("SELECT a FROM t ORDER BY a", &status);
        if (c.rows) {
            EXPECT_EQ(kSuccess, status);
            EXPECT_EQ(c.rows, rows);
            continue;
        }
        EXPECT_EQ("72000", status.substr(0, 5)) << status << " with rows " << rows;
        EXPECT_EQ("72000", sql.Exec("UPDATE t SET a = a + 1").substr(0, 5));
        EXPECT_EQ("72000", sql.Exec("INSERT INTO t VALUES (11, 'more')").substr(0, 5));
        EXPECT_EQ(kSuccess, sql.Exec("COMMIT")) << "nothing was left to write";
        EXPECT_EQ(kSuccess, sql.Exec("CREATE TABLE u (b integer)")) << "other tables work on";
        EXPECT_EQ(kSuccess, sql.Exec("INSERT INTO u VALUES (1)"));
        EXPECT_EQ("1", sql.Query("SELECT b FROM u"));
        EXPECT_EQ(kSuccess, sql.Exec("DROP TABLE t")) << "and the damaged one can go";
        EXPECT_EQ(kSuccess, sql.Exec("COMMIT"));
    }
}

// A schema record whose row ID reads at an end of the range: the listing
// of tables reports the damage at once, and so does a statement on a table
// whose schema rows lie past it, rather than running without end or
// reporting the table missing.
TEST(DamagedFiles, ARowIDAtTheEndOfItsRangeInTheSchemaIsReported)
{
    const struct {
        uint32_t rowID;
        const char* rows;  // of t; null: the damage is reported
    } cases[] = {{0, "1;2"}, {0x7FFFFFFF, "1;2"}, {0x80000000, "1;2"}, {0xFFFFFFFF, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rowID);
        SQLDatabase sql;
        ASSERT_EQ(kSuccess, sql.Exec("CREATE TABLE t (a integer)"));
        ASSERT_EQ(kSuccess, sql.Exec("INSERT INTO t VALUES (1), (2)"));
        ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
        sql.db.reset();
        ChangeFirstRowID(sql.Folder() + "/db", "_schema", c.rowID, true);
        sql.Reopen();
        std::string status;
        sql.Query("SELECT DISTINCT TableName FROM _schema WHERE TableName <> '_schema'", &status);
        EXPECT_EQ("72000", status.substr(0, 5)) << status;
        const std::string rows = sql.Query("SELECT a FROM t ORDER BY a", &status);
        if (c.rows) {
            EXPECT_EQ(kSuccess, status);
            EXPECT_EQ(c.rows, rows);
        } else {
            EXPECT_EQ("72000", status.substr(0, 5)) << status << " with rows " << rows;
        }
    }
}

// A last row ID below a row that nothing has read yet: the rows ahead of it
// in the record file and the map's last listing (the map's last pair moved
// to the place of another, each pair still where its record is) lie at or
// below it. An INSERT, the first statement, hands out no ID before every
// row's is known: it reports the damage and the record file stays as it
// was. The map is read a piece at a time: with more rows than a piece
// holds, the largest ID lies past the first piece.
TEST(DamagedFiles, AnInsertTakesNoIDOfARowNotYetRead)
{
    const struct {
        int rows;
        int movedTo;  // the pair whose place the last pair takes
        uint32_t lastRowID;
    } cases[] = {{10, 0, 5}, {1100, 1050, 1060}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows, the largest ID's pair at " + std::to_string(c.movedTo));
        SQLDatabase sql;
        ASSERT_EQ(kSuccess, sql.Exec("CREATE TABLE t (a integer, s varchar)"));
        std::string insert = "INSERT INTO t VALUES ";
        for (int i = 1; i <= c.rows; ++i) insert += (i > 1 ? ", (" : "(") + std::to_string(i) + ", 'row')";
        ASSERT_EQ(kSuccess, sql.Exec(insert.c_str()));
        ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
        sql.db.reset();
        const std::string db = sql.Folder() + "/db";
        Change(db, "t.map", [&c](std::string& b) {
            ASSERT_EQ((uint32_t)c.rows, BigLong(b, 4));
            const size_t last = 8 + 8 * (size_t)(c.rows - 1), moved = 8 + 8 * (size_t)c.movedTo;
            ASSERT_EQ((uint32_t)c.rows, BigLong(b, last)) << "the largest ID's pair comes last";
            const std::string pair = b.substr(moved, 8);
            b.replace(moved, 8, b.substr(last, 8));
            b.replace(last, 8, pair);
        });
        Change(db, "t.dat", [&c](std::string& b) { SetLastRowID(b, c.lastRowID); });
        const std::string records = ReadTestFile(db + "/t.dat");
        sql.Reopen();
        EXPECT_EQ("72000", sql.Exec("INSERT INTO t VALUES (0, 'new')").substr(0, 5));
        EXPECT_EQ(kSuccess, sql.Exec("COMMIT"));
        std::string status;
        sql.Query("SELECT a FROM t", &status);
        EXPECT_EQ("72000", status.substr(0, 5)) << status;
        sql.db.reset();
        const std::string after = ReadTestFile(db + "/t.dat");
        EXPECT_EQ(records.size(), after.size());
        EXPECT_TRUE(records == after) << "the record file was written";
    }
}

// One flipped bit in a volume file: the root folder's length read as
// negative, so its list of files cannot be read. The database is damaged,
// says so without an alert, and is not taken for one without its tables.
TEST(DamagedFiles, AVolumeWhoseFolderCannotBeListedIsDamaged)
{
    SQLDatabase sql(kDatabasePlaces[1]);
    ASSERT_EQ(kSuccess, sql.Exec("CREATE TABLE t (a integer)"));
    ASSERT_EQ(kSuccess, sql.Exec("INSERT INTO t VALUES (1), (2)"));
    ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
    sql.db.reset();
    ASSERT_TRUE(FlipVolumeRootFolderSign(sql.Folder() + "/db"));
    sql.Reopen();
    const char kDamaged[] = "72000 Error: The database volume is damaged.";
    EXPECT_EQ(kDamaged, StatusText(sql.db->OpenStatus()));
    std::string status;
    EXPECT_EQ("none", sql.Query("SELECT a FROM t", &status));
    EXPECT_EQ(kDamaged, status);
}

// An index is built from the rows: a damaged index file is built again
// from them, and the rows read as they are.
TEST(DamagedFiles, ADamagedIndexFileIsBuiltAgain)
{
    SQLDatabase sql;
    ASSERT_EQ(kSuccess, sql.Exec("CREATE TABLE t (a integer, s varchar)"));
    ASSERT_EQ(kSuccess, sql.Exec("CREATE INDEX byA ON t (a)"));
    for (int i = 1; i <= 10; ++i) {
        const std::string insert = "INSERT INTO t VALUES (" + std::to_string(i) + ", 'row')";
        ASSERT_EQ(kSuccess, sql.Exec(insert.c_str()));
    }
    ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
    sql.db.reset();
    // The fourth entry says its row is 5: wrong, but a whole record; the
    // fifth's length is broken.
    Change(sql.Folder() + "/db", "t.byA.idx", [](std::string& b) {
        PutBigLong(b, RecordStart(b, 3) + 4, 5);
        b[RecordStart(b, 4) + 11] += 3;
    });
    sql.Reopen();
    std::string status;
    EXPECT_EQ(kAllRows, sql.Query("SELECT a FROM t WHERE a > 0 ORDER BY a", &status));
    EXPECT_EQ(kSuccess, status);
    EXPECT_EQ("4", sql.Query("SELECT _rowid FROM t WHERE a = 4"));
    sql.Reopen();
    EXPECT_EQ("4", sql.Query("SELECT _rowid FROM t WHERE a = 4")) << "the file was written again";

    // Damage met by the first change, which needs the index entries.
    sql.db.reset();
    Change(sql.Folder() + "/db", "t.byA.idx", [](std::string& b) { b[RecordStart(b, 6) + 11] += 3; });
    sql.Reopen();
    ASSERT_EQ(kSuccess, sql.Exec("UPDATE t SET a = a + 10 WHERE a > 8"));
    ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
    sql.Reopen();
    EXPECT_EQ("1;2;3;4;5;6;7;8;19;20", sql.Query("SELECT a FROM t WHERE a > 0 ORDER BY a", &status));
    EXPECT_EQ(kSuccess, status);
    EXPECT_EQ("10", sql.Query("SELECT _rowid FROM t WHERE a = 20"));
    EXPECT_EQ("9", sql.Query("SELECT _rowid FROM t WHERE a = 19"));
}

// The entries of an index file of the database, "rowID=value" in file order.
std::string IndexEntries(SQLDatabase& sql, const char* file)
{
    TovikStream* stream = sql.db->FileAccess()->OpenFile(string(file), false, true);
    if (!stream)
        return "(none)";
    SimpleVector<unsigned long> none;
    TovikIndex index(none);
    index.LoadFromFile(stream);
    std::string text;
    for (long i = 0; i < index.QtyEntries(); ++i)
        text += (i ? " " : "") + std::to_string(index.GetEntry(i)->rowID) + "=" +
                std::to_string(index.GetEntry(i)->values.items[0]->GetInteger());
    return text;
}

// Damage met once the open transaction has changed rows: the index is
// built again from the committed rows, and its file holds only those, while
// the statements see the changes; a rollback then leaves the rows and the
// index as committed.
TEST(DamagedFiles, AnIndexBuiltAgainInATransactionHoldsTheCommittedRowsInItsFile)
{
    SQLDatabase sql;
    ASSERT_EQ(kSuccess, sql.Exec("CREATE TABLE t (a integer, s varchar)"));
    ASSERT_EQ(kSuccess, sql.Exec("CREATE INDEX byA ON t (a)"));
    for (int i = 1; i <= 5; ++i) {
        const std::string insert = "INSERT INTO t VALUES (" + std::to_string(i) + ", 'row')";
        ASSERT_EQ(kSuccess, sql.Exec(insert.c_str()));
    }
    ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
    const char kCommitted[] = "1=1 2=2 3=3 4=4 5=5";
    sql.db.reset();
    Change(sql.Folder() + "/db", "t.byA.idx", [](std::string& b) { b[RecordStart(b, 4) + 11] += 3; });
    sql.Reopen();
    // Neither reads the index file.
    ASSERT_EQ(kSuccess, sql.Exec("INSERT INTO t VALUES (6, 'new')"));
    ASSERT_EQ(kSuccess, sql.Exec("UPDATE t SET a = a + 100 WHERE _rowid = 3"));
    // The second query makes the lookup, which meets the damage.
    for (int ask = 1; ask <= 2; ++ask) {
        std::string status;
        EXPECT_EQ("103", sql.Query("SELECT a FROM t WHERE a = 103", &status)) << ask;
        EXPECT_EQ(kSuccess, status);
    }
    EXPECT_EQ(kCommitted, IndexEntries(sql, "t.byA.idx")) << "built again, written as committed";
    EXPECT_EQ("6", sql.Query("SELECT a FROM t WHERE a = 6"));
    ASSERT_EQ(kSuccess, sql.Exec("ROLLBACK"));
    EXPECT_EQ("3", sql.Query("SELECT a FROM t WHERE a = 3"));
    EXPECT_EQ("", sql.Query("SELECT a FROM t WHERE a = 103"));
    EXPECT_EQ("", sql.Query("SELECT a FROM t WHERE a = 6"));
    ASSERT_EQ(kSuccess, sql.Exec("UPDATE t SET a = a + 100 WHERE a = 2"));
    ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
    EXPECT_EQ("1=1 3=3 4=4 5=5 2=102", IndexEntries(sql, "t.byA.idx"));
    sql.Reopen();
    EXPECT_EQ("102", sql.Query("SELECT a FROM t WHERE a = 102"));
}

}  // namespace
