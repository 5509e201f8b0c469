// Generated workloads run on this engine and on SQLite (in memory), their
// results compared (as multisets, or in order under an ORDER BY with a
// unique tie-breaker). Each runs twice: in one session, and with our
// database committed and opened again after the tables are filled and
// after the changes, so that queries and changes also meet indexes whose
// entries still lie in their files. A fixed range of seeds runs here; more
// by hand:
//   QZ_SQL_DIFF_SEEDS=1-5000 build/tests/dbdiff_tests
// (a range "first-last" or one seed).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dbengine/differential/SQLWorkload.h"
#include "dbengine/sql/TovikSQL.h"
#include "dbengine/storage/TovikDatabase.h"
#include "dbengine/storage/TovikTempTable.h"
#include "dbengine/tools/EngineShell.h"
#include "support/ProgramRun.h"
#include "support/SeedRange.h"

namespace {

typedef std::vector<std::vector<std::string>> Rows;

const int kQueriesPerSeed = 40;

class SQLiteDatabase {
public:
    SQLiteDatabase() { sqlite3_open(":memory:", &mDatabase); }
    ~SQLiteDatabase() { sqlite3_close(mDatabase); }
    SQLiteDatabase(const SQLiteDatabase&) = delete;
    SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;

    // The rows of a statement's result, values as text; false with the
    // message when it failed.
    bool Run(const std::string& sql, Rows* rows, std::string* error)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(mDatabase, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            *error = sqlite3_errmsg(mDatabase);
            return false;
        }
        int step;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const unsigned char* text = sqlite3_column_text(statement, i);
                row.push_back(text ? (const char*)text : "NULL");
            }
            if (rows)
                rows->push_back(row);
        }
        sqlite3_finalize(statement);
        if (step != SQLITE_DONE) {
            *error = sqlite3_errmsg(mDatabase);
            return false;
        }
        return true;
    }

private:
    sqlite3* mDatabase = nullptr;
};

bool RunOurs(TovikDatabase& database, const std::string& sql, Rows* rows, std::string* error)
{
    TovikStatus status;
    if (rows) {
        std::unique_ptr<TovikTempTable> result(TovikSQLQuery(string(sql.c_str()), database, &status));
        if (result) {
            const Rows found = ShellResultRows(*result);
            rows->insert(rows->end(), found.begin(), found.end());
        } else if (IsShellSuccess(status)) {
            status = TovikStatus(kTEInternalSQLError, string("no result table"));
        }
    } else {
        TovikSQLExecute(string(sql.c_str()), database, &status);
    }
    *error = ShellStatusText(status);
    return IsShellSuccess(status);
}

std::string Show(const Rows& rows)
{
    std::ostringstream text;
    for (size_t i = 0; i < rows.size() && i < 12; ++i) {
        text << "\n    ";
        for (size_t c = 0; c < rows[i].size(); ++c)
            text << (c ? " | " : "") << rows[i][c];
    }
    if (rows.size() > 12)
        text << "\n    ... " << rows.size() << " rows";
    return text.str();
}

// How much a run compared, so that a run that compares nothing shows.
struct Compared {
    long queries = 0;
    long rows = 0;
};

// Runs one seed's workload, reopening our database between its parts or
// not; the disagreements found, each described.
std::vector<std::string> RunSeed(uint32_t seed, bool reopen, Compared& compared)
{
    std::vector<std::string> findings;
    ScratchFolder scratch;
    std::string error;
    std::unique_ptr<TovikDatabase> ours = OpenShellDatabase(scratch / "db", true, &error);
    if (!ours)
        return {"cannot open a database: " + error};
    SQLiteDatabase theirs;
    const GeneratedWorkload workload = GenerateWorkload(seed, kQueriesPerSeed);
    const std::string where = "seed " + std::to_string(seed) + (reopen ? " (reopened): " : ": ");
    // SQLite commits each statement by itself; ours commits here.
    auto commitAndReopen = [&]() {
        if (!reopen)
            return true;
        std::string commitError;
        if (!RunOurs(*ours, "COMMIT", nullptr, &commitError)) {
            findings.push_back(where + "COMMIT: " + commitError);
            return false;
        }
        ours.reset();
        ours = OpenShellDatabase(scratch / "db", false, &error);
        if (!ours)
            findings.push_back(where + "cannot open the database again: " + error);
        return ours != nullptr;
    };

    auto statement = [&](const std::string& sql) {
        std::string oursError, theirsError;
        const bool oursDone = RunOurs(*ours, sql, nullptr, &oursError);
        const bool theirsDone = theirs.Run(sql, nullptr, &theirsError);
        if (oursDone != theirsDone)
            findings.push_back(where + sql + "\n  ours: " + oursError + "\n  SQLite: " + (theirsDone ? "done" : theirsError));
    };
    auto query = [&](const GeneratedQuery& generated) {
        std::string oursError, theirsError;
        if (!generated.nonEmptyCheck.empty()) {
            Rows count;
            if (!theirs.Run(generated.nonEmptyCheck, &count, &theirsError) || count.empty() ||
                count[0][0] == "0")
                return;
        }
        Rows oursRows, theirsRows;
        const bool oursDone = RunOurs(*ours, generated.sql, &oursRows, &oursError);
        const bool theirsDone = theirs.Run(generated.sql, &theirsRows, &theirsError);
        ++compared.queries;
        compared.rows += (long)theirsRows.size();
        if (!generated.ordered) {
            std::sort(oursRows.begin(), oursRows.end());
            std::sort(theirsRows.begin(), theirsRows.end());
        }
        if (oursDone != theirsDone || oursRows != theirsRows)
            findings.push_back(where + generated.sql + "\n  ours (" + oursError + "):" + Show(oursRows) +
                               "\n  SQLite (" + (theirsDone ? "done" : theirsError) + "):" + Show(theirsRows));
    };

    for (const std::string& sql : workload.setup)
        statement(sql);
    if (!commitAndReopen())
        return findings;
    for (const GeneratedQuery& generated : workload.queries)
        query(generated);
    for (const std::string& sql : workload.changes)
        statement(sql);
    for (const GeneratedQuery& contents : workload.tableContents)
        query(contents);
    for (const GeneratedQuery& generated : workload.queries)
        query(generated);
    if (!reopen || !commitAndReopen())
        return findings;
    for (const GeneratedQuery& contents : workload.tableContents)
        query(contents);
    for (const GeneratedQuery& generated : workload.queries)
        query(generated);
    return findings;
}

TEST(SQLiteDifferential, GeneratedWorkloadsGiveTheSameResults)
{
    SeedRange seeds;
    std::string problem;
    ASSERT_TRUE(SeedsFromEnvironment("QZ_SQL_DIFF_SEEDS", {1, 25}, &seeds, &problem)) << problem;
    const uint32_t first = seeds.first, last = seeds.last;
    int reported = 0;
    Compared compared;
    for (uint32_t seed = first; seed >= first && seed <= last && reported < 10; ++seed)
        for (bool reopen : {false, true})
            for (const std::string& finding : RunSeed(seed, reopen, compared))
                if (++reported <= 10)
                    ADD_FAILURE() << finding;
    // Most queries find rows; a generator gone wrong would compare empty
    // results.
    EXPECT_GT(compared.rows, compared.queries * 2);
    printf("seeds %u-%u: %ld queries, %ld rows compared\n", first, last, compared.queries, compared.rows);
}

}  // namespace
