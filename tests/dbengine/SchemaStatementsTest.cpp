// CREATE, ALTER and DROP of tables and indexes from SQL text: the schema
// rows they write, every failure they report (each leaving the schema and
// the tables as they were), and what COMMIT, ROLLBACK and a reopening make
// of them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>
#include <string>

#include "dbengine/SQLTesting.h"
#include "dbengine/sql/SQLSyntaxNodes.h"
#include "dbengine/sql/SchemaStatements.h"
#include "dbengine/storage/TovikSchema.h"
#include "dbengine/storage/TovikTrans.h"

namespace {

// Leaves out the rows _schema holds about itself. Ordering by _rowid gives the order in which the
// rows were written, so a column added later by ALTER TABLE comes after the columns of tables
// created in between.
const char kSchemaRows[] =
    "SELECT TableName, ColumnID, ColumnName, TypeCode, Length, NotNull, DefaultValue "
    "FROM _schema WHERE TableName <> '_schema' ORDER BY _rowid";

// The table list by name, then the schema's rows for other tables.
std::string Structure(SQLDatabase& sql)
{
    // The part before the bar comes from the tables loaded in memory, the part after it from the
    // stored schema rows, so a statement that changes one without the other shows up. With only s
    // left the text is "_schema s | s,1,x,3,0,1,", the last comma preceding an empty DefaultValue.
    std::string names;
    for (unsigned long i = 0; i < sql.db->tables.count; ++i)
        names += Str(sql.db->tables.items[i]->Name()) + " ";
    return names + "| " + sql.Query(kSchemaRows);
}

// t (a, b) with one row, committed; i on t (a); s (x) with an uncommitted
// row.
void Fill(SQLDatabase& sql)
{
    // ASSERT_EQ leaves the function with a bare return, so Fill must return void, and a failure
    // here ends Fill but not the test that called it.
    ASSERT_EQ(kSuccess, sql.Exec("CREATE TABLE t (a integer, b varchar)"));
    ASSERT_EQ(kSuccess, sql.Exec("CREATE TABLE s (x integer)"));
    ASSERT_EQ(kSuccess, sql.Exec("CREATE INDEX i ON t (a)"));
    ASSERT_EQ(kSuccess, sql.Exec("INSERT INTO t VALUES (1, 'one')"));
    ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
    // Stays after the COMMIT on purpose: s now has a transaction in progress and t has none, and
    // the 25000 cases for s depend on that difference.
    ASSERT_EQ(kSuccess, sql.Exec("INSERT INTO s VALUES (5)"));
}

bool FileExists(const std::string& path)
{
    // Any path stat can reach counts, a folder included; any failure of stat reads as absent.
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

TEST(SchemaStatements, FailuresReportTheirStateAndChangeNothing)
{
    // Tables, columns and indexes are looked up without regard to letter case, but the message
    // repeats the name as the statement spelled it: CREATE TABLE T collides with t and reports T.
    const struct {
        const char* sql;
        const char* status;
    } cases[] = {
        {"CREATE TABLE n (a integer, b money)", "22023 Error: Invalid type \"money\"."},
        {"CREATE TABLE T (z integer)", "42S01 Error: Table T already exists."},
        {"CREATE TABLE _SCHEMA (z integer)", "42S01 Error: Table _SCHEMA already exists."},
        {"ALTER TABLE t ADD c money", "22023 Error: Invalid type \"money\"."},
        {"ALTER TABLE nosuch ADD c integer", "42S02 Error: Table nosuch not found."},
        {"ALTER TABLE s ADD y integer", "25000 Error: Table s has a transaction in progress."},
        {"ALTER TABLE s DROP x RESTRICT", "25000 Error: Table s has a transaction in progress."},
        {"ALTER TABLE t ADD A integer", "42S21 Error: Column A already exists."},
        {"ALTER TABLE t DROP zz CASCADE", "42S22 Error: Column zz not found."},
        {"ALTER TABLE t DROP COLUMN _rowid RESTRICT", "42S22 Error: Column _rowid not found."},
        {"ALTER TABLE _schema ADD q integer", "07000 Error: Can't alter the schema table."},
        {"DROP TABLE nosuch", "42S02 Error: Table nosuch not found."},
        {"DROP TABLE s", "25000 Error: Table s has a transaction in progress."},
        {"DROP TABLE _Schema", "07000 Error: Can't drop the schema table (nice try!)."},
        {"CREATE INDEX j ON nosuch (a)", "42S02 Error: Table nosuch not found."},
        {"CREATE INDEX I ON t (b)", "42S11 Error: Index 'I already exists."},
        {"CREATE INDEX j ON t (a, zz)", "42S22 Error: Column zz not found."},
        {"DROP INDEX t", "07000 Error: Invalid index specifier (should be TABLE.INDEX)."},
        {"DROP INDEX t.", "07000 Error: Invalid index specifier (should be TABLE.INDEX)."},
        {"DROP INDEX _SCHEMA.x", "07000 Error: Can't drop schema indexes."},
        {"DROP INDEX nosuch.i", "42S02 Error: Table nosuch not found."},
        {"DROP INDEX t.j", "42S12 Error: Index j not found."},
        {"DROP INDEX s.i", "42S12 Error: Index i not found."},
    };
    for (const auto& c : cases) {
        // A new database for each statement, so no case can depend on what an earlier one left
        // behind.
        SQLDatabase sql;
        Fill(sql);
        const std::string before = Structure(sql);
        // CREATE INDEX adds no row to what Structure reads, so the indexes of t have to be
        // compared separately, here by their count.
        SimpleVector<string> indexesBefore;
        sql.Table("t")->GetIndexNames(indexesBefore);
        EXPECT_EQ(c.status, sql.Exec(c.sql)) << c.sql;
        EXPECT_EQ(before, Structure(sql)) << c.sql;
        SimpleVector<string> indexes;
        sql.Table("t")->GetIndexNames(indexes);
        EXPECT_EQ(indexesBefore.count, indexes.count) << c.sql;
        // The committed row of t and the uncommitted 5 in s must both still be there: a refused
        // statement may not roll back the work already pending.
        EXPECT_EQ("1,one", sql.Query("SELECT a, b FROM t")) << c.sql;
        EXPECT_EQ("5", sql.Query("SELECT x FROM s")) << c.sql;
    }
}

// Statements the parser never produces whole, given to the executors as
// nodes.
TEST(SchemaStatements, ExecutorsRefuseWhatTheParserWouldNotBuild)
{
    SQLDatabase sql;
    Fill(sql);
    const std::string before = Structure(sql);
    // Table t and column a both exist and t has no pending rows, so the refusal can only come from
    // the action itself.
    for (long action : {kAlterSetDefault, kAlterDropDefault}) {
        SQLAlterTableNode alter(string("t"));
        alter.action = action;
        alter.column = new SQLColumnDefNode(string("a"));
        TovikStatus status;
        ExecuteAlterTable(alter, *sql.db, &status);
        EXPECT_EQ("0A000 Error: Unsupported SQL feature.", StatusText(status)) << action;
        EXPECT_NE(0, TovikErrorCode(status));
    }
    {
        // Without a column the statement is no statement: nothing happens.
        SQLAlterTableNode alter(string("nosuch"));
        // The table does not exist either, yet the status is success: the missing column is
        // noticed before the table is looked up, which would otherwise answer 42S02.
        TovikStatus status;
        ExecuteAlterTable(alter, *sql.db, &status);
        EXPECT_EQ(kSuccess, StatusText(status));
    }
    // In turn: no table before the dot, no index after it, neither, an empty text, and no dot at
    // all.
    for (const char* specifier : {".i", "t.", ".", "", "ti"}) {
        // The extra parentheses are needed: without them C++ would read the line as the
        // declaration of a function named drop taking a string called specifier.
        SQLDropIndexNode drop((string(specifier)));
        TovikStatus status;
        ExecuteDropIndex(drop, *sql.db, &status);
        EXPECT_EQ("07000 Error: Invalid index specifier (should be TABLE.INDEX).",
                  StatusText(status)) << specifier;
    }
    EXPECT_EQ(before, Structure(sql));
    SimpleVector<string> indexes;
    sql.Table("t")->GetIndexNames(indexes);
    // The index i that Fill made is still the only one after all the refused specifiers.
    EXPECT_EQ(1u, indexes.count);
}

TEST(SchemaStatements, TypeNamesMapToTypes)
{
    const struct {
        const char* name;
        TovikDataType type;
    } cases[] = {
        {"integer", kTypeInteger}, {"INTEGER", kTypeInteger},   {"string", kTypeString},
        {"Text", kTypeString},     {"varchar", kTypeString},    {"boolean", kTypeBoolean},
        {"date", kTypeDate},       {"time", kTypeTime},         {"timestamp", kTypeTimestamp},
        {"double", kTypeDouble},   {"FLOAT", kTypeDouble},      {"binary", kTypeBinary},
        {"blob", kTypeBinary},
    };
    for (const auto& c : cases) {
        // Starting from kTypeNone makes sure the type compared below was set by this call.
        TovikDataType type = kTypeNone;
        TovikStatus status;
        EXPECT_TRUE(ParseTypeName(string(c.name), &type, &status)) << c.name;
        EXPECT_EQ(c.type, type) << c.name;
        EXPECT_EQ(kSuccess, StatusText(status)) << c.name;
    }
    // Names must match whole: "int" is only the start of a known name, "integers" runs past one,
    // and "char" is the tail of "varchar".
    for (const char* name : {"int", "integers", "", "char"}) {
        TovikDataType type = kTypeNone;
        TovikStatus status;
        EXPECT_FALSE(ParseTypeName(string(name), &type, &status)) << name;
        EXPECT_EQ(std::string("22023 Error: Invalid type \"") + name + "\".", StatusText(status));
        // The status pointer may be null; the caller then learns of the failure from the return
        // value alone.
        EXPECT_FALSE(ParseTypeName(string(name), &type, nullptr)) << name;
    }
}

TEST(SchemaStatements, CreateTableWritesOneRowPerColumn)
{
    SQLDatabase sql;
    EXPECT_EQ(kSuccess, sql.Exec("CREATE TABLE Tab (a integer, b varchar NOT NULL, c blob, d date)"));
    // Column IDs count from 1 in the order of the statement. NotNull is 1 for a, c and d as well,
    // although only b was declared NOT NULL.
    const char rows[] = "Tab,1,a,3,0,1,;Tab,2,b,5,0,1,;Tab,3,c,14,0,1,;Tab,4,d,8,0,1,";
    EXPECT_EQ(rows, sql.Query(kSchemaRows));
    ASSERT_NE(nullptr, sql.Table("tab"));
    // The four declared columns and _rowid.
    EXPECT_EQ(5, sql.Table("tab")->QtyColumns());
    EXPECT_EQ("42S01 Error: Table tab already exists.", sql.Exec("CREATE TABLE tab (z integer)"));
    EXPECT_EQ(kSuccess, sql.Exec("INSERT INTO tab (a, b) VALUES (1, 'x')"));
    EXPECT_EQ(kSuccess, sql.Exec("COMMIT"));
    sql.Reopen();
    EXPECT_EQ(rows, sql.Query(kSchemaRows));
    EXPECT_EQ("1,x", sql.Query("SELECT a, b FROM tab"));
}

// No statement makes two columns of one name any more, but a table an
// earlier build stored so keeps opening, its name finding the first of them
// as before.
TEST(SchemaStatements, AStoredTableWithTwoColumnsOfOneNameKeepsOpening)
{
    SQLDatabase sql;
    ASSERT_EQ(kSuccess, sql.Exec("CREATE TABLE m (a integer, b varchar)"));
    EXPECT_EQ("42S21 Error: Column A already exists.", sql.Exec("CREATE TABLE n (a integer, A varchar)"));
    EXPECT_EQ("42S21 Error: Column A already exists.", sql.Exec("ALTER TABLE m ADD A varchar"));
    // The schema row an earlier build wrote for such a column.
    sql.db->Schema()->AddSchemaRow(string("m"), 3, string("A"), kTypeString, 0, true, string(""));
    // AddSchemaRow only wrote a row; the table m in memory gets its third column when Reopen loads
    // it from the committed schema.
    ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
    sql.Reopen();
    ASSERT_NE(nullptr, sql.Table("m"));
    EXPECT_EQ(4, sql.Table("m")->QtyColumns());
    EXPECT_EQ(kSuccess, sql.Exec("INSERT INTO m (A, b) VALUES (1, 'x')"));
    // The values are _rowid, a, b and A. The 1 given for A went to a, the first column the name
    // finds, and the second one stays empty, hence the trailing comma.
    EXPECT_EQ("1,1,x,", sql.Query("SELECT * FROM m"));
}

// CREATE TABLE takes no reserved word for a column, but earlier builds
// stored such names: where nothing but a column can stand they are still
// written, as a RecordSet's Update writes them.
TEST(SchemaStatements, AColumnAnEarlierBuildNamedWithAReservedWordIsStillWritten)
{
    SQLDatabase sql;
    ASSERT_EQ(kSuccess, sql.Exec("CREATE TABLE m (a integer)"));
    sql.db->Schema()->AddSchemaRow(string("m"), 2, string("date"), kTypeDate, 0, true, string(""));
    ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
    sql.Reopen();
    // The word is tried where only a column can stand: an INSERT column list, a SET target, an
    // index's column list and, in the SELECT, after "m.".
    EXPECT_EQ(kSuccess, sql.Exec("INSERT INTO m (a, date) VALUES (1, '2020-01-02')"));
    EXPECT_EQ(kSuccess, sql.Exec("UPDATE m SET date = '2021-03-04' WHERE a = 1"));
    EXPECT_EQ(kSuccess, sql.Exec("CREATE INDEX md ON m (date)"));
    EXPECT_EQ("1,DATE 2021-03-04", sql.Query("SELECT a, m.date FROM m"));
    // The word must still name a column.
    EXPECT_EQ("42S22 Error: Column order not found.", sql.Exec("UPDATE m SET order = 1"));
    // The status is 42S22, not a syntax error: the parser took the reserved word as a name, and it
    // was the lookup in the table that failed.
    EXPECT_EQ("42S22 Error: Column where not found.", sql.Exec("INSERT INTO m (where) VALUES (1)"));
}

TEST(SchemaStatements, AlterTableAddsAndDropsColumns)
{
    SQLDatabase sql;
    Fill(sql);
    EXPECT_EQ(kSuccess, sql.Exec("ALTER TABLE t ADD d date"));
    // Rows written before the column existed read its default.
    EXPECT_EQ("1,one,DATE ", sql.Query("SELECT a, b, d FROM t"));
    EXPECT_EQ(kSuccess, sql.Exec("ALTER TABLE T DROP a RESTRICT"));
    EXPECT_EQ("42S22 Error: Column a not found.", sql.Exec("INSERT INTO t (a) VALUES (1)"));
    // A dropped column's ID is never handed out again.
    EXPECT_EQ(kSuccess, sql.Exec("ALTER TABLE T ADD a integer"));
    // a had ID 1 and d took 3, so the new a gets 4 even though 1 is free. Its row carries the
    // table name as that ALTER spelled it, T. The row for s stands between those of t because it
    // was written before d was added.
    EXPECT_EQ("t,2,b,5,0,1,;s,1,x,3,0,1,;t,3,d,8,0,1,;T,4,a,3,0,1,",
              sql.Query(kSchemaRows));
    // The new a reads the integer default 0, not the 1 stored earlier: that value belonged to
    // column ID 1, and the new column is ID 4.
    EXPECT_EQ("one,DATE ,0", sql.Query("SELECT b, d, a FROM t"));
    EXPECT_EQ(kSuccess, sql.Exec("COMMIT"));
    sql.Reopen();
    EXPECT_EQ("one,DATE ,0", sql.Query("SELECT b, d, a FROM t"));

    // The COMMIT above also ended the transaction on s. With its row still pending, the answer
    // would be 25000, as in the failure cases, and this check would not be reached.
    EXPECT_EQ("07000 Error: Can't drop the only column in a table.",
              sql.Exec("ALTER TABLE s DROP x CASCADE"));
}

TEST(SchemaStatements, AlterAndDropWaitForPendingRows)
{
    for (const char* end : {"COMMIT", "ROLLBACK"}) {
        SQLDatabase sql;
        Fill(sql);
        // Deleting a row makes the table pending just as inserting one does.
        EXPECT_EQ(kSuccess, sql.Exec("DELETE FROM t"));
        EXPECT_EQ("25000 Error: Table t has a transaction in progress.", sql.Exec("DROP TABLE t"));
        EXPECT_EQ("25000 Error: Table T has a transaction in progress.",
                  sql.Exec("ALTER TABLE T ADD c integer"));
        // Indexes do not wait.
        EXPECT_EQ(kSuccess, sql.Exec("CREATE INDEX j ON t (b)"));
        EXPECT_EQ(kSuccess, sql.Exec("DROP INDEX t.j"));
        EXPECT_EQ(kSuccess, sql.Exec(end));
        EXPECT_EQ(kSuccess, sql.Exec("ALTER TABLE t ADD c integer")) << end;
        // The ALTER just before is not committed, yet the DROP goes through: a pending schema
        // change does not block the table, only pending rows do.
        EXPECT_EQ(kSuccess, sql.Exec("DROP TABLE t")) << end;
    }
}

TEST(SchemaStatements, DroppedTableReturnsAtRollbackAndLosesItsFilesAtCommit)
{
    SQLDatabase sql;
    Fill(sql);
    const std::string before = Structure(sql);
    // Without this check, the file's absence after the COMMIT below would prove nothing.
    ASSERT_TRUE(FileExists(sql.Folder() + "/db/t.dat"));
    EXPECT_EQ(kSuccess, sql.Exec("DROP TABLE T"));
    EXPECT_EQ("42S02 Error: Table t not found.", sql.Exec("DELETE FROM t"));
    // The table is gone from both the loaded list and the schema rows at once, before any COMMIT.
    EXPECT_EQ("_schema s | s,1,x,3,0,1,", Structure(sql));
    EXPECT_EQ(kSuccess, sql.Exec("ROLLBACK"));
    // Compares the table names only, the text in front of the bar.
    EXPECT_EQ(before.substr(0, before.find('|')), Structure(sql).substr(0, before.find('|')));
    EXPECT_EQ("1,one", sql.Query("SELECT a, b FROM t"));

    EXPECT_EQ(kSuccess, sql.Exec("DROP TABLE t"));
    EXPECT_EQ(kSuccess, sql.Exec("COMMIT"));
    EXPECT_FALSE(FileExists(sql.Folder() + "/db/t.dat"));
    EXPECT_FALSE(FileExists(sql.Folder() + "/db/t.i.idx"));
    sql.Reopen();
    EXPECT_EQ(nullptr, sql.Table("t"));
    EXPECT_EQ("_schema s | s,1,x,3,0,1,", Structure(sql));
}

// Rows written under other letter cases describe the same table; dropping
// it leaves none of them to bring it back.
TEST(SchemaStatements, DropTableRemovesRowsInEveryLetterCase)
{
    SQLDatabase sql;
    ASSERT_EQ(kSuccess, sql.Exec("CREATE TABLE Mixed (a integer)"));
    ASSERT_EQ(kSuccess, sql.Exec("ALTER TABLE MIXED ADD b varchar"));
    ASSERT_EQ(kSuccess, sql.Exec("ALTER TABLE mixed ADD c double"));
    ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
    // ALTER TABLE stores the name as its own statement spelled it, so one table ends up described
    // under three spellings, while the column IDs run on from 1 to 3.
    EXPECT_EQ("Mixed,1,a,3,0,1,;MIXED,2,b,5,0,1,;mixed,3,c,7,0,1,",
              sql.Query(kSchemaRows));
    // A fourth spelling, equal to none of the stored ones, so comparing names exactly would remove
    // no row.
    EXPECT_EQ(kSuccess, sql.Exec("DROP TABLE mIxEd"));
    EXPECT_EQ(kSuccess, sql.Exec("COMMIT"));
    sql.Reopen();
    EXPECT_EQ("_schema | ", Structure(sql));
}

// A table created where one of its name was dropped starts empty, whether
// the drop was committed before or is committed with the creation.
TEST(SchemaStatements, ANewTableNeverTakesOverAnOldOnesRows)
{
    // Without the COMMIT in between, the new t is created while the drop of the old one is still
    // pending.
    for (bool commitBetween : {false, true}) {
        SQLDatabase sql;
        Fill(sql);
        EXPECT_EQ(kSuccess, sql.Exec("DROP TABLE t"));
        if (commitBetween)
            EXPECT_EQ(kSuccess, sql.Exec("COMMIT"));
        EXPECT_EQ(kSuccess, sql.Exec("CREATE TABLE t (a integer)"));
        std::string status;
        EXPECT_EQ("", sql.Query("SELECT a FROM t", &status)) << commitBetween;
        EXPECT_EQ(kNoData, status);
        EXPECT_EQ(kSuccess, sql.Exec("INSERT INTO t VALUES (2)"));
        EXPECT_EQ(kSuccess, sql.Exec("COMMIT"));
        sql.Reopen();
        EXPECT_EQ("2", sql.Query("SELECT a FROM t")) << commitBetween;
        SimpleVector<string> indexes;
        sql.Table("t")->GetIndexNames(indexes);
        // Indexes are found by listing the folder when the database opens, so a file left over
        // from the old index i would show up here as an index of the new table.
        EXPECT_EQ(0u, indexes.count) << commitBetween;
    }
}

TEST(SchemaStatements, IndexesAreCreatedAndDropped)
{
    SQLDatabase sql;
    Fill(sql);
    EXPECT_EQ(kSuccess, sql.Exec("CREATE INDEX ab ON T (b, A)"));
    // Works although s still has its uncommitted row, since creating an index does not wait for
    // pending rows.
    EXPECT_EQ(kSuccess, sql.Exec("CREATE INDEX si ON s (x)"));
    EXPECT_EQ("42S11 Error: Index 'AB already exists.", sql.Exec("CREATE INDEX AB ON t (a)"));
    EXPECT_EQ(kSuccess, sql.Exec("INSERT INTO t VALUES (2, 'two')"));
    EXPECT_EQ("2,two", sql.Query("SELECT a, b FROM t WHERE a = 2"));
    EXPECT_EQ(kSuccess, sql.Exec("COMMIT"));
    sql.Reopen();
    SimpleVector<string> names;
    sql.Table("t")->GetIndexNames(names);
    // In the order the folder lists the files, which depends on the file
    // system.
    std::set<std::string> found;
    for (unsigned long i = 0; i < names.count; ++i)
        found.insert(Str(names.items[i]));
    EXPECT_EQ((std::set<std::string>{"ab", "i"}), found);
    // The set would hide a name listed twice; the count does not.
    EXPECT_EQ(2u, names.count);
    EXPECT_EQ(kSuccess, sql.Exec("DROP INDEX T.AB"));
    EXPECT_EQ("42S12 Error: Index ab not found.", sql.Exec("DROP INDEX t.ab"));
    EXPECT_EQ(kSuccess, sql.Exec("DROP INDEX s.si"));
    EXPECT_EQ(kSuccess, sql.Exec("COMMIT"));
    EXPECT_FALSE(FileExists(sql.Folder() + "/db/s.si.idx"));
    // The index i on a remains after ab is dropped, and the row inserted while both existed must
    // still be found.
    EXPECT_EQ("2,two", sql.Query("SELECT a, b FROM t WHERE a = 2"));
}

}  // namespace
