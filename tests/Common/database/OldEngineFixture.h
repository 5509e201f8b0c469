// A new file of the older built-in database behind a Database object,
// driven through Database.SQLExecute and SQLSelect the way the runtime's own
// SQL reaches the engine; errors and rows read back as text.
#pragma once

#include "CursorRows.h"
#include "FakeEngine.h"
#include "OldEngineEntries.h"

#include "Common/database/DatabaseShutdownContext.h"
#include "Common/database/OldEngine.h"
#include "Common/database/RuntimeSQL.h"
#include "Common/database/RuntimeSQLCursors.h"
#include "Common/database/olddb/OldDatabase.h"

#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

using Rows = std::vector<std::string>;

inline long FileLength(const std::string& path)
{
    struct stat s;
    return stat(path.c_str(), &s) == 0 ? (long)s.st_size : -1;
}

class OldEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = folder / "test.db";
        ASSERT_TRUE(Recreate());
    }
    void TearDown() override { delete getDBShutdownContext(); }

    DatabaseObject* db() { return database.db(); }
    OldEngineHandle* handle() { return static_cast<OldEngineHandle*>(db()->dbDatabase); }

    // Closes the database and opens the file again, or makes a new file in
    // its place; false when that fails.
    bool Reopen() { return Connect(openZEFADatabase); }
    bool Recreate() { return Connect(newZEFADatabase); }
    bool Connect(RuntimeObject* (*make)(RuntimeObject*))
    {
        if (database.object) {
            databaseClose(db());
            RuntimeUnlockObject(database.object);
        }
        Held item(FolderItemFromPath(path.c_str()));
        database.object = make(item.object);
        return database.object != nullptr;
    }

    // The error the statement leaves: "code message", "0 " for none.
    std::string Exec(const std::string& sql)
    {
        databaseSQLExecute(db(), S(sql.c_str()));
        return Error();
    }
    std::string Error() { return DatabaseError(db()); }
    Rows Query(const std::string& sql)
    {
        Held rs(databaseSQLSelect(db(), S(sql.c_str())));
        if (!rs.object) return {"none: " + Error()};
        return Read(rs.rs());
    }
    static Rows Read(DatabaseCursorObject* cursor) { return CursorRows(cursor); }
    // The engine's own cursor on every column of the table.
    RuntimeObject* SelectAll(const char* table)
    {
        string name(table), all("*");
        struct {
            void* next;
            stringStorage* name;
        } wanted = {nullptr, all.GetStringStorage()};
        return OldDatabaseSelect(handle(), name.GetStringStorage(), &wanted, nullptr);
    }
    Rows Columns(const char* table)
    {
        Held rs(databaseFieldSchema(db(), S(table)));
        if (!rs.object) return {"none"};
        return Read(rs.rs());
    }
    Rows Tables() { return Read(Held(databaseTableSchema(db())).rs()); }
    // Live records of the BLOB store.
    long Blobs()
    {
        qzdbCursor* cursor = getTableCursor(handle()->database, string("sys$blob"), nullptr, nullptr, 0);
        long count = 0;
        while (tableCursorNextRow(cursor)) ++count;
        delete cursor;
        return count;
    }

    // In memory where the system has it: these tests check what the
    // engine does, not how long the disk takes to flush.
    ScratchFolder folder{MemoryBackedFolder()};
    std::string path;
    Held database;
};
