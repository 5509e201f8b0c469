// What the older built-in database stores for a value of INSERT, UPDATE,
// a RecordSet edit and Database.InsertRecord: the value as given, or the
// statement is refused and changes nothing. NULL written bare is NULL (a
// column without a value, which IS NULL finds), not the text NULL or 0;
// a text a column cannot hold (no number, a number with a fraction in an
// integer column, a date that is no date) is refused, not stored as 0, as
// its whole part or as the stored value left as it was.
#include "OldEngineFixture.h"

#include <math.h>

#include <functional>
#include <memory>

extern "C" {
void setDatabaseRecordColumn(RuntimeObject* record, stringStorage* name, stringStorage* value);
void setDatabaseRecordDateColumn(RuntimeObject* record, stringStorage* name, RuntimeObject* date);
}

namespace {

class OldEngineStoredValues : public OldEngine {
protected:
    void SetUp() override
    {
        OldEngine::SetUp();
        ASSERT_EQ("0 ", Exec("CREATE TABLE t (id integer, s varchar, n integer, d date, ok boolean, "
                             "memo long varchar, need varchar NOT NULL, PRIMARY KEY (id))"));
    }

    // The ids of the rows where each column IS NULL, then IS NOT NULL:
    // "s: 1 3 / 2".
    std::string Nulls(const char* column)
    {
        const std::string select = std::string("SELECT id FROM t WHERE ") + column;
        std::string out = std::string(column) + ":";
        for (const std::string& id : Query(select + " IS NULL")) out += " " + id;
        out += " /";
        for (const std::string& id : Query(select + " IS NOT NULL")) out += " " + id;
        return out;
    }
    std::vector<std::string> AllNulls()
    {
        std::vector<std::string> out;
        for (const char* column : {"s", "n", "d", "ok", "memo", "need"}) out.push_back(Nulls(column));
        return out;
    }
    Rows All() { return Query("SELECT id, s, n, d, ok, memo, need FROM t"); }
};

TEST_F(OldEngineStoredValues, NullWrittenInAStatementIsStoredAsNull)
{
    struct Case {
        const char* sql;
        const char* error;
    };
    const Case cases[] = {
        {"INSERT INTO t (id, need, s, n, d, ok, memo) VALUES (1, 'x', NULL, NULL, NULL, NULL, NULL)", "0 "},
        // Quoted, NULL is a text; the empty text is a text too.
        {"INSERT INTO t (id, need, s, n, d, ok, memo) VALUES (2, 'x', 'NULL', 7, '2004-01-02', true, 'm')", "0 "},
        {"INSERT INTO t (id, need, s, n) VALUES (3, '', '', null)", "0 "},
        {"INSERT INTO t (id, need) VALUES (4, NULL)", "2003 NotNull column violation"},
        {"INSERT INTO t (id, need, n) VALUES (4, 'x', 'NULL')", "2003 Invalid number format"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.error, Exec(c.sql)) << c.sql;
    const std::vector<std::string> inserted = {"s: 1 / 2 3",  "n: 1 3 / 2",    "d: 1 3 / 2",
                                               "ok: 1 3 / 2", "memo: 1 3 / 2", "need: / 1 2 3"};
    EXPECT_EQ(inserted, AllNulls());
    // The application reads NULL as the empty text.
    EXPECT_EQ((Rows{"1||||||x", "2|NULL|7|2004-01-02|true|m|x", "3||||||"}), All());
    EXPECT_EQ(1, Blobs());

    const Case updates[] = {
        {"UPDATE t SET s = NULL, n = NULL, d = NULL, ok = NULL, memo = NULL WHERE id = 2", "0 "},
        {"UPDATE t SET s = 'NULL' WHERE id = 1", "0 "},
        {"UPDATE t SET need = NULL WHERE id = 1", "2003 NotNull column violation"},
        {"UPDATE t SET s = 'changed', need = null WHERE id = 3", "2003 NotNull column violation"},
        // As the runtime writes a RecordSet's edits for an engine whose
        // cursors take none.
        {"UPDATE [t] SET [n] = '5', [s] = NULL WHERE id=3", "0 "},
    };
    for (const Case& c : updates) EXPECT_EQ(c.error, Exec(c.sql)) << c.sql;
    const std::vector<std::string> updated = {"s: 2 3 / 1",    "n: 1 2 / 3",    "d: 1 2 3 /",
                                              "ok: 1 2 3 /",   "memo: 1 2 3 /", "need: / 1 2 3"};
    EXPECT_EQ(updated, AllNulls());
    EXPECT_EQ((Rows{"1|NULL|||||x", "2||||||x", "3||5||||"}), All());
    // The long value set to NULL is gone from the file.
    EXPECT_EQ(0, Blobs());
    ASSERT_EQ("0 ", Exec("COMMIT"));
    ASSERT_TRUE(Reopen());
    EXPECT_EQ(updated, AllNulls());
}

// A bare word on the right of a comparison names a column, NULL too: with
// no column of that name the statement is refused and changes nothing
// (IS NULL is what finds NULL). A SELECT once passed every row.
TEST_F(OldEngineStoredValues, ComparingWithNullNamesAColumnOfThatName)
{
    ASSERT_EQ("0 ", Exec("INSERT INTO t (id, need, s) VALUES (1, 'x', 'a')"));
    ASSERT_EQ("0 ", Exec("INSERT INTO t (id, need) VALUES (2, 'y')"));
    const Rows rows = {"1|a|||||x", "2||||||y"};
    struct Case {
        const char* where;
        const char* error;
    };
    const Case cases[] = {
        {"s = NULL", "206 Unknown column: NULL"},
        {"s <> null", "206 Unknown column: null"},
        {"id = 1 OR s = NULL", "206 Unknown column: NULL"},
        {"s = nosuch", "206 Unknown column: nosuch"},
        {"t.s = t.nosuch", "206 Unknown column: nosuch"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rows{std::string("none: ") + c.error}, Query(std::string("SELECT id FROM t WHERE ") + c.where))
            << c.where;
        EXPECT_EQ(c.error, Exec(std::string("UPDATE t SET s = 'z' WHERE ") + c.where)) << c.where;
        EXPECT_EQ(c.error, Exec(std::string("DELETE FROM t WHERE ") + c.where)) << c.where;
        EXPECT_EQ(rows, All()) << c.where;
    }
    EXPECT_EQ((Rows{"2"}), Query("SELECT id FROM t WHERE s IS NULL"));
}

// A RecordSet edit that sets NULL (the empty string, a nil Value) and a
// DatabaseRecord column left empty store NULL; a NOT NULL column refuses it.
TEST_F(OldEngineStoredValues, EditsAndRecordsWithoutATextStoreNull)
{
    ASSERT_EQ("0 ", Exec("INSERT INTO t (id, need, s, n, memo) VALUES (1, 'x', 'text', 7, 'm')"));
    // A new RecordSet for each update, which reads the row afresh.
    auto edit = [&](const std::function<void(DatabaseCursorObject*)>& set) {
        Held rs(databaseSQLSelect(db(), S("SELECT id, s, n, memo, need FROM t WHERE id = 1")));
        ASSERT_NE(nullptr, rs.object);
        cursorEdit(rs.rs());
        set(rs.rs());
        cursorUpdate(rs.rs());
    };
    auto setField = [](DatabaseCursorObject* rs, int32_t column, stringStorage* value) {
        Held field(cursorGetFieldByIndex(rs, column));
        cursorFieldStringValueSetter(field.field(), 0, value);
    };
    edit([&](DatabaseCursorObject* rs) {
        setField(rs, 2, nullptr);
        Held n(cursorGetFieldByIndex(rs, 3));
        CursorFieldValueSetter(n.field(), 0, nullptr);
        setField(rs, 4, nullptr);
    });
    EXPECT_EQ("0 ", Error());
    edit([&](DatabaseCursorObject* rs) {
        setField(rs, 5, nullptr);
        setField(rs, 2, S("lost"));
    });
    EXPECT_EQ("2003 NotNull column violation", Error());
    EXPECT_EQ((std::vector<std::string>{"s: 1 /", "n: 1 /", "d: 1 /", "ok: 1 /", "memo: 1 /", "need: / 1"}),
              AllNulls());
    EXPECT_EQ(0, Blobs());

    Held record(CreateInstance(DatabaseRecordClass()));
    setDatabaseRecordColumn(record.object, S("id"), S("2"));
    setDatabaseRecordColumn(record.object, S("need"), S("y"));
    setDatabaseRecordColumn(record.object, S("s"), nullptr);
    setDatabaseRecordColumn(record.object, S("n"), nullptr);
    setDatabaseRecordDateColumn(record.object, S("d"), nullptr);
    databaseInsertRecord(db(), S("t"), record.object);
    EXPECT_EQ("0 ", Error());
    EXPECT_EQ((Rows{"1||||||x", "2||||||y"}), All());
    EXPECT_EQ("n: 1 2 /", Nulls("n"));
    EXPECT_EQ("d: 1 2 /", Nulls("d"));
    setDatabaseRecordColumn(record.object, S("id"), S("3"));
    setDatabaseRecordColumn(record.object, S("need"), nullptr);
    databaseInsertRecord(db(), S("t"), record.object);
    EXPECT_EQ("2003 NotNull column violation", Error());
    EXPECT_EQ(2u, All().size());
}

// Each text given to a column by INSERT and by UPDATE: refused with the
// error, the table unchanged, or stored and read back as shown.
TEST_F(OldEngineStoredValues, RefusesATextItsColumnCannotHoldAndStoresWhatItCan)
{
    ASSERT_EQ("0 ", Exec("CREATE TABLE v (id integer, sm smallint, i integer, f float, d double, dt date, tm time, "
                         "ok boolean, PRIMARY KEY (id))"));
    const std::string before = "1|1|1|1|1|2000-01-01|01:00:00|false";
    ASSERT_EQ("0 ", Exec("INSERT INTO v (id, sm, i, f, d, dt, tm, ok) VALUES (1, 1, 1, 1, 1, '2000-01-01', '1:00', "
                         "'false')"));
    ASSERT_EQ("0 ", Exec("COMMIT"));
    const std::string notANumber = "2003 Invalid number format";
    const std::string fraction = "2003 Numeric value has a fraction";
    const std::string range = "2003 Numeric value out of range";
    const std::string date = "2003 Invalid date format";
    const std::string time = "2003 Invalid time format";
    const std::string boolean = "2003 Invalid boolean format";
    struct Case {
        const char* column;
        const char* value;  // as written in the statement
        std::string result;  // the error, or the value read back
    };
    const Case cases[] = {
        // Was stored as 2, -0 and 2147483647: the whole part.
        {"i", "'2.5'", fraction},
        {"i", "2.5", fraction},
        {"i", "'-0.5'", fraction},
        {"i", "'2147483647.5'", fraction},
        {"i", "'1e-1'", fraction},
        {"sm", "'1.5'", fraction},
        // Was stored as 0, or as the number at the text's start.
        {"i", "'abc'", notANumber},
        {"i", "abc", notANumber},
        {"i", "''", notANumber},
        {"i", "' '", notANumber},
        {"i", "'12abc'", notANumber},
        {"i", "'1,000'", notANumber},
        {"i", "'0x10'", notANumber},
        {"i", "'--1'", notANumber},
        {"i", "'1e'", notANumber},
        {"i", "'.'", notANumber},
        {"i", "'inf'", notANumber},
        {"sm", "'x'", notANumber},
        {"f", "'abc'", notANumber},
        {"f", "'1.5.2'", notANumber},
        {"d", "'2,5'", notANumber},
        {"d", "''", notANumber},
        // Was stored as an infinity.
        {"f", "'1e39'", range},
        {"d", "'1e400'", range},
        {"sm", "'4e4'", range},
        {"i", "'2.147483648e9'", range},
        // Was stored as 0-0-0, 2004-1-2, a year cut to 16 bits, 2004-0-2.
        {"dt", "'a-b-c'", date},
        {"dt", "'2004-1x-02'", date},
        {"dt", "'70000-01-01'", date},
        {"dt", "'2004--02'", date},
        {"dt", "''", date},
        // Was stored as 00:00:00 and 12:30:15.
        {"tm", "'ab:cd'", time},
        {"tm", "'12:30:15.5'", time},
        {"tm", "'12:'", time},
        // Was stored as false.
        {"ok", "'yes'", boolean},
        {"ok", "'2'", boolean},
        {"ok", "''", boolean},
        {"ok", "'truest'", boolean},

        {"i", "' 42 '", "42"},
        {"i", "'+7'", "7"},
        {"i", "-7", "-7"},
        {"i", "'7.0'", "7"},
        {"i", "'7e2'", "700"},
        {"i", "'7.5E1'", "75"},
        {"i", "'2.147483647e9'", "2147483647"},
        {"i", "'-2147483648'", "-2147483648"},
        {"i", "'0.00e5'", "0"},
        {"sm", "'-32768.000'", "-32768"},
        {"f", "' 2.5 '", "2.5"},
        {"f", "'-1e3'", "-1000"},
        {"d", "'.5'", "0.5"},
        {"d", "'6.25e2'", "625"},
        {"dt", "'2004-2-3'", "2004-02-03"},
        {"dt", "'2004-02-03 10:11:12'", "2004-02-03"},
        {"tm", "' 10:11 '", "10:11:00"},
        {"tm", "'2004-02-03 10:11:12'", "10:11:12"},
        {"ok", "'TRUE'", "true"},
        {"ok", "' 1 '", "true"},
        {"ok", "'0'", "false"},
        {"ok", "False", "false"},
    };
    for (const Case& c : cases) {
        const bool refused = c.result.compare(0, 5, "2003 ") == 0;
        const std::string insert = std::string("INSERT INTO v (id, ") + c.column + ") VALUES (2, " + c.value + ")";
        const std::string update = std::string("UPDATE v SET ") + c.column + " = " + c.value + " WHERE id = 1";
        const std::string read = std::string("SELECT ") + c.column + " FROM v WHERE id = ";
        EXPECT_EQ(refused ? c.result : "0 ", Exec(insert)) << insert;
        EXPECT_EQ(refused ? Rows{} : Rows{c.result}, Query(read + "2")) << insert;
        EXPECT_EQ(refused ? c.result : "0 ", Exec(update)) << update;
        if (refused)
            EXPECT_EQ(Rows{before}, Query("SELECT id, sm, i, f, d, dt, tm, ok FROM v")) << update;
        else
            EXPECT_EQ(Rows{c.result}, Query(read + "1")) << update;
        ASSERT_EQ("0 ", Exec("ROLLBACK"));
    }
}

// The same for a RecordSet's edits: a value the column cannot hold
// refuses the update; what the field setters write for a column's own kind
// of value is stored.
TEST_F(OldEngineStoredValues, EditsRefuseATextTheirColumnCannotHold)
{
    ASSERT_EQ("0 ", Exec("CREATE TABLE v (id integer, i integer, d double, ok boolean, s varchar, PRIMARY KEY (id))"));
    ASSERT_EQ("0 ", Exec("INSERT INTO v (id, i, d, ok, s) VALUES (1, 1, 1, false, 'a')"));
    ASSERT_EQ("0 ", Exec("COMMIT"));
    // A new RecordSet for each update, which reads the row afresh.
    struct Edit {
        Held rs;
        explicit Edit(DatabaseObject* db) : rs(databaseSQLSelect(db, S("SELECT id, i, d, ok, s FROM v"))) {}
        DatabaseFieldObject* Field(int32_t column)
        {
            RuntimeObject* field = cursorGetFieldByIndex(rs.rs(), column);
            held.emplace_back(new Held(field));
            return held.back()->field();
        }
        std::vector<std::unique_ptr<Held>> held;
    };
    struct Case {
        std::function<void(Edit&)> set;
        const char* error;
        const char* row;  // s is set to b by every edit
    };
    const Case cases[] = {
        {[](Edit& e) { cursorFieldStringValueSetter(e.Field(2), 0, S("abc")); }, "2003 Invalid number format",
         "1|1|1|false|a"},
        {[](Edit& e) { cursorFieldDoubleValueSetter(e.Field(2), 0, 2.5); }, "2003 Numeric value has a fraction",
         "1|1|1|false|a"},
        {[](Edit& e) { cursorFieldStringValueSetter(e.Field(4), 0, S("yes")); }, "2003 Invalid boolean format",
         "1|1|1|false|a"},
        // DoubleValue writes 1e7 in exponent form, IntegerValue 1 as "1".
        {[](Edit& e) { cursorFieldDoubleValueSetter(e.Field(2), 0, 1e7); }, "0 ", "1|10000000|1|false|b"},
        {[](Edit& e) { cursorFieldIntegerValueSetter(e.Field(4), 0, 1); }, "0 ", "1|10000000|1|true|b"},
        {[](Edit& e) { cursorFieldDoubleValueSetter(e.Field(3), 0, 2.5); }, "0 ", "1|10000000|2.5|true|b"},
    };
    for (const Case& c : cases) {
        {
            Edit e(db());
            ASSERT_NE(nullptr, e.rs.object);
            cursorEdit(e.rs.rs());
            cursorFieldStringValueSetter(e.Field(5), 0, S("b"));
            c.set(e);
            cursorUpdate(e.rs.rs());
            EXPECT_EQ(c.error, Error()) << c.row;
        }
        EXPECT_EQ(Rows{c.row}, Query("SELECT id, i, d, ok, s FROM v"));
        ASSERT_EQ("0 ", Exec("UPDATE v SET s = 'a'"));
    }
    // An infinity, as DoubleValue writes it, is a double's own value.
    Edit e(db());
    cursorEdit(e.rs.rs());
    cursorFieldDoubleValueSetter(e.Field(3), 0, INFINITY);
    cursorUpdate(e.rs.rs());
    EXPECT_EQ("0 ", Error());
    Edit again(db());
    EXPECT_EQ(INFINITY, cursorFieldDoubleValueGetter(again.Field(3), 0));
}

}  // namespace
