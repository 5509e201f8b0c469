// The older built-in database through Database.SQLExecute and SQLSelect, as
// an application calls them: a statement does what it says or is refused.
// A statement is read to its end, so a mistyped WHERE, arithmetic the
// grammar does not take, a second row of VALUES or words after COMMIT are
// syntax errors that change nothing, instead of a statement run without its
// rest; a condition compares numbers as numbers; an ORDER BY that names no
// column is an error; two columns whose names differ only in case are
// refused when a table is made, and a table stored with them still opens.
#include "OldEngineFixture.h"

#include "tests/Common/database/olddb/OldDbTestSupport.h"

namespace {

class OldEngineWholeStatement : public OldEngine {
protected:
    void SetUp() override
    {
        OldEngine::SetUp();
        ASSERT_EQ("0 ", Exec("CREATE TABLE acct (id integer, balance integer)"));
        ASSERT_EQ("0 ", Exec("CREATE TABLE t (id integer, i integer, v varchar, PRIMARY KEY (id))"));
        for (int id = 1; id <= 3; ++id) {
            const std::string n = std::to_string(id);
            ASSERT_EQ("0 ", Exec("INSERT INTO acct (id, balance) VALUES (" + n + ", " + n + "00)"));
            ASSERT_EQ("0 ", Exec("INSERT INTO t (id, i, v) VALUES (" + n + ", " + (id == 3 ? "2147483647" : n) +
                                 ", 'v" + n + "')"));
        }
        ASSERT_EQ("0 ", Exec("COMMIT"));
    }

    Rows Accounts() { return Query("SELECT id, balance FROM acct"); }
    Rows Texts() { return Query("SELECT id, i, v FROM t"); }
};

const Rows kAccounts = {"1|100", "2|200", "3|300"};
const Rows kTexts = {"1|1|v1", "2|2|v2", "3|2147483647|v3"};

TEST_F(OldEngineWholeStatement, RefusesWhatItWouldNotReadWholeAndChangesNothing)
{
    struct Case {
        const char* sql;
        const char* error;
    };
    const Case cases[] = {
        // A mistyped WHERE once made these change or delete every row.
        {"UPDATE acct SET balance = 0 WHER id = 3", "200 Unexpected WHER"},
        {"DELETE FROM acct WHER id = 3", "200 Unexpected WHER"},
        {"DELETE FROM acct, WHERE id = 3", "200 Unexpected ,"},
        // Arithmetic is not in the grammar: once its first operand was
        // taken and the rest, WHERE included, dropped.
        {"UPDATE acct SET balance = 300 + 50 WHERE id = 3", "200 Unexpected +"},
        {"UPDATE t SET v = v || 'x' WHERE id = 3", "200 Unexpected ||"},
        {"UPDATE t SET i = i + 1 WHERE i = 2147483647", "200 Unexpected +"},
        {"DELETE FROM acct WHERE id = 1 + 1", "200 Unexpected +"},
        {"DELETE FROM acct WHERE id = 2 - 1", "200 Unexpected -"},
        {"DELETE FROM acct WHERE id = 3 AND", "201 Invalid column/table identifier"},
        {"DELETE FROM acct WHERE id = 3 garbage", "200 Unexpected garbage"},
        {"DELETE FROM acct WHERE id = 3; DELETE FROM acct", "200 Only one statement can be run at a time"},
        {"UPDATE acct SET balance = 0 WHERE id = 3 OR", "201 Invalid column/table identifier"},
        // Every row of VALUES is stored or none: this engine takes one.
        {"INSERT INTO acct (id, balance) VALUES (7, 7), (8, 8)",
         "200 Only one row of VALUES can be inserted by a statement"},
        {"INSERT INTO acct (id, balance) VALUES (9, 9) WHERE 1 = 0", "200 Unexpected WHERE"},
        {"INSERT INTO acct (id, balance) VALUES (10, 10) extra tokens here", "200 Unexpected extra"},
        {"CREATE TABLE x (a integer) more", "200 Unexpected more"},
        {"CREATE TABLE x (a integer, PRIMARY KEY (a) b integer)", "200 Expecting ')'"},
        {"ALTER TABLE acct ADD c integer NOT NULL more", "200 Unexpected more"},
        {"CREATE INDEX i ON acct (id)", "200 Expecting 'TABLE'"},
        // A table or column that is not there was a success that changed
        // nothing, or, for SET, an error only when a row passed.
        {"DELETE FROM acc WHERE id = 3", "202 Invalid table acc"},
        {"UPDATE acc SET balance = 0", "202 Invalid table acc"},
        {"DELETE FROM acct WHERE idd = 3", "206 Unknown column: idd"},
        {"UPDATE acct SET balance = 0 WHERE id = 3 OR idd = 3", "206 Unknown column: idd"},
        {"UPDATE acct SET balanse = 0 WHERE id = 9", "208 The column balanse does not exist in table acct"},
        {"UPSERT INTO acct (id) VALUES (4)", "200 Unknown statement UPSERT"},
        // A quote nothing closes took the rest as its text: every row's v
        // became "closed WHERE id = 3", or every row was deleted.
        {"UPDATE t SET v = 'closed WHERE id = 3", "200 Unclosed quote or bracket"},
        {"DELETE FROM t WHERE v <> 'keep AND id = 3", "200 Unclosed quote or bracket"},
        // A table named before a column that is not the statement's was
        // taken for it.
        {"DELETE FROM acct WHERE zz.id = 1", "206 Unknown column: zz.id"},
        {"UPDATE acct SET balance = 99 WHERE nosuch.id = 2", "206 Unknown column: nosuch.id"},
        // A column named twice made a row the table then read as damaged.
        {"INSERT INTO t (id, v, V) VALUES (4, 'c', 'd')", "208 The column V is named twice"},
        {"INSERT INTO t (id, i, v, i) VALUES (4, 1, 'c', 2)", "208 The column i is named twice"},
        {"UPDATE t SET i = 1, i = 2", "208 The column i is named twice"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error, Exec(c.sql)) << c.sql;
        EXPECT_EQ(kAccounts, Accounts()) << c.sql;
        EXPECT_EQ(kTexts, Texts()) << c.sql;
    }
    EXPECT_EQ((Rows{"acct", "t"}), Tables());
    EXPECT_EQ(2u, Columns("acct").size());
    // Nothing of them reached the file either.
    ASSERT_TRUE(Reopen());
    EXPECT_EQ(kAccounts, Accounts());
    EXPECT_EQ(kTexts, Texts());
}

TEST_F(OldEngineWholeStatement, RunsTheSameStatementsWrittenWhole)
{
    EXPECT_EQ("0 ", Exec("UPDATE acct SET balance = 0 WHERE id = 3 ;; \n"));
    EXPECT_EQ("0 ", Exec("DELETE FROM acct WHERE id = 1"));
    EXPECT_EQ("0 ", Exec("INSERT INTO acct (id, balance) VALUES (7, 7);"));
    EXPECT_EQ("0 ", Exec("UPDATE t SET v = 'x', i = 0 WHERE i = 2147483647"));
    EXPECT_EQ((Rows{"2|200", "3|0", "7|7"}), Accounts());
    EXPECT_EQ((Rows{"1|1|v1", "2|2|v2", "3|0|x"}), Texts());
    // Without WHERE a DELETE still empties the table, as written.
    EXPECT_EQ("0 ", Exec("DELETE FROM acct"));
    EXPECT_EQ(Rows{}, Accounts());
}

// 2.5 equals no integer: it was read as 2. The table t has a key on id, so
// its equality also chooses the rows the engine reads by key.
TEST_F(OldEngineWholeStatement, ComparesNumbersAsNumbers)
{
    struct Case {
        const char* where;
        Rows ids;
    };
    const Case cases[] = {
        {"id = 2.5", {}},
        {"id <> 2.5", {"1", "2", "3"}},
        {"id < 2.5", {"1", "2"}},
        {"id > 2.5", {"3"}},
        {"id >= 2.0", {"2", "3"}},
        {"id = 2.0", {"2"}},
        {"id = '2.5'", {}},
        {"id = -0.5 OR id = 1", {"1"}},
    };
    for (const char* table : {"acct", "t"})
        for (const Case& c : cases)
            EXPECT_EQ(c.ids, Query(std::string("SELECT id FROM ") + table + " WHERE " + c.where))
                << table << ": " << c.where;
    EXPECT_EQ("0 ", Exec("DELETE FROM acct WHERE id = 2.5"));
    EXPECT_EQ("0 ", Exec("UPDATE t SET v = 'z' WHERE id = 2.5"));
    EXPECT_EQ(kAccounts, Accounts());
    EXPECT_EQ(kTexts, Texts());
    // A join on the numbers: 2.5 in a double column meets no integer.
    ASSERT_EQ("0 ", Exec("CREATE TABLE d (x double)"));
    for (const char* x : {"2.5", "2", "-0.5"}) ASSERT_EQ("0 ", Exec(std::string("INSERT INTO d (x) VALUES (") + x + ")"));
    EXPECT_EQ((Rows{"2|2"}), Query("SELECT d.x, t.id FROM d, t WHERE t.id = d.x"));
}

// COMMIT and ROLLBACK followed by anything are refused without committing
// or rolling back: ROLLBACK TO once threw the whole transaction away.
TEST_F(OldEngineWholeStatement, CommitsAndRollsBackOnlyWhenNothingFollows)
{
    ASSERT_EQ("0 ", Exec("INSERT INTO acct (id, balance) VALUES (4, 400)"));
    EXPECT_EQ("200 Unexpected TO", Exec("ROLLBACK TO s"));
    EXPECT_EQ("200 Unexpected WORK", Exec("ROLLBACK WORK"));
    EXPECT_EQ((Rows{"1|100", "2|200", "3|300", "4|400"}), Accounts());
    EXPECT_EQ("200 Unexpected please", Exec("COMMIT please not"));
    EXPECT_EQ("200 Only one statement can be run at a time", Exec("COMMIT; ROLLBACK"));
    EXPECT_EQ("0 ", Exec("ROLLBACK"));
    EXPECT_EQ(kAccounts, Accounts()) << "the refused COMMITs committed nothing";
    ASSERT_EQ("0 ", Exec("INSERT INTO acct (id, balance) VALUES (5, 500)"));
    EXPECT_EQ("0 ", Exec("COMMIT ;"));
    EXPECT_EQ("0 ", Exec("ROLLBACK"));
    EXPECT_EQ((Rows{"1|100", "2|200", "3|300", "5|500"}), Accounts());
}

TEST_F(OldEngineWholeStatement, SortsByAnyColumnOfTheTableAndRefusesANameItLacks)
{
    EXPECT_EQ((Rows{"3", "2", "1"}), Query("SELECT id FROM acct ORDER BY balance DESC"));
    EXPECT_EQ((Rows{"3|2147483647", "2|2", "1|1"}), Query("SELECT id, i FROM t ORDER BY 2 DESC"));
    struct Case {
        const char* sql;
        const char* error;
    };
    const Case cases[] = {
        {"SELECT id FROM acct ORDER BY nosuch", "none: 206 Unknown column: nosuch"},
        {"SELECT id FROM acct ORDER BY balance, nosuch DESC", "none: 206 Unknown column: nosuch"},
        {"SELECT id FROM acct ORDER BY 2", "none: 201 Invalid ORDER BY column"},
        {"SELECT nosuch FROM acct", "none: 206 Unknown column: nosuch"},
        {"SELECT id FROM acct GROUP BY nosuch", "none: 206 Unknown column: nosuch"},
        {"SELECT id FROM acct WHER id = 3", "none: 200 Expecting ','"},
        {"SELECT id FROM acct WHERE id = 3 garbage", "none: 200 Unexpected garbage"},
        {"SELECT id FROM acct WHERE id = 1 + 2", "none: 200 Unexpected +"},
        {"SELECT id FROM acct ORDER BY id LIMIT 1", "none: 200 Unexpected LIMIT"},
    };
    for (const Case& c : cases) EXPECT_EQ(Rows{c.error}, Query(c.sql)) << c.sql;
}

TEST_F(OldEngineWholeStatement, RefusesColumnsWhoseNamesDifferOnlyInCase)
{
    // Statements find a column without regard to case: with both a and A an
    // INSERT into A wrote a, and an UPDATE tested one and wrote the other.
    EXPECT_EQ("2005 Unable to create m because the column A is defined twice",
              Exec("CREATE TABLE m (a integer, A varchar)"));
    EXPECT_EQ(Rows{"none"}, Columns("m"));
    ASSERT_EQ("0 ", Exec("CREATE TABLE m (a integer, b varchar)"));
    EXPECT_EQ("2005 Insert failed: primary key violation", Exec("ALTER TABLE m ADD COLUMN B integer"));
    EXPECT_EQ("2005 Insert failed: primary key violation", Exec("ALTER TABLE m ADD b integer"));
    EXPECT_EQ((Rows{"a|3|false|false|0", "b|5|false|false|0"}), Columns("m"));
    ASSERT_EQ("0 ", Exec("INSERT INTO m (A, B) VALUES (9, 'x')"));
    EXPECT_EQ((Rows{"9|x"}), Query("SELECT a, b FROM m"));
}

TEST_F(OldEngineWholeStatement, OpensATableStoredWithColumnsOfOneNameInTwoCases)
{
    ASSERT_EQ("0 ", Exec("CREATE TABLE m (a integer, b varchar)"));
    ASSERT_EQ("0 ", Exec("INSERT INTO m (a, b) VALUES (1, 'x')"));
    // A column A, as a file made before such names were refused holds it.
    TestRow row;
    row.Integer(0, FindTableId(handle(), string("m"))).Integer(1, 2).Text(2, "A").SmallInt(3, 1).SmallInt(4, kColumnText);
    ASSERT_TRUE(AddRow(handle()->database, "sys$fields", row, Bytes{0, 2}, true));
    ASSERT_EQ("0 ", Exec("COMMIT"));
    ASSERT_TRUE(Reopen());
    EXPECT_EQ((Rows{"A|5|false|false|0", "a|3|false|false|0", "b|5|false|false|0"}), Columns("m"));
    EXPECT_EQ((Rows{"x"}), Query("SELECT b FROM m"));
    EXPECT_EQ((Rows{"none: 205 Ambiguous column reference: a"}), Query("SELECT a FROM m"));
}

// A row an earlier build stored with a column twice (an INSERT that named
// it twice) reads its first entry, as statements find it, and is no damage
// (it was, for every statement that read the row); an UPDATE writes it
// back, with its first value.
TEST_F(OldEngineWholeStatement, ReadsARowStoredWithAColumnTwice)
{
    TestRow row;
    row.Integer(0, 4).Text(2, "first").Integer(1, 7).Text(2, "second");
    const string stream = TableStreamName(FindTableId(handle(), string("t")));
    ASSERT_TRUE(AddRow(handle()->database, stream.CString(), row, Bytes{0}, true));
    ASSERT_EQ("0 ", Exec("COMMIT"));
    ASSERT_TRUE(Reopen());
    EXPECT_EQ((Rows{"1|1|v1", "2|2|v2", "3|2147483647|v3", "4|7|first"}), Texts());
    EXPECT_EQ((Rows{"4"}), Query("SELECT COUNT(*) FROM t"));
    EXPECT_EQ((Rows{"4"}), Query("SELECT id FROM t WHERE v = 'first'"));
    EXPECT_EQ(Rows{}, Query("SELECT id FROM t WHERE v = 'second'"));
    EXPECT_EQ("0 ", Exec("UPDATE t SET i = 8 WHERE id = 4"));
    ASSERT_EQ("0 ", Exec("COMMIT"));
    ASSERT_TRUE(Reopen());
    EXPECT_EQ((Rows{"1|1|v1", "2|2|v2", "3|2147483647|v3", "4|8|first"}), Texts());
}

}  // namespace
