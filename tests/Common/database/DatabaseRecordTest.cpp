// DatabaseRecord's columns and type rules, and Database.InsertRecord through
// the engine's insertRowOp or as an INSERT statement.
#include "FakeEngine.h"

#include "Common/builtins/DateClass.h"
#include "Common/database/DatabaseShutdownContext.h"

#include "support/RaiseRecorder.h"

#include <gtest/gtest.h>

extern "C" {
// Checks how a DatabaseRecord stores typed values as text and how a record is written to a table.
// The first two tests set columns and read them back, partly through the getters and partly by
// walking the record's column list, which also shows each column's type number and position. The
// other two insert records through a fake engine that logs what it is asked to do. Clearing the
// engine's insertRowOp switches the insert to an INSERT statement, whose text the log then shows.
stringStorage* getDatabaseRecordColumn(RuntimeObject* record, stringStorage* name);
void setDatabaseRecordColumn(RuntimeObject* record, stringStorage* name, stringStorage* value);
double getDatabaseRecordDoubleColumn(RuntimeObject* record, stringStorage* name);
void setDatabaseRecordDoubleColumn(RuntimeObject* record, stringStorage* name, double value);
int32_t getDatabaseRecordIntegerColumn(RuntimeObject* record, stringStorage* name);
void setDatabaseRecordIntegerColumn(RuntimeObject* record, stringStorage* name, int32_t value);
RuntimeObject* getDatabaseRecordDateColumn(RuntimeObject* record, stringStorage* name);
void setDatabaseRecordDateColumn(RuntimeObject* record, stringStorage* name, RuntimeObject* date);
RuntimeObject* getDatabaseRecordMacPictColumn(RuntimeObject* record, stringStorage* name);
void setDatabaseRecordMacPictColumn(RuntimeObject* record, stringStorage* name, RuntimeObject* picture);
void setDatabaseRecordJPEGColumn(RuntimeObject* record, stringStorage* name, RuntimeObject* picture);
RuntimeObject* getDatabaseRecordJPEGColumn(RuntimeObject* record, stringStorage* name);
stringStorage* GetDatabaseRecordBlobColumn(RuntimeObject* record, stringStorage* name);
void SetDatabaseRecordBlobColumn(RuntimeObject* record, stringStorage* name, stringStorage* value);
int32_t GetDatabaseRecordBooleanColumn(RuntimeObject* record, stringStorage* name);
void SetDatabaseRecordBooleanColumn(RuntimeObject* record, stringStorage* name, int32_t value);
int32_t getDatabaseRecordFieldCount(RuntimeObject* record);
stringStorage* getDatabaseRecordIndString(RuntimeObject* record, int32_t index);
}

namespace {

using Log = std::vector<std::string>;

// The columns in list order as "name=value/type".
std::vector<std::string> Columns(RuntimeObject* record)
{
    std::vector<std::string> columns;
    // Walks the list itself because the getters give neither a column's type number nor its name
    // by position.
    for (DatabaseRecordColumn* c = reinterpret_cast<DatabaseRecordObject*>(record)->columns; c; c = c->next)
        columns.push_back(std::string(c->name.CString()) + "=" + c->value.CString() + "/" + std::to_string(c->type));
    return columns;
}

class DatabaseRecords : public ::testing::Test {
protected:
    // Throws away log entries left by an earlier test, so each test compares only its own.
    void SetUp() override { fake::TakeLog(); }
    void TearDown() override { delete getDBShutdownContext(); }
    Held record{CreateInstance(DatabaseRecordClass())};
};

TEST_F(DatabaseRecords, EachSetterGivesItsTextAndTypeAndColumnsKeepTheirFirstType)
{
    EXPECT_EQ(0, getDatabaseRecordFieldCount(record.object));
    EXPECT_EQ(nullptr, getDatabaseRecordIndString(record.object, 1));
    RuntimeObject* date = CreateInstance(DateClass());
    dateSQLDateTimeSetter(date, 0, S("1850-06-01 12:00:00"));
    setDatabaseRecordColumn(record.object, S("a"), S("1"));
    // On a new column this setter gives type 3, as "i" shows below. Here the column exists from
    // the Column call with type 5, so only the text changes.
    setDatabaseRecordIntegerColumn(record.object, S("A"), 2);  // the same column: text 2, type 5 stays
    setDatabaseRecordDoubleColumn(record.object, S("d"), 0.5);
    setDatabaseRecordIntegerColumn(record.object, S("i"), -7);
    setDatabaseRecordDateColumn(record.object, S("when"), date);
    setDatabaseRecordDateColumn(record.object, S("never"), nullptr);
    setDatabaseRecordMacPictColumn(record.object, S("pict"), nullptr);
    setDatabaseRecordJPEGColumn(record.object, S("jpeg"), nullptr);
    SetDatabaseRecordBlobColumn(record.object, S("blob"), S("bytes"));
    SetDatabaseRecordBooleanColumn(record.object, S("flag"), 1);
    // The record keeps the date as text, so the object can be released before the column is read.
    RuntimeUnlockObject(date);
    // Ten setter calls leave six columns: "A" falls together with "a", and the nil date and the
    // two nil pictures add none.
    EXPECT_EQ((std::vector<std::string>{"flag=true/12", "blob=bytes/14", "when=1850-06-01 12:00:00/8", "i=-7/3",
                                        "d=0.5/7", "a=2/5"}),
              Columns(record.object))
        << "newest first; nil dates and pictures add nothing";
    EXPECT_EQ(6, getDatabaseRecordFieldCount(record.object));
    // Positions follow the list, newest first and counted from 1: 1 is "flag", set last, and 6 is
    // "a", set first. Positions 0 and 7 give null.
    EXPECT_EQ("true", Take(getDatabaseRecordIndString(record.object, 1)));
    EXPECT_EQ("2", Take(getDatabaseRecordIndString(record.object, 6)));
    EXPECT_EQ(nullptr, getDatabaseRecordIndString(record.object, 0));
    EXPECT_EQ(nullptr, getDatabaseRecordIndString(record.object, 7));

    EXPECT_EQ("2", Take(getDatabaseRecordColumn(record.object, S("A"))));
    // Stored as "i" and asked for as "I": names match without regard to case.
    EXPECT_EQ(-7, getDatabaseRecordIntegerColumn(record.object, S("I")));
    EXPECT_DOUBLE_EQ(0.5, getDatabaseRecordDoubleColumn(record.object, S("d")));
    EXPECT_EQ("bytes", Take(GetDatabaseRecordBlobColumn(record.object, S("blob"))));
    // The getter returns a Date made from the stored text, and the caller has to release it.
    RuntimeObject* back = getDatabaseRecordDateColumn(record.object, S("when"));
    EXPECT_EQ("1850-06-01 12:00:00", Take(dateSQLDateTimeGetter(back, 0)));
    RuntimeUnlockObject(back);
    EXPECT_EQ(nullptr, getDatabaseRecordMacPictColumn(record.object, S("pict")));
    EXPECT_EQ(nullptr, getDatabaseRecordJPEGColumn(record.object, S("missing")));
    // A missing column reads as empty text, 0 or null, depending on the getter, and not as an
    // error.
    EXPECT_EQ("", Take(getDatabaseRecordColumn(record.object, S("missing"))));
    EXPECT_EQ(0, getDatabaseRecordIntegerColumn(record.object, S("missing")));

    // BooleanColumn reads the text "true" in any letter case, nothing else.
    for (const char* text : {"true", "TRUE", "True", "1", "t", "truex", ""}) {
        setDatabaseRecordColumn(record.object, S("b"), S(text));
        // Of these texts only the three spellings of "true" have four characters, so the length
        // picks them out: "truex" has five and "t" one.
        const bool expected = std::string(text).size() == 4 && std::string(text) != "1";
        EXPECT_EQ(expected, GetDatabaseRecordBooleanColumn(record.object, S("b")) != 0) << text;
    }
}

// IntegerColumn reads the number at the start of the text; one an Integer
// cannot hold raises OutOfBoundsException and reads 0, never another number
// (its low 32 bits).
TEST_F(DatabaseRecords, IntegerColumnGivesTheNumberOrRefusesIt)
{
    RaiseRecorder raises;
    // Leading spaces and a sign are accepted, and reading stops at the first character that does
    // not belong, so "12.9" gives 12 and "abc" gives 0 without an exception. 4294967301 is 2^32 +
    // 5; its low 32 bits alone would read as 5.
    const struct {
        const char* text;
        int32_t value;
        bool refused;
    } cases[] = {
        {"2147483647", INT32_MAX, false},   {"-2147483648", INT32_MIN, false}, {"  -12x", -12, false},
        {"+7", 7, false},                   {"12.9", 12, false},               {"abc", 0, false},
        {"", 0, false},                     {"2147483648", 0, true},           {"-2147483649", 0, true},
        {"4294967301", 0, true},            {"3000000000.5", 0, true},         {"99999999999999999999999", 0, true},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so the comparison below sees only the exceptions of this one.
        raises.clear();
        setDatabaseRecordColumn(record.object, S("n"), S(c.text));
        EXPECT_EQ(c.value, getDatabaseRecordIntegerColumn(record.object, S("N"))) << "'" << c.text << "'";
        EXPECT_EQ(c.refused ? std::vector<std::string>{"OutOfBoundsException"} : std::vector<std::string>{},
                  raises.raised())
            << "'" << c.text << "'";
    }
    // The last case is a refused one, so there is a message to read. It names the column as the
    // getter was asked for it, "N", although it was set as "n".
    EXPECT_EQ("The number in column N is beyond what an Integer holds.", raises.messages().at(0));
}

TEST_F(DatabaseRecords, InsertGoesToTheEngineOrBecomesOneStatement)
{
    fake::Engine engine;
    Held database(engine.NewDatabase());
    setDatabaseRecordIntegerColumn(record.object, S("id"), 7);
    setDatabaseRecordColumn(record.object, S("name"), S("it's"));

    databaseInsertRecord(database.db(), S("t"), record.object);
    // The database already exists at this point, yet the change takes effect: the next insert
    // finds no insertRowOp and executes a statement instead.
    engine.table.insertRowOp = nullptr;
    databaseInsertRecord(database.db(), S("t"), record.object);
    // Columns are written in list order, so name comes before id although id was set first. In the
    // statement the quote in "it's" is doubled and the integer stands without quotes.
    EXPECT_EQ((Log{"insert row t: name=it's/5 id=7/3", "execute insert into t(name,id) values ('it''s',7)"}),
              fake::TakeLog());
    // A null record reaches neither the engine's insert nor its execute.
    databaseInsertRecord(database.db(), S("t"), nullptr);
    EXPECT_EQ(Log{}, fake::TakeLog());

    // Numbers stand bare only when they read as numbers.
    struct Number {
        const char* text;
        const char* written;
    };
    // A sign, a decimal point and an exponent are fine, as in "-2.5e3" and "+.5". "1e" lacks the
    // exponent's digits, "0x10" is not decimal and " 1" starts with a space, so these are written
    // as quoted text.
    for (const Number& n : {Number{"-2.5e3", "-2.5e3"}, Number{"+.5", "+.5"}, Number{"12", "12"},
                            Number{"1); delete from t; --", "'1); delete from t; --'"}, Number{"", "''"},
                            Number{"1e", "'1e'"}, Number{"0x10", "'0x10'"}, Number{" 1", "' 1'"}}) {
        Held r(CreateInstance(DatabaseRecordClass()));
        // Creates the column with the numeric type; the next line then replaces its text directly,
        // since the setter takes a double and could not store a text such as "1e".
        setDatabaseRecordDoubleColumn(r.object, S("x"), 0);
        reinterpret_cast<DatabaseRecordObject*>(r.object)->columns->value = string(n.text);
        databaseInsertRecord(database.db(), S("t"), r.object);
        EXPECT_EQ((Log{std::string("execute insert into t(x) values (") + n.written + ")"}), fake::TakeLog())
            << n.text;
    }
    // Closes the database while the engine is still there: engine is declared first and so
    // destroyed last.
    databaseClose(database.db());
}

TEST_F(DatabaseRecords, NamesThatCannotStandInTheStatementAreRefused)
{
    fake::Engine engine;
    // Without insertRowOp the insert has to build a statement, and the names become part of its
    // text.
    engine.table.insertRowOp = nullptr;
    Held database(engine.NewDatabase());
    struct Case {
        const char* table;
        const char* column;
        bool accepted;
    };
    // Letters, including the UTF-8 bytes of an accented one, and underscores may start a name;
    // digits and "#" may follow. An empty name, a leading digit, a space, a comma or a parenthesis
    // is refused, in the table name as in the column name.
    const Case cases[] = {
        {"t", "name", true},
        {"_t2", "a_b#1", true},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9", true},
        {"t", "", false},
        {"", "name", false},
        {"t", "first name", false},
        {"t(a) select", "a", false},
        {"t", "a,b", false},
        {"t", "1a", false},
        {"t", "a)--", false},
    };
    for (const Case& c : cases) {
        Held r(CreateInstance(DatabaseRecordClass()));
        setDatabaseRecordColumn(r.object, S(c.column), S("v"));
        databaseInsertRecord(database.db(), S(c.table), r.object);
        // Taking the log also empties it, so the size is that of this insert: one statement when
        // accepted, none when refused.
        const Log log = fake::TakeLog();
        EXPECT_EQ(c.accepted ? 1u : 0u, log.size()) << c.table << " " << c.column;
        // A refusal shows as error 201 on the database, and nothing is executed.
        EXPECT_EQ(c.accepted ? 0 : 201, databaseErrorCodeGetter(database.db(), 0)) << c.table << " " << c.column;
        if (!c.accepted) {
            EXPECT_EQ("Invalid column/table name", Take(databaseErrorStringGetter(database.db(), 0)));
        }
    }
    databaseClose(database.db());
}

}  // namespace
