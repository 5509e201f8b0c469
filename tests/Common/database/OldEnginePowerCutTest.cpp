// A power cut at any moment while an application's SQL changes a database
// of the older built-in engine and commits: the database file and its
// before-image journal are followed, change by change, on a disk that
// keeps only what was synced (support/PowerCutDisk.h), through the seam
// every change of the engine's files passes. After each cut, with what
// waited for the disk lost, kept, kept up to a torn write or scattered, the
// files are put in a folder and opened as the runtime opens them: the
// database opens and holds what the last COMMIT that returned left, or the
// one under way. The moments are covered within a time budget.
#include "FakeEngine.h"
#include "OldEngineEntries.h"

#include "Common/database/DatabaseShutdownContext.h"
#include "Common/database/RuntimeSQL.h"
#include "Common/database/RuntimeSQLCursors.h"
#include "Common/database/olddb/DatabaseFile.h"
#include "Universal/ByteOrder.h"

#include "support/PowerCutDisk.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Seconds the cuts may take.
const double kBudgetSeconds = 12;

// What the engine's files in one folder do, followed on a disk.
struct Follower {
    PowerCutDisk disk;
    std::string folder;  // as the system names it
};
Follower* gFollower;

// The file's name when it lies in the followed folder, else empty.
std::string NameIn(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || path.compare(0, slash, gFollower->folder) != 0 ||
        slash != gFollower->folder.size())
        return std::string();
    return path.substr(slash + 1);
}

std::string PathOf(int descriptor)
{
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    return length > 0 ? std::string(path, (size_t)length) : std::string();
}

void Follow(qzdbStorageChange change, int descriptor, uint64_t offset, const void* bytes, uint32_t count)
{
    PowerCutDisk& disk = gFollower->disk;
    if (change == kStorageCreate || change == kStorageRemove) {
        const std::string name = NameIn(std::string((const char*)bytes, count));
        if (name.empty())
            return;
        if (change == kStorageCreate)
            disk.Create(name);
        else
            disk.Remove(name);
        return;
    }
    const std::string path = PathOf(descriptor);
    if (change == kStorageSync && path == gFollower->folder) {
        disk.SyncFolder();
        return;
    }
    // Files outside the folder (the engine's temporary files) are not the
    // database's.
    const long file = disk.Find(NameIn(path));
    if (file < 0)
        return;
    if (change == kStorageWrite)
        disk.Write(file, offset, bytes, count);
    else if (change == kStorageSetLength)
        disk.SetLength(file, offset);
    else if (change == kStorageSync)
        disk.SyncFile(file);
}

std::string RealPath(const std::string& path)
{
    char real[PATH_MAX];
    return realpath(path.c_str(), real) ? std::string(real) : path;
}

std::string Rows(DatabaseObject* db, const char* sql)
{
    Held rs(databaseSQLSelect(db, S(sql)));
    if (!rs.object)
        return "none: " + DatabaseError(db);
    std::string text;
    for (DatabaseCursorObject* cursor = rs.rs(); !cursorEOFGetter(cursor, 0); cursorMoveNext(cursor)) {
        for (int32_t i = 0; i < cursorFieldCount(cursor, 0); ++i) {
            // Long texts by their start and length, so a report stays short.
            std::string value = fake::Text(CursorValueText(cursor, i).GetStringStorage());
            if (value.size() > 12)
                value = value.substr(0, 4) + "..(" + std::to_string(value.size()) + ")";
            text += (i ? "," : "") + value;
        }
        text += ";";
    }
    return text;
}

// What the database holds, "(none)" before its tables are there.
std::string Content(DatabaseObject* db)
{
    const std::string t = Rows(db, "SELECT id, name FROM t ORDER BY id");
    if (t.compare(0, 5, "none:") == 0)
        return "(none)";
    return "t " + t + " | u " + Rows(db, "SELECT id, v FROM u ORDER BY id");
}

std::string Long(int id, char fill, size_t length)
{
    return "'" + std::to_string(id) + std::string(length, fill) + "'";
}

// Rows many blocks long, added, made longer, rewritten and deleted, in a
// keyed table and a plain one; some of them rolled back.
std::vector<std::string> Script()
{
    std::vector<std::string> script = {"CREATE TABLE t (id integer, name char, PRIMARY KEY (id))",
                                       "CREATE TABLE u (id integer, v char)"};
    for (int id = 1; id <= 10; ++id) {
        script.push_back("INSERT INTO t (id, name) VALUES (" + std::to_string(id) + ", " + Long(id, 'a', 600) + ")");
        script.push_back("INSERT INTO u (id, v) VALUES (" + std::to_string(id) + ", 'u')");
    }
    script.push_back("COMMIT");
    for (int id = 11; id <= 30; ++id)
        script.push_back("INSERT INTO t (id, name) VALUES (" + std::to_string(id) + ", " + Long(id, 'b', 900) + ")");
    script.push_back("UPDATE t SET name = " + Long(0, 'c', 1500) + " WHERE id < 5");
    script.push_back("DELETE FROM t WHERE id = 7");
    script.push_back("UPDATE u SET v = 'changed' WHERE id > 6");
    script.push_back("COMMIT");
    for (int id = 40; id <= 45; ++id)
        script.push_back("INSERT INTO t (id, name) VALUES (" + std::to_string(id) + ", " + Long(id, 'd', 900) + ")");
    script.push_back("ROLLBACK");
    script.push_back("DELETE FROM u WHERE id > 5");
    script.push_back("DELETE FROM t WHERE id > 20");
    script.push_back("INSERT INTO t (id, name) VALUES (50, 'last')");
    script.push_back("COMMIT");
    return script;
}

class OldEnginePowerCut : public ::testing::Test {
protected:
    void TearDown() override { delete getDBShutdownContext(); }
};

// The database "run.db" of `folder` as its changes are followed on a disk.
struct FollowedRun {
    Follower follower;
    std::vector<size_t> commitStarts, commitEnds;  // in the disk's history
    std::vector<std::string> states = {"(none)"};  // after each COMMIT
};

// Runs the script on a new database in `folder`, following its files.
void RunScript(const std::string& folder, FollowedRun* run)
{
    run->follower.folder = RealPath(folder);
    gFollower = &run->follower;
    gDatabaseStorageSeam = Follow;
    {
        Held item(FolderItemFromPath((folder + "/run.db").c_str()));
        Held db(newZEFADatabase(item.object));
        ASSERT_NE(nullptr, db.object);
        for (const std::string& sql : Script()) {
            const size_t before = run->follower.disk.History().size();
            databaseSQLExecute(db.db(), S(sql.c_str()));
            ASSERT_EQ("0 ", DatabaseError(db.db())) << sql;
            if (sql != "COMMIT")
                continue;
            run->commitStarts.push_back(before);
            run->commitEnds.push_back(run->follower.disk.History().size());
            run->states.push_back(Content(db.db()));
        }
        databaseClose(db.db());
    }
    gDatabaseStorageSeam = nullptr;
    gFollower = nullptr;
}

// Puts the files in `folder` (in place of "run.db" and its journal) and
// opens the database there as the runtime does; what it holds, "(none)"
// when it does not open.
std::string OpenFiles(const PowerCutDisk::Image& files, const std::string& folder, bool* opened)
{
    const std::string path = folder + "/run.db";
    unlink(path.c_str());
    unlink((path + "-journal").c_str());
    for (const auto& file : files)
        EXPECT_TRUE(WriteTestFile(folder + "/" + file.first, std::string(file.second.begin(), file.second.end())));
    Held item(FolderItemFromPath(path.c_str()));
    Held db(openZEFADatabase(item.object));
    *opened = db.object != nullptr;
    if (!db.object)
        return "(none)";
    const std::string content = Content(db.db());
    databaseClose(db.db());
    return content;
}

TEST_F(OldEnginePowerCut, AfterACutAtAnyMomentTheDatabaseHoldsWhatTheLastCommitLeftOrTheOneUnderWay)
{
    // The files live in memory where the system has a tmpfs: every cut is
    // written out and opened.
    ScratchFolder scratch(MemoryBackedFolder());
    FollowedRun run;
    ASSERT_NO_FATAL_FAILURE(RunScript(scratch.path(), &run));
    const Follower& follower = run.follower;
    const std::vector<size_t>& commitStarts = run.commitStarts;
    const std::vector<size_t>& commitEnds = run.commitEnds;
    const std::vector<std::string>& states = run.states;
    ASSERT_EQ(4u, states.size());
    ASSERT_NE(states[1], states[2]);

    const std::string cutFolder = scratch / "cut";
    ASSERT_EQ(0, mkdir(cutFolder.c_str(), 0700));
    size_t cuts = 0;
    const size_t commits = commitEnds.size();
    const CutCoverage coverage = ForEachCutPoint(follower.disk.History(), PowerCutDisk::Image(), kBudgetSeconds,
                                                 [&](const PowerCutDisk& disk, size_t point) {
        size_t finished = 0;
        while (finished < commits && commitEnds[finished] <= point)
            ++finished;
        const bool underWay = finished < commits && commitStarts[finished] < point;
        for (const PowerCutDisk::Cut& cut : disk.CutsToTry(point)) {
            SCOPED_TRACE("cut after change " + std::to_string(point) + " of " +
                         std::to_string(follower.disk.History().size()) + ", kind " + std::to_string(cut.kind));
            ++cuts;
            bool opened = false;
            const std::string content = OpenFiles(disk.AfterCut(cut), cutFolder, &opened);
            // Before the first COMMIT returned, the file may hold no
            // database yet.
            EXPECT_TRUE(opened || finished == 0) << "the database opens";
            const bool known = content == states[finished] || (underWay && content == states[finished + 1]);
            EXPECT_TRUE(known) << finished << " commits had returned" << (underWay ? ", one was under way" : "")
                               << "; the database holds " << content;
            if (::testing::Test::HasFailure())
                return false;
        }
        return true;
    });
    ReportCutCoverage(coverage, cuts);
}

// A power cut while the opening recovers a transaction a process left
// under way, at any moment of the recovery and right after it: the
// database opens and holds what the last COMMIT left, as the recovery
// leaves it. The recovery's journal goes only once what it restored is on
// the disk.
TEST_F(OldEnginePowerCut, AfterACutDuringOrRightAfterARecoveryTheDatabaseHoldsTheLastCommit)
{
    ScratchFolder scratch(MemoryBackedFolder());
    FollowedRun run;
    ASSERT_NO_FATAL_FAILURE(RunScript(scratch.path(), &run));
    ASSERT_EQ(4u, run.states.size());
    // The second commit as a process ending in it leaves it: every block
    // written back, the header still saying a transaction runs, the
    // journal holding what the blocks held.
    const std::vector<PowerCutDisk::Change>& history = run.follower.disk.History();
    PowerCutDisk::Image left;
    for (size_t point = run.commitEnds[1]; point > run.commitStarts[1] && left.empty(); --point) {
        const PowerCutDisk::Image files = PowerCutDisk::Replayed(history, PowerCutDisk::Image(), point).Now();
        const auto file = files.find("run.db");
        if (files.count("run.db-journal") && file != files.end() && file->second.size() > 16 &&
            nloadlong(file->second.data() + 12) == 1)
            left = files;
    }
    ASSERT_FALSE(left.empty());

    // The recovery, followed on a disk that holds those files.
    const std::string folder = scratch / "recovery";
    ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    FollowedRun recovery;
    recovery.follower.disk = PowerCutDisk(left);
    recovery.follower.folder = RealPath(folder);
    gFollower = &recovery.follower;
    gDatabaseStorageSeam = Follow;
    bool opened = false;
    const std::string recovered = OpenFiles(left, folder, &opened);
    gDatabaseStorageSeam = nullptr;
    gFollower = nullptr;
    ASSERT_TRUE(opened);
    ASSERT_EQ(run.states[1], recovered);
    ASSERT_GT(recovery.follower.disk.History().size(), 3u);

    const std::string cutFolder = scratch / "cut";
    ASSERT_EQ(0, mkdir(cutFolder.c_str(), 0700));
    size_t cuts = 0;
    const CutCoverage coverage = ForEachCutPoint(recovery.follower.disk.History(), left, kBudgetSeconds,
                                                 [&](const PowerCutDisk& disk, size_t point) {
        for (const PowerCutDisk::Cut& cut : disk.CutsToTry(point)) {
            SCOPED_TRACE("cut after change " + std::to_string(point) + " of the recovery, kind " +
                         std::to_string(cut.kind));
            ++cuts;
            const std::string content = OpenFiles(disk.AfterCut(cut), cutFolder, &opened);
            EXPECT_TRUE(opened) << "the database opens";
            EXPECT_EQ(run.states[1], content);
            if (::testing::Test::HasFailure())
                return false;
        }
        return true;
    });
    ReportCutCoverage(coverage, cuts);
}

}  // namespace
