// RecordSet and DatabaseField over the fake engine: moving, finding fields,
// converting every column type, editing, and writing edits back through the
// cursor, the engine or UPDATE statements.
#include "FakeEngine.h"

#include "Common/builtins/DateClass.h"
#include "Common/builtins/Variant.h"
#include "Common/database/DatabaseShutdownContext.h"

#include "support/AlertRecorder.h"

#include <gtest/gtest.h>

#include <math.h>

#include <functional>

namespace {

using Log = std::vector<std::string>;

// The engine's result is set through Select, and calls on the fake land in a log shared by the
// whole program. TakeLog returns the log and empties it, so an expectation on it covers just the
// calls made since the last TakeLog. A test that adds a reading must therefore extend the next
// expected log.
class RecordSets : public ::testing::Test {
protected:
    // The log is not a member of the fixture and outlives a test, so what an earlier test left is
    // dropped before this one starts.
    void SetUp() override { fake::TakeLog(); }
    void TearDown() override
    {
        // Every RecordSet and Database of a case is closed by its end.
        delete getDBShutdownContext();
    }

    // A RecordSet over the rows, owned by `database`.
    RuntimeObject* Select(Held& database, std::vector<std::string> columns, std::vector<std::vector<fake::Value>> rows)
    {
        engine.result.columns = columns;
        // Every column is declared as type 5 whatever its values are, since each value carries a
        // type of its own. The column type test relies on this 5.
        engine.result.types.assign(columns.size(), 5);
        engine.result.rows = rows;
        // The Database is made on the first call only; a later Select with the same Held would
        // reuse it, with the engine's new result.
        if (!database.object) database.object = engine.NewDatabase();
        RuntimeObject* result = databaseSQLSelect(database.db(), S("select"));
        // Calls made by the select itself are dropped, so a test's log begins with its own first
        // action.
        fake::TakeLog();
        return result;
    }

    // GoogleTest builds a fixture anew for each test, so a test may set entries of the engine's
    // tables to null without disturbing the next one.
    fake::Engine engine;
};

// Takes over the caller's reference: the date is unlocked here, so a getter's result can be passed
// straight in and must not be used afterwards. A null date becomes "nil", which no date text can
// equal.
std::string DateText(RuntimeObject* date)
{
    if (!date) return "nil";
    const std::string text = Take(dateSQLDateTimeGetter(date, 0));
    RuntimeUnlockObject(date);
    return text;
}

// One field over one row is read through each getter in turn, so a row of the table fixes how a
// single stored value looks as text, number, boolean, Value and date. A change to one conversion
// shows up beside the others it should agree with.
TEST_F(RecordSets, EveryColumnTypeConvertsToEveryValue)
{
    string hello("hello");
    // StringObject is given the address of this pointer, so the string and the pointer are
    // declared ahead of the table and live until the loop has ended.
    stringStorage* helloStorage = hello.GetStringStorage();
    struct Case {
        fake::Value value;
        const char* text;
        // The expected DoubleValue. The integer has no column of its own, because the loop derives
        // it by cutting toward zero: 12.5 must give 12 and -1.75 must give -1.
        double number;
        bool boolean;
        // What VarType must give for the field's Value. A value that cannot be read expects 0, and
        // a date or timestamp without a day expects 8, the same as a text.
        int32_t varType;
        const char* date;  // the DateValue's SQL text, or nil
    };
    // A stored text counts as true when it begins with t or T, whatever follows: "tx" and "T0" are
    // true, while "yes", "7" and "12.5" are false although the last two are numbers. A double is
    // shortened only as text: 3.14159 reads "3.14" but keeps its full number. The float 0.1f is
    // expected as (double)0.1f, since widening it does not give the double 0.1. A time alone gets
    // the day 0001-01-01 in its DateValue.
    const Case cases[] = {
        {fake::Null(), "", 0, false, 0, "nil"},
        {fake::SmallInt(-5), "-5", -5, true, 2, "nil"},
        {fake::Integer(2), "2", 2, true, 2, "nil"},
        {fake::Integer(0), "0", 0, false, 2, "nil"},
        {fake::Text("TRUE"), "TRUE", 0, true, 8, "nil"},
        {fake::Text("yes"), "yes", 0, false, 8, "nil"},
        {fake::Text("t"), "t", 0, true, 8, "nil"},
        {fake::Text("12.5"), "12.5", 12.5, false, 8, "nil"},
        {fake::Text("tx", 4), "tx", 0, true, 8, "nil"},
        {fake::Text("T0", 14), "T0", 0, true, 8, "nil"},
        {fake::Text("7", 15), "7", 7, false, 8, "nil"},
        {fake::Text("", 16), "", 0, false, 8, "nil"},
        {fake::Float(1.5f), "1.5", 1.5, true, 5, "nil"},
        {fake::Float(0.1f), "0.1", (double)0.1f, true, 5, "nil"},
        {fake::Double(3.0), "3", 3, true, 5, "nil"},
        {fake::Double(2.5), "2.5", 2.5, true, 5, "nil"},
        {fake::Double(0.25), "0.25", 0.25, true, 5, "nil"},
        {fake::Double(-1.75), "-1.75", -1.75, true, 5, "nil"},
        {fake::Double(3.14159), "3.14", 3.14159, true, 5, "nil"},
        {fake::Double(0), "0", 0, false, 5, "nil"},
        {fake::Date(2004, 3, 7), "2004-03-07", 0, false, 7, "2004-03-07 00:00:00"},
        // The year in four digits, as the plug-in's engine and dbshell write
        // it: a date left unset reads 0000-00-00 through either. It is no
        // day: no Date, and its Value is that text.
        {fake::Date(987, 11, 20), "0987-11-20", 0, false, 7, "0987-11-20 00:00:00"},
        {fake::Date(0, 0, 0), "0000-00-00", 0, false, 8, "nil"},
        {fake::Timestamp(0, 0, 0, 0, 0, 0), "0000-00-00 00:00:00", 0, false, 8, "nil"},
        {fake::Timestamp(0, 0, 0, 12, 34, 56), "0000-00-00 12:34:56", 0, false, 8, "nil"},
        {fake::Date(1, 1, 1), "0001-01-01", 0, false, 7, "0001-01-01 00:00:00"},
        {fake::Time(9, 5, 0), "09:05:00", 0, false, 7, "0001-01-01 09:05:00"},
        {fake::Timestamp(2004, 3, 7, 23, 59, 1), "2004-03-07 23:59:01", 0, false, 7, "2004-03-07 23:59:01"},
        {fake::Boolean(true), "true", 1, true, 11, "nil"},
        {fake::Boolean(false), "false", 0, false, 11, "nil"},
        {fake::StringObject(&helloStorage), "hello", 0, false, 8, "nil"},
        {fake::Value{1, "x"}, "", 0, false, 0, "nil"},
        {fake::Value{11, "x"}, "", 0, false, 0, "nil"},
        {fake::Value{13, "x"}, "", 0, false, 0, "nil"},
        {fake::Value{17, "x"}, "", 0, false, 0, "nil"},
        // Data too short for its type reads as no value.
        {fake::Value{3, "ab"}, "", 0, false, 0, "nil"},
        {fake::Value{7, "abcd"}, "", 0, false, 0, "nil"},
        {fake::Value{10, "abcdef"}, "", 0, false, 0, "nil"},
    };
    int row = 0;
    for (const Case& c : cases) {
        // Many cases share a text or a number, so a failure names the position in the table,
        // counted from 0, and the type of the value.
        SCOPED_TRACE("case " + std::to_string(row++) + " type " + std::to_string(c.value.type));
        Held database;
        Held rows(Select(database, {"v"}, {{c.value}}));
        Held field(cursorGetFieldByIndex(rows.rs(), 1));
        DatabaseFieldObject* f = field.field();
        EXPECT_EQ(c.text, Take(cursorFieldStringValueGetter(f, 0)));
        // The second way to read the text takes the plain object instead of the field, and must
        // agree with the StringValue getter.
        EXPECT_EQ(c.text, Take(databaseCursorFieldGetString(field.object)));
        EXPECT_DOUBLE_EQ(c.number, cursorFieldDoubleValueGetter(f, 0));
        EXPECT_EQ((int32_t)trunc(c.number), cursorFieldIntegerValueGetter(f, 0));
        EXPECT_EQ(c.boolean, CursorFieldBooleanValueGetter(f, 0) != 0);
        RuntimeObject* value = CursorFieldValueGetter(f, 0);
        EXPECT_EQ(c.varType, VarType(value));
        RuntimeUnlockObject(value);
        EXPECT_EQ(c.date, DateText(cursorFieldDateValueGetter(f, 0)));
        EXPECT_EQ(nullptr, cursorFieldMactPictGetter(f, 0));
        // Every reading pairs valueOp with releaseValueOp.
        Log log = fake::TakeLog();
        // The log is walked in pairs. A value without its release leaves an odd entry, which is
        // compared with the empty string and fails; two values in a row fail as well. The column
        // in the log is 0-based, so the field fetched with index 1 shows as "value 0".
        for (size_t i = 0; i < log.size(); i += 2) {
            EXPECT_EQ("value 0", log[i]);
            EXPECT_EQ("release", i + 1 < log.size() ? log[i + 1] : "");
        }
        // The RecordSet is closed before its Database, and both before the next case builds its
        // own pair.
        cursorClose(rows.rs());
        databaseClose(database.db());
    }
}

TEST_F(RecordSets, NativeValueNameAndIndexesFollowTheEngine)
{
    string hello("hi");
    stringStorage* helloStorage = hello.GetStringStorage();
    Held database;
    // The integer has four different bytes, so the order in which NativeValue returns them can be
    // seen.
    Held rows(Select(database, {"Num", "Obj"}, {{fake::Integer(0x01020304), fake::StringObject(&helloStorage)}}));
    // Cleared after the select has run; RecordSetColumnType is still expected to give 5 further
    // down.
    engine.result.types.clear();
    // Names are matched without regard to letter case: "obj" finds "Obj", and the field's Name
    // keeps the engine's spelling.
    Held byName(cursorGetFieldByName(rows.rs(), S("obj")));
    ASSERT_NE(nullptr, byName.object);
    // The field stores a 0-based column, so the second column is 1 here but 2 for
    // cursorGetFieldByIndex.
    EXPECT_EQ(1, byName.field()->column);
    EXPECT_EQ("Obj", Take(cursorFieldNameGetter(byName.field(), 0)));
    // For a string object the native value is the text, not the bytes of the pointer the engine
    // holds.
    EXPECT_EQ("hi", Take(cursorFieldNativeValueGetter(byName.field(), 0)));
    Held number(cursorGetFieldByIndex(rows.rs(), 1));
    // The raw memory of 0x01020304, lowest byte first as on a little-endian machine. The length is
    // passed explicitly, because these are bytes rather than a C string.
    EXPECT_EQ(std::string("\x04\x03\x02\x01", 4), Take(cursorFieldNativeValueGetter(number.field(), 0)));
    EXPECT_EQ(nullptr, cursorFieldJPEGGetter(number.field(), 0)) << "only bytes can hold a picture";
    EXPECT_EQ(nullptr, cursorGetFieldByName(rows.rs(), S("missing")));
    // Valid indexes run from 1 to the field count, here 2, so 0 and 3 lie just outside at either
    // end.
    EXPECT_EQ(nullptr, cursorGetFieldByIndex(rows.rs(), 0));
    EXPECT_EQ(nullptr, cursorGetFieldByIndex(rows.rs(), 3));
    EXPECT_EQ(2, cursorFieldCount(rows.rs(), 0));
    EXPECT_EQ(1, RecordSetRecordCount(rows.rs()));
    EXPECT_EQ(5, RecordSetColumnType(rows.rs(), 0)) << "0-based, unlike IdxField";
    EXPECT_EQ(-1, RecordSetColumnType(rows.rs(), -1));
    EXPECT_EQ(1, byName.object->refCount);
    // One reference belongs to the test, and one each to byName and number. The three lookups that
    // failed must have left none behind.
    EXPECT_EQ(3, rows.object->refCount) << "each field holds its RecordSet";

    // Engines that name no columns, count no rows and type no columns.
    engine.cursorTable.columnNameOp = nullptr;
    engine.cursorTable.rowCountOp = nullptr;
    engine.cursorTable.columnTypeOp = nullptr;
    // Without names from the engine, columns are called field1, field2 and so on, counted from 1.
    // The lookup ignores letter case for these names too.
    Held found(cursorGetFieldByName(rows.rs(), S("FIELD2")));
    ASSERT_NE(nullptr, found.object);
    EXPECT_EQ("field2", Take(cursorFieldNameGetter(found.field(), 0)));
    EXPECT_EQ(-1, RecordSetRecordCount(rows.rs()));
    EXPECT_EQ(-1, RecordSetColumnType(rows.rs(), 0));

    // Closed, nothing reaches the engine any more.
    cursorClose(rows.rs());
    // Emptied after the close, so the empty log expected below speaks for the calls on the closed
    // RecordSet alone.
    fake::TakeLog();
    EXPECT_EQ(0, cursorFieldCount(rows.rs(), 0));
    EXPECT_EQ(nullptr, cursorGetFieldByIndex(rows.rs(), 1));
    // The field was fetched while the RecordSet was open and outlives the close. It must answer
    // with empty values instead of reaching for the cursor that is gone.
    EXPECT_EQ("", Take(cursorFieldStringValueGetter(number.field(), 0)));
    EXPECT_EQ("", Take(cursorFieldNameGetter(number.field(), 0)));
    cursorMoveNext(rows.rs());
    cursorEdit(rows.rs());
    cursorDeleteRecord(rows.rs());
    EXPECT_EQ(Log{}, fake::TakeLog());
    databaseClose(database.db());
}

TEST_F(RecordSets, AnEmptyResultStartsAtBOFAndEOF)
{
    Held database;
    Held rows(Select(database, {"a"}, {}));
    // With no rows the cursor is before the first and past the last at once, so a loop that runs
    // until EOF does not start.
    EXPECT_TRUE(cursorBOFGetter(rows.rs(), 0));
    EXPECT_TRUE(cursorEOFGetter(rows.rs(), 0));
    Held field(cursorGetFieldByName(rows.rs(), S("a")));
    ASSERT_NE(nullptr, field.object) << "fields are still found by name";
    EXPECT_EQ("", Take(cursorFieldStringValueGetter(field.field(), 0)));
    EXPECT_EQ(0, cursorFieldIntegerValueGetter(field.field(), 0));
    // Without a current row the text is empty and the integer 0, but Value, DateValue and
    // NativeValue are nil. That is how a caller can tell a missing value from an empty one.
    EXPECT_EQ(nullptr, CursorFieldValueGetter(field.field(), 0));
    EXPECT_EQ(nullptr, cursorFieldDateValueGetter(field.field(), 0));
    EXPECT_EQ(nullptr, cursorFieldNativeValueGetter(field.field(), 0));
    // The engine is not asked to delete past its rows; the runtime refuses.
    cursorDeleteRecord(rows.rs());
    EXPECT_EQ(Log{}, fake::TakeLog()) << "no value read, nothing deleted";
    EXPECT_EQ(2003, databaseErrorCodeGetter(database.db(), 0));
    EXPECT_EQ("Delete failed: there is no current row", Take(databaseErrorStringGetter(database.db(), 0)));
    cursorClose(rows.rs());
    databaseClose(database.db());
}

TEST_F(RecordSets, MovesCallTheirOperationsAndDropEdits)
{
    Held database;
    Held rows(Select(database, {"a"}, {{fake::Integer(1)}, {fake::Integer(2)}}));
    // With no operation for moving back, CursorMovePrev has nothing to call, yet it must still
    // drop the pending edit. The log below accordingly has no entry between "edit" and "first".
    engine.cursorTable.previousOp = nullptr;
    Held field(cursorGetFieldByIndex(rows.rs(), 1));
    cursorEdit(rows.rs());
    cursorFieldIntegerValueSetter(field.field(), 0, 5);
    CursorMovePrev(rows.rs());
    EXPECT_EQ(nullptr, rows.rs()->edits);
    CursorMoveFirst(rows.rs());
    CursorMoveLast(rows.rs());
    EXPECT_EQ((Log{"edit", "first", "last"}), fake::TakeLog());
    // The counter starts at 1 and was left alone by the three moves so far. The two MoveNext calls
    // that follow bring it to 3, which is past the second and last row.
    EXPECT_EQ(1, rows.rs()->rowCounter) << "only MoveNext counts";
    cursorMoveNext(rows.rs());
    cursorMoveNext(rows.rs());
    EXPECT_EQ(3, rows.rs()->rowCounter);
    EXPECT_TRUE(cursorEOFGetter(rows.rs(), 0));
    EXPECT_FALSE(cursorBOFGetter(rows.rs(), 0));
    cursorClose(rows.rs());
    databaseClose(database.db());
}

TEST_F(RecordSets, EditsAreKeptOnlyWhileEditingAndReadBackUntilTheNextMove)
{
    Held database;
    Held rows(Select(database, {"a", "b"}, {{fake::Text("x"), fake::Text("y")}, {fake::Text("z"), fake::Text("w")}}));
    Held a(cursorGetFieldByIndex(rows.rs(), 1));
    Held b(cursorGetFieldByIndex(rows.rs(), 2));
    // Not editing yet, so the setter must leave no trace: the engine's "x" still shows and the
    // edit list stays empty.
    cursorFieldStringValueSetter(a.field(), 0, S("dropped"));
    EXPECT_EQ("x", Take(cursorFieldStringValueGetter(a.field(), 0)));
    EXPECT_EQ(nullptr, rows.rs()->edits);

    cursorEdit(rows.rs());
    // What each setter writes, and how the text reads back.
    RuntimeObject* date = CreateInstance(DateClass());
    dateSQLDateTimeSetter(date, 0, S("2040-02-29 13:14:15"));
    struct Case {
        // The setters run one after another on the same field and the same edit, so a case can
        // depend on what the previous one left pending.
        std::function<void()> set;
        const char* text;
        bool boolean;
        double number;
    };
    // Order matters here: setting a nil date changes nothing, so that case expects the date text
    // of the case before it. Pending values are texts and are read back as such: the date gives
    // the number 2040 from its leading digits. For the boolean 2.5 is true but 0.5 is false, since
    // the part before the point decides. A Held made inside a call lives until that call has
    // returned, which keeps its variant alive for the setter.
    const Case cases[] = {
        {[&] { cursorFieldIntegerValueSetter(a.field(), 0, 1); }, "1", true, 1},
        {[&] { cursorFieldDoubleValueSetter(a.field(), 0, 2.5); }, "2.5", true, 2.5},
        {[&] { CursorFieldBooleanValueSetter(a.field(), 0, 1); }, "true", true, 0},
        {[&] { CursorFieldBooleanValueSetter(a.field(), 0, 0); }, "false", false, 0},
        {[&] { cursorFieldDateValueSetter(a.field(), 0, date); }, "2040-02-29 13:14:15", true, 2040},
        {[&] { cursorFieldDateValueSetter(a.field(), 0, nullptr); }, "2040-02-29 13:14:15", true, 2040},
        {[&] { CursorFieldValueSetter(a.field(), 0, Held(intToVariant(-3)).object); }, "-3", true, -3},
        {[&] { CursorFieldValueSetter(a.field(), 0, Held(doubleToVariant(0.5)).object); }, "0.5", false, 0.5},
        {[&] { CursorFieldValueSetter(a.field(), 0, Held(booleanToVariant(1)).object); }, "true", true, 0},
        {[&] { CursorFieldValueSetter(a.field(), 0, Held(stringToVariant(S("it"))).object); }, "it", false, 0},
        {[&] { CursorFieldValueSetter(a.field(), 0, date); }, "2040-02-29 13:14:15", true, 2040},
        {[&] { databaseCursorFieldSetString(a.object, S("0")); }, "0", false, 0},
        {[&] { cursorFieldStringValueSetter(a.field(), 0, nullptr); }, "", false, 0},
    };
    for (const Case& c : cases) {
        c.set();
        EXPECT_EQ(c.text, Take(cursorFieldStringValueGetter(a.field(), 0))) << c.text;
        EXPECT_EQ(c.boolean, CursorFieldBooleanValueGetter(a.field(), 0) != 0) << c.text;
        EXPECT_DOUBLE_EQ(c.number, cursorFieldDoubleValueGetter(a.field(), 0)) << c.text;
    }
    cursorFieldStringValueSetter(a.field(), 0, S("2004-03-07 08:09:10"));
    // A pending text in the SQL form converts to a date, although it was set as a string.
    EXPECT_EQ("2004-03-07 08:09:10", DateText(cursorFieldDateValueGetter(a.field(), 0)));
    RuntimeObject* variant = CursorFieldValueGetter(a.field(), 0);
    EXPECT_EQ(8, VarType(variant)) << "a pending value is a String";
    RuntimeUnlockObject(variant);
    RuntimeUnlockObject(date);
    fake::TakeLog();

    // The pending value hides the engine's, but not from NativeValue.
    EXPECT_EQ("x", Take(cursorFieldNativeValueGetter(a.field(), 0)));
    EXPECT_EQ((Log{"value 0", "release"}), fake::TakeLog());
    cursorFieldMactPictSetter(b.field(), 0, nullptr);
    // An assertion that ends the test, because the next lines read through the pointer.
    ASSERT_NE(nullptr, rows.rs()->edits);
    // Column 0 was edited first and many times since, but keeps its one entry. Column 1 came later
    // and is put in front of it.
    EXPECT_EQ(1, rows.rs()->edits->column) << "the newest edited column comes first";
    EXPECT_EQ(nullptr, rows.rs()->edits->value) << "pictures are stored as NULL";

    // This cursor has an update operation of its own, so the edit list goes to it in one call,
    // newest column first.
    cursorUpdate(rows.rs());
    EXPECT_EQ((Log{"update: 1=NULL 0=2004-03-07 08:09:10"}), fake::TakeLog());
    // Editing ends with the update while the edits themselves stay, which is why the new text can
    // still be read although the fake's row was not changed.
    EXPECT_FALSE(rows.rs()->editing);
    EXPECT_EQ("2004-03-07 08:09:10", Take(cursorFieldStringValueGetter(a.field(), 0)))
        << "read back until the next move";
    // The move is what discards the kept edits; the next reading comes from the second row.
    cursorMoveNext(rows.rs());
    EXPECT_EQ("z", Take(cursorFieldStringValueGetter(a.field(), 0)));
    cursorUpdate(rows.rs());
    // The value and its release belong to the reading of "z". The Update adds no entry.
    EXPECT_EQ((Log{"next", "value 0", "release"}), fake::TakeLog()) << "Update without Edit writes nothing";
    cursorClose(rows.rs());
    databaseClose(database.db());
}

TEST_F(RecordSets, DeleteRecordAndEditReachTheEngine)
{
    Held database;
    Held rows(Select(database, {"a"}, {{fake::Integer(1)}}));
    // The error is then the deletion's own: an earlier refusal is not
    // taken for it.
    ZEFADatabaseSetError(database.db(), 201, "an earlier refusal");
    cursorDeleteRecord(rows.rs());
    // A deletion that succeeds clears the 201 set before it.
    EXPECT_EQ(0, databaseErrorCodeGetter(database.db(), 0));
    engine.cursorTable.editOp = nullptr;
    cursorEdit(rows.rs());
    // Without an edit operation the engine is not told, and the log shows no "edit", but the
    // RecordSet still enters its editing state.
    EXPECT_TRUE(rows.rs()->editing);
    cursorMoveNext(rows.rs());
    cursorDeleteRecord(rows.rs());
    EXPECT_EQ((Log{"delete row 0", "next"}), fake::TakeLog()) << "the engine is not asked at EOF";
    EXPECT_EQ(2003, databaseErrorCodeGetter(database.db(), 0)) << "a deletion of no row is refused";
    cursorClose(rows.rs());
    databaseClose(database.db());
}

// Update through the owning Database, for cursors without updateOp.
class UpdateFallback : public RecordSets {
protected:
    void SetUp() override
    {
        RecordSets::SetUp();
        // Without updateOp the cursor cannot write edits itself, so cursorUpdate turns to the
        // Database. With updateRowsOp gone as well, what remains is to build UPDATE statements,
        // one per group of edits.
        engine.cursorTable.updateOp = nullptr;
        engine.table.updateRowsOp = nullptr;
        rows.object = Select(database, {"a", "b", "c"}, {{fake::Text("1"), fake::Text("2"), fake::Text("3")}});
        for (int i = 0; i < 3; ++i) fields[i] = cursorGetFieldByIndex(rows.rs(), i + 1);
    }
    void TearDown() override
    {
        // Each field holds a reference to the RecordSet and is a plain pointer, so it is released
        // by hand. The base TearDown comes last, because it expects the RecordSet and the Database
        // to be closed.
        for (RuntimeObject* f : fields) RuntimeUnlockObject(f);
        cursorClose(rows.rs());
        databaseClose(database.db());
        RecordSets::TearDown();
    }
    // Valid while the RecordSet is open; closing it sets dbCursor to null.
    fake::Cursor& Cursor() { return *static_cast<fake::Cursor*>(rows.rs()->dbCursor); }
    DatabaseFieldObject* F(int i) { return reinterpret_cast<DatabaseFieldObject*>(fields[i]); }
    // The statements and keyed writes the update produced.
    Log Written()
    {
        // Reading the log also empties it, so each call covers one update. Other entries, such as
        // "edit", are left out, and a statement loses its "execute " prefix of 8 characters.
        Log written;
        for (const std::string& line : fake::TakeLog()) {
            if (line.compare(0, 8, "execute ") == 0) written.push_back(line.substr(8));
            if (line.compare(0, 12, "update rows:") == 0) written.push_back(line);
        }
        return written;
    }

    Held database;
    Held rows;
    RuntimeObject* fields[3];
};

TEST_F(UpdateFallback, EditsOfOneRowBecomeOneStatementPerTableAndCondition)
{
    // One entry per column, with the table and the column joined by an exclamation mark. T and t
    // are the same table, so a and b share a statement, which takes the spelling of the column
    // edited first.
    Cursor().keyNames = {"T!a", "t!b", "U!c"};
    Cursor().keyConditions = {"[id] = 7", "[id] = 7", "[id] = 7"};
    cursorEdit(rows.rs());
    cursorFieldStringValueSetter(F(0), 0, S("it's"));
    cursorFieldStringValueSetter(F(2), 0, S("x"));
    // A null string is written as NULL, not as an empty text.
    cursorFieldStringValueSetter(F(1), 0, nullptr);
    cursorFieldStringValueSetter(F(0), 0, S("it's"));  // a column keeps its first place
    cursorUpdate(rows.rs());
    // Groups are written newest first, so U comes before T although a was edited first. Within a
    // statement the columns follow the order of their first edit, a before b. The quote in the
    // text is doubled.
    EXPECT_EQ((Log{"UPDATE [U] SET [c] = 'x' WHERE [id] = 7", "UPDATE [T] SET [a] = 'it''s', [b] = NULL WHERE [id] = 7"}),
              Written());

    // A column the engine cannot place is skipped, and the loss reported;
    // a condition that differs in letter case is a group of its own.
    Cursor().keyNames = {"T!a", "", "T!c"};
    Cursor().keyConditions = {"[id] = 7", "", "[ID] = 7"};
    cursorEdit(rows.rs());
    cursorFieldStringValueSetter(F(0), 0, S("1"));
    cursorFieldStringValueSetter(F(1), 0, S("2"));
    cursorFieldStringValueSetter(F(2), 0, S("3"));
    cursorUpdate(rows.rs());
    EXPECT_EQ((Log{"UPDATE [T] SET [c] = '3' WHERE [ID] = 7", "UPDATE [T] SET [a] = '1' WHERE [id] = 7"}), Written());
    // The error stands even though two statements were written: success for some columns must not
    // hide the one that was lost.
    EXPECT_EQ(201, databaseErrorCodeGetter(database.db(), 0));
    EXPECT_EQ("Cannot locate the row or column to update", Take(databaseErrorStringGetter(database.db(), 0)));

    // Nothing to place at all (a sorted result's rows): nothing written, and
    // the update is reported as failed.
    Cursor().keyNames = {"", "", ""};
    Cursor().keyConditions = {"", "", ""};
    cursorEdit(rows.rs());
    cursorFieldStringValueSetter(F(0), 0, S("1"));
    cursorUpdate(rows.rs());
    EXPECT_EQ(Log{}, Written());
    EXPECT_EQ(201, databaseErrorCodeGetter(database.db(), 0));
}

TEST_F(UpdateFallback, AnEngineWithUpdateRowsGetsTheKeyedEditsInFirstEditOrder)
{
    // SetUp removed this operation; a newly built Engine supplies it again.
    engine.table.updateRowsOp = fake::Engine().table.updateRowsOp;
    Cursor().keyNames = {"T!a", "", "T!c"};
    Cursor().keyConditions = {"k=1", "", "k=2"};
    cursorEdit(rows.rs());
    cursorFieldStringValueSetter(F(2), 0, S("3"));
    cursorFieldStringValueSetter(F(1), 0, S("2"));
    cursorFieldStringValueSetter(F(0), 0, nullptr);
    cursorUpdate(rows.rs());
    // Each edit is listed as name, condition and value. They come in the order they were made, c
    // before a, unlike the newest-first list an updateOp receives, and b is left out because it
    // has no name.
    EXPECT_EQ((Log{"update rows: T!c@k=2=3 T!a@k=1=NULL"}), Written());
}

TEST_F(UpdateFallback, EditsThatWouldNotSelectTheirOneRowAreRefused)
{
    struct Case {
        const char* what;
        // A std::string, as one condition holds a NUL byte. Its explicit length of 16 is 8
        // characters, the NUL and 7 more, where a C string would end after the first 8.
        std::string name;
        std::string condition;
    };
    // A blank condition would select no particular row, and a closing bracket inside a name would
    // end the bracketed name early. Unlike a column with neither name nor condition, which is
    // skipped, each of these spoils the whole update.
    const Case cases[] = {
        {"an empty condition", "T!a", ""},
        {"a blank condition", "T!a", " \t "},
        {"a condition cut by a NUL byte", "T!a", std::string("[id] = 7\0 OR 1=1", 16)},
        {"no column", "T", "[id] = 7"},
        {"an empty column", "T!", "[id] = 7"},
        {"an empty table", "!a", "[id] = 7"},
        {"a table that cannot be bracketed", "T] SET [x] = 1 --!a", "[id] = 7"},
        {"a column that cannot be bracketed", "T!a] = 1, [b", "[id] = 7"},
    };
    for (const Case& c : cases) {
        // One good edit beside the bad one: nothing at all is written.
        Cursor().keyNames = {"T!b", c.name, ""};
        Cursor().keyConditions = {"[id] = 7", c.condition, ""};
        cursorEdit(rows.rs());
        cursorFieldStringValueSetter(F(0), 0, S("1"));
        cursorFieldStringValueSetter(F(1), 0, S("2"));
        cursorUpdate(rows.rs());
        EXPECT_EQ(Log{}, Written()) << c.what;
        EXPECT_EQ(201, databaseErrorCodeGetter(database.db(), 0)) << c.what;
        EXPECT_EQ("Cannot locate the row or column to update", Take(databaseErrorStringGetter(database.db(), 0)))
            << c.what;
        // Even a refused update ends editing, so the next case has to call cursorEdit again.
        EXPECT_FALSE(rows.rs()->editing) << c.what;
    }
}

TEST_F(UpdateFallback, WritingStopsOnceTheDatabaseIsClosed)
{
    // The engine closes the Database while running the first statement, as
    // another thread that ran meanwhile could.
    static DatabaseObject* sDatabase;
    // A lambda stored as a plain function pointer cannot capture, so the Database reaches it
    // through a static.
    sDatabase = database.db();
    engine.table.sqlExecuteOp = [](void*, stringStorage* sql) {
        // Logged with the same prefix as the fake's own entries, since Written looks for it.
        fake::Log().push_back("execute " + fake::Text(sql));
        databaseClose(sDatabase);
    };
    Cursor().keyNames = {"T!a", "U!b", ""};
    // The conditions are equal but the tables differ, so two statements are due. U, edited last,
    // goes first, and the one for T must not follow.
    Cursor().keyConditions = {"k = 1", "k = 1", ""};
    cursorEdit(rows.rs());
    cursorFieldStringValueSetter(F(0), 0, S("1"));
    cursorFieldStringValueSetter(F(1), 0, S("2"));
    cursorUpdate(rows.rs());
    EXPECT_EQ((Log{"UPDATE [U] SET [b] = '2' WHERE k = 1"}), Written());
    EXPECT_EQ(nullptr, rows.rs()->dbCursor) << "closing the Database closed its RecordSet";
}

}  // namespace
