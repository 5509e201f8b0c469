// Finding rows through a lookup of a column's Integer values: the lookup
// itself (ranges, row order, values that are not Integers), and queries
// that use one giving exactly the rows, in exactly the order, of the same
// query testing every row.
#include <gtest/gtest.h>
#include <limits.h>

#include <random>
#include <string>
#include <vector>

#include "dbengine/RowsTable.h"
#include "dbengine/SQLTesting.h"
#include "dbengine/storage/TovikKeyLookup.h"

namespace {

std::string Found(const TovikKeyLookup& lookup, const TovikKeyRange& range)
{
    SimpleVector<unsigned long> rowIDs;
    lookup.FindRows(range, rowIDs);
    std::string text;
    for (unsigned long i = 0; i < rowIDs.count; ++i)
        text += (i ? " " : "") + std::to_string(rowIDs.items[i]);
    return text;
}

TEST(KeyLookup, FindsTheRangeAndEveryOtherValueInTheTablesRowOrder)
{
    // Row IDs out of order, equal values, extreme values, and values that
    // are not Integers (a NULL of no type, a text, a Double).
    RowsTable table("t", {{"k", kTypeInteger}});
    table.Add(9, {Int(5)});
    table.Add(2, {Int(LONG_MIN)});
    table.Add(7, {Null()});
    table.Add(4, {Int(5)});
    table.Add(1, {Text("5")});
    table.Add(8, {Int(-3)});
    table.Add(3, {Int(LONG_MAX)});
    table.Add(6, {Dbl(5.0)});
    TovikKeyLookup lookup(table, 1);
    EXPECT_EQ(1, lookup.ColumnNumber());

    struct Case {
        const char* name;
        TovikKeyRange range;
        const char* rows;
    };
    std::vector<Case> cases;
    auto add = [&cases](const char* name, void (*narrow)(TovikKeyRange&), const char* rows) {
        TovikKeyRange range;
        narrow(range);
        cases.push_back(Case{name, range, rows});
    };
    add("all", [](TovikKeyRange&) {}, "9 2 7 4 1 8 3 6");
    add("= 5", [](TovikKeyRange& r) { r.EqualTo(5); }, "9 7 4 1 6");
    add("= 6", [](TovikKeyRange& r) { r.EqualTo(6); }, "7 1 6");
    add("< 5", [](TovikKeyRange& r) { r.Below(5); }, "2 7 1 8 6");
    add("<= 5", [](TovikKeyRange& r) { r.AtMost(5); }, "9 2 7 4 1 8 6");
    add("> -3", [](TovikKeyRange& r) { r.Above(-3); }, "9 7 4 1 3 6");
    add(">= -3 and < 5", [](TovikKeyRange& r) { r.AtLeast(-3); r.Below(5); }, "7 1 8 6");
    add("< smallest", [](TovikKeyRange& r) { r.Below(LONG_MIN); }, "7 1 6");
    add("> largest", [](TovikKeyRange& r) { r.Above(LONG_MAX); }, "7 1 6");
    add("<= smallest", [](TovikKeyRange& r) { r.AtMost(LONG_MIN); }, "2 7 1 6");
    add(">= largest", [](TovikKeyRange& r) { r.AtLeast(LONG_MAX); }, "7 1 3 6");
    add("> largest then >= 0", [](TovikKeyRange& r) { r.Above(LONG_MAX); r.AtLeast(0); }, "7 1 6");
    add("= 5 and = 6", [](TovikKeyRange& r) { r.EqualTo(5); r.EqualTo(6); }, "7 1 6");
    for (const Case& c : cases)
        EXPECT_EQ(c.rows, Found(lookup, c.range)) << c.name;
}

// Two tables made by the same statements, one with an index on k: the
// indexed one finds rows through its lookup, the other tests every row.
// (Every row gives k: a NULL Integer that was never committed reads as NULL
// from an index but as 0 from the record file, which keeps no NULL flag for
// typed values, so the twins would differ in their values.)
// Their stored order differs from the row-ID order (a committed update
// moves a record), and pending inserts, updates and deletes are mixed in.
void FillTwins(SQLDatabase& sql)
{
    ASSERT_EQ(kSuccess, sql.Exec("CREATE INDEX ti ON t (k)"));
    // Each statement runs on t, then on u ("@" is the table's name).
    auto run = [&sql](std::string statement) {
        for (const char* name : {"t", "u"}) {
            std::string text = statement;
            for (size_t at; (at = text.find('@')) != std::string::npos;)
                text.replace(at, 1, name);
            ASSERT_EQ(kSuccess, sql.Exec(text.c_str())) << text;
        }
    };
    for (int i = 0; i < 40; ++i)
        run("INSERT INTO @ (k, v) VALUES (" + std::to_string((i * 17) % 23 - 8) + ", 'r" + std::to_string(i) + "')");
    run("INSERT INTO @ (k, v) VALUES (0, 'no k')");
    run("INSERT INTO @ (k, v) VALUES (2147483647, 'max')");
    run("INSERT INTO @ (k, v) VALUES (-2147483647, 'min')");
    ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
    run("UPDATE @ SET v = 'a much longer text than before, so the record moves' WHERE k = 3");
    ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
    run("INSERT INTO @ (k, v) VALUES (3, 'pending')");
    run("UPDATE @ SET k = 100 WHERE v = 'r5'");
    run("UPDATE @ SET k = 3 WHERE v = 'r6'");
    run("DELETE FROM @ WHERE v = 'r7' OR v = 'r8'");
}

TEST(KeyLookup, QueriesThroughAnIndexGiveTheRowsAndOrderOfTestingEveryRow)
{
    SQLDatabase sql;
    ASSERT_EQ(kSuccess, sql.Exec("CREATE TABLE t (k integer, v varchar)"));
    ASSERT_EQ(kSuccess, sql.Exec("CREATE TABLE u (k integer, v varchar)"));
    FillTwins(sql);
    const char* conditions[] = {
        "k = 3",
        "3 = k",
        "k = 100",
        "k = 0",
        "k = 99",
        "k < 0",
        "0 > k",
        "k <= -5 OR k = 3",
        "k >= -2 AND k < 4",
        "-2 <= k AND 4 > k AND v <> 'r1'",
        "k > 2147483646",
        "k >= 2147483647",
        "k < -2147483646",
        "k >= 5 AND k < 5",
        "k = 3 AND k = 4",
        "k = 3.0",
        "k < 2.5",
        "k = '3'",
        "k <> 3",
        "k = 3 AND v LIKE 'r%'",
        "v = 'no k'",
        "_rowid > 20 AND k < 2",
    };
    for (const char* condition : conditions) {
        const std::string indexed = std::string("SELECT _rowid, k, v FROM t WHERE ") + condition;
        const std::string plain = std::string("SELECT _rowid, k, v FROM u WHERE ") + condition;
        std::string indexedStatus, plainStatus;
        const std::string rows = sql.Query(indexed.c_str(), &indexedStatus);
        EXPECT_EQ(sql.Query(plain.c_str(), &plainStatus), rows) << condition;
        EXPECT_EQ(plainStatus, indexedStatus) << condition;
    }
    // The lookup follows every change: the same queries after more of them.
    ASSERT_EQ(kSuccess, sql.Exec("DELETE FROM t WHERE k = 3"));
    ASSERT_EQ(kSuccess, sql.Exec("DELETE FROM u WHERE k = 3"));
    ASSERT_EQ(kSuccess, sql.Exec("ROLLBACK"));
    for (const char* condition : {"k = 3", "k = 100", "k >= -2 AND k < 4"}) {
        const std::string indexed = std::string("SELECT _rowid, k, v FROM t WHERE ") + condition;
        const std::string plain = std::string("SELECT _rowid, k, v FROM u WHERE ") + condition;
        EXPECT_EQ(sql.Query(plain.c_str()), sql.Query(indexed.c_str())) << condition << " after ROLLBACK";
    }
    // UPDATE and DELETE find their rows the same way.
    ASSERT_EQ(kSuccess, sql.Exec("UPDATE t SET v = v + '!' WHERE k >= 0 AND k <= 4"));
    ASSERT_EQ(kSuccess, sql.Exec("UPDATE u SET v = v + '!' WHERE k >= 0 AND k <= 4"));
    ASSERT_EQ(kSuccess, sql.Exec("DELETE FROM t WHERE k < -4"));
    ASSERT_EQ(kSuccess, sql.Exec("DELETE FROM u WHERE k < -4"));
    EXPECT_EQ(sql.Query("SELECT _rowid, k, v FROM u"), sql.Query("SELECT _rowid, k, v FROM t"));
}

// A table opened again finds the rows of its first query on an indexed
// column in the index file, and makes its lookup only when asked again:
// both give what testing every row gives, records moved by a commit and
// extreme values included.
TEST(KeyLookup, AfterReopeningQueriesGiveTheRowsAndOrderOfTestingEveryRow)
{
    SQLDatabase sql;
    ASSERT_EQ(kSuccess, sql.Exec("CREATE TABLE t (k integer, v varchar)"));
    ASSERT_EQ(kSuccess, sql.Exec("CREATE TABLE u (k integer, v varchar)"));
    FillTwins(sql);
    ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
    for (const char* name : {"t", "u"}) {
        const std::string move = std::string("UPDATE ") + name + " SET v = v + ' and moved along' WHERE k = -1";
        ASSERT_EQ(kSuccess, sql.Exec(move.c_str()));
    }
    ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
    for (const char* condition :
         {"k = 3", "k = -1", "k = 42", "k >= -2 AND k < 4", "k > 2147483646", "k <= -5 OR k = 3", "k = 3.0"}) {
        const std::string plain = sql.Query((std::string("SELECT _rowid, k, v FROM u WHERE ") + condition).c_str());
        sql.Reopen();
        for (int ask = 0; ask < 3; ++ask)
            EXPECT_EQ(plain, sql.Query((std::string("SELECT _rowid, k, v FROM t WHERE ") + condition).c_str()))
                << condition << ", asked " << ask + 1 << " times";
    }
    // A change after opening works on the index entries read from the file.
    sql.Reopen();
    for (const char* name : {"t", "u"}) {
        ASSERT_EQ(kSuccess, sql.Exec((std::string("UPDATE ") + name + " SET k = k + 1 WHERE k < 0").c_str()));
        ASSERT_EQ(kSuccess, sql.Exec((std::string("DELETE FROM ") + name + " WHERE k = 3").c_str()));
    }
    ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
    sql.Reopen();
    for (const char* condition : {"k = 0", "k = 3", "k >= -2 AND k < 4"})
        EXPECT_EQ(sql.Query((std::string("SELECT _rowid, k, v FROM u WHERE ") + condition).c_str()),
                  sql.Query((std::string("SELECT _rowid, k, v FROM t WHERE ") + condition).c_str()))
            << condition << " after the changes";
    // Changes right after opening, not committed: searches of the index
    // file hand out the changed rows too, and the lookup made after many of
    // them starts from the entries read and the changes.
    sql.Reopen();
    for (const char* name : {"t", "u"}) {
        for (std::string change : {"UPDATE @ SET k = k + 50 WHERE k = 4", "INSERT INTO @ (k, v) VALUES (4, 'fresh')",
                                   "DELETE FROM @ WHERE k = -2", "UPDATE @ SET v = 'changed' WHERE k = 0"}) {
            change.replace(change.find('@'), 1, name);
            ASSERT_EQ(kSuccess, sql.Exec(change.c_str())) << change;
        }
    }
    for (int ask = 0; ask < 20; ++ask)
        for (const char* condition : {"k = 4", "k = 54", "k = -2", "k >= -2 AND k < 4"})
            EXPECT_EQ(sql.Query((std::string("SELECT _rowid, k, v FROM u WHERE ") + condition).c_str()),
                      sql.Query((std::string("SELECT _rowid, k, v FROM t WHERE ") + condition).c_str()))
                << condition << ", asked " << ask + 1 << " times after changes";
}

TEST(KeyLookup, JoinsThroughALookupGiveTheRowsAndOrderOfNestedLoops)
{
    // An equality with another table's column finds the inner rows through
    // a lookup made for the query; "+ 0" hides the column, so every pair is
    // tested instead.
    SQLDatabase sql;
    ASSERT_EQ(kSuccess, sql.Exec("CREATE TABLE a (x integer, s varchar)"));
    ASSERT_EQ(kSuccess, sql.Exec("CREATE TABLE b (y integer, s varchar, d double)"));
    for (int i = 0; i < 30; ++i) {
        const std::string a = "INSERT INTO a VALUES (" + std::to_string(i % 7) + ", 's" + std::to_string(i % 4) + "')";
        const std::string b = "INSERT INTO b VALUES (" + std::to_string((i * 5) % 9) + ", 's" +
                              std::to_string(i % 3) + "', " + std::to_string(i % 5) + ".0)";
        ASSERT_EQ(kSuccess, sql.Exec(a.c_str()));
        ASSERT_EQ(kSuccess, sql.Exec(b.c_str()));
    }
    ASSERT_EQ(kSuccess, sql.Exec("INSERT INTO b (s) VALUES ('no y')"));
    ASSERT_EQ(kSuccess, sql.Exec("INSERT INTO a (s) VALUES ('no x')"));
    const std::pair<const char*, const char*> pairs[] = {
        {"a.x = b.y", "a.x + 0 = b.y"},
        {"b.y = a.x", "b.y = a.x + 0"},
        {"a.x = b.y AND b.y < 3", "a.x + 0 = b.y AND b.y + 0 < 3"},
        {"a.x < b.y", "a.x + 0 < b.y"},
        {"a.x >= b.y AND a.x <= b.y + 1", "a.x + 0 >= b.y AND a.x + 0 <= b.y + 1"},
        {"a.x = b.d", "a.x + 0 = b.d"},
        {"a.s = b.s AND a.x = b.y", "a.s = b.s AND a.x + 0 = b.y"},
    };
    for (const auto& pair : pairs) {
        for (const char* select : {"SELECT a._rowid, b._rowid, a.x, b.y FROM a, b WHERE ",
                                   "SELECT b._rowid, a._rowid FROM b, a WHERE ",
                                   "SELECT COUNT(*), SUM(b.y) FROM a, b WHERE "}) {
            const std::string looked = select + std::string(pair.first);
            const std::string tested = select + std::string(pair.second);
            EXPECT_EQ(sql.Query(tested.c_str()), sql.Query(looked.c_str())) << looked;
        }
    }
}

// A table's own lookup, once made, follows every change instead of being
// made again: twin tables take the same random statements (inserts, also
// of a row ID deleted before, updates of the key and of other columns,
// deletes, commits that move records, rollbacks), and after each one the
// same queries, each asked twice so that the second finds the lookup made,
// give the same rows in the same order on both.
TEST(KeyLookup, AKeptLookupFollowsEveryChangeAsTestingEveryRowWould)
{
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SQLDatabase sql;
        ASSERT_EQ(kSuccess, sql.Exec("CREATE TABLE t (k integer, v varchar)"));
        ASSERT_EQ(kSuccess, sql.Exec("CREATE TABLE u (k integer, v varchar)"));
        ASSERT_EQ(kSuccess, sql.Exec("CREATE INDEX ti ON t (k)"));
        std::mt19937 random(seed);
        auto number = [&random](int below) { return std::to_string((int)(random() % below)); };
        for (int step = 0; step < 150; ++step) {
            std::string statement;
            switch (random() % 10) {
            case 0:
            case 1:
            case 2:
                statement = "INSERT INTO @ (k, v) VALUES (" + number(20) + ", 'r" + number(1000) + "')";
                break;
            case 3:
                statement = "INSERT INTO @ (_rowid, k, v) VALUES (" + number(40) + ", " + number(20) + ", 'again')";
                break;
            case 4:
                statement = "UPDATE @ SET k = " + number(20) + " WHERE k = " + number(20);
                break;
            case 5:
                statement = "UPDATE @ SET v = '" + std::string(random() % 60, 'x') + "' WHERE k = " + number(20);
                break;
            case 6:
                statement = "DELETE FROM @ WHERE k = " + number(20);
                break;
            case 7:
            case 8:
                statement = "COMMIT";
                break;
            default:
                statement = random() % 3 == 0 ? "ROLLBACK" : "UPDATE @ SET k = " + number(20) + " WHERE _rowid = " + number(40);
                break;
            }
            // Now and then the database is opened again, losing what is
            // pending on both, and the indexes wait in their files.
            if (step % 30 == 29) {
                sql.Reopen();
            } else if (statement == "COMMIT" || statement == "ROLLBACK") {
                ASSERT_EQ(kSuccess, sql.Exec(statement.c_str()));
            } else {
                for (const char* name : {"t", "u"}) {
                    std::string text = statement;
                    text.replace(text.find('@'), 1, name);
                    sql.Exec(text.c_str());
                }
            }
            const std::string low = number(20);
            for (const std::string condition : {"k = " + low, "k >= " + low + " AND k < " + number(25)}) {
                const std::string plain = sql.Query(("SELECT _rowid, k, v FROM u WHERE " + condition).c_str());
                for (int ask = 0; ask < 2; ++ask)
                    ASSERT_EQ(plain, sql.Query(("SELECT _rowid, k, v FROM t WHERE " + condition).c_str()))
                        << "step " << step << " after " << statement << ": " << condition;
            }
        }
    }
}

}  // namespace

