#include "dbengine/sql/TovikQuery.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dbengine/QueryBuilding.h"
#include "dbengine/RowsTable.h"
#include "dbengine/ValueMaking.h"

namespace {

// The result's rows, values joined by "," and rows by ";".
std::string Rows(const TovikTempTable& result)
{
    std::string text;
    for (long r = 0; r < result.QtyRows(); ++r) {
        text += r ? ";" : "";
        for (long c = 0; c < result.QtyColumns(); ++c) {
            TovikValue value;
            result.GetValue((unsigned long)r, c, value);
            text += (c ? "," : "") + Str(value.GetString());
        }
    }
    return text;
}

std::string RunSQL(const Tables& tables, const char* sql)
{
    TovikStatus status;
    TovikQuery* query = BuildQuery(tables, sql, &status);
    EXPECT_NE(nullptr, query) << sql;
    EXPECT_EQ(kTEStateSuccess, std::string(status.State())) << sql;
    if (!query)
        return "no query";
    TovikTempTable* result = query->RunQuery();
    std::string rows = Rows(*result);
    delete result;
    delete query;
    return rows;
}

}  // namespace

TEST(TovikQuery, JoinsWhereGroupsAndOrder)
{
    // t: a text and two integers, four rows with distinct texts.
    RowsTable t("t", {{"name", kTypeString}, {"n", kTypeInteger}, {"last", kTypeInteger}});
    t.Add(1, {Text("ann"), Int(1), Int(9)});
    t.Add(2, {Text("bob"), Int(2), Int(3)});
    t.Add(3, {Text("cy"), Int(2), Int(12)});
    t.Add(4, {Text("dee"), Int(1), Int(0)});
    RowsTable empty("e", {{"x", kTypeInteger}});
    RowsTable g("g", {{"s", kTypeString}, {"u", kTypeString}, {"k", kTypeInteger}});
    g.Add(1, {Text("a"), Text("bc"), Int(256)});
    g.Add(2, {Text("A"), Text("c"), Int(1)});
    g.Add(3, {Text("b"), Text("x"), Int(256)});
    g.Add(4, {Text("ab"), Text("c"), Int(1)});
    RowsTable h("h", {{"s", kTypeString}});
    h.Add(1, {Text("B")});
    h.Add(2, {Text("a")});
    h.Add(3, {Text("b")});
    Tables tables;
    tables.all = {&t, &empty, &g, &h};

    struct Case {
        const char* sql;
        const char* rows;
    };
    const Case cases[] = {
        {"SELECT name, n FROM t", "ann,1;bob,2;cy,2;dee,1"},
        {"SELECT name FROM t WHERE last >= 9", "ann;cy"},
        // A WHERE that names no column is not decisive: rows come back last
        // first.
        {"SELECT name FROM t WHERE 1 = 1", "dee;cy;bob;ann"},
        {"SELECT COUNT(*) FROM t A, t B WHERE A.name <> B.name", "12"},
        // Partial record sets of the outer table come back last first.
        {"SELECT A.name, B.name FROM t A, t B WHERE A.n = B.n AND A.name < B.name",
         "bob,cy;ann,dee"},
        {"SELECT 1 + 2", "3"},
        {"SELECT COUNT(*) FROM e", "0"},
        {"SELECT COUNT(*) FROM e GROUP BY x", ""},
        {"SELECT COUNT(*), SUM(n), MAX(name), MIN(last) FROM t", "4,6,dee,0"},
        {"SELECT COUNT(*), SUM(last) FROM t WHERE n = 2", "2,15"},
        // GROUP BY groups and HAVING filters without an aggregate too.
        {"SELECT n FROM t GROUP BY n", "1;2"},
        {"SELECT n FROM t GROUP BY n HAVING n = 7", ""},
        {"SELECT n FROM t GROUP BY n HAVING n = 2", "2"},
        {"SELECT n, last FROM t GROUP BY n, last HAVING COUNT(*) = 1 AND n = 1", "1,0;1,9"},
        // Without GROUP BY the rows are one group, which HAVING may drop.
        {"SELECT COUNT(*) FROM t HAVING COUNT(*) > 100", ""},
        {"SELECT COUNT(*) FROM t HAVING COUNT(*) = 4", "4"},
        {"SELECT COUNT(*) FROM e HAVING COUNT(*) = 0", "0"},
        {"SELECT n, COUNT(*), SUM(last) FROM t GROUP BY n", "1,2,9;2,2,15"},
        {"SELECT n, COUNT(*) FROM t GROUP BY n HAVING SUM(last) > 10", "2,2"},
        {"SELECT DISTINCT n FROM t", "1;2"},
        {"SELECT DISTINCT s FROM g WHERE s < 'b'", "a;ab"},
        {"SELECT name FROM t ORDER BY name DESC", "dee;cy;bob;ann"},
        {"SELECT name, last FROM t ORDER BY last", "dee,0;bob,3;ann,9;cy,12"},
        {"SELECT n, name FROM t ORDER BY n, name DESC", "1,dee;1,ann;2,cy;2,bob"},
        // 'a' and 'A' meet in one group, and so do 'B' and 'b' though 'a'
        // sorts between them.
        {"SELECT COUNT(*) FROM g WHERE k = 256 OR s = 'A' GROUP BY s", "2;1"},
        {"SELECT MIN(s), COUNT(*) FROM h GROUP BY s", "a,1;B,2"},
        // Integer keys sort by their little-endian bytes: 256 before 1.
        {"SELECT k, COUNT(*) FROM g GROUP BY k", "256,2;1,2"},
        // ('a', 'bc') and ('ab', 'c') stay apart over two columns.
        {"SELECT COUNT(*) FROM g WHERE u <> 'x' GROUP BY s, u", "1;1;1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(c.rows, RunSQL(tables, c.sql));
    }
}

TEST(TovikQuery, ResultColumnsAndSourceRecordSets)
{
    RowsTable a("a", {{"x", kTypeInteger}, {"s", kTypeString}});
    a.Add(5, {Int(10), Text("p")});
    a.Add(9, {Int(20), Text("q")});
    RowsTable b("b", {{"y", kTypeDouble}});
    b.Add(2, {Dbl(0.5)});
    Tables tables;
    tables.all = {&a, &b};
    TovikQuery* query = BuildQuery(tables, "SELECT x, s AS label, y * 2 FROM a, b");
    ASSERT_NE(nullptr, query);
    // One row per pair, remembering its row IDs.
    TovikTempTable* result = query->RunQuery();
    ASSERT_EQ(3, result->QtyColumns());
    EXPECT_EQ("x", Str(result->Column(0)->name));
    EXPECT_EQ(kTypeInteger, result->Column(0)->defaultValue.GetType());
    EXPECT_EQ("label", Str(result->Column(1)->name));
    EXPECT_EQ(kTypeString, result->Column(1)->defaultValue.GetType());
    EXPECT_EQ("(y*2)", Str(result->Column(2)->name));
    EXPECT_EQ(kTypeDouble, result->Column(2)->defaultValue.GetType());
    // The outer table's partial record sets come back from the stack last
    // first.
    EXPECT_EQ("20,q,1;10,p,1", Rows(*result));
    ASSERT_NE(nullptr, result->GetSourceRecSet(1));
    EXPECT_EQ(5u, result->GetSourceRecSet(1)->rowIDs[0]);
    EXPECT_EQ(2u, result->GetSourceRecSet(1)->rowIDs[1]);
    EXPECT_EQ(nullptr, result->GetSourceRecSet(2));
    delete result;
    delete query;

    // Without FROM tables the outputs are computed once, or not at all when
    // the WHERE gives 0. An unnamed output is named by its description.
    TovikQuery unnamed;
    unnamed.outputs.push_back(new TExprConstant(Int(7)));
    result = unnamed.RunQuery();
    EXPECT_EQ("7", Str(result->Column(0)->name));
    EXPECT_EQ("7", Rows(*result));
    delete result;
    unnamed.where = new TExprCompare(new TExprConstant(Int(0)), new TExprConstant(Int(1)),
                                     kCompareEqual);
    result = unnamed.RunQuery();
    EXPECT_EQ(0, result->QtyRows());
    delete result;
}

TEST(TovikQuery, RunningAQueryAgainGivesTheSameGroups)
{
    // Aggregates gathered while the rows are read, and the rows DISTINCT has
    // kept, must start afresh on each run; left over, they would add the
    // first run's rows to the second's.
    RowsTable t("t", {{"k", kTypeString}, {"n", kTypeInteger}});
    t.Add(1, {Text("a"), Int(1)});
    t.Add(2, {Text("b"), Int(2)});
    t.Add(3, {Text("a"), Int(4)});
    Tables tables;
    tables.all = {&t};
    const char* queries[] = {
        "SELECT k, COUNT(*), SUM(n), MAX(n), AVG(n) FROM t GROUP BY k",
        "SELECT COUNT(*), SUM(n), MIN(n) FROM t",
        "SELECT k, SUM(n) FROM t GROUP BY k HAVING COUNT(*) > 1",
        "SELECT DISTINCT k FROM t",
    };
    const char* expected[] = {"a,2,5,4,2.5;b,1,2,2,2", "3,7,1", "a,5", "a;b"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(queries[i]);
        TovikQuery* query = BuildQuery(tables, queries[i]);
        ASSERT_NE(nullptr, query);
        for (int run = 0; run < 2; ++run) {
            TovikTempTable* result = query->RunQuery();
            EXPECT_EQ(expected[i], Rows(*result)) << "run " << run;
            delete result;
        }
        delete query;
    }
}

TEST(TovikQuery, RowsFoundForAChangeAreTheQuerysRowsInItsOrder)
{
    // DELETE and UPDATE take the rows a query of the one table would yield,
    // in its order, without making its result: the same rows, and the
    // reversed order of a WHERE that decides no row before it is complete.
    RowsTable t("t", {{"x", kTypeInteger}, {"s", kTypeString}});
    t.Add(5, {Int(10), Text("p")});
    t.Add(9, {Int(20), Text("q")});
    t.Add(7, {Int(30), Text("p")});
    t.Add(3, {Text("40"), Text("r")});
    Tables tables;
    tables.all = {&t};
    struct Case {
        const char* where;
        const char* rowIDs;
    };
    const Case cases[] = {
        {"x > 15", "9;7;3"},
        {"s = 'p'", "5;7"},
        {"x >= 20 AND s <> 'q'", "7;3"},
        {"1 = 1", "3;7;9;5"},
        {"0 = 1", ""},
        {"x + 0 = 10 OR s = 'r'", "5;3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const std::string sql = std::string("SELECT _rowid FROM t WHERE ") + c.where;
        std::unique_ptr<TovikQuery> query(BuildQuery(tables, sql.c_str()));
        ASSERT_NE(nullptr, query);
        std::unique_ptr<TovikTempTable> result(query->RunQuery());
        EXPECT_EQ(c.rowIDs, Rows(*result));
        SimpleVector<unsigned long> rowIDs;
        FindRowIDsWhere(nullptr, &t, query->where, rowIDs);
        std::string found;
        for (unsigned long i = 0; i < rowIDs.count; ++i)
            found += (i ? ";" : "") + std::to_string(rowIDs.items[i]);
        EXPECT_EQ(c.rowIDs, found);
    }
}
