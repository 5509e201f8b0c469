// What the older built-in database stores for a value of INSERT, UPDATE
// and a RecordSet edit: the value as given, or the statement is refused and
// changes nothing. A text a column cannot hold (no number, a number with a
// fraction in an integer column, a date that is no date) is refused, not
// stored as 0, as its whole part or as the stored value left as it was.
#include "OldEngineFixture.h"

#include <math.h>

#include <functional>
#include <memory>

namespace {

using OldEngineStoredValues = OldEngine;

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
    // A RecordSet for each update: a second update through the same one
    // does not reach the row the first one wrote.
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
