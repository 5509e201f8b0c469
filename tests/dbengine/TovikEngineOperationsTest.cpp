// The engine table's operations as the runtime calls them, over a database
// in a scratch folder, with a fake runtime behind the resolver (a RecordSet
// is the engine's cursor itself).
#include "dbengine/storage/TovikEngineOperations.h"

#include <gtest/gtest.h>

#include <string>

#include "dbengine/FakeRuntime.h"
#include "dbengine/SQLTesting.h"
#include "dbengine/storage/TovikCursorOperations.h"

namespace {

class EngineOperations : public ::testing::Test {
protected:
    EngineOperations() : scope(runtime) { handle.database = sql.db.release(); }
    ~EngineOperations() override
    {
        TovikDatabaseClose(&handle);
        for (dbCursor* cursor : cursors) TovikCursorClose(cursor);
    }

    void Exec(const char* text)
    {
        const string sql(text);
        TovikDatabaseDirectSQLExecute(&handle, sql.GetStringStorage());
    }
    // The cursor of a SELECT (closed with the fixture), or null.
    dbCursor* Select(const char* text)
    {
        const string sql(text);
        return Keep(TovikDatabaseDirectSQLSelect(&handle, sql.GetStringStorage()));
    }
    dbCursor* Keep(RuntimeObject* object)
    {
        dbCursor* cursor = reinterpret_cast<dbCursor*>(object);
        if (cursor) cursors.push_back(cursor);
        return cursor;
    }
    // "code: text" of the last statement.
    std::string Error() { return std::to_string(TovikLastErrorCode(&handle)) + ": " + TakeText(TovikLastErrorString(&handle)); }
    // Every row of the cursor, values by their text, as the SQL scripts write them.
    static std::string Rows(dbCursor* cursor) { return cursor ? RowsText(*cursor->result) : "none"; }

    FakeRuntime runtime;
    FakeRuntimeScope scope;
    SQLDatabase sql;
    dbDatabase handle{nullptr, TovikStatus()};
    std::vector<dbCursor*> cursors;
};

TEST_F(EngineOperations, StatementsRunThroughEitherOperationAndSetTheStatus)
{
    Exec("create table people (name varchar, age integer)");
    EXPECT_EQ("0: Success [00000]", Error());
    // Anything but a SELECT may go through the select operation; it gives
    // no RecordSet.
    EXPECT_EQ(nullptr, Select("insert into people values ('Ann', 30)"));
    EXPECT_EQ(nullptr, Select("commit"));
    EXPECT_EQ("0: Success [00000]", Error());
    // The execute operation runs no SELECT; a SELECT after blanks or a line
    // break is not taken for one.
    Exec("select * from people");
    EXPECT_EQ(nullptr, Select(" select * from people"));
    EXPECT_EQ(nullptr, Select("select\n* from people"));
    EXPECT_TRUE(runtime.calls.empty());

    dbCursor* rows = Select("SELECT name, age FROM people");
    ASSERT_NE(nullptr, rows);
    EXPECT_EQ("Ann,30", Rows(rows));
    EXPECT_EQ(std::vector<std::string>{"RecordSet"}, runtime.calls);

    dbCursor* none = Select("select * from people where age > 99");
    ASSERT_NE(nullptr, none) << "a query without rows is a RecordSet without rows";
    EXPECT_EQ(0, TovikCursorRowCount(none));
    EXPECT_EQ("0: No records found. [02000]", Error());
}

// As an application hands statements to the engine: every row of a VALUES
// list is stored, and a statement with anything after its end (a COMMIT or
// ROLLBACK too, a second statement after a ";") is refused and changes
// nothing, the transaction included.
TEST_F(EngineOperations, StatementsRunWholeOrAreRefused)
{
    const std::string keyword = "7: SQL Error: keyword expected [07000]";
    Exec("CREATE TABLE t (a integer, b integer)");
    Exec("INSERT INTO t (a, b) VALUES (1, 1)");
    Exec("COMMIT");
    EXPECT_EQ("0: Success [00000]", Error());
    Exec("INSERT INTO t (a, b) VALUES (7, 7), (8, 8)");
    EXPECT_EQ("0: Success [00000]", Error());
    Exec("INSERT INTO t (a, b) VALUES (9, 9) WHERE 1 = 0");
    EXPECT_EQ(keyword, Error());
    Exec("INSERT INTO t (a, b) VALUES (10, 10) extra tokens here");
    EXPECT_EQ(keyword, Error());
    Exec("DELETE FROM t WHERE a = 7; DELETE FROM t");
    EXPECT_EQ("7: SQL Syntax Error [07000]", Error());
    EXPECT_EQ(nullptr, Select("SELECT a FROM t; DELETE FROM t"));
    EXPECT_EQ("7: SQL Syntax Error [07000]", Error());
    Exec("ROLLBACK TO s");
    EXPECT_EQ(keyword, Error());
    EXPECT_EQ("1,1;7,7;8,8", Rows(Select("SELECT a, b FROM t ORDER BY a")));
    Exec("COMMIT please not");
    EXPECT_EQ(keyword, Error());
    Exec("ROLLBACK");
    EXPECT_EQ("0: Success [00000]", Error());
    EXPECT_EQ("1,1", Rows(Select("SELECT a, b FROM t ORDER BY a")));
}

TEST_F(EngineOperations, ErrorsReadAsTheirStatesClassAndDescription)
{
    // A handle that never ran a statement (a ZEFADatabase's cleared data)
    // reads as success, and has no text.
    dbDatabase cleared{nullptr, TovikStatus(nullptr)};
    EXPECT_EQ(0, TovikLastErrorCode(&cleared));
    EXPECT_EQ(nullptr, TovikLastErrorString(&cleared));

    Exec("selec nothing");
    const std::string parse = Error();
    EXPECT_EQ("7: ", parse.substr(0, 3));
    EXPECT_EQ(" [07000]", parse.substr(parse.size() - 8));
    EXPECT_EQ(nullptr, Select("select * from nosuch"));
    EXPECT_EQ("42: Error: Table nosuch not found. [42S02]", Error());
    // Each statement's status replaces the last one's, a success too.
    Exec("create table t (a integer)");
    EXPECT_EQ("0: Success [00000]", Error());

    struct Case {
        const char* const* state;
        int32_t code;
    } cases[] = {
        {&kTEStateSuccess, 0},           {&kTEStateNoData, 0},         {&kTETableNotFound, 42},
        {&kTETableAlreadyExists, 42},    {&kTEColumnNotFound, 42},     {&kTEWarnStringRightTruncated, 1},
        {&kTEDynamicSQLError, 7},        {&kTEInsertValuesMismatch, 21}, {&kTEInvalidParameter, 22},
        {&kTEIntegrityConstraintViolation, 23}, {&kTEInvalidTransactionState, 25}, {&kTEInternalSQLError, 72},
        // An unsupported feature is a failure: its code is never 0.
        {&kTEFeatureNotSupported, 10},
    };
    for (const Case& c : cases) {
        handle.status = TovikStatus(*c.state);
        EXPECT_EQ(c.code, TovikLastErrorCode(&handle)) << *c.state;
        const std::string text = TakeText(TovikLastErrorString(&handle));
        EXPECT_EQ(Str(handle.status.Description()) + " [" + *c.state + "]", text);
    }
}

TEST_F(EngineOperations, SchemaCursorsListTablesFieldsAndIndexes)
{
    EXPECT_EQ("", Rows(Keep(TovikGetTableSchema(&handle)))) << "a new database has no tables";
    Exec("create table people (name varchar, age integer)");
    Exec("create table it's (x integer)");
    Exec("create table p (a integer)");
    Exec("create index byage on people (age)");
    Exec("create index byname on people (name)");
    EXPECT_EQ("people;it's;p", Rows(Keep(TovikGetTableSchema(&handle))));

    const string people("people");
    dbCursor* fields = Keep(TovikGetFieldSchema(&handle, people.GetStringStorage()));
    ASSERT_NE(nullptr, fields);
    EXPECT_EQ("name,5,FALSE,1,0;age,3,FALSE,1,0", Rows(fields));
    const char* names[] = {"ColumnName", "FieldType", "IsPrimary", "NotNull", "Length"};
    ASSERT_EQ(5, TovikCursorColumnCount(fields));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(names[i], TakeText(TovikCursorColumnName(fields, i)));

    // A name with a quote is one literal, and so is one holding the escape
    // character: neither ends the literal early nor reaches other rows.
    const string quoted("it's");
    EXPECT_EQ("x,3,FALSE,1,0", Rows(Keep(TovikGetFieldSchema(&handle, quoted.GetStringStorage()))));
    Exec("set escape p");
    ASSERT_EQ("p", Str(handle.database->escape));
    EXPECT_EQ("a,3,FALSE,1,0", Rows(Keep(TovikGetFieldSchema(&handle, string("p").GetStringStorage()))));
    EXPECT_EQ("name,5,FALSE,1,0;age,3,FALSE,1,0",
              Rows(Keep(TovikGetFieldSchema(&handle, people.GetStringStorage()))));

    dbCursor* indexes = Keep(TovikGetIndexSchema(&handle, string("PEOPLE").GetStringStorage()));
    ASSERT_NE(nullptr, indexes);
    EXPECT_EQ("byage;byname", Rows(indexes));
    EXPECT_EQ("IndexName", TakeText(TovikCursorColumnName(indexes, 0)));
    EXPECT_EQ(nullptr, TovikGetIndexSchema(&handle, quoted.GetStringStorage())) << "no indexes: no cursor";
    EXPECT_EQ(nullptr, TovikGetIndexSchema(&handle, string("nosuch").GetStringStorage()));
}

TEST_F(EngineOperations, FieldSchemaQueriesQuoteTheNameAsALiteral)
{
    EXPECT_EQ("select ColumnName, TypeCode as FieldType, false as IsPrimary, NotNull, Length from _schema where "
              "TableName = 'it''s'",
              Str(FieldSchemaQuery(string("it's"), 0)));
    EXPECT_EQ("select ColumnName, TypeCode as FieldType, false as IsPrimary, NotNull, Length from _schema where "
              "TableName = 'a\\\\b''c'",
              Str(FieldSchemaQuery(string("a\\b'c"), '\\')));
}

TEST_F(EngineOperations, ClosingCommitsAndLetsGoOfTheDatabase)
{
    Exec("create table t (a integer)");
    Exec("insert into t values (1)");
    dbCursor* rows = Select("select a from t");
    ASSERT_NE(nullptr, rows);
    TovikDatabaseClose(&handle);
    EXPECT_EQ(nullptr, handle.database);
    EXPECT_EQ(nullptr, rows->handle) << "the cursor no longer reaches the handle";
    // Edits through the cursor now do nothing, and operations on the
    // closed handle leave its status alone.
    ASSERT_TRUE(TovikCursorNext(rows));
    TovikCursorDelete(rows);
    Exec("insert into t values (2)");
    EXPECT_EQ(nullptr, Select("select a from t"));
    TovikDatabaseClose(&handle);

    sql.Reopen();
    EXPECT_EQ("1", sql.Query("select a from t"));
}

TEST(EngineOperationsTable, TheColumnTypesAreListed)
{
    const int32_t* codes = nullptr;
    const char* names = nullptr;
    int32_t count = 0;
    TovikColumnTypeList(&codes, &names, &count);
    ASSERT_EQ(8, count);
    EXPECT_EQ((std::vector<int32_t>{3, 5, 12, 8, 9, 10, 7, 14}), std::vector<int32_t>(codes, codes + 8));
    EXPECT_STREQ("Integer,VarChar,Boolean,Date,Time,Timestamp,Double,Binary", names);
}

}  // namespace
