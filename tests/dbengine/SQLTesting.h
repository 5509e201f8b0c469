// A database in a scratch folder driven by SQL text, as the engine's
// operations drive it: statements run through TovikSQLExecute, SELECTs
// through TovikSQLQuery, and results come back as text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dbengine/DatabasePlaces.h"
#include "dbengine/ValueMaking.h"
#include "dbengine/sql/TovikSQL.h"
#include "dbengine/storage/TovikDatabase.h"
#include "dbengine/storage/TovikSchema.h"
#include "dbengine/storage/TovikStatus.h"
#include "dbengine/storage/TovikTempTable.h"
#include "support/ProgramRun.h"

// A status as "STATE text", the form the expectations are written in.
inline std::string StatusText(const TovikStatus& status)
{
    return std::string(status.State() ? status.State() : "?") + " " + Str(status.Description());
}

// Rows joined by ";", values (as the engine prints them) by ",".
inline std::string RowsText(const TovikTable& result)
{
    SimpleVector<unsigned long> rowIDs;
    result.GetRowIDs(rowIDs);
    std::string text;
    for (unsigned long r = 0; r < rowIDs.count; ++r) {
        text += r ? ";" : "";
        for (long c = 0; c < result.QtyColumns(); ++c) {
            TovikValue value;
            result.GetValue(rowIDs.items[r], c, value);
            text += (c ? "," : "") + Str(value.GetString());
        }
    }
    return text;
}

// The rows of a SELECT, or "none"; a failure is added to `problem`.
inline std::string QueryRows(TovikDatabase& db, const char* sql, std::string* problem)
{
    TovikStatus status;
    std::unique_ptr<TovikTempTable> result(TovikSQLQuery(string(sql), db, &status));
    if (status.State() != kTEStateSuccess && status.State() != kTEStateNoData)
        *problem += std::string(sql) + ": " + StatusText(status) + "; ";
    return result ? RowsText(*result) : "none";
}

// A database opened on the container as the engine's opener does: the
// schema, then every table it describes (none when it is refused).
inline std::unique_ptr<TovikDatabase> OpenTestDatabase(TovikFileAccess* files)
{
    std::unique_ptr<TovikDatabase> db(new TovikDatabase(files));
    if (db->Schema())
        db->Schema()->LoadAllTables(db->tables);
    return db;
}

// Runs the statements in turn; false at the first that does not succeed.
inline bool RunAll(TovikDatabase& db, const std::vector<std::string>& statements)
{
    for (const std::string& sql : statements) {
        TovikStatus status;
        TovikSQLExecute(string(sql.c_str()), db, &status);
        if (status.State() != kTEStateSuccess)
            return false;
    }
    return true;
}

class SQLDatabase {
public:
    explicit SQLDatabase(const DatabasePlace& place = kDatabasePlaces[0]) : mPlace(place) { Reopen(); }

    // Closes the database (pending changes are lost) and opens it again as
    // the engine's opener does: the schema, then every table it describes.
    void Reopen()
    {
        db.reset();
        db = OpenTestDatabase(OpenDatabasePlace(mPlace, mScratch / "db").release());
    }

    // The statement's status as "STATE text".
    std::string Exec(const char* sql)
    {
        TovikStatus status;
        TovikSQLExecute(string(sql), *db, &status);
        return StatusText(status);
    }

    // The rows of a SELECT, or "none" when no result came back; the status
    // through `statusText` when given.
    std::string Query(const char* sql, std::string* statusText = nullptr)
    {
        TovikStatus status;
        std::unique_ptr<TovikTempTable> result(TovikSQLQuery(string(sql), *db, &status));
        if (statusText)
            *statusText = StatusText(status);
        return result ? RowsText(*result) : "none";
    }

    // The stored table of that name (any case), or nil.
    TovikTrans* Table(const char* name) const
    {
        return dynamic_cast<TovikTrans*>(FindTable(*db, string(name)));
    }

    const std::string& Folder() const { return mScratch.path(); }

    std::unique_ptr<TovikDatabase> db;

private:
    DatabasePlace mPlace;
    // The engine syncs at every commit; in memory that costs nothing, which
    // on a busy disk would slow every case down.
    ScratchFolder mScratch{MemoryBackedFolder()};
};

const char kSuccess[] = "00000 Success";
const char kNoData[] = "02000 No records found.";
