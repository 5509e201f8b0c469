// The older built-in database as an engine, driven through Database.SQLExecute
// and SQLSelect on real files: the catalogue, CREATE TABLE, ADD COLUMN and
// INSERT with their errors, the row filter, values, row keys, updates and
// deletions, BLOBs, reopening, damaged catalogs, and UPDATE and DELETE
// checked against a model.
#include "OldEngineFixture.h"

#include "Common/files/FolderItemObject.h"
#include "Universal/NumberText.h"
#include "support/FileSizeLimit.h"

#include <functional>
#include <random>

extern "C" {
// With C linkage the linker matches these by name alone and does not compare parameter types, so a
// change to one of the definitions' signatures must be repeated here by hand.
int32_t ZEFADatabaseConnect(RuntimeObject* object);
int32_t ZEFADatabaseCreateDatabaseFile(RuntimeObject* object);
void ZEFADatabaseFolderItemSetter(RuntimeObject* object, int32_t, RuntimeObject* item);
RuntimeObject* ZEFADatabaseFolderItemGetter(RuntimeObject* object, int32_t);
}

namespace {

TEST_F(OldEngine, MakesAFileWithTheCatalogTables)
{
    // That is 32832 bytes before any user table exists. The space belongs to the catalogue, whose
    // own tables must stay out of the schema listing, so the next check expects an empty list.
    EXPECT_EQ(64 + 4 * 8192, FileLength(path));
    EXPECT_EQ(Rows{}, Read(Held(databaseTableSchema(db())).rs()));
    const ZIRUzaEngineDefinition& engine = gOldEngineDefinition;
    EXPECT_EQ(4, engine.tableVersion);
    // The definition leaves both SQL entries null, so the statements run in these tests reach the
    // engine by another route than these two hooks.
    EXPECT_EQ(nullptr, (void*)engine.sqlSelectOp);
    EXPECT_EQ(nullptr, (void*)engine.sqlExecuteOp);
    EXPECT_EQ(nullptr, connectZEFADatabase("Zdata\x01x\x01y", 10));
    EXPECT_EQ(nullptr, connectZEFADatabase("data", 4));
}

TEST_F(OldEngine, CreatesTablesAndRefusesBadDefinitionsBeforeCreatingAnything)
{
    // A result is the error code, a space and the error text, so "0 " means code 0 with an empty
    // text.
    EXPECT_EQ("0 ", Exec("CREATE TABLE t (a integer, b varchar(10), PRIMARY KEY (a))"));
    // A row reads name, type number, in the primary key, NOT NULL, length. Here 3 is integer and 5
    // is text. Being in the key does not set NOT NULL, and the length is 0 even for varchar(10).
    EXPECT_EQ((Rows{"a|3|true|false|0", "b|5|false|false|0"}), Columns("t"));
    // Taken before the refused statements and compared after them: a definition checked too late,
    // with storage already allocated for it, could leave the file longer even though the statement
    // failed.
    const long length = FileLength(path);
    struct Case {
        const char* sql;
        const char* error;
    };
    // T clashes with t, so table names are compared without regard to case. In both definitions of
    // u the first column is acceptable and a later one is not, so the whole list has to be checked
    // before anything is written. Adding b a second time surfaces as a key violation in the
    // catalogue, where a column's table and name form the key.
    const Case cases[] = {
        {"CREATE TABLE T (x integer)", "2000 Unable to create T because it already exists"},
        {"CREATE TABLE u (x integer, y timestamp)", "2002 Unable to create u because an unsupported column type was used"},
        {"CREATE TABLE u (x integer, y char, x double)", "2005 Unable to create u because the column x is defined twice"},
        {"ALTER TABLE nosuch ADD x integer", "2003 Unable to add column x because table 'nosuch' doesn't exist"},
        {"ALTER TABLE t ADD c timestamp", "2002 Unable to add c because an unsupported  type was used"},
        {"ALTER TABLE t ADD b integer", "2005 Insert failed: primary key violation"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.error, Exec(c.sql)) << c.sql;
    EXPECT_EQ(length, FileLength(path));
    EXPECT_EQ(Rows{"t"}, Read(Held(databaseTableSchema(db())).rs()));

    EXPECT_EQ("0 ", Exec("CREATE TABLE cases (b integer, A integer NOT NULL, a2 char)"));
    // Columns are listed by name, not in the order they were declared: b, A, a2 comes back as A,
    // a2, b. The tables below are sorted too, with cases before the older t.
    EXPECT_EQ((Rows{"A|3|false|true|0", "a2|5|false|false|0", "b|3|false|false|0"}), Columns("cases"));
    EXPECT_EQ("0 ", Exec("ALTER TABLE cases ADD COLUMN c double"));
    EXPECT_EQ(4u, Columns("cases").size());
    EXPECT_EQ((Rows{"cases", "t"}), Read(Held(databaseTableSchema(db())).rs()));
    EXPECT_EQ(Rows{"none"}, Columns("nosuch"));
}

TEST_F(OldEngine, InsertsConvertedValues)
{
    ASSERT_EQ("0 ", Exec("CREATE TABLE v (id integer NOT NULL, s smallint, f float, d double, dt date, tm time, "
                         "ok boolean, txt varchar, bin long varbinary, PRIMARY KEY (id))"));
    struct Case {
        const char* sql;
        const char* error;
    };
    // Dates are checked for form, not against the calendar, so 2004-02-30 is stored as written. A
    // time may lack its seconds, and a time column given a date and time keeps the time:
    // '2004-01-01 12:30:15' becomes 12:30:15. Boolean words are accepted in any case. The refused
    // statements reuse id 3, which must not appear in the result below.
    const Case cases[] = {
        {"INSERT INTO v (id, s, f, d, dt, tm, ok, txt, bin) VALUES (1, 4464, 1.5, -2.25, '2004-02-30', '12:30', "
         "TRUE, 'it''s', 'bytes')",
         "0 "},
        {"INSERT INTO v (id, tm, ok) VALUES (2, '2004-01-01 12:30:15', 'False')", "0 "},
        {"INSERT INTO v (id, ok) VALUES (3, 'yes')", "2003 Invalid boolean format"},
        {"INSERT INTO v (id, dt) VALUES (3, '2004/02/03')", "2003 Invalid date format"},
        {"INSERT INTO v (id, tm) VALUES (3, 'noon')", "2003 Invalid time format"},
        {"INSERT INTO v (s) VALUES (1)", "2003 NotNull column violation"},
        {"INSERT INTO v (id, zz) VALUES (3, 1)", "2003 Unknown column zz"},
        {"INSERT INTO nosuch (id) VALUES (3)", "2003 Unknown table nosuch"},
        {"INSERT INTO v (id) VALUES (1)", "2005 Insert failed: primary key violation"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.error, Exec(c.sql)) << c.sql;
    // NULL and empty text both read as nothing between the bars, so row 2 shows its omitted
    // columns as gaps.
    EXPECT_EQ((Rows{"1|4464|1.5|-2.25|2004-02-30|12:30:00|true|it's|bytes", "2|||||12:30:15|false||"}),
              Query("SELECT id, s, f, d, dt, tm, ok, txt, bin FROM v"));
    EXPECT_EQ((Rows{"12:30:15"}), Query("SELECT tm FROM v WHERE id = 2"));
    // One BLOB, for the bin of row 1. Row 2 gave no bin, and the refused statements must not have
    // added one.
    EXPECT_EQ(1, Blobs());
}

// A number a smallint or integer column cannot hold is refused, by INSERT
// and by UPDATE alike, and changes nothing; what fits is stored as given.
// Compared with a stored integer, such a number is itself, never the number
// its low bits make (4294967295 is not -1, 4294967297 not 1).
TEST_F(OldEngine, RefusesNumbersItsIntegerColumnsCannotHold)
{
    ASSERT_EQ("0 ", Exec("CREATE TABLE n (id integer NOT NULL, s smallint, i integer, PRIMARY KEY (id))"));
    struct Case {
        const char* sql;
        const char* error;
    };
    const char kOutOfRange[] = "2003 Numeric value out of range";
    // The first two rows hold the exact limits of both types, and the refused values start one
    // step beyond them. The large ids are chosen for their low 32 bits: 4294967300 would become 4,
    // a free key, and 4294967297 would become 1, a key in use, so a truncated value would end in
    // success or in a key violation instead of the range error. Quoting the number makes no
    // difference.
    const Case cases[] = {
        {"INSERT INTO n (id, s, i) VALUES (1, 32767, 2147483647)", "0 "},
        {"INSERT INTO n (id, s, i) VALUES (2, -32768, -2147483648)", "0 "},
        {"INSERT INTO n (id, s, i) VALUES (3, -1, -1)", "0 "},
        {"INSERT INTO n (id, s, i) VALUES (4, 32768, 0)", kOutOfRange},
        {"INSERT INTO n (id, s, i) VALUES (4, -32769, 0)", kOutOfRange},
        {"INSERT INTO n (id, s, i) VALUES (4, 0, 3000000000)", kOutOfRange},
        {"INSERT INTO n (id, s, i) VALUES (4, 0, -2147483649)", kOutOfRange},
        {"INSERT INTO n (id, s, i) VALUES (4, 0, '4294967295')", kOutOfRange},
        {"INSERT INTO n (id, s, i) VALUES (4294967300, 0, 0)", kOutOfRange},
        {"UPDATE n SET i = 3000000000", kOutOfRange},
        {"UPDATE n SET s = 40000 WHERE id = 3", kOutOfRange},
        {"UPDATE n SET id = 4294967297 WHERE id = 3", kOutOfRange},
    };
    for (const Case& c : cases) EXPECT_EQ(c.error, Exec(c.sql)) << c.sql;
    // Row 3 holds -1 in both columns on purpose, because that is what 65535 and 4294967295 turn
    // into when cut to 16 and 32 bits.
    const Rows stored = {"1|32767|2147483647", "2|-32768|-2147483648", "3|-1|-1"};
    EXPECT_EQ(stored, Query("SELECT id, s, i FROM n"));

    // Cut to 32 bits, 3000000000 would be -1294967296 and -3000000000 would be 1294967296. The
    // second condition would then select rows 1 and 3, and the third no row at all. Compared at
    // full width, each stored integer lies between the two numbers.
    const struct {
        const char* where;
        Rows ids;
    } comparisons[] = {
        {"i = 4294967295", {}},
        {"i > 3000000000 OR i < -3000000000", {}},
        {"i < 3000000000 AND i > -3000000000", {"1", "2", "3"}},
        {"s = 65535", {}},
        {"id = 4294967297", {}},
        {"id = 4294967297 OR id = 2", {"2"}},
    };
    for (const auto& c : comparisons) EXPECT_EQ(c.ids, Query(std::string("SELECT id FROM n WHERE ") + c.where)) << c.where;
    // DELETE has to decide as SELECT does: if the number were cut to -1, this statement would
    // remove row 3 and still report success.
    EXPECT_EQ("0 ", Exec("DELETE FROM n WHERE i = 4294967295"));
    EXPECT_EQ(stored, Query("SELECT id, s, i FROM n"));
}

TEST_F(OldEngine, FiltersRowsAsTheRowFilterDecides)
{
    ASSERT_EQ("0 ", Exec("CREATE TABLE f (id integer, name char, n integer, t char, d date, flag boolean)"));
    const char* rows[] = {"(1, 'abc', 11, '9', '2004-01-02', 'true')", "(2, 'Abc', 10, '10', '2003-12-31', 'true')",
                          "(3, 'abbc', 9, '11', '2004-01-03', 'false')", "(4, '', 100, '', '2005-01-01', 'false')"};
    for (const char* r : rows) ASSERT_EQ("0 ", Exec(std::string("INSERT INTO f (id, name, n, t, d, flag) VALUES ") + r));
    // Rows 1 to 4 are stored before this column exists, so reading late from them has to give
    // NULL, just as for row 6, which omits it.
    ASSERT_EQ("0 ", Exec("ALTER TABLE f ADD late integer"));
    // Row 5 has NULL in everything but id and late, which makes it the probe for NULL: no
    // comparison on name, n, t, d or flag may select it, not even a negated one such as NOT LIKE
    // or <>.
    ASSERT_EQ("0 ", Exec("INSERT INTO f (id, late) VALUES (5, 1)"));
    ASSERT_EQ("0 ", Exec("INSERT INTO f (id, n, d) VALUES (6, 0, '0-0-0')"));
    struct Case {
        const char* where;
        Rows ids;
    };
    // The empty name of row 4 matches '%' and '', while the NULL names of rows 5 and 6 match
    // neither LIKE nor NOT LIKE. The column's type decides how a literal is compared: n > '10' is
    // numeric and finds 11 and 100, whereas t > '10' compares text and finds '9' and '11'.
    const Case cases[] = {
        {"name LIKE 'a%'", {"1", "3"}},
        {"upper(name) LIKE 'A%'", {"1", "2", "3"}},
        {"name LIKE 'a_c'", {"1"}},
        {"name LIKE '%'", {"1", "2", "3", "4"}},
        {"name LIKE ''", {"4"}},
        {"name NOT LIKE '%b%'", {"4"}},
        {"lower(name) = 'abc'", {"1", "2"}},
        {"n > '10'", {"1", "4"}},
        {"t > '10'", {"1", "3"}},
        {"d = '2004-01-02'", {"1"}},
        {"d < '2004-01-02'", {"2", "6"}},
        // A text that is no number, date or boolean equals none (it once
        // matched 0 and 0-0-0, as row 6 holds, or nothing at all); it sorts
        // after them all.
        {"n = 'nothing'", {}},
        {"n = ''", {}},
        {"n < 'nothing'", {"1", "2", "3", "4", "6"}},
        {"n <> '9x'", {"1", "2", "3", "4", "6"}},
        {"d = 'abc'", {}},
        {"d = 'a-b-c'", {}},
        {"d > 'abc'", {}},
        {"flag = 'yes'", {}},
        // A boolean compares with true and false, or 1 and 0 (it matched
        // no row at all); false sorts first.
        {"flag = 'true'", {"1", "2"}},
        {"flag = true", {"1", "2"}},
        {"flag = FALSE", {"3", "4"}},
        {"flag = 1", {"1", "2"}},
        {"flag = 0", {"3", "4"}},
        {"flag <> 0", {"1", "2"}},
        {"flag > 'false'", {"1", "2"}},
        {"late IS NULL", {"1", "2", "3", "4", "6"}},
        {"late IS NOT NULL OR n = 9", {"3", "5"}},
        {"n >= 10 AND name <> 'abc' OR id = 5", {"2", "4"}},
    };
    // The last case depends on conditions being grouped to the right, as n >= 10 AND (name <>
    // 'abc' OR id = 5). Row 5 has no n, so it fails the first part and is left out. With AND
    // binding tighter than OR, it would have been selected.
    for (const Case& c : cases) EXPECT_EQ(c.ids, Query(std::string("SELECT id FROM f WHERE ") + c.where)) << c.where;
    // A result column keeps the spelling used in the SELECT, so one table column asked for twice
    // appears as name and as NAME. The first entry compared is this heading, the rest are the
    // rows.
    EXPECT_EQ((Rows{"name|NAME", "abc|abc"}), [&] {
        Held rs(databaseSQLSelect(db(), S("SELECT name, NAME FROM f WHERE id = 1")));
        Rows out = {fake::Text(CursorColumnName(rs.rs(), 0).GetStringStorage()) + "|" +
                    fake::Text(CursorColumnName(rs.rs(), 1).GetStringStorage())};
        for (const std::string& r : Read(rs.rs())) out.push_back(r);
        return out;
    }());
}

// AVG, SUM, MIN and MAX skip NULL (AVG counted it: 7, NULL, -1 gave 4.33),
// MIN and MAX compare as the column's comparisons do (texts and dates gave
// 0), and without GROUP BY no rows still give one row (they gave none).
TEST_F(OldEngine, AggregatesSkipNullAndCompareAsTheirColumnCompares)
{
    ASSERT_EQ("0 ", Exec("CREATE TABLE g (id integer, grp integer, n integer, s varchar, d date, b boolean, "
                         "PRIMARY KEY (id))"));
    // In group 1 the numbers are 7, NULL and -1, giving a sum of 6 and an average of 6 / 2 = 3.
    // Group 3 holds 4 and 0 among four rows, so its average is 4 / 2 = 2 while COUNT(*) is 4. The
    // 0 in it shows that a real zero still counts as a value.
    const char* rows[] = {
        "(1, 1, 7, 'pear', '2004-03-01', true)", "(2, 1, NULL, 'apple', '1999-12-31', false)",
        "(3, 1, -1, NULL, NULL, NULL)",           "(4, 2, NULL, 'Zed', NULL, true)",
        "(5, 2, 4, NULL, '2010-01-01', NULL)",   "(6, 2, NULL, NULL, NULL, NULL)",
        "(7, 3, NULL, '', NULL, NULL)",           "(8, 3, 4, NULL, NULL, NULL)",
        "(9, 3, NULL, NULL, NULL, NULL)",         "(10, 3, 0, NULL, NULL, NULL)",
    };
    for (const char* row : rows)
        ASSERT_EQ("0 ", Exec(std::string("INSERT INTO g (id, grp, n, s, d, b) VALUES ") + row));
    // A query that gives no result is reported as a single row starting with "none:" followed by
    // the error, which lets refused statements share this table with successful ones.
    struct Case {
        const char* sql;
        Rows rows;
    };
    // In the joins, each of the ten y rows meets the single x row whose id equals its grp, hence
    // 10. Joining on grp pairs every row of a group with every other and itself: 3 * 3 = 9 twice,
    // and 4 * 4 = 16. A plain column beside COUNT(*) is grouped even where ORDER BY alone is
    // written.
    const Case cases[] = {
        {"SELECT AVG(n), SUM(n), MIN(n), MAX(n), COUNT(*) FROM g WHERE grp = 1", {"3|6|-1|7|3"}},
        {"SELECT AVG(n), SUM(n), MIN(n), MAX(n), COUNT(*) FROM g WHERE grp = 2", {"4|4|4|4|3"}},
        {"SELECT AVG(n), SUM(n), MIN(n), MAX(n), COUNT(*) FROM g WHERE grp = 3", {"2|4|0|4|4"}},
        {"SELECT grp, AVG(n), COUNT(*) FROM g GROUP BY grp", {"1|3|3", "2|4|3", "3|2|4"}},
        {"SELECT MIN(s), MAX(s), MIN(d), MAX(d), MIN(b), MAX(b) FROM g WHERE grp = 1",
         {"apple|pear|1999-12-31|2004-03-01|false|true"}},
        // Texts byte by byte: Z before a, and the empty text first.
        {"SELECT MIN(s), MAX(s) FROM g", {"|pear"}},
        {"SELECT MIN(s), MAX(s) FROM g WHERE grp = 2", {"Zed|Zed"}},
        {"SELECT grp, MAX(s), MIN(d) FROM g GROUP BY grp", {"1|pear|1999-12-31", "2|Zed|2010-01-01", "3||"}},
        // Groups of dates and booleans come in the order of their values,
        // NULL last, one row each (they came in the order the rows did).
        {"SELECT b, COUNT(*) FROM g GROUP BY b", {"false|1", "true|2", "|7"}},
        {"SELECT b, COUNT(*) FROM g ORDER BY b", {"false|1", "true|2", "|7"}},
        {"SELECT d, COUNT(*) FROM g GROUP BY d", {"1999-12-31|1", "2004-03-01|1", "2010-01-01|1", "|7"}},
        // COUNT(*) counts the rows of a join (it was refused as ambiguous).
        {"SELECT COUNT(*) FROM g x, g y WHERE x.id = y.grp", {"10"}},
        {"SELECT x.grp, COUNT(*) FROM g x, g y WHERE x.grp = y.grp GROUP BY x.grp", {"1|9", "2|9", "3|16"}},
        // Over no value: NULL, and COUNT 0 over no row.
        {"SELECT COUNT(*), SUM(n), AVG(n), MIN(s), MAX(d) FROM g WHERE grp = 9", {"0||||"}},
        {"SELECT SUM(n), MIN(n), MAX(s), COUNT(*) FROM g WHERE id = 6", {"|||1"}},
        {"SELECT COUNT(*) FROM g WHERE n = 99", {"0"}},
        {"SELECT grp, COUNT(*) FROM g WHERE grp = 9 GROUP BY grp", {}},
        // SUM and AVG take numbers.
        {"SELECT SUM(s) FROM g", {"none: 201 SUM takes a number column, not s"}},
        {"SELECT grp, AVG(d) FROM g GROUP BY grp", {"none: 201 AVG takes a number column, not d"}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.rows, Query(c.sql)) << c.sql;
    // The values themselves, not their texts: NULL, not 0 nor the empty text.
    Held none(databaseSQLSelect(db(), S("SELECT SUM(n), MIN(s) FROM g WHERE grp = 9")));
    ASSERT_NE(nullptr, none.object);
    for (int32_t column : {0, 1}) {
        const void* data = nullptr;
        // NULL is type 0. Starting from 99 means that a call which leaves the type untouched fails
        // the check instead of passing for NULL.
        uint8_t type = 99;
        int32_t length = 0;
        none.rs()->cursorTable->valueOp(none.rs()->dbCursor, column, &data, &type, &length);
        EXPECT_EQ(0, type) << column;
    }
}

// ORDER BY sorts dates and times field by field and booleans false first,
// as WHERE compares them, NULL after every value (they kept the order of the
// table, or its reverse); long binary values have no order to sort by.
TEST_F(OldEngine, OrdersDatesTimesAndBooleansByTheirValues)
{
    ASSERT_EQ("0 ", Exec("CREATE TABLE t (n integer, d date, b boolean, tm time, lb long varbinary)"));
    // Row 5 writes its date and time without leading zeros. Its date equals that of row 1 and so
    // tests a tie, and 9:00:01 would sort after 11:00 if times were compared as text. Row 4 is
    // NULL in everything but n.
    const char* rows[] = {
        "(1, '2004-03-01', 'true', '10:00', 'x2')", "(2, '1999-12-31', 'false', '09:00', 'x1')",
        "(3, '2004-02-29', 'true', '11:00', 'x3')", "(4, NULL, NULL, NULL, NULL)",
        "(5, '2004-3-1', '0', '9:00:01', 'x0')",
    };
    for (const char* row : rows) ASSERT_EQ("0 ", Exec(std::string("INSERT INTO t (n, d, b, tm, lb) VALUES ") + row));
    struct Case {
        const char* sql;
        Rows rows;
    };
    // Where the sort values are equal, as for the dates of rows 1 and 5, the rows keep their table
    // order unless a further column decides. DESC reverses NULL as well, which puts row 4 first. A
    // long varbinary column is refused even as the second sort column, where 1 means the first
    // selected column, and in GROUP BY, which orders its groups.
    const Case cases[] = {
        {"SELECT n, d FROM t ORDER BY d",
         {"2|1999-12-31", "3|2004-02-29", "1|2004-03-01", "5|2004-03-01", "4|"}},
        {"SELECT n FROM t ORDER BY d DESC, n DESC", {"4", "5", "1", "3", "2"}},
        {"SELECT n, tm FROM t ORDER BY tm", {"2|09:00:00", "5|09:00:01", "1|10:00:00", "3|11:00:00", "4|"}},
        {"SELECT n, b FROM t ORDER BY b, n", {"2|false", "5|false", "1|true", "3|true", "4|"}},
        {"SELECT n FROM t ORDER BY b DESC, tm", {"4", "1", "3", "2", "5"}},
        {"SELECT n, lb FROM t ORDER BY lb", {"none: 201 ORDER BY cannot order the long varbinary column lb"}},
        {"SELECT lb, n FROM t ORDER BY n, 1", {"none: 201 ORDER BY cannot order the long varbinary column lb"}},
        {"SELECT lb, COUNT(*) FROM t GROUP BY lb", {"none: 201 GROUP BY cannot order the long varbinary column lb"}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.rows, Query(c.sql)) << c.sql;
}

TEST_F(OldEngine, GivesRowKeysThatSelectTheirRowAgain)
{
    ASSERT_EQ("0 ", Exec("CREATE TABLE k (id integer, name char, x double, c integer, PRIMARY KEY (id, name))"));
    ASSERT_EQ("0 ", Exec("INSERT INTO k (id, name, x, c) VALUES (5, 'x''y', 1.2345678901234567, 1)"));
    // A key made of floating point columns is the hard case, because the condition text has to
    // read back as exactly the stored value. The first two rows share f and differ in x only at
    // the eighth decimal, so a key with too few digits would select both or neither.
    ASSERT_EQ("0 ", Exec("CREATE TABLE fk (x double, f float, c integer, PRIMARY KEY (x, f))"));
    ASSERT_EQ("0 ", Exec("INSERT INTO fk (x, f, c) VALUES (0.1, 0.1, 7)"));
    ASSERT_EQ("0 ", Exec("INSERT INTO fk (x, f, c) VALUES (0.10000001, 0.1, 8)"));
    ASSERT_EQ("0 ", Exec("INSERT INTO fk (x, f, c) VALUES (1.2345678901234567, 2.5, 9)"));
    struct Case {
        const char* table;
        const char* name;
        const char* condition;
    };
    // The field name is the table and column joined by an exclamation mark. A quote inside a text
    // key is doubled, as in SQL. Doubles are written with 17 significant digits, enough to
    // identify any double. The float 0.1 is written as its widened value, 0.10000000149011612,
    // since the double nearest 0.1 is a different number.
    const Case cases[] = {
        {"k", "k!c", "id=5 and name='x''y'"},
        {"fk", "fk!c", "x=0.10000000000000001 and f=0.10000000149011612"},
    };
    for (const Case& c : cases) {
        Held rs(SelectAll(c.table));
        ASSERT_NE(nullptr, rs.object);
        const int32_t column = CursorColumnIndex(rs.rs(), string("c"));
        const char* name;
        const char* condition;
        int32_t nameLength, conditionLength;
        // Fields are numbered from 1 here, while CursorColumnIndex and CursorValueText count from
        // 0, hence the added one.
        ASSERT_TRUE(cursorGetFieldKey(rs.rs(), column + 1, &name, &nameLength, &condition, &conditionLength));
        EXPECT_EQ(c.name, std::string(name, nameLength));
        const std::string where(condition, conditionLength);
        EXPECT_EQ(c.condition, where);
        // Every key that reads back selects exactly its row.
        for (; !cursorEOFGetter(rs.rs(), 0); cursorMoveNext(rs.rs())) {
            ASSERT_TRUE(cursorGetFieldKey(rs.rs(), column + 1, &name, &nameLength, &condition, &conditionLength));
            const std::string each(condition, conditionLength);
            // The values of c differ within a table, so comparing c alone shows whether the
            // condition found this row, another one, or more than one.
            EXPECT_EQ(Rows{fake::Text(CursorValueText(rs.rs(), column).GetStringStorage())},
                      Query(std::string("SELECT c FROM ") + c.table + " WHERE " + each))
                << each;
        }
    }
}

TEST_F(OldEngine, UpdatesRowsInPlaceOrMovesThemWhenTheirKeyChanges)
{
    ASSERT_EQ("0 ", Exec("CREATE TABLE u (id integer, v char, d date, memo long varchar, PRIMARY KEY (id))"));
    for (int i = 1; i <= 4; ++i)
        ASSERT_EQ("0 ", Exec("INSERT INTO u (id, v, memo) VALUES (" + std::to_string(i) + ", 'v', 'memo" +
                             std::to_string(i) + "')"));
    // Each memo is kept as a BLOB apart from its row. The count is checked again after later steps
    // because a BLOB left behind, or dropped too early, would not show in the rows themselves.
    EXPECT_EQ(4, Blobs());
    // A date that does not parse refuses the UPDATE, rather than leaving
    // the stored date as it was and changing the rest.
    EXPECT_EQ("2003 Invalid date format", Exec("UPDATE u SET v = 'w', d = 'not a date' WHERE id = 2"));
    // The new v comes before the bad date in the statement, so v still being 'v' shows that the
    // values are converted before the row is touched.
    EXPECT_EQ((Rows{"2|v|"}), Query("SELECT id, v, d FROM u WHERE id = 2"));
    EXPECT_EQ("0 ", Exec("UPDATE u SET v = 'w' WHERE id = 2"));
    EXPECT_EQ("0 ", Exec("UPDATE u SET memo = 'new memo' WHERE id = 3"));
    // Replacing a memo must release the old BLOB as the new one is stored. If it did not, there
    // would be five here.
    EXPECT_EQ(4, Blobs());
    // Rows are read in key order, so the row moves from first to last when its id goes from 1 to
    // 10. Its memo has to move along with it.
    EXPECT_EQ("0 ", Exec("UPDATE u SET id = 10 WHERE id = 1"));
    EXPECT_EQ((Rows{"2|w||memo2", "3|v||new memo", "4|v||memo4", "10|v||memo1"}), Query("SELECT id, v, d, memo FROM u"));
    EXPECT_EQ("2005 Update failed: primary key violation", Exec("UPDATE u SET id = 4 WHERE id = 3"));
    // The condition selects rows 4 and 10. Row 4 becomes 20 and takes the new memo, then row 10
    // fails because 20 is now in use. The error ends the statement but does not undo the row
    // already changed, so the result holds 20 with 'lost' beside an untouched 10.
    EXPECT_EQ("2005 Update failed: primary key violation", Exec("UPDATE u SET id = 20, memo = 'lost' WHERE id > 3"));
    EXPECT_EQ((Rows{"2|w||memo2", "3|v||new memo", "10|v||memo1", "20|v||lost"}), Query("SELECT id, v, d, memo FROM u"));
    EXPECT_EQ(4, Blobs());
    // A failed INSERT leaves no BLOB behind.
    EXPECT_EQ("2005 Insert failed: primary key violation", Exec("INSERT INTO u (id, memo) VALUES (2, 'extra')"));
    EXPECT_EQ(4, Blobs());
    // LIKE has to read the BLOB's text here. It matches memo2 and memo1, in rows 2 and 10, but not
    // 'new memo', where the word does not come first.
    EXPECT_EQ("0 ", Exec("DELETE FROM u WHERE memo LIKE 'memo%'"));
    EXPECT_EQ((Rows{"3", "20"}), Query("SELECT id FROM u"));
}

TEST_F(OldEngine, AChangedRowOfATableWithoutKeyKeepsItsPlace)
{
    // Its rows lie in the order of their row ids: a row that took a new id
    // when changed would move, and a walk that reads the table again after
    // the change (a DataControl after a save) would skip a row.
    ASSERT_EQ("0 ", Exec("CREATE TABLE people (name varchar, city varchar, id integer)"));
    for (const char* row : {"('Al', 'Oslo', 1)", "('Bob', 'Bergen', 2)", "('Cy', 'Cork', 3)"})
        ASSERT_EQ("0 ", Exec(std::string("INSERT INTO people (name, city, id) VALUES ") + row));
    // This commit is the point the later ROLLBACK returns to. Without it, the rollback would take
    // the inserted rows away as well.
    ASSERT_EQ("0 ", Exec("COMMIT"));
    {
        Held rs(databaseSQLSelect(db(), S("SELECT name, city FROM people")));
        ASSERT_NE(nullptr, rs.object);
        cursorMoveNext(rs.rs());
        cursorEdit(rs.rs());
        // Field 2 is the city, counted from 1, in the row for Bob that the cursor has just
        // reached.
        Held city(cursorGetFieldByIndex(rs.rs(), 2));
        cursorFieldStringValueSetter(city.field(), 0, S("Paris"));
        cursorUpdate(rs.rs());
        EXPECT_EQ("0 ", Error());
        cursorMoveNext(rs.rs());
        // Read carries on from where the cursor stands, so exactly one remaining row shows that
        // the save neither skipped Cy nor brought Bob round again.
        EXPECT_EQ((Rows{"Cy|Cork"}), Read(rs.rs()));
    }
    EXPECT_EQ((Rows{"Al|Oslo", "Bob|Paris", "Cy|Cork"}), Query("SELECT name, city FROM people"));
    // The id is an ordinary column in this table, so changing it must not move the rows either.
    // Both changed rows get the same id, which no key forbids.
    EXPECT_EQ("0 ", Exec("UPDATE people SET city = 'Rome', id = 10 WHERE id < 3"));
    EXPECT_EQ((Rows{"Al|Rome|10", "Bob|Rome|10", "Cy|Cork|3"}), Query("SELECT name, city, id FROM people"));
    // The rollback undoes the edit made through the cursor as well as the UPDATE statement, so Bob
    // is back in Bergen, not in Paris.
    EXPECT_EQ("0 ", Exec("ROLLBACK"));
    EXPECT_EQ((Rows{"Al|Oslo", "Bob|Bergen", "Cy|Cork"}), Query("SELECT name, city FROM people"));
    EXPECT_EQ("0 ", Exec("UPDATE people SET city = 'Lima' WHERE name = 'Cy'"));
    ASSERT_TRUE(Reopen());
    // No COMMIT was sent after the change to Lima, yet it is still there in the reopened file.
    EXPECT_EQ((Rows{"Al|Oslo", "Bob|Bergen", "Cy|Lima"}), Query("SELECT name, city FROM people"));
}

TEST_F(OldEngine, ARowOfASortedResultIsUpdatedAndDeleted)
{
    ASSERT_EQ("0 ", Exec("CREATE TABLE s (id integer, v char, PRIMARY KEY (id))"));
    for (const char* row : {"(1, 'a')", "(2, 'b')", "(3, 'c')"})
        ASSERT_EQ("0 ", Exec(std::string("INSERT INTO s (id, v) VALUES ") + row));
    {
        // A sorted result's row is updated and deleted where it lies in its
        // table (OldEngineRecordSetEdit.ASorted*); its deletion was once
        // refused with 201 "Cannot locate the row to delete".
        Held rs(databaseSQLSelect(db(), S("SELECT id, v FROM s ORDER BY v DESC")));
        // Sorted by v descending, the result starts with row 3, the last in the table. Deleting by
        // position in the result instead of by the row's place in the table would remove row 1.
        ASSERT_NE(nullptr, rs.object);
        cursorDeleteRecord(rs.rs());
        EXPECT_EQ("0 ", Error());
        // The deletion leaves the cursor at the deleted row's place, so one step leads to 'b' in
        // row 2. If the delete had moved on by itself, this step would reach 'a' and the edit
        // would change the wrong row.
        cursorMoveNext(rs.rs());
        cursorEdit(rs.rs());
        Held field(cursorGetFieldByIndex(rs.rs(), 2));
        cursorFieldStringValueSetter(field.field(), 0, S("z"));
        cursorUpdate(rs.rs());
        EXPECT_EQ("0 ", Error());
    }
    EXPECT_EQ((Rows{"1|a", "2|z"}), Query("SELECT id, v FROM s"));
    {
        // The table's own rows likewise.
        Held rs(databaseSQLSelect(db(), S("SELECT id, v FROM s WHERE id = 2")));
        ASSERT_NE(nullptr, rs.object);
        cursorDeleteRecord(rs.rs());
        EXPECT_EQ("0 ", Error());
    }
    EXPECT_EQ((Rows{"1|a"}), Query("SELECT id, v FROM s"));
}

TEST_F(OldEngine, ValuesAreReadFromTheFileAgainOnceAnythingChanged)
{
    ASSERT_EQ("0 ", Exec("CREATE TABLE c (id integer, name char, PRIMARY KEY (id))"));
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ("0 ", Exec("INSERT INTO c (id, name) VALUES (" + std::to_string(i) + ", 'row" + std::to_string(i) + "')"));
    Held rs(SelectAll("c"));
    ASSERT_NE(nullptr, rs.object);
    void* cursor = rs.rs()->dbCursor;
    const int32_t column = CursorColumnIndex(rs.rs(), string("name"));
    // Reads the column straight from the engine's cursor, without the runtime's conversion to
    // text. The bytes are copied into a string before the value is released, because the pointer
    // belongs to the cursor.
    auto name = [&] {
        const void* data = nullptr;
        uint8_t type = 0;
        int32_t length = 0;
        OldCursorValue(cursor, column, &data, &type, &length);
        const std::string value = data ? std::string((const char*)data, (size_t)length) : "none";
        OldCursorReleaseValue(cursor);
        return value;
    };
    EXPECT_EQ("row1", name());
    EXPECT_EQ("row1", name()) << "read again, nothing changed";
    // The row's bytes changed where they lie, as the engine's writers change
    // a record they hold (marked dirty first): the cursor standing on the
    // row reads them, not what it saw when it reached the row.
    const dbTableInfo* info = handle()->tables;
    while (info && info->name != string("c")) info = info->next;
    ASSERT_NE(nullptr, info);
    const dbColumnInfo* nameColumn = info->columns;
    while (nameColumn && nameColumn->name != string("name")) nameColumn = nameColumn->next;
    ASSERT_NE(nullptr, nameColumn);
    // A second cursor on the same stream, opened with the table's own key columns, changes the
    // record without the knowledge of the cursor under test.
    qzdbCursor* writer =
        getTableCursor(handle()->database, TableStreamName(info->id), nullptr, info->primaryKey, info->keyCount);
    ASSERT_NE(nullptr, writer);
    // A new table cursor stands before the first row, so it has to be advanced once before there
    // is a record to lock.
    ASSERT_TRUE(tableCursorNextRow(writer));
    uint8_t* record = writer->lockEntireRecordData();
    ASSERT_NE(nullptr, record);
    ASSERT_TRUE(writer->markRecordDirty());
    int type;
    const void* value;
    long length;
    FindRecordColumn(record, nameColumn->position, &type, &value, &length);
    // The new text is written over the old one in place, so the lengths must agree. Longer text
    // would run into whatever follows in the record.
    ASSERT_EQ(4, length);
    memcpy(const_cast<void*>(value), "ROW1", 4);
    // The record is unlocked before its cursor is deleted, and both happen before the value is
    // read again through the first cursor.
    writer->unlockRecordData();
    delete writer;
    EXPECT_EQ("ROW1", name());
    cursorMoveNext(rs.rs());
    // The next row still reads normally, so noticing the change has not disturbed the cursor's
    // position.
    EXPECT_EQ("row2", name());
}

TEST_F(OldEngine, KeepsWhatWasCommittedWhenReopened)
{
    ASSERT_EQ("0 ", Exec("CREATE TABLE r (id integer, name char, PRIMARY KEY (id))"));
    ASSERT_EQ("0 ", Exec("INSERT INTO r (id, name) VALUES (1, 'one')"));
    ASSERT_EQ("0 ", Exec("COMMIT"));
    ASSERT_EQ("0 ", Exec("INSERT INTO r (id, name) VALUES (2, 'two')"));
    ASSERT_EQ("0 ", Exec("ROLLBACK"));
    // Row 3 is neither committed nor rolled back when the database is closed. The result below
    // contains it, since closing commits what is pending, while row 2 is gone through the explicit
    // ROLLBACK.
    ASSERT_EQ("0 ", Exec("INSERT INTO r (id, name) VALUES (3, 'three')"));
    databaseClose(db());
    Held item(FolderItemFromPath(path.c_str()));
    Held reopened(openZEFADatabase(item.object));
    ASSERT_NE(nullptr, reopened.object);
    Held rs(databaseSQLSelect(reopened.db(), S("SELECT * FROM r")));
    EXPECT_EQ((Rows{"1|one", "3|three"}), Read(rs.rs()));
}

TEST_F(OldEngine, ACommitThatFailsAtCloseIsReportedAndLosesNothingCommitted)
{
    ASSERT_EQ("0 ", Exec("CREATE TABLE r (id integer, name char, PRIMARY KEY (id))"));
    ASSERT_EQ("0 ", Exec("INSERT INTO r (id, name) VALUES (1, 'one')"));
    ASSERT_EQ("0 ", Exec("COMMIT"));
    ASSERT_EQ("0 ", Exec("INSERT INTO r (id, name) VALUES (2, 'two')"));
    // A statement the runtime refuses leaves the Database's own error,
    // which would hide the engine's.
    ASSERT_NE("0 ", Exec("INSERT INTO"));
    {
        // No file may grow past its header: the commit Close makes fails
        // as on a full disk.
        FileSizeLimit limit(64, FileSizeLimit::kThisProcess);
        databaseClose(db());
    }
    EXPECT_EQ("2001 Close failed: the database file could not be written", Error());
    EXPECT_TRUE(databaseErrorGetter(db(), 0));
    // Closed again, it has nothing more to say and keeps what it said.
    databaseClose(db());
    EXPECT_EQ("2001 Close failed: the database file could not be written", Error());

    // The file holds its last commit; a close that succeeds says nothing.
    ASSERT_TRUE(Reopen());
    // Row 2 was pending when the commit failed and is lost. Row 1, committed earlier, must be
    // intact, so the failed write may not have damaged what the file already held.
    EXPECT_EQ(Rows{"1|one"}, Query("SELECT id, name FROM r"));
    ASSERT_EQ("0 ", Exec("INSERT INTO r (id, name) VALUES (3, 'three')"));
    databaseClose(db());
    EXPECT_EQ("0 ", Error());
    EXPECT_FALSE(databaseErrorGetter(db(), 0));
    ASSERT_TRUE(Reopen());
    EXPECT_EQ((Rows{"1|one", "3|three"}), Query("SELECT id, name FROM r"));
}

TEST_F(OldEngine, RefusesAFileWhoseCatalogIsDamaged)
{
    ASSERT_EQ("0 ", Exec("CREATE TABLE t (a integer)"));
    // Closed first, because the file is now changed beneath the runtime, with the low-level calls
    // that work directly on catalogue records.
    databaseClose(db());
    // A column at a position no row can hold.
    qzdbDatabase* file = openDatabase(path.c_str());
    ASSERT_NE(nullptr, file);
    // A column's catalogue entry as a plain struct. The builder picks the members out by the
    // offsets listed further down, so their widths must agree with the type numbers given there.
    struct Fields {
        int32_t table, position;
        string name;
        int16_t nullable, type;
    } row = {0, 300, string("bad"), 1, 3};
    {
        qzdbCursor* tables = getTableCursor(file, string("sys$tables"), nullptr, nullptr, 0);
        ASSERT_TRUE(tableCursorNextRow(tables));
        const void* value;
        int type;
        long length;
        // The first row of sys$tables is t, the one table in this file, and its column 0 holds the
        // id. The value is copied out before it is released, as the pointer is not ours to keep.
        tableCursorColumnValue(tables, 0, &value, &type, &length);
        memcpy(&row.table, value, 4);
        releaseTableCursorColumnValue(tables);
        delete tables;
    }
    // Each entry gives the column's position in the record, its type number and where the struct
    // holds it. The types are 3 for the 32-bit integers, 5 for text and 2 for the 16-bit integers.
    const tuple tuples[] = {{0, 3, offsetof(Fields, table)}, {1, 3, offsetof(Fields, position)},
                            {2, 5, offsetof(Fields, name)}, {3, 2, offsetof(Fields, nullable)},
                            {4, 2, offsetof(Fields, type)}};
    uint8_t* record;
    long length;
    BuildDatabaseRecord(&row, tuples, 5, &record, &length);
    // Columns 0 and 2, the table id and the column name, form the key of sys$fields. The new entry
    // shares its table with column a, so it must differ from it in name to be accepted.
    const uint8_t keys[] = {0, 2};
    ASSERT_TRUE(lowAddTableRecord(nullptr, file, string("sys$fields"), record, length, keys, 2, true));
    DisposeDatabaseRecord(record);
    // The low-level database has to be let go before the file is opened by the normal routes
    // below, both of which must refuse it.
    delete file;
    Held item(FolderItemFromPath(path.c_str()));
    EXPECT_EQ(nullptr, openZEFADatabase(item.object));
    EXPECT_EQ(nullptr, OldEngineOpen(path.c_str()));
}

TEST_F(OldEngine, TheClassConnectsThroughItsDatabaseFile)
{
    ASSERT_EQ("0 ", Exec("CREATE TABLE c (n integer)"));
    ASSERT_EQ("0 ", Exec("INSERT INTO c (n) VALUES (42)"));
    databaseClose(db());

    Held object(CreateInstance(ZEFADatabaseOldFormatClass()));
    DatabaseObject* own = object.db();
    // The object has its engine from the moment it is created, before any file is chosen.
    // Connecting supplies the file, and without one it fails with error 1 rather than opening
    // something by default.
    EXPECT_EQ(&gOldEngineDefinition, own->engine);
    EXPECT_FALSE(ZEFADatabaseConnect(object.object));
    EXPECT_EQ(1, databaseErrorCodeGetter(own, 0));
    EXPECT_EQ("A Database file was not specified", Take(databaseErrorStringGetter(own, 0)));

    Held item(FolderItemFromPath(path.c_str()));
    ZEFADatabaseFolderItemSetter(object.object, 0, item.object);
    // The getter must hand back the very object that was set, not an equal one. Wrapping the
    // result in Held gives up the reference it returns.
    EXPECT_EQ(item.object, Held(ZEFADatabaseFolderItemGetter(object.object, 0)).object);
    EXPECT_TRUE(ZEFADatabaseConnect(object.object));
    EXPECT_EQ(0, databaseErrorCodeGetter(own, 0));
    Held rs(databaseSQLSelect(own, S("SELECT n FROM c")));
    EXPECT_EQ(Rows{"42"}, Read(rs.rs()));

    Held other(FolderItemFromPath((folder / "other.db").c_str()));
    ZEFADatabaseFolderItemSetter(object.object, 0, other.object);
    // Creating a file also connects the object to it, in place of the one it held. The new file is
    // empty, so selecting from c must now fail with an unknown table, which shows that the old
    // file is no longer being read.
    EXPECT_TRUE(ZEFADatabaseCreateDatabaseFile(object.object));
    EXPECT_EQ(nullptr, databaseSQLSelect(own, S("SELECT n FROM c")));
    EXPECT_EQ("202 Invalid table c", std::to_string(databaseErrorCodeGetter(own, 0)) + " " +
                                         Take(databaseErrorStringGetter(own, 0)));

    Held missing(FolderItemFromPath((folder / "missing.db").c_str()));
    ZEFADatabaseFolderItemSetter(object.object, 0, missing.object);
    // Connect does not create a file that is absent, in contrast to the call above. It fails and
    // leaves error 1.
    EXPECT_FALSE(ZEFADatabaseConnect(object.object));
    EXPECT_EQ(1, databaseErrorCodeGetter(own, 0));
}

TEST_F(OldEngine, ConnectKeepsTheFileHeldWhenItsCommitFails)
{
    ASSERT_EQ("0 ", Exec("CREATE TABLE c (n integer)"));
    ASSERT_EQ("0 ", Exec("COMMIT"));
    databaseClose(db());
    const std::string otherPath = folder / "other.db";
    Held other(FolderItemFromPath(otherPath.c_str()));
    // Only the file is wanted here. The temporary Held releases the new database at the end of the
    // statement, so nothing keeps it open when the object connects to it later.
    ASSERT_NE(nullptr, Held(newZEFADatabase(other.object)).object);

    Held object(CreateInstance(ZEFADatabaseOldFormatClass()));
    DatabaseObject* own = object.db();
    Held item(FolderItemFromPath(path.c_str()));
    ZEFADatabaseFolderItemSetter(object.object, 0, item.object);
    ASSERT_TRUE(ZEFADatabaseConnect(object.object));
    // Left uncommitted on purpose, so that connecting again has something to write and can fail at
    // it.
    databaseSQLExecute(own, S("INSERT INTO c (n) VALUES (1)"));
    ASSERT_EQ("0 ", DatabaseError(own));
    // Connecting again, to the file held or to another, commits the file
    // held first, as Close does. Where that commit fails (no file may grow
    // past its header), the file stays held with its change pending.
    for (RuntimeObject* target : {item.object, other.object}) {
        SCOPED_TRACE(target == item.object ? "the file held" : "another file");
        ZEFADatabaseFolderItemSetter(object.object, 0, target);
        {
            FileSizeLimit limit(64, FileSizeLimit::kThisProcess);
            EXPECT_FALSE(ZEFADatabaseConnect(object.object));
        }
        EXPECT_EQ("2001 Commit failed: the database file could not be written", DatabaseError(own));
        // Reading the row through the same object shows both halves of the rule: c is still
        // reachable, so the file was not exchanged, and the uncommitted row is still there. The
        // second pass relies on this, as it needs the change to be pending again.
        Held rs(databaseSQLSelect(own, S("SELECT n FROM c")));
        EXPECT_EQ(Rows{"1"}, Read(rs.rs()));
    }
    // The folder item is still the other file from the last pass, and the limit is gone. This time
    // the commit succeeds and the object moves over.
    EXPECT_TRUE(ZEFADatabaseConnect(object.object));
    EXPECT_EQ("0 ", DatabaseError(own));
    EXPECT_EQ(nullptr, Held(databaseSQLSelect(own, S("SELECT n FROM c"))).object) << "the other file has no c";
    databaseClose(own);
    ASSERT_TRUE(Reopen());
    // The row was never committed by a statement. Finding it here shows that the successful
    // connect wrote it before leaving the file.
    EXPECT_EQ(Rows{"1"}, Query("SELECT n FROM c"));
}

// The conditions UPDATE and DELETE take, decided by a model written apart
// from the engine: a statement changes exactly the rows its WHERE selects.
struct ModelRow {
    int id;
    // A NULL name is kept as empty text because that is how a query result shows it. The flag
    // tells it apart from a real empty name, which LIKE '%' matches and IS NULL does not.
    std::string name;  // empty with `noName` for NULL
    bool noName;
    int a, b;
};

// Matches v from i against p from j, case by case, with no escape character. For 'bob' and "%b",
// the percent sign first tries to cover nothing, but then b is followed by unmatched text;
// covering "bo" leaves the last b, and both strings end together.
bool ModelLike(const std::string& v, size_t i, const std::string& p, size_t j)
{
    if (j == p.size()) return i == v.size();
    if (p[j] == '%') {
        // The loop runs up to and including the end of the text, so a percent sign may also cover
        // all that is left, or nothing when the text is already used up.
        for (size_t k = i; k <= v.size(); ++k)
            if (ModelLike(v, k, p, j + 1)) return true;
        return false;
    }
    if (i == v.size()) return false;
    return (p[j] == '_' || p[j] == v[i]) && ModelLike(v, i + 1, p, j + 1);
}

TEST_F(OldEngine, UpdateAndDeleteTouchOnlyTheRowsTheirConditionSelects)
{
    ASSERT_EQ("0 ", Exec("CREATE TABLE m (id integer, name char, a integer, b integer, PRIMARY KEY (id))"));
    // A fixed seed makes each run produce the same statements, so a failure can be repeated. The
    // numbers are taken with a plain remainder because the standard fixes the generator's output
    // but not that of its distributions.
    std::mt19937 random(20240917);
    const char* names[] = {"ann", "Ann", "bob", "al", "a_b", "", "x%y"};
    std::vector<ModelRow> model;
    for (int id = 1; id <= 40; ++id) {
        ModelRow r = {id, names[random() % 7], random() % 5 == 0, (int)(random() % 6), (int)(random() % 6)};
        // For a NULL name the column is left out of the INSERT altogether, since an empty text
        // would be stored as a value and not as NULL.
        std::string sql = "INSERT INTO m (id, a, b" + std::string(r.noName ? "" : ", name") + ") VALUES (" +
                          std::to_string(id) + ", " + std::to_string(r.a) + ", " + std::to_string(r.b) +
                          (r.noName ? "" : ", '" + r.name + "'") + ")";
        if (r.noName) r.name.clear();
        ASSERT_EQ("0 ", Exec(sql));
        model.push_back(r);
    }
    // One comparison: its text and the model's decision.
    typedef std::function<bool(const ModelRow&)> Test;
    // Draws one comparison, writes its SQL into text and returns the same decision as a function.
    // The number and pattern are captured by value because the function is called after these
    // locals are gone. For a NULL name both LIKE and NOT LIKE decide false, so neither is simply
    // the opposite of the other.
    auto comparison = [&](std::string& text) -> Test {
        const int kind = random() % 8;
        const int k = random() % 6;
        const std::string pattern[] = {"a%", "%b", "_n_", "%", "A%"};
        const std::string p = pattern[random() % 5];
        switch (kind) {
        case 0:
            text = "a < " + std::to_string(k);
            return [k](const ModelRow& r) { return r.a < k; };
        case 1:
            text = "b <> " + std::to_string(k);
            return [k](const ModelRow& r) { return r.b != k; };
        case 2:
            text = "a = b";
            return [](const ModelRow& r) { return r.a == r.b; };
        case 3:
            text = "b >= a";
            return [](const ModelRow& r) { return r.b >= r.a; };
        case 4:
            text = "name LIKE '" + p + "'";
            return [p](const ModelRow& r) { return !r.noName && ModelLike(r.name, 0, p, 0); };
        case 5:
            text = "name NOT LIKE '" + p + "'";
            return [p](const ModelRow& r) { return !r.noName && !ModelLike(r.name, 0, p, 0); };
        case 6:
            text = random() % 2 ? "name IS NULL" : "name IS NOT NULL";
            if (text == "name IS NULL") return [](const ModelRow& r) { return r.noName; };
            return [](const ModelRow& r) { return !r.noName; };
        default:
            text = "upper(name) = 'ANN'";
            return [](const ModelRow& r) { return !r.noName && (r.name == "ann" || r.name == "Ann"); };
        }
    };
    for (int round = 0; round < 60; ++round) {
        // comparison [(AND | OR) condition], grouped to the right.
        const int parts = 1 + random() % 3;
        std::vector<std::string> texts(parts);
        std::vector<Test> tests(parts);
        std::vector<bool> ands(parts);
        for (int i = 0; i < parts; ++i) {
            tests[i] = comparison(texts[i]);
            ands[i] = random() % 2;
        }
        std::string where = texts[0];
        for (int i = 1; i < parts; ++i) where += std::string(ands[i - 1] ? " AND " : " OR ") + texts[i];
        // Follows the right grouping: the first test is combined with the decision on everything
        // after it. For x AND y OR z with x and y false and z true, this gives false AND (false OR
        // true), which is false, where the usual precedence would give true. It calls itself
        // through the std::function, which a plain lambda could not do by name.
        std::function<bool(const ModelRow&, int)> decide = [&](const ModelRow& r, int i) -> bool {
            if (i == parts - 1) return tests[i](r);
            return ands[i] ? tests[i](r) && decide(r, i + 1) : tests[i](r) || decide(r, i + 1);
        };
        const bool update = random() % 3 != 0;
        // Original values of a lie between 0 and 5, so 10 and above marks a changed row, and a
        // different number each round shows which statement changed it.
        const int value = 10 + round;
        std::string sql = update ? "UPDATE m SET a = " + std::to_string(value) + " WHERE " + where
                                 : "DELETE FROM m WHERE " + where;
        // Stops the test at the first refused statement, since from there on the model and the
        // table would differ for reasons unrelated to the condition.
        ASSERT_EQ("0 ", Exec(sql)) << sql;
        std::vector<ModelRow> next;
        for (ModelRow r : model) {
            if (!decide(r, 0)) {
                next.push_back(r);
            } else if (update) {
                r.a = value;
                next.push_back(r);
            }
        }
        model = next;
        // Deletions would soon empty the table and leave the conditions nothing to decide, so it
        // is filled up to 30 rows again. At most 30 ids are used out of the 100 set aside for each
        // round, so they never clash, and they are higher than all earlier ones.
        if (model.size() < 10) {
            for (int id = 1000 + round * 100; model.size() < 30; ++id) {
                ModelRow r = {id, names[random() % 7], false, (int)(random() % 6), (int)(random() % 6)};
                ASSERT_EQ("0 ", Exec("INSERT INTO m (id, name, a, b) VALUES (" + std::to_string(id) + ", '" + r.name +
                                     "', " + std::to_string(r.a) + ", " + std::to_string(r.b) + ")"));
                model.push_back(r);
            }
        }
        Rows expected;
        for (const ModelRow& r : model)
            expected.push_back(std::to_string(r.id) + "|" + r.name + "|" + std::to_string(r.a) + "|" +
                               std::to_string(r.b));
        // The order is compared too. Query returns rows by primary key, and the model is in the
        // same order because ids are only ever appended in rising order and no UPDATE here changes
        // them. Comparing the whole table finds rows changed wrongly as well as rows missed.
        ASSERT_EQ(expected, Query("SELECT id, name, a, b FROM m")) << sql;
    }
}

}  // namespace
