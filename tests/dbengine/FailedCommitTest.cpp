// A commit of the whole database on a disk where one change fails, each
// change of the commit in turn (a folder on the power-cut disk that refuses
// it, FaultyPowerCutItem): no table's file changes before the journal that
// undoes the change is on the disk, so a commit whose journal cannot be
// written changes none; a commit reported failed leaves the rows committed
// before it, in the run and after a reopening, and no transaction (as a
// rollback); the transaction made again commits, its rows there once, and a
// power cut right after keeps them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dbengine/DiskChanges.h"
#include "dbengine/PowerCutFiles.h"
#include "dbengine/SQLTesting.h"
#include "dbengine/storage/TovikFileAccess.h"

namespace {

const char kRows[] = "SELECT k, s FROM t ORDER BY k";

std::string Execute(TovikDatabase& db, const std::string& sql)
{
    TovikStatus status;
    TovikSQLExecute(string(sql.c_str()), db, &status);
    return StatusText(status);
}

std::string Rows(TovikDatabase& db)
{
    std::string problem;
    std::string rows = QueryRows(db, kRows, &problem);
    // Wide values by their length, so that a report stays short.
    const std::string wide(2000, 'w');
    for (size_t at; (at = rows.find(wide)) != std::string::npos;)
        rows.replace(at, wide.size(), "(2000 w)");
    return problem.empty() ? rows : problem;
}

// True when the changes hold no change to a file but the journal before the
// journal's first sync.
bool NoTableFileChangedBeforeTheJournal(const std::vector<std::string>& lines)
{
    const size_t journal = FirstChange(lines, "sync _journal");
    for (size_t i = 0; i < lines.size() && i < journal; ++i) {
        const std::string& line = lines[i];
        if (line.compare(0, 5, "sync ") != 0 && line.compare(0, 12, "failed sync ") != 0 &&
            line.find("_journal") == std::string::npos)
            return false;
    }
    return true;
}

TEST(FailedCommit, NothingReachesATableBeforeItsJournalAndAFailedCommitLeavesTheCommittedRows)
{
    const std::string wide(2000, 'w');  // more than a file buffers in 40 rows
    std::vector<std::string> many;
    for (int k = 10; k < 50; ++k)
        many.push_back("INSERT INTO t VALUES (" + std::to_string(k) + ", '" + wide + "')");
    const struct {
        const char* what;
        std::vector<std::string> transaction;
    } cases[] = {
        // The journal's notes wait for the overwrites' notes, and go with
        // them in one write.
        {"rows added, rewritten in place and deleted",
         {"INSERT INTO t VALUES (4, 'four')", "UPDATE t SET s = 'uno' WHERE k = 1", "DELETE FROM t WHERE k = 2"}},
        // More than the record file buffers: its first write waits for
        // the journal's notes.
        {"more rows than a file buffers", many},
        // A table set aside and another made: the notes go first.
        {"a table dropped and one made", {"DROP TABLE w", "CREATE TABLE n (a integer)", "INSERT INTO n VALUES (7)",
                                          "INSERT INTO t VALUES (4, 'four')"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Counts the changes from the transaction on; the one numbered
        // `failing` fails.
        long seen = 0, failing = 0, changes = 0;
        const DiskFaults faults = [&](const std::string&) { return ++seen == failing; };
        std::string committed, after;
        for (failing = 0; failing == 0 || failing <= changes; ++failing) {
            SCOPED_TRACE("change " + std::to_string(failing) + " fails");
            PowerCutDisk disk;
            FaultyPowerCutItem folder(disk, faults);
            std::unique_ptr<TovikDatabase> db = OpenTestDatabase(new TovikFileAccess(&folder, true));
            ASSERT_NE(nullptr, db->Schema());
            for (const char* sql : {"CREATE TABLE t (k integer, s varchar)", "CREATE INDEX tk ON t (k)",
                                    "INSERT INTO t VALUES (1, 'one')", "INSERT INTO t VALUES (2, 'two')",
                                    "INSERT INTO t VALUES (3, 'three')", "CREATE TABLE w (a integer)",
                                    "INSERT INTO w VALUES (1)", "COMMIT"})
                ASSERT_EQ(kSuccess, Execute(*db, sql)) << sql;
            if (failing == 0)
                committed = Rows(*db);
            seen = 0;
            for (const std::string& sql : c.transaction)
                ASSERT_EQ(kSuccess, Execute(*db, sql)) << sql;
            const size_t start = disk.History().size();
            const std::string status = Execute(*db, "COMMIT");
            const std::vector<std::string> lines = DiskChanges(disk, start);
            EXPECT_TRUE(NoTableFileChangedBeforeTheJournal(lines)) << JoinChanges(lines);
            if (failing == 0) {
                ASSERT_EQ(kSuccess, status);
                changes = seen;
                after = Rows(*db);
                ASSERT_NE(committed, after);
                continue;
            }
            if (status != kSuccess) {
                EXPECT_EQ("72000", status.substr(0, 5));
                EXPECT_EQ(committed, Rows(*db));
                EXPECT_FALSE(db->TransactionInProgress()) << "nothing waits to be committed";
                // Made again once the disk takes it.
                const long failed = failing;
                failing = -1;
                for (const std::string& sql : c.transaction)
                    ASSERT_EQ(kSuccess, Execute(*db, sql)) << sql;
                ASSERT_EQ(kSuccess, Execute(*db, "COMMIT"));
                failing = failed;
            }
            EXPECT_EQ(after, Rows(*db));
            db.reset();
            PowerCutItem reopened(disk);
            db = OpenTestDatabase(new TovikFileAccess(&reopened, true));
            EXPECT_EQ(after, Rows(*db)) << "after reopening";
            EXPECT_FALSE(db->FileAccess()->ContainsFile(string("_journal")));
            db.reset();
            PowerCutDisk cut(disk.AfterCut({PowerCutDisk::kLoseAll, 0, -1, 0}));
            PowerCutItem afterCut(cut);
            db = OpenTestDatabase(new TovikFileAccess(&afterCut, true));
            EXPECT_EQ(after, Rows(*db)) << "after a power cut";
            db.reset();
        }
        EXPECT_GT(changes, 5);
    }
}

}  // namespace
