// A commit of the whole database killed at each change it makes to the
// files (an evenly spread sample where the machine is too slow for all of
// them in the time a test has), in a folder and in a volume file: a child
// process commits a transaction on a copy of a committed database and ends
// at the Nth change; the database is then reopened. It holds the rows as before the commit or
// as after it, its index agrees with them, and no journal is left. Two
// transactions: one whose journal is written whole after the rows (a row
// added, one rewritten in place, one deleted), and one adding more than the
// record file buffers, whose rows reach the file before the journal's last
// notes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dbengine/DatabasePlaces.h"
#include "dbengine/SQLTesting.h"
#include "dbengine/SeamCounter.h"
#include "support/TimeBudget.h"

namespace {

std::unique_ptr<TovikDatabase> Open(const DatabasePlace& place, const std::string& path)
{
    return OpenTestDatabase(OpenDatabasePlace(place, path).release());
}

std::string Rows(TovikDatabase& db, const char* sql)
{
    TovikStatus status;
    std::unique_ptr<TovikTempTable> result(TovikSQLQuery(string(sql), db, &status));
    return result ? RowsText(*result) : "none";
}

class DatabaseCommitCrash : public ::testing::TestWithParam<DatabasePlace> {};

TEST_P(DatabaseCommitCrash, ACommitKilledAtAnyChangeLeavesTheOldOrTheNewRows)
{
    const DatabasePlace& place = GetParam();
    std::vector<std::string> many;
    for (int k = 100; k < 1100; ++k)
        many.push_back("INSERT INTO t VALUES (" + std::to_string(k) +
                       ", 'a row long enough that a thousand of them fill more than the buffer')");
    const struct {
        const char* what;
        std::vector<std::string> transaction;
    } cases[] = {
        {"a row added, one rewritten in place, one deleted",
         {"INSERT INTO t VALUES (50, 'new')", "UPDATE t SET s = 'x' WHERE k = 3", "DELETE FROM t WHERE k = 5"}},
        {"more rows than the record file buffers", many},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A crash of the program leaves what the system has of the files
        // whatever the disk does; in memory, waiting for the disk costs
        // nothing.
        ScratchFolder scratch(MemoryBackedFolder());
        const std::string base = scratch / "base";
        std::vector<std::string> setup = {"CREATE TABLE t (k integer, s varchar)", "CREATE INDEX tk ON t (k)"};
        for (int k = 1; k <= 8; ++k)
            setup.push_back("INSERT INTO t VALUES (" + std::to_string(k) + ", 'row " + std::to_string(k) + "')");
        setup.push_back("COMMIT");
        const char kAll[] = "SELECT k, s FROM t ORDER BY k";
        const char kIndexed[] = "SELECT k, s FROM t WHERE k >= 0 ORDER BY k";
        std::string before, after;
        long changes = 0;  // what the commit changes in the files, in turn
        {
            std::unique_ptr<TovikDatabase> db = Open(place, base);
            ASSERT_TRUE(RunAll(*db, setup));
            before = Rows(*db, kAll);
        }
        {
            const std::string whole = scratch / "whole";
            ASSERT_TRUE(CopyDatabasePlace(place, base, whole));
            std::unique_ptr<TovikDatabase> db = Open(place, whole);
            ASSERT_TRUE(RunAll(*db, c.transaction));
            StartSeamCounter();
            const bool committed = RunAll(*db, {"COMMIT"});
            StopSeamCounter();
            ASSERT_TRUE(committed);
            changes = SeamChangesSeen();
            after = Rows(*db, kAll);
        }
        ASSERT_NE(before, after);
        ASSERT_GT(changes, 2);
        // The commit ends at each of its changes, and runs whole with one
        // change to spare.
        auto killedAt = [&](long n) {
            SCOPED_TRACE("killed at change " + std::to_string(n) + " of " + std::to_string(changes));
            const std::string run = scratch / ("run" + std::to_string(n));
            ASSERT_TRUE(CopyDatabasePlace(place, base, run));
            const pid_t child = fork();
            ASSERT_NE(-1, child);
            if (child == 0) {
                std::unique_ptr<TovikDatabase> db = Open(place, run);
                if (!db->Schema() || !RunAll(*db, c.transaction))
                    _exit(4);
                StartSeamCounter(n, SeamEnd::Exit);
                _exit(RunAll(*db, {"COMMIT"}) ? 3 : 4);
            }
            int code = -1;
            ASSERT_EQ(child, waitpid(child, &code, 0));
            ASSERT_TRUE(WIFEXITED(code));
            ASSERT_NE(4, WEXITSTATUS(code)) << "the commit failed";
            const bool completed = WEXITSTATUS(code) == 3;
            EXPECT_EQ(n > changes, completed) << "the commit makes the changes it made before";

            std::unique_ptr<TovikDatabase> db = Open(place, run);
            ASSERT_NE(nullptr, db->Schema()) << StatusText(db->OpenStatus());
            const std::string rows = Rows(*db, kAll);
            EXPECT_TRUE(rows == after || (!completed && rows == before)) << rows;
            EXPECT_EQ(rows, Rows(*db, kIndexed)) << "the index agrees with the rows";
            EXPECT_FALSE(db->FileAccess()->ContainsFile(string("_journal")));
            // The database takes a commit again.
            ASSERT_TRUE(RunAll(*db, {"INSERT INTO t VALUES (2000, 'later')", "COMMIT"}));
        };
        CoverWithinBudget("kill points", EvenlySpreadOrder(1, changes + 1), kSweepSeconds / 2, 3, [&](long n) {
            killedAt(n);
            return !HasFailure();
        });
    }
}

// A commit that fails after rows were added to a record file's buffer,
// before the journal was written (a record to rewrite shows damage only
// when the commit reads it): the rows never stay in the file.
TEST(DatabaseCommit, ACommitThatFailsBeforeItsJournalLeavesNoRowItAdded)
{
    SQLDatabase sql;
    ASSERT_EQ(kSuccess, sql.Exec("CREATE TABLE t (k integer, s varchar)"));
    ASSERT_EQ(kSuccess, sql.Exec("CREATE INDEX tk ON t (k)"));
    for (const char* insert : {"INSERT INTO t VALUES (1, 'one')", "INSERT INTO t VALUES (2, 'two')",
                               "INSERT INTO t VALUES (3, 'three')"})
        ASSERT_EQ(kSuccess, sql.Exec(insert));
    ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
    sql.db.reset();
    // The body of the last record (row 3) loses its end: a record whose
    // values run past it.
    const std::string file = sql.Folder() + "/db/t.dat";
    std::string bytes = ReadTestFile(file);
    const size_t three = bytes.rfind("RcSt");
    ASSERT_NE(std::string::npos, three);
    for (size_t i = three + 13; i < bytes.size(); ++i)
        bytes[i] = '\xFF';
    ASSERT_TRUE(WriteTestFile(file, bytes));
    sql.Reopen();
    ASSERT_EQ(kSuccess, sql.Exec("INSERT INTO t VALUES (50, 'new')"));
    // Found by its row ID, the row's record is not read before the commit.
    ASSERT_EQ(kSuccess, sql.Exec("UPDATE t SET s = 'x' WHERE _rowid = 3"));
    EXPECT_NE(kSuccess, sql.Exec("COMMIT"));
    sql.Reopen();
    EXPECT_EQ(bytes.size(), ReadTestFile(file).size()) << "the added row is gone";
    EXPECT_FALSE(sql.db->FileAccess()->ContainsFile(string("_journal")));
}

INSTANTIATE_TEST_SUITE_P(Places, DatabaseCommitCrash, ::testing::ValuesIn(kDatabasePlaces),
                         [](const ::testing::TestParamInfo<DatabasePlace>& info) { return info.param.name; });

}  // namespace
