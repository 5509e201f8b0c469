// The Database class over the fake engine: its members without an engine,
// Close, Commit and Rollback with and without the engine's operations,
// connecting on demand, and the SQL entry points.
#include "FakeEngine.h"

#include "Common/database/DatabaseShutdownContext.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/plugins/PluginDataSources.h"

#include "support/AlertRecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Declared by hand, and C linkage does not check parameter types, so this must be kept in step
// with the definition.
extern "C" void setDatabaseRecordColumn(RuntimeObject* record, stringStorage* name, stringStorage* value);

namespace {

using Log = std::vector<std::string>;

// The connect function is a plain function without access to the fixture, so it finds the current
// test's engine here.
fake::Engine* sEngine;
// Counts calls of ConnectFake, which tells connecting on demand from using a connection that is
// already there.
int sConnects;

// Ignores the connection data and returns a connected Database made by the fake, whose engine the
// caller is expected to take over.
RuntimeObject* ConnectFake(const void*, int32_t)
{
    ++sConnects;
    return sEngine->NewDatabase();
}

class DatabaseMembers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The log and these two are globals, so each test begins by setting them afresh.
        sEngine = &engine;
        sConnects = 0;
        fake::TakeLog();
    }
    void TearDown() override
    {
        // Registered sources go first, so none is left that would call ConnectFake with a null
        // engine.
        ForgetDataSources();
        sEngine = nullptr;
    }
    fake::Engine engine;
};

// Every member that needs the database, as a table: what it answers.
struct NeedsTheDatabase {
    // Names the member in the trace when a check in the loop fails.
    const char* member;
    // Returns the text answered, "rows" for a record set, or an empty string for null and for
    // members that return nothing.
    std::function<std::string(DatabaseObject*)> call;
};

// Two tests walk the same table, once unconnected and once connected, so a member added here is
// checked for both. Record sets are wrapped in Held, which keeps them no longer than the call; the
// void members use the comma operator to run and then give an empty string.
const std::vector<NeedsTheDatabase>& MembersThatNeedTheDatabase()
{
    static const std::vector<NeedsTheDatabase> members = {
        {"SQLSelect", [](DatabaseObject* db) { return Held(databaseSQLSelect(db, S("select 1"))).object ? "rows" : ""; }},
        {"SQLExecute", [](DatabaseObject* db) { return databaseSQLExecute(db, S("delete from t")), std::string(); }},
        {"InsertRecord",
         [](DatabaseObject* db) {
             // A record with one column is built, so that the insert has something to send.
             Held record(CreateInstance(DatabaseRecordClass()));
             setDatabaseRecordColumn(record.object, S("a"), S("1"));
             return databaseInsertRecord(db, S("t"), record.object), std::string();
         }},
        {"TableSchema", [](DatabaseObject* db) { return Held(databaseTableSchema(db)).object ? "rows" : ""; }},
        {"FieldSchema", [](DatabaseObject* db) { return Held(databaseFieldSchema(db, S("t"))).object ? "rows" : ""; }},
        {"Property", [](DatabaseObject* db) { return Take(getDatabaseProperty(db, S("x"))); }},
        {"Commit", [](DatabaseObject* db) { return databaseCommit(db), std::string(); }},
        {"Rollback", [](DatabaseObject* db) { return databaseRollback(db), std::string(); }},
    };
    return members;
}

TEST_F(DatabaseMembers, AFreshDatabaseAnswersWithEmptyValues)
{
    Held database(CreateInstance(DatabaseClass()));
    DatabaseObject* db = database.db();
    // The four properties share one accessor that is told the field's offset, so the loop needs no
    // getter per property.
    for (size_t offset : {offsetof(DatabaseObject, databaseName), offsetof(DatabaseObject, host),
                          offsetof(DatabaseObject, password), offsetof(DatabaseObject, userName)})
        EXPECT_EQ("", Take(stringGetter(database.object, (int32_t)offset)));
    EXPECT_FALSE(databaseErrorGetter(db, 0));
    EXPECT_EQ(0, databaseErrorCodeGetter(db, 0));
    EXPECT_EQ("", Take(databaseErrorStringGetter(db, 0)));
    // With no engine type or connection data there is nothing to connect through, so the answer is
    // false.
    EXPECT_FALSE(DatabaseConnect(db));

    stringSetter(database.object, offsetof(DatabaseObject, host), S("db.example"));
    EXPECT_EQ("db.example", Take(stringGetter(database.object, offsetof(DatabaseObject, host))));
}

// A member that needs the database, on one that is not connected (never,
// or closed), runs nothing and says so, never a success; an error left by
// an earlier statement is replaced.
TEST_F(DatabaseMembers, EveryMemberThatNeedsTheDatabaseSaysItIsNotConnected)
{
    // Two ways of being unconnected: this one never had an engine, the next had one and was
    // closed. Neither has connection data to connect with on demand.
    Held fresh(CreateInstance(DatabaseClass()));
    Held closed(engine.NewDatabase());
    databaseClose(closed.db());
    for (DatabaseObject* db : {fresh.db(), closed.db()}) {
        for (const NeedsTheDatabase& member : MembersThatNeedTheDatabase()) {
            SCOPED_TRACE(member.member);
            // Plants a different error, so finding code 1 afterwards proves that the member set
            // its own.
            ZEFADatabaseSetError(db, 200, "Unknown statement BOGUS");
            // Empties the log right before the call, so entries from the closing or from the
            // previous member cannot be mistaken for this one's.
            fake::TakeLog();
            EXPECT_EQ("", member.call(db));
            EXPECT_EQ(Log{}, fake::TakeLog()) << "the engine was asked for nothing";
            EXPECT_TRUE(databaseErrorGetter(db, 0));
            EXPECT_EQ(1, databaseErrorCodeGetter(db, 0));
            EXPECT_EQ("The database is not connected", Take(databaseErrorStringGetter(db, 0)));
        }
    }
}

// On a connected Database, each of them sets the error afresh: one the
// runtime's SQL layer left (a mistyped statement) does not stay as if the
// member had failed.
TEST_F(DatabaseMembers, EveryMemberThatNeedsTheDatabaseClearsAnEarlierError)
{
    // Gives the fake's results a column; without an engine error the members below must end with
    // no error at all.
    engine.result.columns = {"a"};
    Held database(engine.NewDatabase());
    DatabaseObject* db = database.db();
    for (const NeedsTheDatabase& member : MembersThatNeedTheDatabase()) {
        SCOPED_TRACE(member.member);
        // Planted again for each member, since the one before has already cleared it.
        ZEFADatabaseSetError(db, 200, "Unknown statement BOGUS");
        member.call(db);
        EXPECT_FALSE(databaseErrorGetter(db, 0));
        EXPECT_EQ(0, databaseErrorCodeGetter(db, 0));
        EXPECT_EQ("", Take(databaseErrorStringGetter(db, 0)));
    }
    databaseClose(db);
}

TEST_F(DatabaseMembers, CommitAndRollbackFallBackToStatementTexts)
{
    // Each case says which engine operations exist and which calls must then arrive.
    struct Case {
        const char* what;
        bool ownOperations;
        bool execute;
        Log expected;
    };
    const Case cases[] = {
        {"own operations", true, true, {"commit", "rollback"}},
        {"statement texts", false, true, {"execute commit", "execute rollback"}},
        {"neither", false, false, {}},
    };
    for (const Case& c : cases) {
        // Each case has its own engine, so the operations taken out of its table are not missing
        // in the next case.
        fake::Engine e;
        // Without operations of its own the engine gets the words commit and rollback as
        // statements, as long as it can execute any.
        if (!c.ownOperations) e.table.commitOp = e.table.rollbackOp = nullptr;
        if (!c.execute) e.table.sqlExecuteOp = nullptr;
        Held database(e.NewDatabase());
        fake::TakeLog();  // the previous case's Database going
        databaseCommit(database.db());
        databaseRollback(database.db());
        EXPECT_EQ(c.expected, fake::TakeLog()) << c.what;
        // Neither connects on demand: a closed Database sends nothing.
        databaseClose(database.db());
        // Drops the entry that the closing itself logged.
        fake::TakeLog();
        databaseCommit(database.db());
        databaseRollback(database.db());
        EXPECT_EQ(Log{}, fake::TakeLog()) << c.what;
    }
}

TEST_F(DatabaseMembers, CloseClosesTheEngineEveryTimeAndOwnedRecordSetsOnly)
{
    engine.result.columns = {"a"};
    engine.result.rows = {{fake::Integer(1)}};
    Held database(engine.NewDatabase());
    Held owned(databaseSQLSelect(database.db(), S("select a")));
    // Made by a schema call, so it is not tied to the Database and must survive the closing.
    Held other(databaseTableSchema(database.db()));  // no owning Database
    ASSERT_NE(nullptr, owned.object);
    ASSERT_NE(nullptr, other.object);
    EXPECT_EQ(database.db(), owned.rs()->owningDatabase);
    EXPECT_EQ(nullptr, other.rs()->owningDatabase);
    // The other reference is the test's own; the schema record set adds none.
    EXPECT_EQ(2, database.object->refCount) << "the owned RecordSet holds its Database";
    fake::TakeLog();

    databaseClose(database.db());
    // The owned cursor must be closed before the engine under it; a single cursor close shows that
    // the other was left alone.
    EXPECT_EQ((Log{"cursor close", "db close"}), fake::TakeLog());
    EXPECT_EQ(nullptr, owned.rs()->dbCursor);
    EXPECT_NE(nullptr, other.rs()->dbCursor);
    EXPECT_EQ(0, database.db()->connected);
    EXPECT_EQ(engine.handles[0], database.db()->dbDatabase) << "the handle stays";
    // Closing the owned record set gave back its reference to the Database.
    EXPECT_EQ(1, database.object->refCount);

    databaseClose(database.db());
    EXPECT_EQ((Log{"db close"}), fake::TakeLog()) << "a second Close reaches the engine again";
    // Members that need the engine do nothing now, and statements say so.
    EXPECT_EQ(nullptr, databaseSQLSelect(database.db(), S("select a")));
    EXPECT_EQ(Log{}, fake::TakeLog());
    // Code 1 is the error for a Database that is not connected.
    EXPECT_EQ(1, databaseErrorCodeGetter(database.db(), 0));
    // Closing the Database does not reach this one, so the test closes it.
    cursorClose(other.rs());
}

TEST_F(DatabaseMembers, ConnectingOnDemandTakesTheEngineOverWithOneClose)
{
    // Registered in small letters and asked for in capitals below: the type is matched without
    // regard to case.
    RegisterDataSource("fakedb", ConnectFake);
    static uint8_t data[] = {'d', 'b'};
    Held database(CreateInstance(DatabaseClass()));
    DatabaseObject* db = database.db();
    string typeName("FAKEDB");
    // The field is lent the storage of typeName without a reference of its own, which is why it is
    // set back to null at the end of the test.
    db->engineTypeName = typeName.GetStringStorage();
    db->connectionData = data;
    db->connectionDataLength = sizeof data;

    engine.result.columns = {"a"};
    Held rows(databaseSQLSelect(db, S("select a;;")));
    // The select itself had to connect, as nothing called DatabaseConnect before it.
    EXPECT_EQ(1, sConnects);
    EXPECT_EQ(1, db->connected);
    // The handle made for the source's Database now belongs to this one.
    EXPECT_EQ(engine.handles[0], db->dbDatabase);
    EXPECT_EQ(db, getDBShutdownContext()->databases->database);
    // A second entry in the shutdown list would mean that the engine has two owners and could be
    // closed twice.
    EXPECT_EQ(nullptr, getDBShutdownContext()->databases->next) << "the Database the source made is gone";
    EXPECT_EQ((Log{"select select a;;", "next"}), fake::TakeLog()) << "the text goes unchanged";

    databaseSQLExecute(db, S("update t set a = 1"));
    EXPECT_EQ(1, sConnects) << "connected already";
    databaseClose(db);
    // The record set from the select is still open and belongs to this Database, so its cursor is
    // closed first. There is one db close although two Databases were made for this connection.
    EXPECT_EQ((Log{"execute update t set a = 1", "cursor close", "db close"}), fake::TakeLog());

    // Closed, it connects again through its connection data.
    EXPECT_EQ("value of x", Take(getDatabaseProperty(db, S("x"))));
    // The property call found the Database closed and connected once more, so the count goes from
    // 1 to 2.
    EXPECT_EQ(2, sConnects);
    databaseClose(db);
    EXPECT_EQ((Log{"property x", "db close"}), fake::TakeLog());
    // typeName is destroyed before database, so the borrowed pointer is removed while its storage
    // still exists.
    db->engineTypeName = nullptr;
}

TEST_F(DatabaseMembers, SQLGoesToTheEngineOrToTheRuntimesOwnLayer)
{
    Held database(engine.NewDatabase());
    DatabaseObject* db = database.db();

    // A statement the engine fails shows through the error members; the
    // Database's own error is cleared by the next statement.
    ZEFADatabaseSetError(db, 200, "old");
    // The old error 200 must not hide the engine's: the getters show the Database's own error
    // first, and the 42 can appear only once that is cleared.
    databaseSQLExecute(db, S("bad statement"));
    EXPECT_TRUE(databaseErrorGetter(db, 0));
    EXPECT_EQ(42, databaseErrorCodeGetter(db, 0));
    EXPECT_EQ("engine says no", Take(databaseErrorStringGetter(db, 0)));
    ZEFADatabaseSetError(db, 200, "old");
    // Makes the fake answer the select with no rows, so the failure path is taken.
    engine.selectAnswers = false;
    EXPECT_EQ(nullptr, databaseSQLSelect(db, S("select")));
    EXPECT_EQ(42, databaseErrorCodeGetter(db, 0)) << "own error cleared, the engine's shows";
    fake::TakeLog();

    // Without sqlSelectOp and tableCursorOp: nothing and no error.
    engine.table.sqlSelectOp = nullptr;
    // The fake's handle still carries 42 from the failed statements and would show through the
    // error members.
    engine.handles[0]->errorCode = 0;
    EXPECT_EQ(nullptr, databaseSQLSelect(db, S("select a from t")));
    EXPECT_FALSE(databaseErrorGetter(db, 0));
    EXPECT_EQ(Log{}, fake::TakeLog());

    // Engines that take no SQL text go to the runtime's own SQL layer.
    engine.table.tableCursorOp = [](void*, stringStorage*, const void*, ZEFAcolumnConstraints*) -> RuntimeObject* {
        // The operation yields no cursor, but its presence is enough to send the select to the
        // runtime's own layer instead of ending silently as above.
        return nullptr;
    };
    engine.table.sqlExecuteOp = nullptr;
    // The misspelled keyword never reaches the engine; the runtime's parser rejects it with its
    // own code 200.
    EXPECT_EQ(nullptr, databaseSQLSelect(db, S("selct a from t")));
    EXPECT_EQ(200, databaseErrorCodeGetter(db, 0));
    EXPECT_EQ("Expected 'SELECT'", Take(databaseErrorStringGetter(db, 0)));
    // With sqlExecuteOp gone, statements are also parsed by the runtime, which answers this one
    // with code 2007.
    databaseSQLExecute(db, S("drop table t"));
    EXPECT_EQ(2007, databaseErrorCodeGetter(db, 0));
    // No rows and no reason from the engine, and no table t in its listing.
    databaseSQLExecute(db, S("delete from t"));
    EXPECT_EQ(202, databaseErrorCodeGetter(db, 0));
    databaseClose(db);
}

TEST_F(DatabaseMembers, SchemaAndPropertyCallsNeedTheirOperations)
{
    engine.result.columns = {"TableName"};
    engine.result.rows = {{fake::Text("t")}};
    Held database(engine.NewDatabase());
    DatabaseObject* db = database.db();
    // Both record sets stay open across the checks below, although the operations that made them
    // are then taken away.
    Held tables(databaseTableSchema(db));
    Held columns(databaseFieldSchema(db, S("t")));
    EXPECT_NE(nullptr, tables.object);
    EXPECT_NE(nullptr, columns.object);
    EXPECT_EQ("value of Version", Take(getDatabaseProperty(db, S("Version"))));
    // Each schema call is followed by a next, as the new record set moves to its first row at
    // once; the property call opens no cursor.
    EXPECT_EQ((Log{"tables", "next", "columns t", "next", "property Version"}), fake::TakeLog());

    engine.table.tableListOp = nullptr;
    engine.table.columnListOp = nullptr;
    engine.table.propertyOp = nullptr;
    // The Database is still connected, so null here comes from the absent operation and not from
    // the connection.
    EXPECT_EQ(nullptr, databaseTableSchema(db));
    EXPECT_EQ(nullptr, databaseFieldSchema(db, S("t")));
    EXPECT_EQ("", Take(getDatabaseProperty(db, S("Version"))));
    // Schema record sets have no owning Database, so they are closed by hand before it.
    cursorClose(tables.rs());
    cursorClose(columns.rs());
    databaseClose(db);
}

}  // namespace
