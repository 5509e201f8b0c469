// Database.SQLSelect for an engine without SQL of its own: parsing and
// validating the SELECT with its errors, the constraint trees each table of
// a join receives, ordering, and aggregates with and without GROUP BY.
#include "TableEngine.h"

#include "Common/database/DatabaseShutdownContext.h"
#include "Common/database/EngineValues.h"
#include "Common/database/RuntimeSQLCursors.h"

#include <gtest/gtest.h>

#include <math.h>

namespace {

using fake::Integer;
using fake::Null;
using fake::Text;

// Statements run over real rows held by the table engine, which also logs how it opens, updates
// and deletes. The tables are small enough to work out each expected result by hand, so changing a
// row here changes expectations in many tests.
class RuntimeSelect : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before any table is added or statement run, and taken back in TearDown, so the
        // global does not point to an engine that has been destroyed.
        tables::Current() = &engine;
        // The texts of x hold a repeated "a" and both "b" and "B", and y, z and dept repeat values
        // too. Ordering, grouping and letter case thus each have ties to settle.
        engine.Add("t", {"id", "x", "y", "z", "dept"}, {3, 5, 3, 3, 5},
                   {{Integer(1), Text("b"), Integer(2), Integer(7), Text("red")},
                    {Integer(2), Text("a"), Integer(1), Integer(9), Text("blue")},
                    {Integer(3), Text("c"), Integer(1), Integer(7), Text("red")},
                    {Integer(4), Text("B"), Integer(3), Integer(8), Text("green")},
                    {Integer(5), Text("a"), Integer(2), Integer(9), Text("red")}});
        // The ids match b.aid for 1 and 3 but not for 2, so a join drops one row of this table.
        engine.Add("a", {"id", "n", "y"}, {3, 3, 3},
                   {{Integer(1), Integer(10), Integer(100)}, {Integer(2), Integer(20), Integer(200)},
                    {Integer(3), Integer(30), Integer(300)}});
        // Row 1 of a has two partners here and row 3 has one. The values of x are those of a.y in
        // another order, which gives a second way to join the tables.
        engine.Add("b", {"id", "aid", "m", "x"}, {3, 3, 3, 3},
                   {{Integer(7), Integer(1), Integer(15), Integer(200)},
                    {Integer(8), Integer(1), Integer(5), Integer(100)},
                    {Integer(9), Integer(3), Integer(40), Integer(300)}});
        engine.Add("empty", {"id", "v"}, {3, 3}, {});
        database.object = engine.NewDatabase();
    }
    void TearDown() override
    {
        // The shutdown context goes while the engine is still the current one; the global is
        // cleared afterwards.
        delete getDBShutdownContext();
        tables::Current() = nullptr;
    }

    RuntimeObject* Select(const std::string& sql)
    {
        // Emptied before the statement, so that a following TakeLog shows what this statement
        // alone made the engine do.
        engine.TakeLog();
        return databaseSQLSelect(database.db(), S(sql.c_str()));
    }
    std::string Error()
    {
        return std::to_string(databaseErrorCodeGetter(database.db(), 0)) + " " +
               Take(databaseErrorStringGetter(database.db(), 0));
    }
    // Column names, then every row, values as StringValue gives them.
    std::vector<std::string> Dump(const std::string& sql)
    {
        Held rs(Select(sql));
        // A failed select becomes a single line with its error, so a mismatch in a table of cases
        // shows the reason at once.
        if (!rs.object) return {"none: " + Error()};
        DatabaseCursorObject* cursor = rs.rs();
        std::vector<std::string> out;
        std::string names;
        for (int32_t i = 0; i < cursorFieldCount(cursor, 0); ++i)
            names += (i ? "|" : "") + fake::Text(CursorColumnName(cursor, i).GetStringStorage());
        // The names come first even when no row follows, so an empty result still shows its
        // columns. Nameless columns leave just the bars: four of them give "|||".
        out.push_back(names);
        // The guard ends the loop after 1000 rows, so a cursor that fails to reach EOF gives a
        // wrong result instead of a test that hangs.
        for (int guard = 0; !cursorEOFGetter(cursor, 0) && guard < 1000; ++guard, cursorMoveNext(cursor)) {
            std::string row;
            for (int32_t i = 0; i < cursorFieldCount(cursor, 0); ++i)
                row += (i ? "|" : "") + fake::Text(CursorValueText(cursor, i).GetStringStorage());
            out.push_back(row);
        }
        return out;
    }

    // Declared before the Database and therefore destroyed after it, so the engine is still there
    // when the Database's reference is released.
    tables::Engine engine;
    Held database;
};

TEST_F(RuntimeSelect, RefusesWhatItCannotReadWithTheErrorOfThatStep)
{
    struct Case {
        const char* sql;
        const char* error;
    };
    // Built up to 33 order columns, one here and 32 in the loop. The string must live as long as
    // the table below, which keeps a pointer into it.
    std::string keys = "SELECT x FROM t ORDER BY 1";
    for (int i = 0; i < 32; ++i) keys += ", 1";
    // The code tells the kind of failure. In these cases an unknown table gives 202, an ambiguous
    // name 205 and an unknown column 206, while 200 and 201 cover statements that cannot be read
    // or run as written. ORDER BY numbers count the selected columns from 1, so 0 and 2 are both
    // refused for a single column. A bad first ORDER BY item and a bad later one have different
    // messages.
    const Case cases[] = {
        {"update t", "200 Expected 'SELECT'"},
        {"SELECT 1x FROM t", "201 Invalid column/table name"},
        {"SELECT t.1 FROM t", "201 Invalid column name"},
        {"SELECT count(x) FROM t", "201 Only COUNT(*) supported"},
        {"SELECT foo(x) FROM t", "201 Unsupported SELECT function"},
        {"SELECT min(1) FROM t", "201 Invalid column/table name"},
        {"SELECT min(t.1) FROM t", "201 Invalid column name"},
        {"SELECT count(* FROM t", "200 Expected ')'"},
        {"SELECT DISTINCT x FROM t", "200 Expecting ','"},
        {"SELECT x FROM t 1a", "201 Invalid table name"},
        {"SELECT x FROM t a b", "200 Expecting ','"},
        {"SELECT x FROM t ORDER x", "200 Expecting 'BY'"},
        {"SELECT x FROM t ORDER BY 'q'", "201 Invalid ORDER BY column"},
        {"SELECT x FROM t ORDER BY x, 'q'", "201 Invalid column index"},
        {"SELECT x FROM t ORDER BY x GROUP BY x", "201 ORDER BY can't be used in conjunction with GROUP BY"},
        {"SELECT x FROM t GROUP x", "200 Expecting 'BY'"},
        {"SELECT x FROM t GROUP BY 'q'", "201 Invalid GROUP BY column"},
        {"SELECT x FROM t GROUP BY x, y", "201 Only single GROUP BY columns currently supported"},
        {"SELECT x FROM nosuch", "202 Invalid table nosuch"},
        {"SELECT * FROM a, b", "205 Ambiguous column reference: id"},
        {"SELECT x FROM t WHERE nosuch = 1", "206 Unknown column: nosuch"},
        {"SELECT x FROM t WHERE x LIKE abc", "201 Quotes expected after LIKE operation"},
        {"SELECT nosuch FROM t", "206 Unknown column: nosuch"},
        {"SELECT t.nosuch FROM t", "206 Unknown column: t.nosuch"},
        // An ORDER BY or GROUP BY that cannot be honoured, and anything the
        // statement does not read, are errors, never rows as a success.
        {"SELECT x FROM t ORDER BY nosuch", "206 Unknown column: nosuch"},
        {"SELECT x FROM t ORDER BY x, t.nosuch DESC", "206 Unknown column: t.nosuch"},
        {"SELECT x FROM t ORDER BY t.", "201 Invalid ORDER BY column"},
        {"SELECT x FROM t GROUP BY nosuch", "206 Unknown column: nosuch"},
        {"SELECT x FROM t ORDER BY 0", "201 Invalid ORDER BY column"},
        {"SELECT x FROM t ORDER BY 2", "201 Invalid ORDER BY column"},
        {"SELECT x FROM t ORDER BY x, 99999999999", "201 Invalid column index"},
        {"SELECT x FROM t GROUP BY x ORDER BY x", "201 ORDER BY can't be used in conjunction with GROUP BY"},
        {"SELECT x FROM t WHERE y = 1 HAVING z", "200 Unexpected HAVING"},
        {"SELECT x FROM t GROUP BY x HAVING z", "200 Unexpected HAVING"},
        {"SELECT x FROM t ORDER BY x DESC ASC", "200 Unexpected ASC"},
        {"SELECT x FROM t WHERE y = 1 + 1", "200 Unexpected +"},
        {"SELECT x FROM t WHERE y = 1; SELECT x FROM t", "200 Only one statement can be run at a time"},
        {keys.c_str(), "201 Too many ORDER BY columns"},
        // A word of the grammar is never a table, an alias or a column
        // (FROM t AND read as t called AND, FROM t SET WHERE as t called SET).
        {"SELECT x FROM t AND", "200 Unexpected AND"},
        {"SELECT x FROM t SET WHERE y = 1", "200 Unexpected SET"},
        {"SELECT * x FROM t", "200 Expecting ','"},
        {"SELECT x, y WHERE FROM t", "200 Expecting ','"},
        {"SELECT from FROM t", "200 Unexpected from"},
        {"SELECT x FROM where", "200 Unexpected where"},
        {"SELECT t.order FROM t", "200 Unexpected order"},
        {"SELECT MAX(desc) FROM t", "200 Unexpected desc"},
        {"SELECT x FROM t WHERE x = like", "200 Unexpected like"},
        {"SELECT x FROM t ORDER BY asc", "200 Unexpected asc"},
        {"SELECT x FROM t GROUP BY by", "200 Unexpected by"},
        // After a table its alias may stand: a comment there is no name.
        {"SELECT x FROM t -- all of it", "201 Invalid table name"},
        // A quote or bracket nothing closes.
        {"SELECT x FROM t WHERE x = 'a", "200 Unclosed quote or bracket"},
        {"SELECT [x FROM t", "200 Unclosed quote or bracket"},
        // Two tables of one name: whose is t.x?
        {"SELECT t.x FROM t, t", "205 Ambiguous table reference: t"},
        {"SELECT u.n FROM a u, b u", "205 Ambiguous table reference: u"},
    };
    for (const Case& c : cases) {
        // The statement must give no RecordSet at all. The error is checked separately, because a
        // null result alone would not tell which step refused.
        EXPECT_EQ(nullptr, Select(c.sql)) << c.sql;
        EXPECT_EQ(c.error, Error()) << c.sql;
    }
}

TEST_F(RuntimeSelect, AnswersWithTheRowsOfTheJoin)
{
    struct Case {
        const char* sql;
        std::vector<std::string> rows;
    };
    // The first table named moves slowest, so the partners of one row of a stay together. For a.n
    // < b.m the value 10 pairs with 15 and 40, while 20 and 30 pair with 40 alone. Column names
    // follow the statement: a plain star gives bare names, a.* gives names with their table, and
    // brackets are removed.
    const Case cases[] = {
        {"SELECT * FROM a;;", {"id|n|y", "1|10|100", "2|20|200", "3|30|300"}},
        {"select a.*, b.* from a, b where a.id = b.aid",
         {"a.id|a.n|a.y|b.id|b.aid|b.m|b.x", "1|10|100|7|1|15|200", "1|10|100|8|1|5|100", "3|30|300|9|3|40|300"}},
        {"SELECT a.n, b.m FROM a, b WHERE a.id = b.aid AND b.m > 10", {"a.n|b.m", "10|15", "30|40"}},
        {"SELECT p.n, q.m FROM a p, b q WHERE q.x = p.y", {"p.n|q.m", "10|5", "20|15", "30|40"}},
        {"SELECT n, m FROM a, b WHERE a.n < b.m", {"n|m", "10|15", "10|40", "20|40", "30|40"}},
        {"SELECT x FROM t WHERE y = 1 ;  ", {"x", "a", "c"}},
        {"SELECT id FROM t WHERE upper(x) = 'B' OR dept LIKE 'g%'", {"id", "1", "4"}},
        // Two columns of one table: the text x as a text, with z's value.
        {"SELECT id FROM t WHERE x = z", {"id"}},
        {"SELECT id FROM t WHERE y > id OR x = 'c'", {"id", "1", "3"}},
        {"SELECT id FROM t WHERE y < id AND z <> 9", {"id", "3", "4"}},
        {"SELECT v FROM empty", {"v"}},
        // Words of the grammar as names, in brackets.
        {"SELECT [order], w.[desc] FROM [words] [w] WHERE [order] > 1 ORDER BY [desc]", {"order|w.desc", "3|a", "2|b"}},
        // TRUE and FALSE on the right are texts, not columns.
        {"SELECT [order] FROM words WHERE [desc] = true OR [desc] = FALSE", {"order"}},
    };
    // A table whose column names are words of the grammar. None of its texts is true or false, so
    // the last case expects an empty result rather than an unknown column error.
    engine.Add("words", {"order", "desc"}, {3, 5},
               {{Integer(1), Text("c")}, {Integer(2), Text("b")}, {Integer(3), Text("a")}});
    for (const Case& c : cases) EXPECT_EQ(c.rows, Dump(c.sql)) << c.sql;
}

TEST_F(RuntimeSelect, HandsEachTableTheConditionsItCanDecide)
{
    struct Case {
        const char* sql;
        // The expected log, one entry per opening of a table, with the condition handed over. A
        // dash stands in the place of a part that this table is not given to decide.
        std::vector<std::string> opens;
    };
    // The outer table is opened once and the inner one again for the rows of the outer, with the
    // outer row's value put in as a quoted text. Row 2 of a has no partner, and its opening is
    // expected twice. A comparison is turned round when the inner column stands on the right: a.n
    // < b.m with n = 30 becomes m > '30'. Two columns of one table, as in n = y, stay undecided
    // and leave a dash.
    const Case cases[] = {
        {"SELECT n FROM a, b WHERE a.id = b.aid",
         {"open a [*] -", "open b [*] aid = '1'", "open b [*] aid = '2'", "open b [*] aid = '2'",
          "open b [*] aid = '3'"}},
        {"SELECT n FROM a, b WHERE b.x = a.y AND a.n >= 30", {"open a [*] (- and n >= '30')", "open b [*] (x = '300' and -)"}},
        {"SELECT n FROM a, b WHERE a.n < b.m AND a.id = 3", {"open a [*] (- and id = '3')", "open b [*] (m > '30' and -)"}},
        {"SELECT n FROM a WHERE n = y OR y IS NULL", {"open a [*] (- or y is null)"}},
        {"SELECT n FROM a WHERE lower(n) LIKE '1%'", {"open a [*] lower(n) like '1%'"}},
    };
    for (const Case& c : cases) {
        // The result is read to its end, because the inner table is opened again as the join moves
        // on. Opening the statement alone would not log every entry.
        Dump(c.sql);
        EXPECT_EQ(c.opens, engine.TakeLog()) << c.sql;
    }
}

TEST_F(RuntimeSelect, OrdersByNumberNameAndHiddenColumns)
{
    // The 2 means the second selected column, z. The rows with 7 are then ordered by y, which is
    // not selected and must not show up in the output: c has y 1 and b has y 2, so c comes first.
    EXPECT_EQ((std::vector<std::string>{"x|z", "a|9", "a|9", "B|8", "c|7", "b|7"}),
              Dump("SELECT x, z FROM t ORDER BY 2 DESC, y"));
    // Neither sort column is selected. Within red, id 5 leads with z 9, while 1 and 3 tie on 7 and
    // keep the order they have in the table.
    EXPECT_EQ((std::vector<std::string>{"id", "2", "4", "5", "1", "3"}), Dump("SELECT id FROM t ORDER BY dept, z DESC"));
    // Letter case decides only between otherwise equal texts: B and b both come after a and before
    // c, with B first. Were they equal, the id would put b|1 ahead of B|4.
    EXPECT_EQ((std::vector<std::string>{"x|id", "a|2", "a|5", "B|4", "b|1", "c|3"}),
              Dump("SELECT x, id FROM t ORDER BY x ASC, id"));
}

TEST_F(RuntimeSelect, AggregatesWithAndWithoutGroups)
{
    struct Case {
        const char* sql;
        std::vector<std::string> rows;
    };
    // The sum of y is 2 + 1 + 1 + 3 + 2 = 9, and over five rows the average is 1.8. Groups come
    // out in the order of their value, and red adds up 7 + 7 + 9 = 23. A plain column beside
    // COUNT(*) with ORDER BY 1 groups like GROUP BY. The columns of an aggregate result have no
    // names, the plain ones included, so the first line holds bars alone.
    const Case cases[] = {
        {"SELECT COUNT(*) FROM t", {"", "5"}},
        // Over no rows an aggregate without groups is still one row: COUNT
        // 0, the others and a plain column NULL; with groups there are none.
        {"SELECT COUNT(*) FROM empty", {"", "0"}},
        {"SELECT SUM(v), AVG(v), MIN(v), MAX(v), id, COUNT(*) FROM empty", {"|||||", "|||||0"}},
        {"SELECT v, COUNT(*) FROM empty GROUP BY v", {"|"}},
        {"SELECT SUM(y), MIN(y), MAX(y), AVG(y) FROM t", {"|||", "9|1|3|1.8"}},
        {"SELECT dept, COUNT(*), SUM(z) FROM t GROUP BY dept", {"||", "blue|1|9", "green|1|8", "red|3|23"}},
        {"SELECT dept, COUNT(*) FROM t ORDER BY 1", {"|", "blue|1", "green|1", "red|3"}},
        // Over a join COUNT(*) counts the joined rows, whichever tables
        // have a column of the same name (it was refused as ambiguous).
        {"SELECT COUNT(*) FROM a, b WHERE a.id = b.aid", {"", "3"}},
        {"SELECT COUNT(*) FROM a, b", {"", "9"}},
        {"SELECT COUNT(*) FROM a u, a v WHERE u.n < v.n", {"", "3"}},
        {"SELECT a.n, COUNT(*) FROM a, b WHERE a.id = b.aid GROUP BY a.n", {"|", "10|2", "30|1"}},
        // Texts compare as texts, byte by byte.
        {"SELECT MIN(x), MAX(x) FROM t", {"|", "B|c"}},
        {"SELECT dept, MIN(x), MAX(x) FROM t GROUP BY dept", {"||", "blue|a|a", "green|B|B", "red|a|c"}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.rows, Dump(c.sql)) << c.sql;

    Held count(Select("SELECT COUNT(*), AVG(y) FROM t"));
    // An aggregate result declares no column type; the type comes with each value.
    EXPECT_EQ(-1, RecordSetColumnType(count.rs(), 0));
    const void* data = nullptr;
    uint8_t type = 0;
    int32_t length = 0;
    // Asked directly through the cursor table, since a field would convert the value and hide its
    // type and size. The count is a 4-byte value, the average an 8-byte one.
    count.rs()->cursorTable->valueOp(count.rs()->dbCursor, 0, &data, &type, &length);
    EXPECT_EQ(3, type);
    EXPECT_EQ(4, length);
    count.rs()->cursorTable->valueOp(count.rs()->dbCursor, 1, &data, &type, &length);
    EXPECT_EQ(7, type);
    EXPECT_EQ(8, length);
}

// An engine whose column listing gives no types may hand a value that is
// no number to AVG: like NULL, it is not counted (it once was, as 0).
TEST_F(RuntimeSelect, AveragesOnlyTheNumbersAmongTheValues)
{
    // Of the four values 2 and 4 count, so the average is 6 / 2 = 3. Counting the text as 0 would
    // give 6 / 3 = 2, and counting the NULL as well 1.5.
    engine.Add("v", {"q"}, {3}, {{Integer(2)}, {Text("x")}, {Null()}, {Integer(4)}});
    Held rs(Select("SELECT AVG(q), COUNT(*), SUM(q) FROM v"));
    ASSERT_NE(nullptr, rs.object);
    const void* data = nullptr;
    uint8_t type = 0;
    int32_t length = 0;
    rs.rs()->cursorTable->valueOp(rs.rs()->dbCursor, 0, &data, &type, &length);
    double average;
    // The engine hands out a pointer to bytes, so they are copied into a double rather than read
    // through a cast pointer.
    memcpy(&average, data, 8);
    EXPECT_DOUBLE_EQ(3.0, average);
}

TEST_F(RuntimeSelect, StartsOverWhenMovedToTheFirstRow)
{
    Held join(Select("SELECT a.n, b.m FROM a, b WHERE a.id = b.aid"));
    DatabaseCursorObject* cursor = join.rs();
    // The join gives 10|15, 10|5 and 30|40, so two moves reach the last row, where both tables
    // have moved on.
    cursorMoveNext(cursor);
    cursorMoveNext(cursor);
    EXPECT_EQ("30", fake::Text(CursorValueText(cursor, 0).GetStringStorage()));
    CursorMoveFirst(cursor);
    EXPECT_EQ("10", fake::Text(CursorValueText(cursor, 0).GetStringStorage()));
    // The second column shows that the inner table has started over too. Had just the outer one
    // been reset, 15 would not be certain here.
    EXPECT_EQ("15", fake::Text(CursorValueText(cursor, 1).GetStringStorage()));

    // Three groups, blue, green and red. Unlike the join above, this result is also moved back and
    // to its last row.
    Held groups(Select("SELECT dept, COUNT(*) FROM t GROUP BY dept"));
    cursor = groups.rs();
    cursorMoveNext(cursor);
    cursorMoveNext(cursor);
    EXPECT_EQ("red", fake::Text(CursorValueText(cursor, 0).GetStringStorage()));
    CursorMovePrev(cursor);
    EXPECT_EQ("green", fake::Text(CursorValueText(cursor, 0).GetStringStorage()));
    CursorMoveFirst(cursor);
    EXPECT_EQ("blue", fake::Text(CursorValueText(cursor, 0).GetStringStorage()));
    // The count is checked along with the name, so a group's totals must come back with it and
    // must not grow when the groups are visited again.
    EXPECT_EQ("1", fake::Text(CursorValueText(cursor, 1).GetStringStorage()));
    CursorMoveLast(cursor);
    EXPECT_EQ("red", fake::Text(CursorValueText(cursor, 0).GetStringStorage()));
    EXPECT_EQ("3", fake::Text(CursorValueText(cursor, 1).GetStringStorage()));

    // The ids run from 5 down to 1. One step leads to 4, and the jump to the last row must not
    // depend on that position. From there the step back gives 2.
    Held ordered(Select("SELECT id FROM t ORDER BY id DESC"));
    cursor = ordered.rs();
    cursorMoveNext(cursor);
    CursorMoveLast(cursor);
    EXPECT_EQ("1", fake::Text(CursorValueText(cursor, 0).GetStringStorage()));
    CursorMovePrev(cursor);
    EXPECT_EQ("2", fake::Text(CursorValueText(cursor, 0).GetStringStorage()));
    CursorMoveFirst(cursor);
    EXPECT_EQ("5", fake::Text(CursorValueText(cursor, 0).GetStringStorage()));
}

TEST_F(RuntimeSelect, ChangesRowsOnlyThroughAJoinOfOneTable)
{
    Held one(Select("SELECT x, id FROM t WHERE id = 2"));
    // Drops the openings made by the select, so the next log holds the update alone.
    engine.TakeLog();
    cursorEdit(one.rs());
    Held field(cursorGetFieldByIndex(one.rs(), 1));
    databaseCursorFieldSetString(field.object, S("changed"));
    cursorUpdate(one.rs());
    // The column is counted within t, where x is number 1 from 0, and not within the select list,
    // where it is number 0. The edit has to be translated on its way through the join.
    EXPECT_EQ((std::vector<std::string>{"update t: 1=changed"}), engine.TakeLog());
    cursorDeleteRecord(one.rs());
    EXPECT_EQ((std::vector<std::string>{"delete t"}), engine.TakeLog());

    // With two tables behind a row it is not clear which one a change belongs to. Neither the
    // update nor the deletion may reach the engine.
    Held two(Select("SELECT a.n, b.m FROM a, b WHERE a.id = b.aid"));
    engine.TakeLog();
    cursorEdit(two.rs());
    Held m(cursorGetFieldByIndex(two.rs(), 2));
    databaseCursorFieldSetString(m.object, S("1"));
    cursorUpdate(two.rs());
    cursorDeleteRecord(two.rs());
    EXPECT_EQ((std::vector<std::string>{}), engine.TakeLog());
}

}  // namespace
