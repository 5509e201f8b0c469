// The cursor table's operations as the runtime calls them: walking the
// rows, the value forms of every type, and edits and deletions sent back as
// statements (recorded through the cursor's statement seam).
#include "dbengine/storage/TovikCursorOperations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbengine/FakeRuntime.h"
#include "dbengine/SQLTesting.h"
#include "dbengine/storage/RowMap.h"
#include "dbengine/storage/TovikEngineOperations.h"

namespace {

std::vector<std::string> gStatements;

void RecordStatement(const string& sql)
{
    gStatements.push_back(Str(sql));
}

class CursorOperations : public ::testing::Test {
protected:
    CursorOperations() : scope(runtime)
    {
        handle.database = sql.db.release();
        gStatements.clear();
        gTovikCursorStatementSeam = RecordStatement;
    }
    ~CursorOperations() override
    {
        gTovikCursorStatementSeam = nullptr;
        for (dbCursor* cursor : cursors) TovikCursorClose(cursor);
        TovikDatabaseClose(&handle);
    }

    void Exec(const char* text)
    {
        string sql(text);
        sql.SetEncoding(kEncodingUTF8);
        TovikDatabaseDirectSQLExecute(&handle, sql.GetStringStorage());
        ASSERT_EQ(0, TovikLastErrorCode(&handle)) << text;
    }
    dbCursor* Select(const char* text)
    {
        const string sql(text);
        dbCursor* cursor = reinterpret_cast<dbCursor*>(TovikDatabaseDirectSQLSelect(&handle, sql.GetStringStorage()));
        if (cursor) cursors.push_back(cursor);
        return cursor;
    }
    // The rows of a query run straight on the database.
    std::string Query(const char* text)
    {
        TovikStatus status;
        std::unique_ptr<TovikTempTable> result(TovikSQLQuery(string(text), *handle.database, &status));
        return result ? RowsText(*result) : "none";
    }

    FakeRuntime runtime;
    FakeRuntimeScope scope;
    SQLDatabase sql;
    dbDatabase handle{nullptr, TovikStatus()};
    std::vector<dbCursor*> cursors;
};

// One value as the cursor hands it out: its type and bytes.
struct Handed {
    const void* data = nullptr;
    uint8_t type = 0;
    int32_t length = 0;
};

Handed Value(dbCursor* cursor, int32_t column)
{
    Handed out;
    out.type = 99;
    out.length = 99;
    TovikCursorColumnValue(cursor, column, &out.data, &out.type, &out.length);
    return out;
}

std::string Bytes(const Handed& value)
{
    std::string text;
    char hex[4];
    for (int32_t i = 0; i < value.length; ++i) {
        snprintf(hex, sizeof hex, i ? " %02X" : "%02X", static_cast<const uint8_t*>(value.data)[i]);
        text += hex;
    }
    return text;
}

// The runtime string a text value (code 18) hands out by the address of
// the place holding it.
stringStorage* HandedString(const Handed& value)
{
    return *static_cast<stringStorage* const*>(value.data);
}

std::string TextOf(stringStorage* text)
{
    return std::string(stringStorage::CString(text), stringStorage::Length(text));
}

TEST_F(CursorOperations, ACursorWalksItsRowsFromBeforeTheFirst)
{
    Exec("create table t (a integer)");
    Exec("insert into t values (10)");
    Exec("insert into t values (20)");
    Exec("insert into t values (30)");
    dbCursor* cursor = Select("select a from t");
    ASSERT_NE(nullptr, cursor);
    EXPECT_EQ(3, TovikCursorRowCount(cursor));
    EXPECT_EQ(1, TovikCursorColumnCount(cursor));
    // Before the first row there is nothing to read.
    EXPECT_EQ(0, TovikCursorColumnType(cursor, 0));
    Handed before = Value(cursor, 0);
    EXPECT_EQ(nullptr, before.data);
    EXPECT_EQ(0, before.type);
    EXPECT_EQ(0, before.length);

    std::vector<int> answers;
    std::vector<int32_t> values;
    for (int i = 0; i < 4; ++i) {
        answers.push_back(TovikCursorNext(cursor));
        if (answers.back()) values.push_back(*static_cast<const int32_t*>(Value(cursor, 0).data));
    }
    EXPECT_EQ((std::vector<int>{1, 1, 1, 0}), answers);
    EXPECT_EQ((std::vector<int32_t>{10, 20, 30}), values);
    EXPECT_EQ(0, TovikCursorNext(cursor)) << "past the end it stays there";
    TovikCursorPrevious(cursor);
    EXPECT_EQ(30, *static_cast<const int32_t*>(Value(cursor, 0).data));
    TovikCursorFirst(cursor);
    EXPECT_EQ(10, *static_cast<const int32_t*>(Value(cursor, 0).data));
    TovikCursorPrevious(cursor);
    EXPECT_EQ(10, *static_cast<const int32_t*>(Value(cursor, 0).data)) << "the first row has none before it";
    TovikCursorLast(cursor);
    EXPECT_EQ(30, *static_cast<const int32_t*>(Value(cursor, 0).data));

    // Out of range: nothing, and no report.
    EXPECT_EQ(nullptr, TovikCursorColumnName(cursor, 1));
    EXPECT_EQ(nullptr, TovikCursorColumnName(cursor, -1));
    EXPECT_EQ(0, TovikCursorColumnType(cursor, 1));
    EXPECT_EQ(nullptr, Value(cursor, 5).data);
    EXPECT_EQ(0, TovikCursorRowCount(nullptr));
    EXPECT_EQ(0, TovikCursorNext(nullptr));
}

TEST_F(CursorOperations, EveryTypeIsHandedOutInItsValueForm)
{
    Exec("create table v (i integer, s varchar, d double, dt date, tm time, ts timestamp, b boolean, bin binary, "
         "n integer)");
    Exec("insert into v (i, s, d, dt, tm, ts, b, bin) values (-5, 'Grüße', 2.5, '2007-03-02', '13:04:05', "
         "'2040-02-29 23:59:58', true, 'x\\y')");
    dbCursor* cursor = Select("select *, null as z from v");
    ASSERT_NE(nullptr, cursor);
    ASSERT_TRUE(TovikCursorNext(cursor));
    // Column 0 is the row ID.
    struct Case {
        int32_t column;
        int32_t type;
        uint8_t handedType;
        std::string bytes;
    } cases[] = {
        {1, 3, 3, "FB FF FF FF"},
        {3, 7, 7, "00 00 00 00 00 00 04 40"},
        {4, 8, 8, "07 D7 00 03 00 02"},
        {5, 9, 9, "00 0D 00 04 00 05"},
        {6, 10, 10, "07 F8 00 02 00 1D 00 17 00 3B 00 3A"},
        {7, 12, 12, "01"},
        {8, 14, 14, "78 5C 79"},
        // A column left out of the INSERT reads its default.
        {9, 3, 3, "00 00 00 00"},
        // A NULL: no data, and its own type.
        {10, 0, 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.type, TovikCursorColumnType(cursor, c.column)) << c.column;
        const Handed value = Value(cursor, c.column);
        EXPECT_EQ(c.handedType, value.type) << c.column;
        EXPECT_EQ(c.bytes, Bytes(value)) << c.column;
        EXPECT_EQ(c.bytes.empty(), value.data == nullptr) << c.column;
    }

    // A String is a runtime string with the text's bytes and tag, handed
    // out by the address of the place holding it.
    EXPECT_EQ(5, TovikCursorColumnType(cursor, 2));
    const Handed text = Value(cursor, 2);
    EXPECT_EQ(18, text.type);
    EXPECT_EQ(4, text.length);
    stringStorage* first = HandedString(text);
    EXPECT_EQ("Grüße", TextOf(first));
    EXPECT_EQ(kEncodingUTF8, first->encoding);
    // Fetching the next String releases the one before.
    const int released = runtime.releasedStrings;
    const Handed again = Value(cursor, 2);
    EXPECT_EQ(released + 1, runtime.releasedStrings);
    EXPECT_EQ("Grüße", TextOf(HandedString(again)));
}

TEST_F(CursorOperations, DatesAreReadByTheirSeparators)
{
    Exec("create table d (dt date, ts timestamp)");
    // A five-digit year, which no fixed position holds.
    Exec("insert into d values ('12345-01-02', '12345-11-12 1:02:03')");
    dbCursor* cursor = Select("select dt, ts from d");
    ASSERT_NE(nullptr, cursor);
    ASSERT_TRUE(TovikCursorNext(cursor));
    ASSERT_EQ("DATE 12345-01-02,TIMESTAMP 12345-11-12 01:02:03", Query("select dt, ts from d"));
    EXPECT_EQ("30 39 00 01 00 02", Bytes(Value(cursor, 0)));
    EXPECT_EQ("30 39 00 0B 00 0C 00 01 00 02 00 03", Bytes(Value(cursor, 1)));
}

TEST_F(CursorOperations, ADateItsFieldsCannotCarryIsHandedOutAsItsText)
{
    Exec("create table d (dt date, ts timestamp)");
    Exec("insert into d values ('32767-12-31', '32767-01-02 03:04:05')");
    Exec("insert into d values ('40000-01-01', '32768-01-02 03:04:05')");
    dbCursor* cursor = Select("select dt, ts from d");
    ASSERT_NE(nullptr, cursor);
    // The most a signed 16-bit field holds is carried in the fields.
    ASSERT_TRUE(TovikCursorNext(cursor));
    EXPECT_EQ("7F FF 00 0C 00 1F", Bytes(Value(cursor, 0)));
    EXPECT_EQ(8, Value(cursor, 0).type);
    EXPECT_EQ("7F FF 00 01 00 02 00 03 00 04 00 05", Bytes(Value(cursor, 1)));
    // A year past it is the text, whole, never the fields of another year;
    // the column is a date column still.
    ASSERT_TRUE(TovikCursorNext(cursor));
    const struct {
        int32_t column;
        int32_t type;
        const char* text;
    } cases[] = {{0, 8, "40000-01-01"}, {1, 10, "32768-01-02 03:04:05"}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.type, TovikCursorColumnType(cursor, c.column));
        const Handed value = Value(cursor, c.column);
        ASSERT_EQ(18, value.type) << c.text;
        ASSERT_EQ(4, value.length);
        EXPECT_EQ(c.text, TextOf(HandedString(value)));
    }
}

TEST_F(CursorOperations, EditsBecomeOneUpdatePerSourceTable)
{
    Exec("create table a (name varchar, n integer)");
    Exec("create table b (city varchar)");
    Exec("insert into a values ('Ann', 1)");
    Exec("insert into b values ('Oslo')");
    dbCursor* cursor = Select("select a.name, b.city, a.n + 1, a.n from a, b");
    ASSERT_NE(nullptr, cursor);
    ASSERT_TRUE(TovikCursorNext(cursor));

    // The runtime lists the column edited last first.
    const string it("it's"), lima("Lima"), two("2"), nine("9");
    editedField n{nullptr, 3, two.GetStringStorage()};
    editedField city{&n, 1, lima.GetStringStorage()};
    editedField name{&city, 0, it.GetStringStorage()};
    TovikCursorUpdate(cursor, &name);
    EXPECT_EQ((std::vector<std::string>{"UPDATE a SET name='it''s', n='2' WHERE _rowid=1",
                                        "UPDATE b SET city='Lima' WHERE _rowid=1"}),
              gStatements);
    EXPECT_EQ(0, TovikLastErrorCode(&handle));
    EXPECT_EQ("1,it's,2", Query("select * from a"));
    EXPECT_EQ("1,Lima", Query("select * from b"));
    // The cursor keeps showing the values it was made with.
    EXPECT_EQ("Ann,Oslo,2,1", RowsText(*cursor->result));

    // A computed column is stored nowhere: edits that name one are refused
    // whole, with or without others (which were once written, the computed
    // one passed over as if done).
    editedField computed{&n, 2, nine.GetStringStorage()};
    editedField computedOnly{nullptr, 2, nine.GetStringStorage()};
    for (editedField* edits : {&computed, &computedOnly}) {
        gStatements.clear();
        TovikCursorUpdate(cursor, edits);
        EXPECT_TRUE(gStatements.empty());
        EXPECT_EQ(24, TovikLastErrorCode(&handle));
        EXPECT_EQ("24000 Error: Cannot locate the row or column to update.", StatusText(handle.status));
    }
    EXPECT_EQ("1,it's,2", Query("select * from a"));
}

TEST_F(CursorOperations, ValuesAreWrittenAsLiteralsWithTheEscapeCharacterDoubled)
{
    Exec("create table t (s varchar, i integer)");
    Exec("insert into t values ('x', 1)");
    Exec("set escape \\");
    dbCursor* cursor = Select("select s, i from t");
    ASSERT_NE(nullptr, cursor);
    ASSERT_TRUE(TovikCursorNext(cursor));
    struct Case {
        std::string value;
        const char* literal;
        const char* stored;
    } cases[] = {
        {"a\\b", "'a\\\\b'", "a\\b"},
        {"it's", "'it''s'", "it's"},
        {"\\'", "'\\\\'''", "\\'"},
        {std::string(1, '\0'), "''", ""},
        {"", "''", ""},
    };
    for (const Case& c : cases) {
        gStatements.clear();
        string value;
        value.ConstructFromBuffer(c.value.data(), (long)c.value.size());
        editedField edit{nullptr, 0, value.GetStringStorage()};
        TovikCursorUpdate(cursor, &edit);
        ASSERT_EQ(1u, gStatements.size());
        EXPECT_EQ(std::string("UPDATE t SET s=") + c.literal + " WHERE _rowid=1", gStatements[0]);
        EXPECT_EQ(std::string(c.stored) + ",1", Query("select s, i from t"));
    }
    // A NULL edit is written as an empty text.
    gStatements.clear();
    editedField null{nullptr, 1, nullptr};
    TovikCursorUpdate(cursor, &null);
    EXPECT_EQ((std::vector<std::string>{"UPDATE t SET i='' WHERE _rowid=1"}), gStatements);
}

TEST_F(CursorOperations, DeletingARowDeletesItInEverySourceTable)
{
    Exec("create table a (x integer)");
    Exec("create table b (y integer)");
    Exec("insert into a values (1)");
    Exec("insert into a values (2)");
    Exec("insert into b values (7)");
    dbCursor* cursor = Select("select a.x, b.y from a, b where a.x = 2");
    ASSERT_NE(nullptr, cursor);
    ASSERT_TRUE(TovikCursorNext(cursor));
    TovikCursorDelete(cursor);
    EXPECT_EQ((std::vector<std::string>{"DELETE FROM a WHERE _rowid=2", "DELETE FROM b WHERE _rowid=1"}), gStatements);
    EXPECT_EQ("1", Query("select x from a"));
    EXPECT_EQ("", Query("select y from b"));
}

TEST_F(CursorOperations, RowsWithoutSourceRowsChangeNothing)
{
    Exec("create table a (x integer)");
    Exec("insert into a values (1)");
    Exec("insert into a values (1)");
    const string one("5");
    editedField edit{nullptr, 0, one.GetStringStorage()};
    // A row of aggregates, a DISTINCT row standing for both rows and a row
    // of computed outputs are no one row of the table: each change is
    // refused, as once it was passed over as if done.
    for (const char* query :
         {"select x, count(*) from a group by x", "select count(*) from a", "select distinct x from a", "select x + 1 from a"}) {
        dbCursor* cursor = Select(query);
        ASSERT_NE(nullptr, cursor) << query;
        ASSERT_TRUE(TovikCursorNext(cursor)) << query;
        TovikCursorUpdate(cursor, &edit);
        EXPECT_EQ("24000 Error: Cannot locate the row or column to update.", StatusText(handle.status))
            << query;
        TovikCursorDelete(cursor);
        EXPECT_EQ("24000 Error: Cannot locate the row to delete.", StatusText(handle.status))
            << query;
    }
    // Nor does a cursor not on a row.
    dbCursor* cursor = Select("select x from a");
    TovikCursorUpdate(cursor, &edit);
    EXPECT_EQ("24000 Error: There is no current row to update.", StatusText(handle.status));
    TovikCursorDelete(cursor);
    EXPECT_EQ("24000 Error: There is no current row to delete.", StatusText(handle.status));
    EXPECT_TRUE(gStatements.empty());
    EXPECT_EQ("1;1", Query("select x from a"));
}

// A DISTINCT row that stands for one row of the table is that row.
TEST_F(CursorOperations, ADistinctRowOfOneRowIsThatRow)
{
    Exec("create table a (x integer, s varchar)");
    Exec("insert into a values (1, 'p')");
    Exec("insert into a values (2, 'q')");
    Exec("insert into a values (2, 'Q')");
    dbCursor* cursor = Select("select distinct s from a");
    ASSERT_NE(nullptr, cursor);
    ASSERT_TRUE(TovikCursorNext(cursor));
    const string r("r");
    editedField edit{nullptr, 0, r.GetStringStorage()};
    TovikCursorUpdate(cursor, &edit);
    EXPECT_EQ(0, TovikLastErrorCode(&handle));
    // 'q' and 'Q' are one DISTINCT row.
    ASSERT_TRUE(TovikCursorNext(cursor));
    TovikCursorUpdate(cursor, &edit);
    EXPECT_EQ(24, TovikLastErrorCode(&handle));
    EXPECT_EQ("1,r;2,q;2,Q", Query("select x, s from a"));
}

TEST_F(CursorOperations, ASourceRowThatIsNoRowIsLeftOut)
{
    Exec("create table a (x integer)");
    Exec("create table b (y integer)");
    Exec("insert into a values (1)");
    Exec("insert into b values (2)");
    dbCursor* cursor = Select("select a.x, b.y from a, b");
    ASSERT_NE(nullptr, cursor);
    ASSERT_TRUE(TovikCursorNext(cursor));
    // The row's record set names no row of b.
    cursor->result->GetSourceRecSet(cursor->rowIDs.items[0])->rowIDs[1] = kInvalidRowID;
    const string five("5"), six("6");
    editedField y{nullptr, 1, six.GetStringStorage()};
    editedField x{&y, 0, five.GetStringStorage()};
    TovikCursorUpdate(cursor, &x);
    TovikCursorDelete(cursor);
    EXPECT_EQ((std::vector<std::string>{"UPDATE a SET x='5' WHERE _rowid=1", "DELETE FROM a WHERE _rowid=1"}),
              gStatements);
    EXPECT_EQ("2", Query("select y from b"));
}

TEST(CursorTexts, DoublingACharacter)
{
    struct Case {
        const char* text;
        char c;
        char e;
        const char* doubled;
    } cases[] = {{"it's", '\'', '\'', "it''s"}, {"a\\b\\", '\\', '\\', "a\\\\b\\\\"}, {"none", '\'', '\'', "none"},
                 {"", '\'', '\'', ""},         {"x-y", '-', '#', "x#-y"}};
    for (const Case& c : cases) EXPECT_EQ(c.doubled, Str(DoubleCharInText(string(c.text), c.c, c.e))) << c.text;
    // A text with nothing to double is the text itself.
    const string same("plain");
    EXPECT_EQ(same.GetStringStorage(), DoubleCharInText(same, '\'', '\'').GetStringStorage());
}

}  // namespace
