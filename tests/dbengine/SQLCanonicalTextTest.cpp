// Every statement form of the dialect, parsed and printed as canonical text.
#include "dbengine/sql/TovikSQLParser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row of the table: a statement as it may be typed, and the exact text its tree must print. A
// row passes only if the parser accepts the first string and printing yields the second, byte for
// byte.
struct CanonicalCase {
    // Input for the parser. Rows differ in letter case, spacing, line breaks, optional words and a
    // closing semicolon, so that two spellings can share one expected text, as "foo bar" and "foo
    // AS bar" do.
    const char* sql;
    // Expected print. Not every word is brought to upper case: "select" becomes SELECT and "Upper"
    // becomes UPPER, but "and", "time", "false" and "Leading" stay as typed, and so do table and
    // column names.
    const char* text;
};

// Arithmetic and comparison operators print their own parentheses, so a row shows the shape of the
// tree: 2+4*10 becomes (2+(4*10)), and a-b-c becomes ((a-b)-c) because it groups to the left. A
// chain of one logical operator shares a single pair instead: a=1 and b=2 AND c=3 prints as ((a=1)
// and (b=2) and (c=3)), with the first spelling of the word repeated. Defaults go either way: ASC
// is dropped, while DROP TABLE foo gains RESTRICT.
const CanonicalCase kCases[] = {
    // SELECT: items, tables, range variables, aliases.
    {"SELECT 1,2", "SELECT 1, 2"},
    {"SELECT 1,2 FROM TAB1,  TAB2", "SELECT 1, 2 FROM TAB1, TAB2"},
    {"select * from T", "SELECT * FROM T"},
    {"SELECT T.*, U.x FROM T, U", "SELECT T.*, U.x FROM T, U"},
    {"SELECT DISTINCT a FROM t", "SELECT DISTINCT a FROM t"},
    {"SELECT UNIQUE a FROM t", "SELECT DISTINCT a FROM t"},
    {"SELECT ALL a FROM t", "SELECT a FROM t"},
    {"SELECT RV.foo FROM MYTABLE RV", "SELECT RV.foo FROM MYTABLE AS RV"},
    {"SELECT RV.foo FROM MYTABLE AS RV", "SELECT RV.foo FROM MYTABLE AS RV"},
    {"SELECT foo AS bar FROM MYTABLE", "SELECT foo AS bar FROM MYTABLE"},
    {"SELECT 42 AS bar FROM MYTABLE", "SELECT 42 AS bar FROM MYTABLE"},
    {"SELECT foo bar FROM MYTABLE", "SELECT foo AS bar FROM MYTABLE"},
    {"SELECT 'How''s it going?' FROM BAR", "SELECT 'How''s it going?' FROM BAR"},
    {"SELECT N'abc'", "SELECT 'abc'"},
    {"SELECT\nfoo\nFROM\nMYTABLE", "SELECT foo FROM MYTABLE"},
    {"SELECT a FROM t;", "SELECT a FROM t"},
    // Operators: precedence, associativity, blanks around long operators.
    {"SELECT 2+4*10, (2+4)*10 FROM MYTABLE", "SELECT (2+(4*10)), ((2+4)*10) FROM MYTABLE"},
    {"SELECT 1,39+3,2+4*10,-6*7 FROM MYTABLE",
     "SELECT 1, (39+3), (2+(4*10)), (-(6)*7) FROM MYTABLE"},
    {"SELECT a-b-c, a/b*c, +a, -(a) FROM t", "SELECT ((a-b)-c), ((a/b)*c), a, -(a) FROM t"},
    {"SELECT foo, bar FROM MYTABLE WHERE foo=42", "SELECT foo, bar FROM MYTABLE WHERE (foo=42)"},
    {"SELECT foo FROM MYTABLE WHERE A=1 OR B=2 AND C=3",
     "SELECT foo FROM MYTABLE WHERE ((A=1) OR ((B=2) AND (C=3)))"},
    {"SELECT x FROM t WHERE a=1 and b=2 AND c=3 or d=4 OR e=5",
     "SELECT x FROM t WHERE (((a=1) and (b=2) and (c=3)) or (d=4) or (e=5))"},
    {"SELECT a<>b, a<=b, a>=b, a<b, a>b FROM t",
     "SELECT (a <> b), (a <= b), (a >= b), (a<b), (a>b) FROM t"},
    {"SELECT a FROM t WHERE NOT a = b", "SELECT a FROM t WHERE NOT ((a=b))"},
    {"SELECT a FROM t WHERE NOT (a = b OR c)", "SELECT a FROM t WHERE NOT (((a=b) OR c))"},
    {"SELECT foo FROM MYTABLE WHERE bar Not LIKE '%dat'",
     "SELECT foo FROM MYTABLE WHERE bar NOT LIKE '%dat'"},
    {"SELECT a FROM t WHERE a LIKE 'x^%' ESCAPE '^'",
     "SELECT a FROM t WHERE a LIKE 'x^%' ESCAPE '^'"},
    // Literals.
    {"SELECT TRUE, false, 4.5, 1e-5, DATE '1994-07-09', time '12:00:00', "
     "TIMESTAMP '1984-12-23 12:34:56', NULL",
     "SELECT TRUE, false, 4.5, 1e-5, DATE '1994-07-09', time '12:00:00', "
     "TIMESTAMP '1984-12-23 12:34:56', NULL"},
    // Functions.
    {"SELECT Upper(42) from FOO", "SELECT UPPER(42) FROM FOO"},
    {"SELECT lower(a), bit_length(a), octet_length(a), char_length(a), character_length(a) "
     "FROM t",
     "SELECT LOWER(a), BIT_LENGTH(a), OCTET_LENGTH(a), CHAR_LENGTH(a), CHAR_LENGTH(a) FROM t"},
    {"SELECT CURRENT_DATE, current_time(), CURRENT_TIMESTAMP",
     "SELECT CURRENT_DATE, CURRENT_TIME, CURRENT_TIMESTAMP"},
    {"SELECT LAST_ROWID('people')", "SELECT LAST_ROWID('people')"},
    {"SELECT COUNT(*) FROM MYTABLE WHERE foo=42",
     "SELECT COUNT(*) FROM MYTABLE WHERE (foo=42)"},
    {"SELECT AVG(DISTINCT foo) FROM MYTABLE WHERE bar='baz'",
     "SELECT AVG(DISTINCT foo) FROM MYTABLE WHERE (bar='baz')"},
    {"SELECT COUNT(ALL foo) FROM MYTABLE WHERE bar='baz'",
     "SELECT COUNT(foo) FROM MYTABLE WHERE (bar='baz')"},
    {"SELECT MIN(a), MAX(a), SUM(DISTINCT a), COUNT(DISTINCT a) FROM t",
     "SELECT MIN(a), MAX(a), SUM(DISTINCT a), COUNT(DISTINCT a) FROM t"},
    // Without its parentheses a function's name is a column's.
    {"SELECT count, Lower FROM t", "SELECT count, Lower FROM t"},
    {"SELECT POSITION ('fu' IN 'snafu')", "SELECT POSITION('fu' IN 'snafu')"},
    {"SELECT POSITION(POSITION('a' IN 'b') IN 'c')",
     "SELECT POSITION(POSITION('a' IN 'b') IN 'c')"},
    {"SELECT SUBSTRING ('foobar' from 3 for 2)", "SELECT SUBSTRING('foobar' FROM 3 FOR 2)"},
    {"SELECT SUBSTRING ('foobar' from 3)", "SELECT SUBSTRING('foobar' FROM 3)"},
    {"SELECT TRIM (' foo ')", "SELECT TRIM(' foo ')"},
    {"SELECT TRIM ('?' from ' foo ')", "SELECT TRIM('?' FROM ' foo ')"},
    {"SELECT TRIM (Leading from ' foo ')", "SELECT TRIM(Leading FROM ' foo ')"},
    {"SELECT TRIM (BOTH '?' from ' foo ')", "SELECT TRIM(BOTH '?' FROM ' foo ')"},
    {"SELECT TRIM (trailing '?' from a) FROM t", "SELECT TRIM(trailing '?' FROM a) FROM t"},
    // Clauses in their order.
    {"SELECT foo,bar FROM MYTABLE T ORDER BY foo,T.bar",
     "SELECT foo, bar FROM MYTABLE AS T ORDER BY foo, T.bar"},
    {"SELECT foo,bar FROM MYTABLE T ORDER BY foo ASC,bar DESC",
     "SELECT foo, bar FROM MYTABLE AS T ORDER BY foo, bar DESC"},
    {"SELECT pno, SUM(qty) FROM MYTABLE GROUP BY pno HAVING pno > 3",
     "SELECT pno, SUM(qty) FROM MYTABLE GROUP BY pno HAVING (pno>3)"},
    {"SELECT pno, SUM(qty) FROM MYTABLE WHERE qty > 0 GROUP BY pno, x HAVING pno > 3 "
     "ORDER BY pno DESC",
     "SELECT pno, SUM(qty) FROM MYTABLE WHERE (qty>0) GROUP BY pno, x HAVING (pno>3) "
     "ORDER BY pno DESC"},
    // INSERT.
    {"INSERT INTO foo (bar,baz,  bamf ) DEFAULT VALUES",
     "INSERT INTO foo (bar, baz, bamf) DEFAULT VALUES"},
    {"INSERT INTO foo (bar,baz,  bamf ) VALUES (1, DEFAULT, 42)",
     "INSERT INTO foo (bar, baz, bamf) VALUES (1, DEFAULT, 42)"},
    {"INSERT INTO foo VALUES (1, 'two', 3+4)", "INSERT INTO foo VALUES (1, 'two', (3+4))"},
    {"INSERT INTO foo VALUES (1),(2 ,3) , (DEFAULT)", "INSERT INTO foo VALUES (1), (2, 3), (DEFAULT)"},
    {"INSERT INTO foo (bar, baz) SELECT one,2 FROM TABLE1",
     "INSERT INTO foo (bar, baz) SELECT one, 2 FROM TABLE1"},
    // UPDATE and DELETE.
    {"UPDATE foo SET bar=2, baz=3 WHERE this = that",
     "UPDATE foo SET bar=2, baz=3 WHERE (this=that)"},
    {"UPDATE foo SET when=DATE '1994-07-09'", "UPDATE foo SET when=DATE '1994-07-09'"},
    {"DELETE FROM Foobar WHERE foo + 2 > bar", "DELETE FROM Foobar WHERE ((foo+2)>bar)"},
    {"DELETE FROM Foobar", "DELETE FROM Foobar"},
    // Schema statements.
    {"CREATE TABLE Foobar (one Integer, two String)",
     "CREATE TABLE Foobar (one Integer, two String)"},
    {"create table t (a integer not null, b Date)", "CREATE TABLE t (a integer, b Date)"},
    {"ALTER TABLE Foobar ADD COLUMN foo Integer", "ALTER TABLE Foobar ADD foo Integer"},
    {"ALTER TABLE Foobar ADD foo Integer", "ALTER TABLE Foobar ADD foo Integer"},
    {"ALTER TABLE Foobar DROP COLUMN foo CASCADE", "ALTER TABLE Foobar DROP foo CASCADE"},
    {"ALTER TABLE Foobar DROP foo restrict", "ALTER TABLE Foobar DROP foo RESTRICT"},
    {"DROP TABLE foo RESTRICT", "DROP TABLE foo RESTRICT"},
    {"DROP TABLE foo cascade", "DROP TABLE foo CASCADE"},
    {"DROP TABLE foo", "DROP TABLE foo RESTRICT"},
    {"DROP TABLE CASCADE", "DROP TABLE CASCADE RESTRICT"},
    {"DROP TABLE RESTRICT CASCADE", "DROP TABLE RESTRICT CASCADE"},
    {"CREATE INDEX City on ZipCodes (City, State)", "CREATE INDEX City ON ZipCodes (City, State)"},
    {"DROP INDEX ZipCodes.City", "DROP INDEX ZipCodes.City"},
    // Transactions and options.
    {"COMMIT", "COMMIT"},
    {"commit", "COMMIT"},
    {"Rollback", "ROLLBACK"},
    {"SET ESCAPE \\", "SET ESCAPE \\"},
    {"set escape   '^'", "SET escape '^'"},
};

}  // namespace

// A new statement form needs only a new row in kCases. Each row goes from statement to tree to
// text, so it fails when either parsing or printing changes. The printed text is not parsed again,
// so a pass does not show that the output is itself valid input.
TEST(SQLCanonicalText, StatementsPrintAsTheirCanonicalText)
{
    for (const CanonicalCase& c : kCases) {
        // Adds the statement to every failure message in this pass of the loop; without it a
        // failure would show only the line of the check, which is the same for all rows.
        SCOPED_TRACE(c.sql);
        // A new parser for each row, so that nothing one statement leaves behind, such as
        // mLastError or the effect of a SET ESCAPE row, can reach the next.
        TovikSQLParser parser;
        SQLSyntaxNode* root = parser.Evaluate(string(c.sql));
        // Checked before the root and with EXPECT, so a rejected statement reports its error code
        // first and the null root after it.
        EXPECT_EQ(TovikSQLParser::kNoError, parser.mLastError);
        // ASSERT leaves the whole test, not just this row: the root is used below, so a null one
        // has to stop here, and the rows after it do not run.
        ASSERT_NE(nullptr, root);
        string text = root->Description();
        // Built from pointer and length, so the comparison covers the full text even if it held a
        // zero byte. The std::string operand also makes EXPECT_EQ compare contents and not two
        // addresses.
        EXPECT_EQ(c.text, std::string(text.CString(), text.Length()));
        // The caller owns the tree that Evaluate returns. The EXPECT checks above do not leave the
        // loop body, so a mismatch in the text still gets here.
        delete root;
    }
}
