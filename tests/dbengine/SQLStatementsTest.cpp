// Statements run from SQL text against a database in a scratch folder: the
// failures each statement reports (and that a failed statement changes
// nothing), INSERT in its three forms, DELETE, SELECT's binding, SET ESCAPE,
// COMMIT and ROLLBACK across a reopening.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dbengine/SQLTesting.h"

namespace {

// t: three columns, two rows; e: an empty table.
void Fill(SQLDatabase& sql)
{
    ASSERT_EQ(kSuccess, sql.Exec("CREATE TABLE t (a integer, b varchar, c double)"));
    ASSERT_EQ(kSuccess, sql.Exec("CREATE TABLE e (x integer)"));
    ASSERT_EQ(kSuccess, sql.Exec("INSERT INTO t VALUES (1, 'x', 1.5)"));
    ASSERT_EQ(kSuccess, sql.Exec("INSERT INTO t (b, a) VALUES ('y', 2)"));
}

const char kAllRows[] = "SELECT _rowid, a, b, c FROM t ORDER BY _rowid";
// A column an added row leaves out reads its default, as once committed.
const char kFilled[] = "1,1,x,1.5;2,2,y,0";

struct FailureCase {
    const char* sql;
    const char* status;
};

TEST(SQLStatements, ExecuteFailuresReportTheirStateAndChangeNothing)
{
    const FailureCase cases[] = {
        {"SELEC a FROM t", "07000 SQL Error: keyword expected"},
        {"INSERT t VALUES (1)", "07000 SQL Error: INTO expected"},
        {"INSERT INTO nosuch VALUES (1)", "42S02 Error: Table nosuch not found."},
        {"INSERT INTO t (a, zz) VALUES (1, 2)", "42S22 Error: Column zz not found."},
        {"INSERT INTO t VALUES (1, 2)", "21S01 Error: Insert value list does not match column list."},
        {"INSERT INTO t (a) VALUES (1, 2)", "21S01 Error: Insert value list does not match column list."},
        {"INSERT INTO t (a) VALUES (b)", "42S22 Error: Column b not found."},
        {"INSERT INTO t (a) VALUES (7 / 0)", "22000 Couldn't evaluate value for a"},
        // The NULL of a value that cannot be computed is no value anybody
        // wrote: refused by every statement that would store it, for one
        // row as for all.
        {"INSERT INTO t (c) SELECT 1 / 0 FROM t", "22000 Couldn't evaluate value for c"},
        {"INSERT INTO t (a, c) SELECT a, a / (a - 2) FROM t", "22000 Couldn't evaluate value for c"},
        {"UPDATE t SET b = 'z', a = 7 / 0", "22000 Couldn't evaluate value for a"},
        {"UPDATE t SET b = 'z', c = 3 / (a - 2)", "22000 Couldn't evaluate value for c"},
        // A column named twice: which value it would get is no one's guess.
        {"INSERT INTO t (a, b, A) VALUES (1, 'z', 2)", "07000 Error: Column A is named twice."},
        {"INSERT INTO t (_rowid, a, _ROWID) VALUES (5, 1, 6)", "07000 Error: Column _ROWID is named twice."},
        {"UPDATE t SET a = 1, a = 2", "07000 Error: Column a is named twice."},
        {"UPDATE t SET b = 'z', B = 'w' WHERE a = 1", "07000 Error: Column B is named twice."},
        {"INSERT INTO t (_rowid, a) VALUES (2, 5)", "23000 Constraint violation."},
        {"INSERT INTO t SELECT a FROM t", "21S01 Error: Insert value list does not match column list."},
        {"INSERT INTO t (a) SELECT a FROM nosuch", "42S02 Error: Table nosuch not found."},
        {"INSERT INTO t (a) SELECT zz FROM t", "42S22 Error: Column zz not found."},
        {"DELETE FROM nosuch", "42S02 Error: Table nosuch not found."},
        {"DELETE FROM t WHERE zz = 1", "42S22 Error: Column zz not found."},
        {"DELETE FROM t WHERE a = zz", "42S22 Error: Column zz not found."},
        {"SET ESCAPE 'ab'", "07000 Error: ESCAPE character must be only one byte."},
        {"SET ESCAPE ''", "07000 Error: ESCAPE character must be only one byte."},
        {"SET OPTION x", "07000 SQL Error: keyword expected"},
    };
    for (const FailureCase& c : cases) {
        SQLDatabase sql;
        Fill(sql);
        EXPECT_EQ(c.status, sql.Exec(c.sql)) << c.sql;
        EXPECT_EQ(kFilled, sql.Query(kAllRows)) << c.sql;
        EXPECT_EQ(0u, sql.db->escape.Length()) << c.sql;
    }
}

TEST(SQLStatements, QueryFailuresReportTheirState)
{
    SQLDatabase sql;
    Fill(sql);
    struct QueryCase {
        const char* sql;
        const char* rows;  // "none" when no result comes back
        const char* status;
    };
    const QueryCase cases[] = {
        {"SELECT a FROM nosuch", "none", "42S02 Error: Table nosuch not found."},
        {"SELECT a FROM t, nosuch", "none", "42S02 Error: Table nosuch not found."},
        {"SELECT a FROM t WHERE zz = 1", "none", "42S22 Error: Column zz not found."},
        {"SELECT a FROM t WHERE a = zz", "none", "42S22 Error: Column zz not found."},
        {"SELECT a FROM t HAVING zz > 1", "none", "42S22 Error: Column zz not found."},
        {"SELECT a FROM t GROUP BY zz", "none", "42S22 Error: Column zz not found."},
        {"SELECT a FROM t GROUP BY NULL", "none", "07000 SQL Error: column name expected"},
        {"SELECT a FROM t WHERE", "none", "07000 SQL Syntax Error"},
        // A select item that fails refuses the whole SELECT.
        {"SELECT a, zz FROM t ORDER BY a", "none", "42S22 Error: Column zz not found."},
        {"SELECT a, x.b FROM t ORDER BY a", "none", "42S02 Error: Table x not found."},
        // A name two FROM tables have says no one column.
        {"SELECT a FROM t, t", "none", "07000 Error: The name a is ambiguous."},
        {"SELECT * FROM t, t x ORDER BY a", "none", "07000 Error: The name a is ambiguous."},
        {"SELECT t.a AS v, x.b AS v FROM t, t x ORDER BY v", "none", "07000 Error: The name v is ambiguous."},
        // A grouped query reads no column outside its groups' keys and its
        // aggregates.
        {"SELECT a, b FROM t GROUP BY a", "none", "07000 Error: Column b is neither grouped by nor inside an aggregate."},
        {"SELECT a, COUNT(*) FROM t", "none", "07000 Error: Column a is neither grouped by nor inside an aggregate."},
        {"SELECT COUNT(*) FROM t HAVING a > 1", "none", "07000 Error: Column a is neither grouped by nor inside an aggregate."},
        {"SELECT a FROM t GROUP BY a ORDER BY c", "none", "07000 Error: Column c is neither grouped by nor inside an aggregate."},
        {"SELECT a FROM t WHERE a > 5", "", kNoData},
        {"SELECT x FROM e", "", kNoData},
        // Another statement kind runs nothing through a query.
        {"INSERT INTO t (a) VALUES (9)", "none", kSuccess},
        {"DELETE FROM t", "none", kSuccess},
    };
    for (const QueryCase& c : cases) {
        std::string status;
        EXPECT_EQ(c.rows, sql.Query(c.sql, &status)) << c.sql;
        EXPECT_EQ(c.status, status) << c.sql;
    }
    EXPECT_EQ(kFilled, sql.Query(kAllRows));
}

TEST(SQLStatements, ExecuteGivenASelectRunsNothingAndSucceeds)
{
    SQLDatabase sql;
    Fill(sql);
    EXPECT_EQ(kSuccess, sql.Exec("SELECT a FROM nosuch"));
    EXPECT_EQ(kSuccess, sql.Exec("SELECT a FROM t"));
}

// UPDATE has its executor: it succeeds and changes the row, never passes
// for done without the change nor reports the feature missing.
TEST(SQLStatements, NoStatementKindPassesForDoneWithoutEffect)
{
    SQLDatabase sql;
    Fill(sql);
    EXPECT_EQ(kSuccess, sql.Exec("UPDATE t SET a = 9 WHERE a = 1"));
    EXPECT_EQ("2;9", sql.Query("SELECT a FROM t ORDER BY a"));
}

// The text of a statement is all of its bytes: one with a NUL byte inside
// is refused whole, never cut at the NUL and run as what comes before it.
TEST(SQLStatements, AStatementHoldingANulByteIsRefused)
{
    SQLDatabase sql;
    Fill(sql);
    const std::string nul("\0", 1);
    for (const std::string& text : {"DELETE FROM t" + nul + " WHERE a = 1", "DELETE FROM t WHERE a = 1" + nul,
                                    "UPDATE t SET a = 5" + nul + " WHERE a = 1"}) {
        TovikStatus status;
        TovikSQLExecute(StringFromBytes(text.data(), (long)text.size(), kEncodingUTF8), *sql.db, &status);
        EXPECT_EQ("07000", StatusText(status).substr(0, 5)) << StatusText(status);
        EXPECT_EQ(kFilled, sql.Query(kAllRows));
    }
    const std::string query = "SELECT a FROM t" + nul + " WHERE a = 1";
    TovikStatus status;
    std::unique_ptr<TovikTempTable> result(
        TovikSQLQuery(StringFromBytes(query.data(), (long)query.size(), kEncodingUTF8), *sql.db, &status));
    EXPECT_EQ(nullptr, result.get());
    EXPECT_EQ("07000", StatusText(status).substr(0, 5)) << StatusText(status);
}

TEST(SQLStatements, InsertValuesConvertsAndFillsDefaults)
{
    SQLDatabase sql;
    ASSERT_EQ(kSuccess, sql.Exec("CREATE TABLE v (i integer, s varchar, d double, f boolean, "
                                 "dt date)"));
    const struct {
        const char* sql;
        const char* row;  // i, s, d, f, dt of the row it adds
    } cases[] = {
        {"INSERT INTO v VALUES (1, 'a', 2, TRUE, '2024-02-03')", "1,a,2,TRUE,DATE 2024-02-03"},
        // Texts that read as numbers become numbers, numbers texts.
        {"INSERT INTO v VALUES ('12', 34, '2.5', 1, DATE '1999-12-31')",
         "12,34,2.5,TRUE,DATE 1999-12-31"},
        // A column's default is its type's empty value, for a column left
        // out too.
        {"INSERT INTO v (s) VALUES ('only')", "0,only,0,FALSE,DATE "},
        {"INSERT INTO v (d, i) VALUES (DEFAULT, 6 * 7)", "42,,0,FALSE,DATE "},
        {"INSERT INTO v (s, d, f) VALUES ('a' + 'b', -1.25, FALSE)", "0,ab,-1.25,FALSE,DATE "},
        // A NULL is stored as each type reads it: 0, the text NULL, 0.0,
        // TRUE (as the text NULL) and the date 0000-00-00.
        {"INSERT INTO v VALUES (NULL, NULL, NULL, NULL, NULL)", "0,NULL,0,TRUE,DATE 0000-00-00"},
        {"INSERT INTO v DEFAULT VALUES", "0,,0,FALSE,DATE "},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(kSuccess, sql.Exec("DELETE FROM v"));
        ASSERT_EQ(kSuccess, sql.Exec(c.sql)) << c.sql;
        EXPECT_EQ(c.row, sql.Query("SELECT i, s, d, f, dt FROM v")) << c.sql;
    }
}

TEST(SQLStatements, AnExplicitRowIDIsTakenOnce)
{
    SQLDatabase sql;
    Fill(sql);
    EXPECT_EQ(kSuccess, sql.Exec("INSERT INTO t (_rowid, a) VALUES (7, 1)"));
    EXPECT_EQ("23000 Constraint violation.", sql.Exec("INSERT INTO t (_rowid, a) VALUES (7, 2)"));
    EXPECT_EQ(kSuccess, sql.Exec("INSERT INTO t (a) VALUES (3)"));
    EXPECT_EQ("1,1;2,2;7,1;8,3", sql.Query("SELECT _rowid, a FROM t ORDER BY _rowid"));
}

TEST(SQLStatements, InsertSelectCopiesRowsIntoTheTargetColumns)
{
    SQLDatabase sql;
    Fill(sql);
    ASSERT_EQ(kSuccess, sql.Exec("CREATE TABLE u (n varchar, m integer)"));
    EXPECT_EQ(kSuccess, sql.Exec("INSERT INTO u (m, n) SELECT a * 10, c FROM t"));
    EXPECT_EQ("1.5,10;0,20", sql.Query("SELECT n, m FROM u ORDER BY m"));
    // The SELECT reads the table before any row is added to it.
    EXPECT_EQ(kSuccess, sql.Exec("INSERT INTO u SELECT n, m + 1 FROM u"));
    EXPECT_EQ("10;11;20;21", sql.Query("SELECT m FROM u ORDER BY m"));
    // An empty source adds nothing and says so.
    EXPECT_EQ(kNoData, sql.Exec("INSERT INTO u SELECT b, a FROM t WHERE a > 100"));
    EXPECT_EQ("4", sql.Query("SELECT COUNT(*) FROM u"));
}

TEST(SQLStatements, DeleteRemovesTheRowsItsWhereFinds)
{
    const struct {
        const char* sql;
        const char* left;  // the values of a that remain
    } cases[] = {
        {"DELETE FROM t", ""},
        {"DELETE FROM t WHERE a = 2", "1;3"},
        {"DELETE FROM t WHERE a > 100", "1;2;3"},
        {"DELETE FROM t WHERE b = 'x' OR a = 3", "2"},
        {"DELETE FROM T WHERE T.a <> 2", "2"},
        {"delete from t where b like 'x%'", "2;3"},
    };
    for (const auto& c : cases) {
        SQLDatabase sql;
        Fill(sql);
        ASSERT_EQ(kSuccess, sql.Exec("INSERT INTO t (a, b) VALUES (3, 'z')"));
        EXPECT_EQ(kSuccess, sql.Exec(c.sql)) << c.sql;
        EXPECT_EQ(c.left, sql.Query("SELECT a FROM t ORDER BY a")) << c.sql;
    }
}

// A WHERE on a Double column finds the row equal to its bound under "<="
// and ">=", with and without an index on the column.
TEST(SQLStatements, ADoubleEqualToItsBoundIsFoundByEveryOperatorThatAdmitsIt)
{
    const struct {
        const char* where;
        const char* prices;
    } cases[] = {
        {"price >= 9.99", "9.99;12.5"}, {"price <= 9.99", "3;9.99"}, {"price > 9.99", "12.5"},
        {"price < 9.99", "3"},          {"price = 9.99", "9.99"},     {"price <> 9.99", "3;12.5"},
        {"9.99 <= price", "9.99;12.5"}, {"9.99 >= price", "3;9.99"},
    };
    for (const bool indexed : {false, true}) {
        SQLDatabase sql;
        ASSERT_EQ(kSuccess, sql.Exec("CREATE TABLE p (name varchar, price double)"));
        if (indexed)
            ASSERT_EQ(kSuccess, sql.Exec("CREATE INDEX p_price ON p (price)"));
        for (const char* insert : {"INSERT INTO p VALUES ('tea', 9.99)", "INSERT INTO p VALUES ('cake', 12.5)",
                                   "INSERT INTO p VALUES ('bun', 3.0)"})
            ASSERT_EQ(kSuccess, sql.Exec(insert));
        for (const auto& c : cases) {
            const std::string select = std::string("SELECT price FROM p WHERE ") + c.where + " ORDER BY price";
            EXPECT_EQ(c.prices, sql.Query(select.c_str())) << select << (indexed ? ", indexed" : "");
        }
    }
}

// A scan right after reopening takes each record as the table's first walk
// read it; what it reads must be what every later scan reads: with changes
// held in the transaction, after a rollback, and after a commit (a record
// moved, one deleted, one added), before and after reopening.
TEST(SQLStatements, ScansAfterReopeningReadHeldChangesRollbacksAndCommits)
{
    SQLDatabase sql;
    ASSERT_EQ(kSuccess, sql.Exec("CREATE TABLE t (k integer, v integer, s varchar)"));
    for (int k = 1; k <= 6; ++k)
        ASSERT_EQ(kSuccess, sql.Exec(("INSERT INTO t VALUES (" + std::to_string(k) + ", " + std::to_string(10 * k) +
                                      ", 'r" + std::to_string(k) + "')")
                                         .c_str()));
    ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
    const char* const kSum = "SELECT COUNT(*), SUM(v) FROM t";
    const char* const kRows = "SELECT k, v, s FROM t";
    const std::string before = "1,10,r1;2,20,r2;3,30,r3;4,40,r4;5,50,r5;6,60,r6";
    const std::string changed = "1,10,r1;2,120,r2;4,40,r4;5,50,a text that no longer fits its record;6,60,r6;7,70,r7";
    // The moved record, and the rows after it, in the order of the file.
    const std::string committed = "1,10,r1;2,120,r2;4,40,r4;6,60,r6;5,50,a text that no longer fits its record;7,70,r7";
    sql.Reopen();
    EXPECT_EQ("6,210", sql.Query(kSum));
    EXPECT_EQ(before, sql.Query(kRows));
    const char* const kChanges[] = {"UPDATE t SET v = v + 100 WHERE k = 2", "DELETE FROM t WHERE k = 3",
                                    "UPDATE t SET s = 'a text that no longer fits its record' WHERE k = 5",
                                    "INSERT INTO t VALUES (7, 70, 'r7')"};
    for (const char* change : kChanges)
        ASSERT_EQ(kSuccess, sql.Exec(change)) << change;
    EXPECT_EQ("6,350", sql.Query(kSum)) << "held";
    EXPECT_EQ(changed, sql.Query(kRows)) << "held";
    ASSERT_EQ(kSuccess, sql.Exec("ROLLBACK"));
    EXPECT_EQ("6,210", sql.Query(kSum)) << "rolled back";
    EXPECT_EQ(before, sql.Query(kRows)) << "rolled back";
    for (const char* change : kChanges)
        ASSERT_EQ(kSuccess, sql.Exec(change)) << change;
    ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
    EXPECT_EQ("6,350", sql.Query(kSum)) << "committed";
    EXPECT_EQ(committed, sql.Query(kRows)) << "committed";
    sql.Reopen();
    EXPECT_EQ("6,350", sql.Query(kSum)) << "reopened";
    EXPECT_EQ(committed, sql.Query(kRows)) << "reopened";
}

TEST(SQLStatements, SelectBindsTablesItemsAndOrder)
{
    SQLDatabase sql;
    Fill(sql);
    ASSERT_EQ(kSuccess, sql.Exec("INSERT INTO t VALUES (2, 'a', 0)"));
    ASSERT_EQ(kSuccess, sql.Exec("CREATE TABLE k (a integer, label varchar)"));
    ASSERT_EQ(kSuccess, sql.Exec("INSERT INTO k VALUES (1, 'one')"));
    ASSERT_EQ(kSuccess, sql.Exec("INSERT INTO k VALUES (2, 'two')"));
    const struct {
        const char* sql;
        const char* rows;
    } cases[] = {
        {"SELECT a, b FROM t ORDER BY a DESC, b", "2,a;2,y;1,x"},
        {"SELECT b FROM t ORDER BY a DESC, b", "a;y;x"},
        {"SELECT a AS n FROM t ORDER BY n DESC", "2;2;1"},
        {"SELECT x.b, k.label FROM t x, K WHERE x.a = k.a ORDER BY x.b", "a,two;x,one;y,two"},
        // Result columns are named as written, but "b" is the column
        // "x.b" selects.
        {"SELECT x.b FROM t x ORDER BY b DESC", "y;x;a"},
        {"SELECT DISTINCT a FROM t ORDER BY a", "1;2"},
        {"SELECT a, COUNT(*) FROM t GROUP BY a HAVING COUNT(*) > 1", "2,2"},
        {"SELECT * FROM k ORDER BY a", "1,1,one;2,2,two"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.rows, sql.Query(c.sql)) << c.sql;
}

TEST(SQLStatements, QueryReportsSourceTablesAndColumns)
{
    SQLDatabase sql;
    Fill(sql);
    ASSERT_EQ(kSuccess, sql.Exec("CREATE TABLE K (a integer, label varchar)"));
    SimpleVector<string> tableNames, columnNames;
    SimpleVector<long> columnTables;
    TovikStatus status;
    std::unique_ptr<TovikTempTable> result(
        TovikSQLQuery(string("SELECT k.*, t.b, t.a + 1 FROM k, T"), *sql.db, &status, &tableNames,
                      &columnNames, &columnTables));
    ASSERT_NE(nullptr, result);
    std::string text;
    for (unsigned long i = 0; i < tableNames.count; ++i)
        text += Str(tableNames.items[i]) + " ";
    for (unsigned long i = 0; i < columnNames.count; ++i)
        text += Str(columnNames.items[i]) + "@" + std::to_string(columnTables.items[i]) + " ";
    // Tables by their stored names, "*" with the row ID; the computed
    // column has no source.
    EXPECT_EQ("K t _rowid@0 a@0 label@0 b@1 @-1 ", text);
}

TEST(SQLStatements, SetEscapeChoosesTheEscapeCharacter)
{
    SQLDatabase sql;
    Fill(sql);
    EXPECT_EQ(kSuccess, sql.Exec("SET ESCAPE \\"));
    EXPECT_EQ("\\", Str(sql.db->escape));
    EXPECT_EQ(kSuccess, sql.Exec("INSERT INTO t (a, b) VALUES (3, 'it\\'s')"));
    EXPECT_EQ("it's", sql.Query("SELECT b FROM t WHERE a = 3"));
    EXPECT_EQ(kSuccess, sql.Exec("SET ESCAPE"));
    EXPECT_EQ(0u, sql.db->escape.Length());
    EXPECT_EQ(kSuccess, sql.Exec("INSERT INTO t (a, b) VALUES (4, 'a\\b')"));
    EXPECT_EQ("a\\b", sql.Query("SELECT b FROM t WHERE a = 4"));
}

TEST(SQLStatements, CommitKeepsAndRollbackDiscards)
{
    SQLDatabase sql;
    Fill(sql);
    EXPECT_EQ(kSuccess, sql.Exec("COMMIT"));
    EXPECT_EQ(kSuccess, sql.Exec("INSERT INTO t (a) VALUES (3)"));
    EXPECT_EQ(kSuccess, sql.Exec("DELETE FROM t WHERE a = 1"));
    EXPECT_EQ("2;3", sql.Query("SELECT a FROM t ORDER BY a"));
    EXPECT_EQ(kSuccess, sql.Exec("rollback"));
    EXPECT_EQ("1;2", sql.Query("SELECT a FROM t ORDER BY a"));

    EXPECT_EQ(kSuccess, sql.Exec("DELETE FROM t WHERE a = 1"));
    EXPECT_EQ(kSuccess, sql.Exec("commit"));
    EXPECT_EQ(kSuccess, sql.Exec("INSERT INTO t (a) VALUES (5)"));
    sql.Reopen();  // what was not committed is gone
    EXPECT_EQ("2", sql.Query("SELECT a FROM t ORDER BY a"));
}

TEST(SQLStatements, WithoutAStatusFailuresEndQuietly)
{
    SQLDatabase sql;
    Fill(sql);
    const char* statements[] = {"INSERT INTO nosuch VALUES (1)", "INSERT INTO t VALUES (1)",
                                "DELETE FROM t WHERE zz = 1", "SELEC", "SET ESCAPE 'ab'"};
    for (const char* statement : statements)
        TovikSQLExecute(string(statement), *sql.db, nullptr);
    EXPECT_EQ(nullptr, TovikSQLQuery(string("SELECT a FROM t GROUP BY NULL"), *sql.db, nullptr));
    EXPECT_EQ(kFilled, sql.Query(kAllRows));
}

}  // namespace
