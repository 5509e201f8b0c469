// The database shutdown context: what is still open when the application
// ends is closed, RecordSets before their Databases, and nothing twice.
#include "FakeEngine.h"

#include "Common/database/DatabaseShutdownContext.h"
#include "Common/kernel/ShutdownTask.h"

#include <gtest/gtest.h>

namespace {

using Log = std::vector<std::string>;

TEST(ShutdownContext, TheEndClosesRecordSetsBeforeTheirDatabasesAndNothingTwice)
{
    fake::Engine engine;
    engine.result.columns = {"a"};
    engine.result.rows = {{fake::Integer(1)}};
    fake::TakeLog();
    Held first(engine.NewDatabase());
    Held second(engine.NewDatabase());
    Held open(databaseSQLSelect(first.db(), S("select")));
    Held closedByTheApplication(databaseSQLSelect(second.db(), S("select")));
    Held unowned(databaseTableSchema(second.db()));
    cursorClose(closedByTheApplication.rs());
    fake::TakeLog();
    // The application lets go of its first Database; the RecordSet keeps it.
    RuntimeUnlockObject(first.object);
    first.object = nullptr;

    // The shutdown run deletes the context, the newest shutdown task.
    EXPECT_NE(nullptr, getDBShutdownContext());
    runShutdownAll();
    EXPECT_EQ((Log{"cursor close", "cursor close", "db close", "db close"}), fake::TakeLog());
    EXPECT_EQ(nullptr, unowned.rs()->dbCursor);
    EXPECT_EQ(0, second.db()->connected);
    EXPECT_EQ(1, second.object->refCount) << "the closed RecordSets let go of their Database";

    // The Database and RecordSets still held close again only when they go.
    RuntimeUnlockObject(second.object);
    second.object = nullptr;
    EXPECT_EQ((Log{"db close"}), fake::TakeLog());
    EXPECT_NE(nullptr, getDBShutdownContext()) << "a later use makes a new context";
    delete getDBShutdownContext();
}

TEST(ShutdownContext, ClosingARecordSetThatReleasesItsDatabaseClosesBoth)
{
    fake::Engine engine;
    engine.result.columns = {"a"};
    Held database(engine.NewDatabase());
    Held rows(databaseSQLSelect(database.db(), S("select")));
    RuntimeUnlockObject(database.object);
    database.object = nullptr;
    fake::TakeLog();
    // The RecordSet held the last reference: closing it destroys the
    // Database, whose destroy hook closes it.
    cursorClose(rows.rs());
    EXPECT_EQ((Log{"cursor close", "db close"}), fake::TakeLog());
    EXPECT_EQ(nullptr, getDBShutdownContext()->cursors);
    EXPECT_EQ(nullptr, getDBShutdownContext()->databases);
    delete getDBShutdownContext();
}

}  // namespace
