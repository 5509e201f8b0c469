// Database.SQLExecute for an engine without SQL of its own: what each
// statement hands the engine, the statements' errors, and UPDATE and DELETE
// over conditions the engine cannot be handed whole.
#include "TableEngine.h"

#include "Common/database/DatabaseShutdownContext.h"

#include <gtest/gtest.h>

namespace {

using fake::Integer;
using fake::Null;
using fake::Text;
using Log = std::vector<std::string>;

// Runs SQL statements through databaseSQLExecute against an in-memory engine that logs the calls
// it receives, then compares three things: the log, the error left on the database and the rows
// left in the tables. A new fixture with fresh tables is built for each test, but the cases within
// one test share them, so earlier statements can affect later ones. Execute and Error serve the
// first two tests. The last one reads the engine's log itself, because it needs the "open" line
// that Execute leaves out.
class RuntimeStatements : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The current engine is a plain pointer to a member of this fixture, so it is set again
        // for each test and cleared in TearDown before the member goes away.
        tables::Current() = &engine;
        // The column types are the numbers that the CREATE cases below log: 5 for char and
        // varchar, 3 for integer. Column a of s therefore holds the texts "1" and "2", not
        // integers.
        engine.Add("s", {"a", "b"}, {5, 5}, {{Text("1"), Text("p")}, {Text("2"), Text("q")}});
        // The rows are chosen so that conditions split them differently. Rows 1 and 3 have a = b
        // and a null note, rows 1 and 4 have names starting with a capital A, and "al" starts with
        // A only once upper() is applied. Changing a value here shifts the expected rows of the
        // last test.
        engine.Add("people", {"id", "name", "note", "a", "b"}, {3, 5, 5, 3, 3},
                   {{Integer(1), Text("Ann"), Null(), Integer(1), Integer(1)},
                    {Integer(2), Text("al"), Text("x"), Integer(2), Integer(3)},
                    {Integer(3), Text("Bob"), Null(), Integer(5), Integer(5)},
                    {Integer(4), Text("Abe"), Text("y"), Integer(0), Integer(9)}});
        database.object = engine.NewDatabase();
    }
    void TearDown() override
    {
        // This runs before the members are destroyed, so the database object and the engine still
        // exist while the context is deleted.
        delete getDBShutdownContext();
        tables::Current() = nullptr;
    }

    // Runs one statement and returns what the engine logged for it, without the lines that start
    // with "open ". An empty result therefore means that nothing but opening tables was logged.
    Log Execute(const std::string& sql)
    {
        // Taking the log first discards lines left from earlier work, so the result belongs to
        // this statement alone.
        engine.TakeLog();
        databaseSQLExecute(database.db(), S(sql.c_str()));
        Log log;
        for (const std::string& line : engine.TakeLog())
            if (line.compare(0, 5, "open ") != 0) log.push_back(line);
        return log;
    }
    // Joins the error code and message with one blank. With no error the message is empty, which
    // is why success reads "0 " with the blank at the end.
    std::string Error()
    {
        return std::to_string(databaseErrorCodeGetter(database.db(), 0)) + " " +
               Take(databaseErrorStringGetter(database.db(), 0));
    }

    // Declared before the database so that it is destroyed after it.
    tables::Engine engine;
    Held database;
};

TEST_F(RuntimeStatements, HandTheEngineWhatTheyDescribe)
{
    struct Case {
        const char* sql;
        Log log;
    };
    // In the expected logs a column is followed by "/" and its type, and "!" marks NOT NULL. The
    // numbers after "key" are column positions in the order of the PRIMARY KEY clause, not of the
    // table: in table u, c is the tenth column and s the first, so (c, s) gives "9 0". Inserted
    // values arrive as texts, hence type 5 even for 1 and -2.5. An update line gives
    // position=value pairs, and (null) differs from the text NULL. DELETE logs one line per row,
    // so two for s.
    const Case cases[] = {
        {"COMMIT;", {"commit"}},
        {"rollback", {"rollback"}},
        {"commit ; ;\t\n", {"commit"}},
        {"CREATE TABLE t (id integer NOT NULL, name varchar(40), PRIMARY KEY (id))", {"create t: id/3! name/5 key 0"}},
        {"CREATE TABLE t (a char, b integer)", {"create t: a/5 b/3 key"}},
        {"create table u (s smallint, f float, d double, dt date, tm time, ts timestamp, ok boolean, "
         "lv long varchar, lb long varbinary, c character(3) not null, PRIMARY KEY (c, s));",
         {"create u: s/2 f/6 d/7 dt/8 tm/9 ts/10 ok/12 lv/15 lb/16 c/5! key 9 0"}},
        {"ALTER TABLE t ADD COLUMN note long varchar", {"add t: note/15 nullable 1"}},
        {"alter table t add n integer not null", {"add t: n/3 nullable 0"}},
        {"INSERT INTO t (a, b) VALUES (1, 'x')", {"insert t: a=1/5 b=x/5"}},
        {"INSERT INTO t (a, [b c], d) VALUES (\"it's\", NULL, -2.5)", {"insert t: a=it's/5 b c=(null)/5 d=-2.5/5"}},
        // A word of the grammar stands as a name in brackets.
        {"CREATE TABLE [select] ([order] integer, [desc] char, PRIMARY KEY ([order]))",
         {"create select: order/3 desc/5 key 0"}},
        {"INSERT INTO [select] ([order], [desc]) VALUES (1, 'x')", {"insert select: order=1/5 desc=x/5"}},
        // NULL is no text; quoted, it and the empty text are texts.
        {"INSERT INTO t (a, b, c, d) VALUES ('NULL', null, '', \"\")", {"insert t: a=NULL/5 b=(null)/5 c=/5 d=/5"}},
        {"UPDATE s SET a = NULL, b = 'NULL' WHERE b = 'p'", {"update s: 0=(null) 1=NULL"}},
        {"UPDATE s SET b = 'it''s' WHERE b = 'q'", {"update s: 1=it's"}},
        {"DELETE FROM s", {"delete s", "delete s"}},
        {"SELECT * FROM s", {}},
        {" ;", {}},
    };
    // The order of the cases matters, since s is not restored between them. The first UPDATE finds
    // 'p' in row 1, the second finds 'q' in row 2, and only then does DELETE empty the table.
    // Moved ahead of them, the DELETE would leave the updates no row to log.
    for (const Case& c : cases) {
        EXPECT_EQ(c.log, Execute(c.sql)) << c.sql;
        // Checked after each statement, so one that reaches the engine correctly but leaves an
        // error behind still fails.
        EXPECT_EQ("0 ", Error()) << c.sql;
    }
}

// A refused statement must have no effect at all, even when its beginning is valid and the mistake
// comes last. Since Execute drops "open" lines, a statement may open its table before it fails,
// for instance to look up a column. What is ruled out is any other logged call.
TEST_F(RuntimeStatements, StopAtTheFirstErrorWithoutCallingTheEngine)
{
    // Builds a key of 257 names, one "a" plus 256 times ", a", to exceed the limit on key columns.
    // The expected error is the one about the count, although the names are also repeated. The
    // cases keep a pointer into this string, so it must stay alive and unchanged until the loop
    // ends.
    std::string keys = "CREATE TABLE t (a integer, PRIMARY KEY (a";
    for (int i = 0; i < 256; ++i) keys += ", a";
    keys += "))";
    struct Case {
        const char* sql;
        const char* error;
    };
    // Most messages name the token at which reading stopped, which depends on how the tokenizer
    // splits. In "a = 2 - 1" the minus stands alone and is reported as "-", while "+5" is a single
    // token and is reported whole. The reported token can also come after the actual slip: "SET a
    // = WHERE b = 'q'" is refused at b. Column names are compared without regard to case, and a
    // repeated one is reported as spelled the second time, so "b, A, B" names B.
    const Case cases[] = {
        {"CREATE TABLE t a", "200 Expecting '('"},
        {"CREATE TABLE t ()", "200 Expecting field type"},
        {"CREATE TABLE t (a integer, PRIMARY (a))", "200 Expecting 'KEY'"},
        {"CREATE TABLE t (a integer, PRIMARY KEY a)", "200 Expecting '('"},
        {"CREATE TABLE t (a integer, PRIMARY KEY (1))", "201 Invalid column name"},
        {"CREATE TABLE t (a integer, PRIMARY KEY (b))", "201 Invalid column"},
        {"CREATE TABLE t (a integer, PRIMARY KEY (a b))", "201 Expecting ',' or ')'"},
        {keys.c_str(), "201 Too many columns"},
        {"CREATE TABLE t (a varchar(x))", "201 Invalid field constraint"},
        {"CREATE TABLE t (a varchar(10, b integer)", "200 Expecting ')'"},
        {"CREATE TABLE t (a long text)", "200 Expecting field type"},
        {"CREATE TABLE t (a integer NOT 5)", "200 Expecting 'NULL'"},
        {"CREATE TABLE t (a integer b integer)", "200 Expecting ',' or ')'"},
        {"ALTER TABLE t DROP note", "2008 Dropping columns is not supported for this database"},
        {"ALTER TABLE t MODIFY x", "200 Expected 'ADD'"},
        {"ALTER TABLE t ADD x blob", "200 Expecting field type"},
        {"INSERT t (a) VALUES (1)", "200 Expecting 'INTO'"},
        {"INSERT INTO 1t (a) VALUES (1)", "201 Invalid table name"},
        {"INSERT INTO t a VALUES (1)", "200 Expecting '('"},
        {"INSERT INTO t (1a) VALUES (1)", "201 Invalid column name"},
        {"INSERT INTO t (a b) VALUES (1)", "200 Expecting ')'"},
        {"INSERT INTO t (a) VALUE (1)", "200 Expecting 'VALUES'"},
        {"INSERT INTO t (a) VALUES 1", "200 Expecting '('"},
        {"INSERT INTO t (a, b) VALUES (1)", "208 Mismatched INSERT columns"},
        {"INSERT INTO t (a) VALUES (1, 2)", "208 Mismatched INSERT columns"},
        {"INSERT INTO t (a) VALUES (1", "200 Expecting ')'"},
        {"UPDATE s x = 1", "200 Expecting 'SET'"},
        {"UPDATE s SET 1 = 2", "201 Invalid column name"},
        {"UPDATE s SET a 1", "200 Expecting '='"},
        {"UPDATE s SET nosuch = 1", "208 The column nosuch does not exist in table s"},
        {"UPDATE s SET a = 1 WHERE b LIKE p", "201 Quotes expected after LIKE operation"},
        {"DELETE s", "200 Expecting 'FROM'"},
        {"DELETE FROM s WHERE", "201 Invalid column/table identifier"},
        {"DROP TABLE s", "2007 Dropping tables from this database is not currently supported."},
        // Nothing is left unread: a token the grammar does not take where
        // it stands, and anything after the end but ";" and blanks.
        {"frobnicate now", "200 Unknown statement frobnicate"},
        {"BEGIN TRANSACTION", "200 Unknown statement BEGIN"},
        {"CREATE INDEX i ON t (a)", "200 Expecting 'TABLE'"},
        {"ALTER t ADD n integer", "200 Expecting 'TABLE'"},
        {"COMMIT please not", "200 Unexpected please"},
        {"ROLLBACK TO s", "200 Unexpected TO"},
        {"COMMIT; ROLLBACK", "200 Only one statement can be run at a time"},
        {"CREATE TABLE t (a integer) ignored", "200 Unexpected ignored"},
        {"CREATE TABLE t (a integer, PRIMARY KEY (a) more)", "200 Expecting ')'"},
        {"CREATE TABLE t (a integer, PRIMARY KEY (a)), b", "200 Unexpected ,"},
        {"ALTER TABLE t ADD n integer not null then more", "200 Unexpected then"},
        {"ALTER TABLE t ADD n integer, m integer", "200 Unexpected ,"},
        {"INSERT INTO t (a, b) VALUES (7, 7), (8, 8)", "200 Only one row of VALUES can be inserted by a statement"},
        {"INSERT INTO t (a) VALUES (9) WHERE 1 = 0", "200 Unexpected WHERE"},
        {"INSERT INTO t (a) VALUES (10) extra tokens here", "200 Unexpected extra"},
        {"INSERT INTO t (a, b) VALUES (,)", "200 Unexpected ,"},
        {"INSERT INTO t (a) VALUES ()", "200 Unexpected )"},
        {"UPDATE s SET a = 0 WHER b = 'q'", "200 Unexpected WHER"},
        {"UPDATE s SET a = 300 + 50 WHERE b = 'q'", "200 Unexpected +"},
        {"UPDATE s SET a = a || 'x' WHERE b = 'q'", "200 Unexpected ||"},
        {"UPDATE s SET a = WHERE b = 'q'", "200 Unexpected b"},
        {"UPDATE s SET a = = 1", "200 Unexpected ="},
        {"UPDATE s SET a = 1 WHERE b = 'q' garbage", "200 Unexpected garbage"},
        {"UPDATE s SET a = 1 WHERE b = 'q'; DELETE FROM s", "200 Only one statement can be run at a time"},
        {"DELETE FROM s WHER b = 'q'", "200 Unexpected WHER"},
        {"DELETE FROM s, WHERE b = 'q'", "200 Unexpected ,"},
        {"DELETE FROM s WHERE a = 1 + 1", "200 Unexpected +"},
        {"DELETE FROM s WHERE a = 2 - 1", "200 Unexpected -"},
        {"DELETE FROM s WHERE a = 1 AND", "201 Invalid column/table identifier"},
        {"DELETE FROM s WHERE a = )", "200 Unexpected )"},
        {"DELETE FROM s WHERE a = +5", "200 Unexpected +5"},
        {"DELETE FROM s WHERE a = 1.2.3", "200 Unexpected 1.2.3"},
        {"DELETE FROM s WHERE a =", "200 Unexpected end of statement"},
        {"DELETE FROM s WHERE (a = 1)", "201 Invalid column/table identifier"},
        {"DELETE FROM s WHERE NOT a = 1", "200 Unexpected NOT"},
        // A quote or bracket that nothing closes once took the rest of the
        // statement, its WHERE among it, as its own.
        {"UPDATE s SET b = 'closed WHERE a = 3", "200 Unclosed quote or bracket"},
        {"DELETE FROM s WHERE b <> 'keep AND a = 3", "200 Unclosed quote or bracket"},
        {"DELETE FROM [s WHERE a = 3", "200 Unclosed quote or bracket"},
        {"INSERT INTO s (a, b) VALUES (3, \"x)", "200 Unclosed quote or bracket"},
        // A column named twice: which value would the row hold?
        {"UPDATE s SET a = 1, a = 2", "208 The column a is named twice"},
        {"UPDATE s SET b = 'x', A = 1, B = 'y' WHERE a = 1", "208 The column B is named twice"},
        {"INSERT INTO s (a, b, A) VALUES (3, 'c', 4)", "208 The column A is named twice"},
        // The one table is the only one a column may be named by.
        {"DELETE FROM s WHERE zz.a = 1", "206 Unknown column: zz.a"},
        {"UPDATE s SET a = 9 WHERE s.a = 1 AND b = nosuch.b", "206 Unknown column: nosuch.b"},
        // A word of the grammar never stands as a name, unless in brackets.
        {"UPDATE where SET a = 1", "200 Unexpected where"},
        {"DELETE FROM set", "200 Unexpected set"},
        {"INSERT INTO s (a, from) VALUES (1, 2)", "200 Unexpected from"},
        {"UPDATE s SET values = 1", "200 Unexpected values"},
        {"DELETE FROM s WHERE a = and", "200 Unexpected and"},
        {"DELETE FROM s WHERE s.or = 1", "200 Unexpected or"},
        {"CREATE TABLE select (a integer)", "200 Unexpected select"},
        {"CREATE TABLE t (a integer, order integer)", "200 Unexpected order"},
        {"CREATE TABLE t (a integer, PRIMARY KEY (a, desc))", "200 Unexpected desc"},
        {"ALTER TABLE t ADD COLUMN group integer", "200 Unexpected group"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Log{}, Execute(c.sql)) << c.sql;
        EXPECT_EQ(c.error, Error()) << c.sql;
    }
    // Checked once after all the cases. Both rows must be as SetUp made them, so no UPDATE or
    // DELETE among the cases, such as the one followed by a second statement, took effect in part.
    EXPECT_EQ((Log{"1,p", "2,q"}), engine.Rows("s"));
}

// Where the engine cannot be handed part of a condition, that part shows as "-" in the tree it
// receives, and the rows must still come out as the full condition says.
TEST_F(RuntimeStatements, DecideRowsByConditionsTheEngineIsNotHanded)
{
    struct Case {
        const char* sql;
        const char* handed;  // the tree the engine receives
        Log rows;            // people afterwards
    };
    // For "note IS NULL OR id = 4" the engine gets "(- or id = '4')". The null notes of rows 1 and
    // 3 and the id of row 4 then remove three rows and leave row 2. LIKE respects case, so 'A%'
    // deletes Ann and Abe but keeps al, while upper(name) LIKE 'A%' takes in al as well. There Ann
    // is left out by her null note. The last case, "id > 2", is handed over whole.
    const Case cases[] = {
        {"DELETE FROM people WHERE name LIKE 'A%'", "-", {"2,al,x,2,3", "3,Bob,NULL,5,5"}},
        {"UPDATE people SET note = 'same' WHERE a = b", "-",
         {"1,Ann,same,1,1", "2,al,x,2,3", "3,Bob,same,5,5", "4,Abe,y,0,9"}},
        {"DELETE FROM people WHERE note IS NULL OR id = 4", "(- or id = '4')", {"2,al,x,2,3"}},
        {"UPDATE people SET note = 'n' WHERE note IS NOT NULL AND upper(name) LIKE 'A%'", "(- and -)",
         {"1,Ann,NULL,1,1", "2,al,n,2,3", "3,Bob,NULL,5,5", "4,Abe,n,0,9"}},
        {"DELETE FROM people WHERE a < b and name NOT LIKE '%e'", "(- and -)",
         {"1,Ann,NULL,1,1", "3,Bob,NULL,5,5", "4,Abe,y,0,9"}},
        {"UPDATE people SET note = 'k' WHERE id > 2", "id > '2'",
         {"1,Ann,NULL,1,1", "2,al,x,2,3", "3,Bob,k,5,5", "4,Abe,k,0,9"}},
    };
    for (const Case& c : cases) {
        tables::Table& people = *engine.Find("people");
        // A full copy of the table, put back at the end of the loop, lets each case start from the
        // four original rows whatever the one before deleted.
        const tables::Table saved = people;
        engine.TakeLog();
        // Called directly and not through Execute, which would strip the "open" line that carries
        // the condition.
        databaseSQLExecute(database.db(), S(c.sql));
        EXPECT_EQ("0 ", Error()) << c.sql;
        const Log log = engine.TakeLog();
        // Stops the test here, because reading log[0] from an empty log would be undefined.
        ASSERT_FALSE(log.empty()) << c.sql;
        // The open must be the first thing logged, ahead of any update or delete, and it shows the
        // condition exactly as the engine received it.
        EXPECT_EQ(std::string("open people [*] ") + c.handed, log[0]) << c.sql;
        EXPECT_EQ(c.rows, engine.Rows("people")) << c.sql;
        people = saved;
    }

    // Unknown columns are reported on either side of a comparison: here on the left of a LIKE,
    // which the engine is not handed, and next on the right of "=", where a bare word is read as a
    // column.
    databaseSQLExecute(database.db(), S("DELETE FROM people WHERE nosuch LIKE 'x'"));
    EXPECT_EQ("206 Unknown column: nosuch", Error());
    databaseSQLExecute(database.db(), S("UPDATE people SET note = 1 WHERE id = nosuch"));
    EXPECT_EQ("206 Unknown column: nosuch", Error());
    // Four rows show that the DELETE removed nothing. The null note in the first row shows that
    // the UPDATE, which would have set it to 1, did not run either.
    EXPECT_EQ(4u, engine.Rows("people").size());
    EXPECT_EQ("1,Ann,NULL,1,1", engine.Rows("people")[0]);
}

}  // namespace
