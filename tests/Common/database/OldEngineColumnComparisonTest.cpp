// A WHERE comparison of two columns over the older built-in database:
// SELECT keeps exactly the rows that pass it, under AND and OR, as UPDATE
// and DELETE change exactly those rows, comparing as the engine compares
// (numbers as numbers, every digit of a double, texts byte by byte, NULL
// passing nothing). A SELECT once dropped such a comparison and gave every
// row; in a join, a comparison with a column named without its table, or
// an OR over two tables, was dropped as well, and an outer row's double
// compared by two decimals, its NULL as the empty text.
#include "OldEngineFixture.h"

namespace {

class OldEngineColumnComparison : public OldEngine {
protected:
    void SetUp() override
    {
        OldEngine::SetUp();
        ASSERT_EQ("0 ", Exec("CREATE TABLE p (id integer, a integer, b integer, f double, g double, s varchar, "
                             "t varchar, h varchar, nt varchar, PRIMARY KEY (id))"));
        // nt: texts, some of them numbers.
        for (const char* row : {"(1, 1, 1, 1, 1.5, 'x', 'x', '1.0')", "(2, 2, 3, 2, 2, 'a', 'b', '10')",
                                "(3, 10, 9, 1.234, 1.23, 'b', 'a', '9')", "(4, 4, NULL, NULL, 4, NULL, 'z', NULL)",
                                "(5, 5, 5, 5.5, 5.5, 'B', 'b', 'abc')", "(6, 3, 6, 6, -6, 'ab', 'abc', '')"})
            ASSERT_EQ("0 ", Exec(std::string("INSERT INTO p (id, a, b, f, g, s, t, nt) VALUES ") + row));
        ASSERT_EQ("0 ", Exec("CREATE TABLE q (qid integer, c integer, w varchar, qn varchar)"));
        for (const char* row : {"(1, 1, 'x', '1')", "(2, 5, 'A', '05')", "(5, 5, 'b', 'x')", "(6, 0, 'AB', NULL)"})
            ASSERT_EQ("0 ", Exec(std::string("INSERT INTO q (qid, c, w, qn) VALUES ") + row));
        ASSERT_EQ("0 ", Exec("COMMIT"));
    }
    void TearDown() override
    {
        gJoinLookupBudget = kJoinLookupBudget;
        OldEngine::TearDown();
    }
};

const Rows kAll = {"1", "2", "3", "4", "5", "6"};

Rows Without(const Rows& ids)
{
    Rows out;
    for (const std::string& id : kAll)
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) out.push_back(id);
    return out;
}

TEST_F(OldEngineColumnComparison, SelectUpdateAndDeleteKeepTheRowsThatPass)
{
    struct Case {
        const char* where;
        Rows ids;
    };
    const Case cases[] = {
        {"a = b", {"1", "5"}},
        {"a <> b", {"2", "3", "6"}},
        {"a < b", {"2", "6"}},
        {"a <= b", {"1", "2", "5", "6"}},
        // 10 > 9 as numbers, not as texts.
        {"a > b", {"3"}},
        {"a >= b", {"1", "3", "5"}},
        {"b < a", {"3"}},
        {"id = b", {"1", "5", "6"}},
        {"id = a", {"1", "2", "4", "5"}},
        {"p.a = p.b", {"1", "5"}},
        // Every digit of a double counts: 1.234 is not 1.23.
        {"f = g", {"2", "5"}},
        {"g = f", {"2", "5"}},
        {"f < g", {"1"}},
        {"f > g", {"3", "6"}},
        {"a = f", {"1", "2"}},
        {"f = a", {"1", "2"}},
        {"s = t", {"1"}},
        {"s < t", {"2", "5", "6"}},
        {"s > t", {"3"}},
        {"LOWER(s) = t", {"1", "5"}},
        {"a = b AND id > 1", {"5"}},
        {"id = 9 OR a = b", {"1", "5"}},
        {"a = b OR b = id", {"1", "5", "6"}},
        {"a = 4 OR a = b", {"1", "4", "5"}},
        {"a < b AND s < t", {"2", "6"}},
        {"s IS NULL OR a > b", {"3", "4"}},
        {"id > 1 AND a <> b OR f = g", {"2", "3", "5", "6"}},
        // A number and a text: the text read as a number (10 > 9, not
        // "10" < "9"), one that is no number after every number, whichever
        // side each stands on.
        {"a = nt", {"1"}},
        {"nt = a", {"1"}},
        {"a < nt", {"2", "5", "6"}},
        {"nt > a", {"2", "5", "6"}},
        {"a > nt", {"3"}},
        {"nt < a", {"3"}},
        {"a <> nt", {"2", "3", "5", "6"}},
        {"nt <> a", {"2", "3", "5", "6"}},
        {"nt >= f", {"1", "2", "3", "5", "6"}},
        {"f <= nt", {"1", "2", "3", "5", "6"}},
        {"UPPER(nt) > b", {"2", "5", "6"}},
    };
    for (const Case& c : cases) {
        const std::string where = c.where;
        EXPECT_EQ(c.ids, Query("SELECT id FROM p WHERE " + where)) << where;
        EXPECT_EQ((Rows{std::to_string(c.ids.size())}), Query("SELECT COUNT(*) FROM p WHERE " + where)) << where;
        ASSERT_EQ("0 ", Exec("UPDATE p SET h = 'hit' WHERE " + where)) << where;
        EXPECT_EQ(c.ids, Query("SELECT id FROM p WHERE h = 'hit'")) << where;
        ASSERT_EQ("0 ", Exec("ROLLBACK"));
        ASSERT_EQ("0 ", Exec("DELETE FROM p WHERE " + where)) << where;
        EXPECT_EQ(Without(c.ids), Query("SELECT id FROM p")) << where;
        ASSERT_EQ("0 ", Exec("ROLLBACK"));
    }
    EXPECT_EQ((Rows{"3", "6", "2"}), Query("SELECT id FROM p WHERE a <> b ORDER BY a DESC"));
    EXPECT_EQ((Rows{"1|1", "5|1"}), Query("SELECT a, COUNT(*) FROM p WHERE a = b GROUP BY a"));
}

// In a join: a comparison of two columns of one table, a column named
// without its table on the right, an OR over two tables, and a function of
// the outer table's column compared with the inner one's; with the inner
// table looked up by its join column, and opened for every outer row.
TEST_F(OldEngineColumnComparison, JoinsKeepTheCombinationsThatPass)
{
    struct Case {
        const char* sql;
        Rows rows;
    };
    const Case cases[] = {
        {"SELECT x.id, y.id FROM p x, p y WHERE x.id = y.id AND x.a = x.b", {"1|1", "5|5"}},
        {"SELECT x.id, y.id FROM p x, p y WHERE x.id = y.id AND y.a < y.b", {"2|2", "6|6"}},
        {"SELECT x.id, y.id FROM p x, p y WHERE y.id = x.id AND y.f = y.g OR x.s = x.t",
         {"1|1", "2|2", "5|5"}},
        {"SELECT x.id, y.id FROM p x, p y WHERE x.a = y.b AND x.a <> x.b", {"6|2"}},
        {"SELECT x.id, y.c FROM p x, q y WHERE x.id = qid", {"1|1", "2|5", "5|5", "6|0"}},
        {"SELECT x.id, y.c FROM p x, q y WHERE qid = x.id AND c = b", {"1|1", "5|5"}},
        {"SELECT x.id, y.c FROM p x, q y WHERE qid = x.id AND c = 5 OR x.a = 10", {"2|5", "5|5"}},
        {"SELECT x.id, y.c FROM p x, q y WHERE x.id = y.qid AND y.c < x.a", {"6|0"}},
        {"SELECT id, c FROM q, p WHERE qid = id AND LOWER(s) = t", {"1|1", "5|5"}},
        // The function goes with its own column, of the outer table.
        {"SELECT x.id, y.qid FROM p x, q y WHERE UPPER(s) = y.w", {"2|2", "6|6"}},
        // The value of the outer table's column as the engine compares it:
        // every digit of a double, and NULL equal to nothing (not 0).
        {"SELECT x.id, y.id FROM p x, p y WHERE x.f = y.g", {"2|2", "5|5"}},
        {"SELECT x.id, y.qid FROM p x, q y WHERE x.b = y.c", {"1|1", "5|2", "5|5"}},
        {"SELECT x.id, y.qid FROM p x, q y WHERE x.id = 4 AND x.b = y.c OR y.qid = 1", {"4|1"}},
        {"SELECT x.id FROM p x, p y WHERE x.id = a", {"none: 205 Ambiguous column reference: a"}},
        // The inner table's text column and the outer table's number: the
        // text read as a number ("05" is 5) whichever side it stands on,
        // as the same comparison of two columns of one row reads it.
        {"SELECT x.id, y.qid FROM p x, q y WHERE y.qn = x.a", {"1|1", "5|2"}},
        {"SELECT x.id, y.qid FROM p x, q y WHERE x.a = y.qn", {"1|1", "5|2"}},
        {"SELECT x.id, y.qid FROM p x, q y WHERE y.qn > x.a AND x.id = 2", {"2|2", "2|5"}},
        {"SELECT x.id, y.qid FROM p x, q y WHERE x.id = 2 AND x.a < y.qn", {"2|2", "2|5"}},
        {"SELECT y.qid, x.id FROM q y, p x WHERE x.a = y.qn", {"1|1", "2|5"}},
        {"SELECT y.qid, x.id FROM q y, p x WHERE y.qn < x.a AND y.qid = 1", {"1|2", "1|3", "1|4", "1|5", "1|6"}},
    };
    for (long budget : {(long)kJoinLookupBudget, 0L}) {
        gJoinLookupBudget = budget;
        for (const Case& c : cases) {
            Rows rows = Query(c.sql);
            std::sort(rows.begin(), rows.end());
            EXPECT_EQ(c.rows, rows) << c.sql << " (lookup budget " << budget << ")";
        }
    }
}

}  // namespace
