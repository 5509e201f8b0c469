/*
 * Checks the SQL parser by what it leaves behind for a statement: the first error it met, the tree
 * it built and the text that tree prints. Statements go through Parsed, which parses in its
 * constructor and owns the tree until it is destroyed, so a node pointer taken from it is good
 * only that long. The error alone says whether a statement was accepted, since a failed one may
 * still leave a tree. Tables of statements pin the error kinds and the names taken, and further
 * tests pin the node fields that the code running a statement reads. The last tests push nesting
 * to its limit and repeat the deepest statements on a small thread stack.
 */
#include "dbengine/sql/TovikSQLParser.h"

#include <gtest/gtest.h>

#include "dbengine/ExprTesting.h"
#include "dbengine/ValueMaking.h"

#include <string>
#include <vector>

namespace {

typedef TovikSQLParser P;

// Parses and keeps the tree for inspection.
struct Parsed {
    // The unqualified string is the engine's own class, not std::string, so tests that build their
    // SQL with std::string pass c_str() to the other constructor.
    explicit Parsed(const string& sql, unsigned char escape = 0)
    {
        // Must come before Evaluate, which stamps the escape character on the literals it reads
        // and decodes aliases with it. With 0 there is none, and a backslash before a quote does
        // not keep the quote inside the literal.
        parser.mEscapeChar = escape;
        root = parser.Evaluate(sql);
    }
    explicit Parsed(const char* sql, unsigned char escape = 0) : Parsed(string(sql), escape) {}
    // Evaluate hands the tree over to its caller, so it is deleted here; a null root needs no
    // test. For a temporary such as Parsed("COMMIT").root this runs at the end of the full
    // expression, and whatever is read from the tree has to be read within that expression.
    ~Parsed() { delete root; }
    P parser;
    // May be null after an error, but need not be: read parser.mLastError to learn whether the
    // statement was accepted.
    SQLSyntaxNode* root;
};

// Collects each error reported during a parse in the order reported, where the parser's mLastError
// keeps just the first.
class ErrorLog : public P::ErrorListener {
public:
    void SQLError(P::ErrorType kind) override { kinds.push_back(kind); }
    // Held as long, the type the expected list is built with, so that the two vectors compare
    // directly.
    std::vector<long> kinds;
};

}  // namespace

TEST(SQLParser, ErrorKindsAndTheirTexts)
{
    // The position in this list is the number of the error kind: ErrorText(5) has to give "SQL
    // Error: FROM expected". A kind inserted in the middle of the enumeration moves all the later
    // ones and has to be inserted at the same place here.
    const char* const texts[] = {
        "",
        "SQL Error: keyword expected",
        "SQL Error: table name expected",
        "SQL Error: range variable expected",
        "SQL Error: index name expected",
        "SQL Error: FROM expected",
        "SQL Error: INTO expected",
        "SQL Error: SET expected",
        "SQL Error: unbalanced parentheses",
        "SQL Error: column name expected",
        "SQL Error: comma or parenthesis expected",
        "SQL Error: keyword values expected",
        "SQL Error: parenthesis expected",
        "SQL Error: equals sign expected",
        "SQL Error: assignment value expected",
        "SQL Error: data type expected",
        "SQL Error: datetime literal incomplete",
        "SQL Error: unknown function",
        "SQL Error: feature not supported",
        "SQL Syntax Error",
    };
    // The bound is the last index of the 20 texts above and has to grow with them; a larger one
    // would read past the array.
    for (long kind = 0; kind <= 19; ++kind)
        EXPECT_STREQ(texts[kind], P::ErrorText(kind)) << kind;
    // One step past either end of the range gives an empty text, as kind 0 does, rather than a
    // null pointer or a read outside the table.
    EXPECT_STREQ("", P::ErrorText(20));
    EXPECT_STREQ("", P::ErrorText(-1));
}

TEST(SQLParser, FirstErrorOfEachBadStatement)
{
    struct Case {
        const char* sql;
        P::ErrorType error;
    };
    // The kind depends on how far the parser got. In "SELECT a b c FROM t" a is the item and b its
    // alias without AS, so at c only a comma or FROM could follow and kErrFromExpected results.
    // Some kinds are less obvious and are pinned as they are: "ALTER TABLE t DROP 1" gives
    // kErrDataTypeExpected, and "DROP INDEX 1" gives kErrTableNameExpected.
    const Case cases[] = {
        {"", P::kErrKeywordExpected},
        {"FOO BAR BAZ", P::kErrKeywordExpected},
        {"42", P::kErrKeywordExpected},
        {"CREATE VIEW v", P::kErrKeywordExpected},
        {"ALTER VIEW v", P::kErrKeywordExpected},
        {"DROP VIEW v", P::kErrKeywordExpected},
        // SELECT
        {"SELECT FROM FOO", P::kErrSyntax},
        {"SELECT 1,2 FROM 42", P::kErrTableNameExpected},
        {"SELECT 1,2 FROM FOO AS +", P::kErrRangeVarExpected},
        {"SELECT a AS FROM t", P::kErrRangeVarExpected},
        {"SELECT a 'b' FROM t", P::kErrRangeVarExpected},
        {"SELECT a b c FROM t", P::kErrFromExpected},
        // A keyword is no name: not an alias, a range name, a table or a
        // column; and "*" takes no alias.
        {"SELECT * id FROM t", P::kErrFromExpected},
        {"SELECT t.* x FROM t", P::kErrFromExpected},
        {"SELECT a, s WHERE FROM t", P::kErrFromExpected},
        {"SELECT a FROM t AND", P::kErrKeywordExpected},
        {"SELECT a FROM t SET WHERE a = 1", P::kErrKeywordExpected},
        {"SELECT a FROM t AS WHERE", P::kErrRangeVarExpected},
        {"SELECT a + WHERE FROM t", P::kErrSyntax},
        {"SELECT a FROM t WHERE SELECT = 1", P::kErrSyntax},
        {"SELECT a FROM t GROUP BY NULL", P::kErrColumnNameExpected},
        {"SELECT a FROM t ORDER BY null", P::kErrColumnNameExpected},
        // Where only a stored table or column can stand any word is read as
        // one (the statement refuses a word that names none); a number or a
        // mark is no name.
        {"INSERT INTO t (a, 5) VALUES (1, 2)", P::kErrColumnNameExpected},
        {"UPDATE t SET 'x' = 1", P::kErrColumnNameExpected},
        {"UPDATE t SET WHERE a = 1", P::kErrEqualsExpected},
        {"CREATE TABLE t (date date)", P::kErrColumnNameExpected},
        {"CREATE TABLE t (a integer, Current_Date integer)", P::kErrColumnNameExpected},
        {"CREATE TABLE from (a integer)", P::kErrTableNameExpected},
        {"ALTER TABLE t ADD COLUMN null integer", P::kErrColumnNameExpected},
        {"CREATE INDEX in ON t (a)", P::kErrIndexNameExpected},
        // A function takes its arguments.
        {"SELECT LOWER() FROM t", P::kErrSyntax},
        {"SELECT COUNT() FROM t", P::kErrSyntax},
        {"SELECT a FROM t WHERE a = 1 x", P::kErrKeywordExpected},
        {"SELECT a FROM t WHERE a = b = c", P::kErrKeywordExpected},
        {"SELECT a FROM t GROUP a", P::kErrKeywordExpected},
        {"SELECT a FROM t GROUP BY 1", P::kErrColumnNameExpected},
        {"SELECT a FROM t GROUP BY a,", P::kErrColumnNameExpected},
        {"SELECT a FROM t ORDER a", P::kErrKeywordExpected},
        {"SELECT a FROM t ORDER BY 1", P::kErrColumnNameExpected},
        {"SELECT a FROM t ORDER BY a, 'b'", P::kErrColumnNameExpected},
        {"SELECT a FROM t ORDER BY a ASC DESC", P::kErrKeywordExpected},
        {"SELECT a FROM t WHERE a IN (1, 2)", P::kErrNotSupported},
        {"SELECT a FROM t WHERE a NOT IN (1)", P::kErrKeywordExpected},
        {"SELECT a FROM t WHERE a | b", P::kErrKeywordExpected},
        {"SELECT !", P::kErrSyntax},
        {"SELECT (1", P::kErrUnbalancedParens},
        {"SELECT (1 FROM t", P::kErrUnbalancedParens},
        {"SELECT - - 1", P::kErrSyntax},
        {"SELECT DATE 5", P::kErrDateTimeIncomplete},
        {"SELECT TIMESTAMP", P::kErrDateTimeIncomplete},
        {"SELECT \"a\" FROM t", P::kErrSyntax},
        {"SELECT 'abc'x", P::kErrSyntax},
        {"SELECT 'It\\'s'", P::kErrSyntax},
        {"SELECT UPPER('a'", P::kErrUnbalancedParens},
        {"SELECT POSITION('a' 'b')", P::kErrKeywordExpected},
        {"SELECT POSITION(IN", P::kErrSyntax},
        {"SELECT SUBSTRING('a' 1)", P::kErrKeywordExpected},
        {"SELECT SUBSTRING('a' FROM 1 2)", P::kErrKeywordExpected},
        {"SELECT TRIM(foo) FROM t", P::kErrKeywordExpected},
        {"SELECT TRIM('a' 'b')", P::kErrKeywordExpected},
        {"SELECT TRIM(BOTH '?' 'x')", P::kErrKeywordExpected},
        {"SELECT TRIM(LEADING)", P::kErrSyntax},
        // INSERT
        {"INSERT foo", P::kErrIntoExpected},
        {"INSERT INTO 42", P::kErrTableNameExpected},
        {"INSERT INTO t (1) VALUES (1)", P::kErrColumnNameExpected},
        {"INSERT INTO t (a b) VALUES (1)", P::kErrCommaOrParenExpected},
        {"INSERT INTO t (a,) VALUES (1)", P::kErrColumnNameExpected},
        {"INSERT INTO t (a) VALUES (1", P::kErrCommaOrParenExpected},
        {"INSERT INTO t DEFAULT x", P::kErrValuesExpected},
        {"INSERT INTO t VALUES 1", P::kErrParenExpected},
        {"INSERT INTO t VALUES (1 2)", P::kErrCommaOrParenExpected},
        {"INSERT INTO t VALUES (1,", P::kErrSyntax},
        {"INSERT INTO t xyz", P::kErrSyntax},
        {"INSERT INTO t SELECT FROM u", P::kErrSyntax},
        // UPDATE, DELETE, SET
        {"UPDATE foo", P::kErrSetExpected},
        {"UPDATE 1 SET a = 1", P::kErrTableNameExpected},
        {"UPDATE t SET a 1", P::kErrEqualsExpected},
        {"UPDATE t SET a =", P::kErrSyntax},
        {"UPDATE t SET a = 'abc", P::kErrSyntax},
        {"UPDATE t SET 1", P::kErrColumnNameExpected},
        {"UPDATE t SET a = 1 b", P::kErrKeywordExpected},
        {"UPDATE t SET a = 1, 5", P::kErrColumnNameExpected},
        {"UPDATE t SET a = 1,", P::kErrColumnNameExpected},
        {"UPDATE t SET", P::kErrColumnNameExpected},
        {"DELETE t", P::kErrFromExpected},
        {"DELETE FROM 1", P::kErrTableNameExpected},
        {"DELETE FROM t WHERE", P::kErrSyntax},
        {"DELETE FROM t x", P::kErrKeywordExpected},
        // At the end the token keeps the last token's text, and a keyword
        // matches whatever the token's kind: a statement ending in a name
        // that reads WHERE or FOR meets the keyword again and lacks what
        // follows it.
        {"UPDATE t SET a=WHERE", P::kErrSyntax},
        {"UPDATE t SET a=b, c=WHERE", P::kErrSyntax},
        {"SELECT SUBSTRING('abc' FROM FOR", P::kErrSyntax},
        {"SET FOO", P::kErrKeywordExpected},
        // CREATE, ALTER, DROP
        {"CREATE TABLE 1", P::kErrTableNameExpected},
        {"CREATE TABLE t a", P::kErrParenExpected},
        {"CREATE TABLE t (1)", P::kErrColumnNameExpected},
        {"CREATE TABLE t ()", P::kErrColumnNameExpected},
        {"CREATE TABLE t (a int, 1)", P::kErrColumnNameExpected},
        {"CREATE TABLE t (a 1)", P::kErrDataTypeExpected},
        {"CREATE TABLE t (a)", P::kErrDataTypeExpected},
        {"CREATE TABLE t (a Integer DEFAULT 1)", P::kErrNotSupported},
        {"CREATE TABLE t (PRIMARY KEY (a))", P::kErrNotSupported},
        {"CREATE TABLE t (a VARCHAR(20))", P::kErrCommaOrParenExpected},
        {"CREATE TABLE t (a int NOT 5)", P::kErrSyntax},
        {"CREATE INDEX 1", P::kErrIndexNameExpected},
        {"CREATE INDEX i t", P::kErrKeywordExpected},
        {"CREATE INDEX ON", P::kErrIndexNameExpected},
        {"CREATE INDEX i ON 1", P::kErrTableNameExpected},
        {"CREATE INDEX i ON t a", P::kErrParenExpected},
        {"CREATE INDEX i ON t (1)", P::kErrColumnNameExpected},
        {"CREATE INDEX i ON t (a b)", P::kErrCommaOrParenExpected},
        {"ALTER TABLE 1", P::kErrTableNameExpected},
        {"ALTER TABLE t", P::kErrKeywordExpected},
        {"ALTER TABLE t RENAME", P::kErrKeywordExpected},
        {"ALTER TABLE t ALTER a", P::kErrNotSupported},
        {"ALTER TABLE t ADD 1", P::kErrColumnNameExpected},
        {"ALTER TABLE t DROP 1", P::kErrDataTypeExpected},
        {"ALTER TABLE t DROP a", P::kErrKeywordExpected},
        {"DROP TABLE 1", P::kErrTableNameExpected},
        {"DROP INDEX 1", P::kErrTableNameExpected},
        // A column or table named like the keyword is no keyword, and a
        // misspelt or extra word stops the statement.
        {"ALTER TABLE t DROP RESTRICT", P::kErrKeywordExpected},
        {"ALTER TABLE t DROP CASCADE", P::kErrKeywordExpected},
        {"ALTER TABLE t DROP a CASCADE b", P::kErrKeywordExpected},
        {"DROP TABLE t CASCDE", P::kErrKeywordExpected},
        {"DROP TABLE t RESTRICT x", P::kErrKeywordExpected},
        {"DROP INDEX a b", P::kErrKeywordExpected},
    };
    for (const Case& c : cases) {
        // Names the statement in a failure message; without it a mismatch would show two numbers
        // and not which row of the table they belong to.
        SCOPED_TRACE(c.sql);
        Parsed parsed(c.sql);
        // Compares the first error only. Errors that follow from it while the parser goes on do
        // not overwrite mLastError, so a row needs just the kind met first.
        EXPECT_EQ(c.error, parsed.parser.mLastError);
    }
}

// CREATE TABLE and ALTER TABLE ADD take no reserved word for what they
// make, but earlier builds stored tables and columns named so: wherever
// nothing but a stored table or column can stand, any word is read as its
// name.
TEST(SQLParser, AnyWordNamesAStoredTableOrColumn)
{
    // The canonical text is what the tree prints, not the input: a range variable gains its AS,
    // and a comparison gains parentheses and loses its blanks, so "WHERE a = 1" becomes "WHERE
    // (a=1)".
    const struct {
        const char* sql;
        const char* canonical;
    } cases[] = {
        {"SELECT * FROM order", "SELECT * FROM order"},
        {"SELECT o.a, date.x FROM order o, date WHERE o.a = date.x",
         "SELECT o.a, date.x FROM order AS o, date WHERE (o.a=date.x)"},
        {"SELECT * FROM select AS s", "SELECT * FROM select AS s"},
        {"INSERT INTO order (a, date) VALUES (1, 2)", "INSERT INTO order (a, date) VALUES (1, 2)"},
        {"INSERT INTO where SELECT x FROM date", "INSERT INTO where SELECT x FROM date"},
        {"UPDATE date SET x = 1 WHERE x = 2", "UPDATE date SET x=1 WHERE (x=2)"},
        {"DELETE FROM order WHERE a = 1", "DELETE FROM order WHERE (a=1)"},
        {"DELETE FROM date", "DELETE FROM date"},
        {"DELETE FROM where", "DELETE FROM where"},
        {"ALTER TABLE order ADD b integer", "ALTER TABLE order ADD b integer"},
        {"ALTER TABLE order DROP date RESTRICT", "ALTER TABLE order DROP date RESTRICT"},
        {"DROP TABLE order CASCADE", "DROP TABLE order CASCADE"},
        {"CREATE INDEX byday ON order (date)", "CREATE INDEX byday ON order (date)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        Parsed parsed(c.sql);
        EXPECT_EQ(P::kNoError, parsed.parser.mLastError);
        // An ASSERT leaves the whole test at the first failure, which skips the remaining rows but
        // keeps the next line from reading through a null root.
        ASSERT_NE(nullptr, parsed.root);
        // The absence of an error would not show how a word was read. The printed text does: in
        // "DELETE FROM where" the word has to come back as the table and not as the start of a
        // condition.
        EXPECT_STREQ(c.canonical, parsed.root->Description().CString());
    }
    // What a statement makes takes no such word.
    for (const char* sql : {"CREATE TABLE order (a integer)", "CREATE TABLE t (order integer)",
                            "ALTER TABLE t ADD date date", "CREATE INDEX order ON t (a)"}) {
        SCOPED_TRACE(sql);
        Parsed parsed(sql);
        // Asks only that there is some error, because the kind differs with what is being made: a
        // table, a column or an index.
        EXPECT_NE(P::kNoError, parsed.parser.mLastError);
    }
}

TEST(SQLParser, OnlyTheFirstErrorCountsButTheListenerHearsAll)
{
    // Declared before the parser, which holds a bare pointer to it. Locals are destroyed in
    // reverse order, so the log outlives the parser.
    ErrorLog log;
    // Used directly instead of through Parsed, whose constructor has already parsed the statement
    // by the time a listener could be set.
    P parser;
    parser.mListener = &log;
    SQLSyntaxNode* root = parser.Evaluate(string("SELECT 1 FROM FOO AS + x"));
    delete root;
    // After AS a range variable has to follow, and "+" is none: that is the first error. The
    // parser then goes on, finds "+ x" where a clause or the end should be, and reports
    // kErrKeywordExpected. The listener hears both in that order, while mLastError stays with the
    // first.
    EXPECT_EQ(P::kErrRangeVarExpected, parser.mLastError);
    EXPECT_EQ(std::vector<long>({P::kErrRangeVarExpected, P::kErrKeywordExpected}), log.kinds);

    // The parser serves the next statement afresh.
    root = parser.Evaluate(string("COMMIT"));
    // Since the first error wins, Evaluate has to clear mLastError when it starts; otherwise the
    // error of the SELECT above would still stand here and hide the result of COMMIT.
    EXPECT_EQ(P::kNoError, parser.mLastError);
    delete root;
}

// Every kind of statement is read to its end: a word it does not take
// where it stands, or anything but ";", blanks and comments after its end,
// is an error (an unclosed literal read there is one of its own).
TEST(SQLParser, EveryStatementIsReadToItsEnd)
{
    // The kind tells what was found after the end. A stray word gives kErrKeywordExpected, an
    // unclosed literal such as 'x gives kErrSyntax, and so does anything but blanks, comments and
    // semicolons after a ";". A comma after a row of VALUES promises another row, so "(1), 2"
    // lacks a parenthesis.
    const struct {
        const char* sql;
        P::ErrorType error;
    } refused[] = {
        {"SELECT 1 FROM t x y", P::kErrKeywordExpected},
        {"SELECT a FROM t ORDER BY a WHERE a = 1", P::kErrKeywordExpected},
        {"INSERT INTO t VALUES (1) 'x", P::kErrSyntax},
        {"INSERT INTO t (a, b) VALUES (9, 9) WHERE 1 = 0", P::kErrKeywordExpected},
        {"INSERT INTO t (a, b) VALUES (10, 10) extra tokens here", P::kErrKeywordExpected},
        {"INSERT INTO t VALUES (1), 2", P::kErrParenExpected},
        {"INSERT INTO t VALUES (1),", P::kErrParenExpected},
        {"INSERT INTO t DEFAULT VALUES 'x", P::kErrSyntax},
        {"INSERT INTO t SELECT a FROM u v w", P::kErrKeywordExpected},
        {"UPDATE acct SET balance = 0 WHER id = 3", P::kErrKeywordExpected},
        {"DELETE FROM acct WHER id = 3", P::kErrKeywordExpected},
        {"DELETE FROM acct, WHERE id = 3", P::kErrKeywordExpected},
        {"CREATE TABLE t (a int) 'x", P::kErrSyntax},
        {"create table t (a integer not null, b Date) trailing text", P::kErrKeywordExpected},
        {"CREATE INDEX i ON t (a) 'x", P::kErrSyntax},
        {"ALTER TABLE t ADD b integer x", P::kErrKeywordExpected},
        {"ALTER TABLE t ADD COLUMN b integer NOT NULL x", P::kErrKeywordExpected},
        {"DROP TABLE t x", P::kErrKeywordExpected},
        {"DROP INDEX t.i x", P::kErrKeywordExpected},
        {"COMMIT please not", P::kErrKeywordExpected},
        {"commit work", P::kErrKeywordExpected},
        {"ROLLBACK TO s", P::kErrKeywordExpected},
        {"ROLLBACK 'x", P::kErrSyntax},
        // A second statement after the ";" would never run.
        {"SELECT a FROM t; DROP TABLE t", P::kErrSyntax},
        {"DELETE FROM t WHERE a = 1; x", P::kErrSyntax},
        {"COMMIT; ROLLBACK", P::kErrSyntax},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.sql);
        Parsed parsed(c.sql);
        EXPECT_EQ(c.error, parsed.parser.mLastError);
    }
    // The counterpart of the list above: endings that must not be refused. A comment runs to the
    // end of its line and no further, so "SELECT 1 -- one\n, 2;" goes on with a second item, while
    // the DROP TABLE in the note after "COMMIT;" is part of the comment and never read as a
    // statement.
    const char* const taken[] = {
        "COMMIT",
        "ROLLBACK ;",
        "COMMIT; ;;  \n\t",
        "COMMIT; -- and a note; DROP TABLE t",
        "INSERT INTO t VALUES (1) -- (2)",
        "DELETE FROM t -- every row\n;",
        "INSERT INTO t DEFAULT VALUES;",
        "CREATE TABLE t (a int);",
        "ALTER TABLE t ADD b integer NOT NULL;",
        "DROP INDEX t.i ;",
        "SELECT 1 -- one\n, 2;",
    };
    for (const char* sql : taken) {
        SCOPED_TRACE(sql);
        Parsed parsed(sql);
        EXPECT_EQ(P::kNoError, parsed.parser.mLastError);
        // An accepted statement has to leave a tree as well, or there would be nothing to run.
        EXPECT_NE(nullptr, parsed.root);
    }
}

// VALUES takes any number of rows, each a list of its own.
TEST(SQLParser, ValuesTakesEveryRow)
{
    Parsed parsed("INSERT INTO t (a, b) VALUES (7, 7), (8, 8) ,(9, DEFAULT)");
    // Has to hold before the cast below: static_cast does not check the node's kind, and after an
    // error root may be null.
    ASSERT_EQ(P::kNoError, parsed.parser.mLastError);
    auto* insert = static_cast<SQLInsertNode*>(parsed.root);
    // Guards the indexing that follows: rows.items[2] is read further down, so fewer than three
    // rows must end the test here.
    ASSERT_EQ(3u, insert->rows.count);
    for (unsigned long r = 0; r < 3; ++r)
        EXPECT_EQ(2u, insert->rows.items[r]->count);
    EXPECT_EQ("8", Str(insert->rows.items[1]->items[1]->Description()));
    // A DEFAULT inside a row stays a node of its own in its place, so the value still lines up
    // with column b.
    EXPECT_TRUE(insert->rows.items[2]->items[1]->IsKeywordDefault());
    // Rows of other lengths parse; the INSERT refuses them (21S01).
    Parsed uneven("INSERT INTO t VALUES (1), (2, 3)");
    EXPECT_EQ(P::kNoError, uneven.parser.mLastError);
}

TEST(SQLParser, EachStatementAnswersItsOwnKindTest)
{
    struct Case {
        const char* sql;
        // A pointer to one of the node's const kind tests, which lets the loop below ask a node
        // the questions of all the rows and not just its own.
        bool (SQLSyntaxNode::*test)() const;
    };
    const Case cases[] = {
        {"SELECT 1", &SQLSyntaxNode::IsSelect},
        {"INSERT INTO t DEFAULT VALUES", &SQLSyntaxNode::IsInsert},
        {"UPDATE t SET a = 1", &SQLSyntaxNode::IsUpdate},
        {"DELETE FROM t", &SQLSyntaxNode::IsDelete},
        {"SET ESCAPE \\", &SQLSyntaxNode::IsSetOption},
        {"CREATE TABLE t (a Integer)", &SQLSyntaxNode::IsCreateTable},
        {"CREATE INDEX i ON t (a)", &SQLSyntaxNode::IsCreateIndex},
        {"ALTER TABLE t ADD a Integer", &SQLSyntaxNode::IsAlterTable},
        {"COMMIT", &SQLSyntaxNode::IsEndTransaction},
        {"DROP TABLE t", &SQLSyntaxNode::IsDropTable},
        {"DROP INDEX t.i", &SQLSyntaxNode::IsDropIndex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        Parsed parsed(c.sql);
        ASSERT_EQ(P::kNoError, parsed.parser.mLastError);
        ASSERT_NE(nullptr, parsed.root);
        // Counts how many of the kind tests in the table say yes to this one node. A new kind of
        // statement needs a row here, or its test is not tried against the other nodes.
        int answeredTrue = 0;
        for (const Case& other : cases)
            answeredTrue += (parsed.root->*other.test)() ? 1 : 0;
        // Both checks are needed. The count alone would pass if two kinds had their answers
        // swapped, and the node's own test alone would pass if a second kind answered true as
        // well.
        EXPECT_EQ(1, answeredTrue);
        EXPECT_TRUE((parsed.root->*c.test)());
    }
}

TEST(SQLParser, FailedStatementsKeepOrDropTheirTree)
{
    // A SELECT whose item or table fails keeps its node; a clause that fails
    // drops it. Either way the error decides.
    EXPECT_NE(nullptr, Parsed("SELECT FROM FOO").root);
    EXPECT_NE(nullptr, Parsed("SELECT 1 FROM 42").root);
    // The same tree would have been kept had the item or the table failed: here the SELECT and its
    // table were read, and the failing ORDER BY made the parser give up the node.
    EXPECT_EQ(nullptr, Parsed("SELECT a FROM t ORDER BY 1").root);
    EXPECT_EQ(nullptr, Parsed("SELECT a FROM t WHERE a = 1 x").root);
    EXPECT_EQ(nullptr, Parsed("FOO").root);
    EXPECT_EQ(nullptr, Parsed("UPDATE foo").root);
    EXPECT_EQ(nullptr, Parsed("CREATE INDEX i ON 1").root);
    EXPECT_EQ(nullptr, Parsed("ALTER TABLE t").root);
    EXPECT_EQ(nullptr, Parsed("SELECT a FROM t GROUP BY a,").root);
    EXPECT_EQ(nullptr, Parsed("INSERT INTO t (a,) VALUES (1)").root);
    EXPECT_EQ(nullptr, Parsed("UPDATE t SET a = 1, 5").root);
    EXPECT_EQ(nullptr, Parsed("CREATE TABLE t (a int, 1)").root);
    Parsed notNull("CREATE TABLE t (a int NOT 5)");
    // CREATE TABLE differs from case to case: a bad column name, as in the line before, drops the
    // node, while a bad word after NOT keeps it although the error is kErrSyntax. A tree that is
    // there is therefore no sign of success.
    EXPECT_NE(nullptr, notNull.root);
}

TEST(SQLParser, SelectClausesLandInTheirFields)
{
    // One statement with all the clauses in it, so that a clause stored in its neighbour's field
    // shows up. GROUP BY and ORDER BY get different lengths, two and three, for the same reason.
    Parsed parsed("SELECT DISTINCT T.a x, COUNT(*), SUM(DISTINCT b) FROM tab T, u "
                  "WHERE a > 1 GROUP BY a, b HAVING a < 9 ORDER BY a ASC, b DESC, c");
    ASSERT_EQ(P::kNoError, parsed.parser.mLastError);
    auto* select = static_cast<SQLSelectNode*>(parsed.root);
    EXPECT_TRUE(select->distinct);
    ASSERT_EQ(3u, select->items.count);
    EXPECT_EQ("x", Str(select->items.items[0]->expression->alias));
    auto* count = static_cast<SQLFunctionNode*>(select->items.items[1]->expression);
    EXPECT_EQ(kFuncCount, count->code);
    // COUNT(*) is marked by a missing argument: first is null, and there is no node for the star.
    // COUNT() with nothing between the parentheses is refused, so the two cannot be confused.
    EXPECT_EQ(nullptr, count->first);
    auto* sum = static_cast<SQLFunctionNode*>(select->items.items[2]->expression);
    EXPECT_EQ(kFuncSum, sum->code);
    // This flag belongs to the function call and is separate from the one on the SELECT checked
    // above; the statement uses DISTINCT in both places.
    EXPECT_TRUE(sum->distinct);
    ASSERT_EQ(2u, select->tables.count);
    EXPECT_EQ("tab", Str(select->tables.items[0]->tableName));
    EXPECT_EQ("T", Str(select->tables.items[0]->rangeVariable));
    // Table u was written without a range variable, and the field stays empty rather than
    // repeating the table's name.
    EXPECT_TRUE(select->tables.items[1]->rangeVariable.IsEmpty());
    EXPECT_NE(nullptr, select->where);
    EXPECT_NE(nullptr, select->having);
    ASSERT_EQ(2u, select->groupBy.count);
    EXPECT_EQ("b", Str(select->groupBy.items[1]->name));
    ASSERT_EQ(3u, select->orderBy.count);
    // Runs parallel to orderBy, one flag for each column, so the two counts must agree. "a ASC"
    // and the bare c both give false and only "b DESC" gives true: an order left out still adds
    // its entry.
    ASSERT_EQ(3u, select->orderDescending.count);
    EXPECT_FALSE(select->orderDescending.items[0]);
    EXPECT_TRUE(select->orderDescending.items[1]);
    EXPECT_FALSE(select->orderDescending.items[2]);

    // The range variable may be written with or without AS.
    EXPECT_EQ(Str(Parsed("SELECT RV.foo FROM MYTABLE RV").root->Description()),
              Str(Parsed("SELECT RV.foo FROM MYTABLE AS RV").root->Description()));
}

TEST(SQLParser, FunctionArgumentsSitWhereTheRunnersLookForThem)
{
    // The arguments are stored in a different order from the written one: first is the text
    // searched, 'snafu', and second is the text looked for, 'fu'. Code that runs the call relies
    // on these places, as there are no names to go by.
    Parsed position("SELECT POSITION('fu' IN 'snafu')");
    auto* call = static_cast<SQLFunctionNode*>(
        static_cast<SQLSelectNode*>(position.root)->items.items[0]->expression);
    EXPECT_EQ("'snafu'", Str(call->first->Description()));
    EXPECT_EQ("'fu'", Str(call->second->Description()));

    // As with POSITION, the text worked on goes first although it is written last. The characters
    // to trim are second, and the word BOTH is kept as a node in third.
    Parsed trim("SELECT TRIM(BOTH '?' FROM 'x')");
    call = static_cast<SQLFunctionNode*>(
        static_cast<SQLSelectNode*>(trim.root)->items.items[0]->expression);
    EXPECT_EQ("'x'", Str(call->first->Description()));
    EXPECT_EQ("'?'", Str(call->second->Description()));
    EXPECT_EQ("BOTH", Str(call->third->Description()));

    Parsed plain("SELECT TRIM(' x ')");
    call = static_cast<SQLFunctionNode*>(
        static_cast<SQLSelectNode*>(plain.root)->items.items[0]->expression);
    EXPECT_EQ("' x '", Str(call->first->Description()));
    // Parts that were not written stay null instead of being filled in with a default, so a reader
    // of the node has to test second and third before using them.
    EXPECT_EQ(nullptr, call->second);
    EXPECT_EQ(nullptr, call->third);

    Parsed leading("SELECT TRIM(LEADING FROM ' x ')");
    call = static_cast<SQLFunctionNode*>(
        static_cast<SQLSelectNode*>(leading.root)->items.items[0]->expression);
    EXPECT_EQ("' x '", Str(call->first->Description()));
    // The two optional parts are independent: here the side is given without the characters, so
    // third is set while second is null.
    EXPECT_EQ(nullptr, call->second);
    EXPECT_EQ("LEADING", Str(call->third->Description()));
}

TEST(SQLParser, StatementFieldsForTheRunners)
{
    // The lower-case default is deliberate: keywords match in any case, and the word has to become
    // the DEFAULT keyword, not a column of that name.
    Parsed insert("INSERT INTO foo (a, b, c) VALUES (1, default, 'x')");
    auto* in = static_cast<SQLInsertNode*>(insert.root);
    EXPECT_EQ("foo", Str(in->tableName));
    ASSERT_EQ(3u, in->columnNames.count);
    ASSERT_EQ(1u, in->rows.count);
    ASSERT_EQ(3u, in->rows.items[0]->count);
    EXPECT_FALSE(in->rows.items[0]->items[0]->IsKeywordDefault());
    EXPECT_TRUE(in->rows.items[0]->items[1]->IsKeywordDefault());
    // This flag stands for the form "DEFAULT VALUES". A DEFAULT inside a row, as the second value
    // here, must not set it, or the other two values would be lost to a reader that tests it
    // first.
    EXPECT_FALSE(in->defaultValues);
    EXPECT_EQ(nullptr, in->source);

    Parsed update("UPDATE t SET a = 1, b = a + 1 WHERE c");
    auto* up = static_cast<SQLUpdateNode*>(update.root);
    // columnNames and values are parallel lists: index 1 holds b in the one and (a+1) in the
    // other.
    ASSERT_EQ(2u, up->columnNames.count);
    EXPECT_EQ("b", Str(up->columnNames.items[1]));
    EXPECT_EQ("(a+1)", Str(up->values.items[1]->Description()));
    EXPECT_NE(nullptr, up->where);

    // SET takes the raw rest of the statement: a backslash as it stands, a
    // quoted character with its quotes.
    Parsed backslash("SET ESCAPE \\");
    EXPECT_EQ("\\", Str(static_cast<SQLSetOptionNode*>(backslash.root)->value));
    Parsed quoted("SET ESCAPE '^'");
    EXPECT_EQ("'^'", Str(static_cast<SQLSetOptionNode*>(quoted.root)->value));
    // The raw text comes back with its encoding set to ASCII, which has to be right for the value
    // to be decoded later.
    EXPECT_EQ(kEncodingASCII, static_cast<SQLSetOptionNode*>(quoted.root)->value.GetEncoding());

    // COLUMN is an optional word: it is written here and left out in the DROP below, and neither
    // form may take it for the column's name.
    Parsed alterAdd("ALTER TABLE t ADD COLUMN c Double NOT NULL");
    auto* add = static_cast<SQLAlterTableNode*>(alterAdd.root);
    EXPECT_EQ(kAlterAddColumn, add->action);
    EXPECT_EQ("c", Str(add->column->columnName));
    EXPECT_EQ("Double", Str(add->column->typeName));
    Parsed alterDrop("ALTER TABLE t DROP c CASCADE");
    auto* drop = static_cast<SQLAlterTableNode*>(alterDrop.root);
    EXPECT_EQ(kAlterDropColumn, drop->action);
    // CASCADE clears the flag. The word follows the column name, so it is read as the behaviour
    // and not as a name.
    EXPECT_FALSE(drop->restricting);

    Parsed index("CREATE INDEX i ON t (a, b)");
    auto* create = static_cast<SQLCreateIndexNode*>(index.root);
    EXPECT_EQ("i", Str(create->indexName));
    EXPECT_EQ("t", Str(create->tableName));
    EXPECT_EQ(2u, create->columnNames.count);
    // The specifier keeps table and index as one string with its dot; splitting it is left to the
    // code that uses it. The cast reads from a temporary Parsed, which lives until the comparison
    // is done.
    EXPECT_EQ("ZipCodes.City",
              Str(static_cast<SQLDropIndexNode*>(Parsed("DROP INDEX ZipCodes.City").root)
                      ->specifier));
    // COMMIT and ROLLBACK share one node type, and this flag is all that tells them apart.
    EXPECT_TRUE(static_cast<SQLEndTransactionNode*>(Parsed("COMMIT").root)->commit);
    EXPECT_FALSE(static_cast<SQLEndTransactionNode*>(Parsed("ROLLBACK").root)->commit);
}

TEST(SQLParser, AliasesAndLiteralsFollowTheEscapeCharacter)
{
    // The C++ text gives the SQL literal 'It\'s'. With the backslash as escape character the
    // middle quote belongs to the literal; without one the literal ends there, and the same
    // statement is in the table of bad statements with kErrSyntax.
    Parsed escaped("SELECT 'It\\'s' FROM t", '\\');
    EXPECT_EQ(P::kNoError, escaped.parser.mLastError);
    auto* literal = static_cast<SQLLiteralNode*>(
        static_cast<SQLSelectNode*>(escaped.root)->items.items[0]->expression);
    // The node carries the escape character with it, so the literal can be decoded later without
    // the parser.
    EXPECT_EQ('\\', literal->escapeChar);
    // TRUE, FALSE and date literals never take the escape character.
    Parsed date("SELECT DATE '1994-07-09', TRUE", '\\');
    auto* items = &static_cast<SQLSelectNode*>(date.root)->items;
    EXPECT_EQ(0, static_cast<SQLLiteralNode*>(items->items[0]->expression)->escapeChar);
    EXPECT_EQ(0, static_cast<SQLLiteralNode*>(items->items[1]->expression)->escapeChar);
    // An alias is decoded like a literal.
    Parsed alias("SELECT a x#y FROM t", '#');
    // Decoding drops the "#" and keeps the character after it, so x#y is stored as xy.
    EXPECT_EQ("xy", Str(static_cast<SQLSelectNode*>(alias.root)->items.items[0]->expression->alias));
}

TEST(SQLParser, DeepNestingIsAnErrorNotACrash)
{
    // The statement's own expression is no level: kMaxNesting parentheses,
    // calls or negated parentheses, and kMaxNesting * kChainStepsPerLevel
    // operators, are allowed; one more is refused.
    auto nested = [](const char* open, const char* inner, const char* close, int n) {
        return "SELECT " + Repeat(open, n) + inner + Repeat(close, n);
    };
    const int levels = (int)P::kMaxNesting;
    // Operators in a chain such as 1-1-1 are charged at a finer rate than parentheses:
    // kChainStepsPerLevel of them cost as much as one level.
    const int steps = (int)(P::kMaxNesting * P::kChainStepsPerLevel);
    struct Limit {
        std::string allowed, refused;
    };
    // Each pair differs by a single level or operator, which pins the limit from both sides. "-("
    // counts as one level, not two, so it may be repeated as often as a plain parenthesis.
    const Limit limits[] = {
        {nested("(", "1", ")", levels), nested("(", "1", ")", levels + 1)},
        {nested("UPPER(", "'a'", ")", levels), nested("UPPER(", "'a'", ")", levels + 1)},
        {nested("-(", "1", ")", levels), nested("-(", "1", ")", levels + 1)},
        {"SELECT 1" + Repeat("-1", steps), "SELECT 1" + Repeat("-1", steps + 1)},
        {"SELECT 1" + Repeat("*1", steps), "SELECT 1" + Repeat("*1", steps + 1)},
    };
    for (const Limit& limit : limits) {
        SCOPED_TRACE(limit.allowed.substr(0, 20));
        EXPECT_EQ(P::kNoError, Parsed(limit.allowed.c_str()).parser.mLastError);
        EXPECT_EQ(P::kErrNotSupported, Parsed(limit.refused.c_str()).parser.mLastError);
    }

    // Far beyond the limits, so that a parser recursing without a bound would run out of stack
    // instead of returning an error.
    const int huge = 20000;
    struct Case {
        std::string sql;
    };
    // Several of these also lack their closing parentheses, yet kErrNotSupported is expected: the
    // depth is exceeded long before the end of the text, and the first error counts. The INSERT
    // opens 2000 times ten parentheses in a value.
    const Case cases[] = {
        {"SELECT " + Repeat("(", huge)},
        {"SELECT " + Repeat("(", huge) + "1" + Repeat(")", huge)},
        {"SELECT " + Repeat("UPPER(", huge) + "'a'" + Repeat(")", huge)},
        {"SELECT " + Repeat("-(", huge) + "1" + Repeat(")", huge)},
        {"SELECT " + Repeat("POSITION(", huge)},
        {"SELECT 1" + Repeat("+1", huge)},
        {"SELECT 1" + Repeat("*1", huge)},
        {"SELECT " + Repeat("(1+", huge)},
        {"INSERT INTO t VALUES (" + Repeat("((((((((((", huge / 10) + ", " +
         Repeat("((((((((((", huge / 10) + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql.substr(0, 20));
        Parsed parsed(c.sql.c_str());
        EXPECT_EQ(P::kErrNotSupported, parsed.parser.mLastError);
        // The printed text is not looked at; the call is there to walk whatever tree the refused
        // statement left, which has to return as well.
        DescriptionOf(parsed.root);
    }
    // Flat lists are no nesting: long OR chains and value lists parse.
    std::string ors = "SELECT a FROM t WHERE a = 0" + Repeat(" OR a = 1", 5000);
    EXPECT_EQ(P::kNoError, Parsed(ors.c_str()).parser.mLastError);
    std::string values = "INSERT INTO t VALUES (0" + Repeat(", 1", 5000) + ")";
    EXPECT_EQ(P::kNoError, Parsed(values.c_str()).parser.mLastError);
}

namespace {

// Carries one statement into the thread and its error back out, since a thread's entry function
// takes a single void pointer.
struct StackRun {
    std::string sql;
    long error;
};

void* ParseOnThisStack(void* argument)
{
    StackRun* run = static_cast<StackRun*>(argument);
    // Allocated with new, so the parser object itself takes no room on the small stack, and so
    // that its destruction can be placed inside this function.
    Parsed* parsed = new Parsed(run->sql.c_str());
    run->error = parsed->parser.mLastError;
    // Printing and then deleting the tree both happen here on purpose: the walks over a deep tree
    // need stack too, and on the caller's larger stack they would prove nothing.
    string text = DescriptionOf(parsed->root);
    delete parsed;
    return nullptr;
}

}  // namespace

TEST(SQLParser, TheDeepestStatementsFitTheSmallestThreadStack)
{
    // Language threads may run on stacks of 256 KiB; the parser and the walks
    // over its tree must fit there at the deepest nesting allowed.
    const int levels = (int)P::kMaxNesting;
    const int steps = (int)(P::kMaxNesting * P::kChainStepsPerLevel);
    // Not const, because the thread writes the error back into the entry. It starts at -1, which
    // is no error kind, so a run that never stored its result cannot pass for kNoError.
    StackRun runs[] = {
        {"SELECT " + Repeat("-(UPPER(", levels / 2) + "a" + Repeat("))", levels / 2) + " FROM t",
         -1},
        {"SELECT " + Repeat("SUBSTRING(", levels) + "a" + Repeat(" FROM 1)", levels), -1},
        {"SELECT 1" + Repeat("*1", steps) + " FROM t", -1},
        // Each level here also spends two chain steps.
        {"SELECT " + Repeat("(1+1*", levels * 8 / 10) + "1" + Repeat(")", levels * 8 / 10), -1},
    };
    for (StackRun& run : runs) {
        // The entry outlives the call, and its error is read only after the run has succeeded. An
        // ASSERT stops the test if the stack could not be set up, as the comparison below would
        // then mean nothing.
        ASSERT_TRUE(RunOnStackOf(256 * 1024, ParseOnThisStack, &run));
        EXPECT_EQ(P::kNoError, run.error) << run.sql.substr(0, 30);
    }
}
