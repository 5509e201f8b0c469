// The engine interface: registering operation tables, wrapping engine
// handles in Database and RecordSet objects, opening a database by engine
// type name (plug-in data sources, the older built-in engine, 'DBAS'
// resources) and the Database's own error.
#include "FakeEngine.h"

#include "Common/database/DatabaseShutdownContext.h"
#include "Common/files/ResourceManager.h"
#include "Common/plugins/PluginDataSources.h"

#include "support/AlertRecorder.h"

#include <gtest/gtest.h>

namespace {

// ConnectFake is registered as a plain function that gets only the data and its length, so the
// engine it should use and the data it received travel through these two globals.
fake::Engine* sEngine;
std::string sData;

RuntimeObject* ConnectFake(const void* data, int32_t length)
{
    // Copied by length, not up to a terminator, because connection data may hold zero bytes and,
    // from a resource, has no terminator after it.
    sData.assign(static_cast<const char*>(data), length);
    fake::Log().push_back("connect");
    return sEngine->NewDatabase();
}

RuntimeObject* ConnectToNoDatabase(const void*, int32_t)
{
    // Some other object: a data source must answer with a Database.
    return CreateInstance(DatabaseRecordClass());
}

class EngineInterface : public ::testing::Test {
protected:
    // The engine pointer is set before the data sources are registered, since ConnectFake
    // dereferences it. The log is one per process, so whatever an earlier test left in it is
    // thrown away here.
    void SetUp() override
    {
        sEngine = &engine;
        fake::TakeLog();
        RegisterDataSource("fakedb", ConnectFake);
        RegisterDataSource("nodb", ConnectToNoDatabase);
    }
    void TearDown() override
    {
        // Registrations outlast the fixture, so they are dropped before the engine pointer they
        // rely on is cleared.
        ForgetDataSources();
        sEngine = nullptr;
    }
    fake::Engine engine;
};

TEST_F(EngineInterface, RegistrationStampsOnlyTheLoadingPluginMarker)
{
    // The mark starts as 0x1C00 and then 0x1CFF. Both must end as 0x1C00: the low byte becomes 0
    // and the 0x1C above it survives.
    ZIRUzaEngineDefinition table = {};
    table.hostMark = 0x1C00;
    EXPECT_EQ(&table, PluginRegisterDBEngine(&table));
    EXPECT_EQ(0x1C00, table.hostMark);
    table.hostMark = 0x1CFF;
    PluginRegisterDBEngine(&table);
    EXPECT_EQ(0x1C00, table.hostMark) << "only the lowest byte is written";

    // Unlike the engine table, which keeps its 0x1C, the cursor table is expected to end with a
    // mark of 0. Both calls return the table they were given, and null for null.
    ZIRUzaCursorDefinition cursor = {};
    cursor.hostMark = 0x1C00;
    EXPECT_EQ(&cursor, PluginRegisterDBCursor(&cursor));
    EXPECT_EQ(0, cursor.hostMark);
    EXPECT_EQ(nullptr, PluginRegisterDBEngine(nullptr));
    EXPECT_EQ(nullptr, PluginRegisterDBCursor(nullptr));
}

TEST_F(EngineInterface, WrappedHandlesAreConnectedAndRecordedForShutdown)
{
    EXPECT_EQ(nullptr, ZIRUzaDatabaseFromDBDatabase(nullptr, &engine.table));
    EXPECT_EQ(nullptr, ZIRUzaCursorFromDBCursor(nullptr, &engine.cursorTable));

    Held database(engine.NewDatabase());
    ASSERT_TRUE(IsDatabaseObject(database.object));
    // The wrapper keeps the engine's raw handle and a pointer to the engine's own table, not a
    // copy. Tests rely on this when they empty slots after the Database exists.
    EXPECT_EQ(engine.handles[0], database.db()->dbDatabase);
    EXPECT_EQ(&engine.table, database.db()->engine);
    EXPECT_EQ(1, database.db()->connected);
    EXPECT_EQ(database.db(), getDBShutdownContext()->databases->database);

    // Made on its first row; BOF says whether there was none.
    engine.result.columns = {"a"};
    engine.result.rows = {{fake::Integer(1)}, {fake::Integer(2)}};
    Held rows(databaseSQLSelect(database.db(), S("select a")));
    ASSERT_TRUE(IsCursorObject(rows.object));
    EXPECT_EQ(1, rows.rs()->rowCounter);
    EXPECT_FALSE(cursorBOFGetter(rows.rs(), 0));
    EXPECT_FALSE(cursorEOFGetter(rows.rs(), 0));
    EXPECT_EQ(rows.rs(), getDBShutdownContext()->cursors->cursor);
    // "select " is the log's prefix and "select a" the statement. The single "next" shows that
    // making the RecordSet already moves from position -1 to row 0, without reading values.
    EXPECT_EQ((std::vector<std::string>{"select select a", "next"}), fake::TakeLog());

    struct Case {
        const char* what;
        bool withNext;
        std::vector<std::vector<fake::Value>> rows;
    };
    // With no rows, nextOp goes from -1 to 0 and answers false, as 0 is not below a size of 0.
    // Without nextOp there is a row, but no way to reach it. Both must look empty: BOF and EOF
    // together, with an object and not null.
    for (const Case& c : {Case{"no rows", true, {}}, Case{"no nextOp", false, {{fake::Integer(1)}}}}) {
        // Declared before the two holders, so it is destroyed after them; the handles and tables
        // they point to belong to it.
        fake::Engine other;
        other.result.columns = {"a"};
        other.result.rows = c.rows;
        if (!c.withNext) other.cursorTable.nextOp = nullptr;
        Held empty(other.NewDatabase());
        Held none(databaseSQLSelect(empty.db(), S("select")));
        ASSERT_NE(nullptr, none.object) << c.what;
        EXPECT_TRUE(cursorEOFGetter(none.rs(), 0)) << c.what;
        EXPECT_TRUE(cursorBOFGetter(none.rs(), 0)) << c.what;
        cursorClose(none.rs());
        databaseClose(empty.db());
    }
    cursorClose(rows.rs());
    databaseClose(database.db());
    // Null list heads mean that closing took off the loop's databases and cursors too, not just
    // the outer pair.
    EXPECT_EQ(nullptr, getDBShutdownContext()->cursors);
    EXPECT_EQ(nullptr, getDBShutdownContext()->databases);
}

TEST_F(EngineInterface, ConnectingByTypeNameReachesTheEngineOfThatName)
{
    // A plug-in data source, found without regard to case, gets the data.
    Held database(connectDatabase(string("FakeDB"), "where", 5));
    ASSERT_NE(nullptr, database.object);
    // Five bytes were announced and exactly those arrive.
    EXPECT_EQ("where", sData);
    EXPECT_EQ(1, database.db()->connected);
    EXPECT_EQ(&engine.table, database.db()->engine);

    EXPECT_EQ(nullptr, connectDatabase(string("nosuchdb"), "x", 1));
    EXPECT_EQ(nullptr, connectDatabase(string("nodb"), "x", 1)) << "a source answering with no Database";

    // The older built-in engine takes its own type name in any case; it
    // opens nothing by connection data.
    for (const char* name : {"ziruza", "ZIRUZA"}) {
        // A fresh recorder for each spelling: the refusal has to be silent, with null as the only
        // sign. The data is six bytes long, each \x01 being one byte.
        AlertRecorder alerts;
        EXPECT_EQ(nullptr, connectDatabase(string(name), "Zx\x01y\x01z", 6)) << name;
        EXPECT_EQ(0u, alerts.count()) << name;
    }
    databaseClose(database.db());
}

TEST_F(EngineInterface, DatabaseResourcesNameTheirEngineAndData)
{
    // A 32-bit little-endian length, the name, a length, the data.
    static const unsigned char kGood[] = {6, 0, 0, 0, 'f', 'a', 'k', 'e', 'd', 'b', 3, 0, 0, 0, 'a', 'b', 'c'};
    // Announces nine bytes of data but holds one, so the name can be read and the data cannot.
    static const unsigned char kShortData[] = {6, 0, 0, 0, 'f', 'a', 'k', 'e', 'd', 'b', 9, 0, 0, 0, 'a'};
    // A name length with all bits set, followed by a single byte. Read as signed it is -1, so a
    // check against the size left must hold for either reading.
    static const unsigned char kHugeName[] = {0xFF, 0xFF, 0xFF, 0xFF, 'f'};
    // The four characters 'DBAS' as one number, the first in the highest byte.
    const uint32_t kDBAS = 0x44424153;
    gResourceManager.Add(kDBAS, 3801, kGood, sizeof kGood, 0);
    gResourceManager.Add(kDBAS, 3802, kShortData, sizeof kShortData, 0);
    gResourceManager.Add(kDBAS, 3803, kHugeName, sizeof kHugeName, 0);

    Held database(RuntimeGetDatabaseFromResource(0x10000 + 3801));  // the low 16 bits count
    ASSERT_NE(nullptr, database.object);
    EXPECT_EQ("abc", sData);
    EXPECT_EQ(1, database.db()->connected);
    // Drops the "connect" of the intact resource, so that the empty log checked below speaks for
    // the damaged ones alone. 3804 was never added and stands for a missing resource.
    fake::TakeLog();
    for (int32_t id : {3802, 3803, 3804}) EXPECT_EQ(nullptr, RuntimeGetDatabaseFromResource(id)) << id;
    EXPECT_TRUE(fake::TakeLog().empty()) << "damaged resources reach no engine";
    databaseClose(database.db());
}

TEST_F(EngineInterface, OwnErrorHidesTheEnginesUntilSetBackToZero)
{
    Held database(engine.NewDatabase());
    DatabaseObject* db = database.db();
    // Written straight into the handle, as if an earlier operation of the engine had failed;
    // handles[0] is the one NewDatabase just made.
    engine.handles[0]->errorCode = 7;
    engine.handles[0]->errorText = "engine trouble";

    struct Expected {
        bool error;
        int32_t code;
        std::string message;
    };
    // Checks the three getters together, since they must agree on whose error they show. Take
    // releases the text each call returns.
    auto expect = [&](const Expected& e, const char* when) {
        EXPECT_EQ(e.error, databaseErrorGetter(db, 0) != 0) << when;
        EXPECT_EQ(e.code, databaseErrorCodeGetter(db, 0)) << when;
        EXPECT_EQ(e.message, Take(databaseErrorStringGetter(db, 0))) << when;
    };
    expect({true, 7, "engine trouble"}, "the engine's");
    ZEFADatabaseSetError(db, 200, "Expected 'SELECT'");
    expect({true, 200, "Expected 'SELECT'"}, "own error set");
    string message(db->errorMessage);
    EXPECT_EQ((unsigned long)kEncodingASCII, message.GetEncoding());
    // Neither the previous own message nor "engine trouble" may show through: code 201 with no
    // message reads as an empty text.
    ZEFADatabaseSetError(db, 201, nullptr);
    expect({true, 201, ""}, "own error without a message");
    ZEFADatabaseSetError(db, 0, nullptr);
    expect({true, 7, "engine trouble"}, "own error cleared");
    // With an empty errorText the engine's slot answers null, which the getter has to turn into an
    // empty text.
    engine.handles[0]->errorCode = 0;
    engine.handles[0]->errorText = "";
    expect({false, 0, ""}, "no error at all");

    // Without an error slot the engine reports nothing.
    engine.table.errorCodeOp = nullptr;
    engine.table.errorTextOp = nullptr;
    engine.handles[0]->errorCode = 9;
    expect({false, 0, ""}, "no error slots");
    databaseClose(db);
}

}  // namespace
