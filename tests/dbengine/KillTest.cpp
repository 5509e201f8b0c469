// A program killed at many moments while it runs a script of changes and
// commits, on a database in a folder and in a volume file: at every change
// the files receive where the machine is fast enough, else at an evenly
// spread sample of them. After each kill
// the database opens, every table reads, the indexed table and its
// unindexed twin agree, and the content is what some COMMIT left: never
// older than the last COMMIT that finished, never a mix of two.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "Universal/FileIO/UnixDataFile.h"
#include "dbengine/SQLTesting.h"
#include "dbengine/SeamCounter.h"
#include "dbengine/storage/TovikStorageSeam.h"
#include "support/TimeBudget.h"

namespace {

// The volume file's own writes are changes too, so that a kill can fall
// between the steps of the volume (a block, its link, a file's length, the
// block map). The file is a plain file that lets the volume move runs of
// blocks in one call, as the database's own volume files do, and each such
// call (or length stored in place) counts as one change.
class SeamedVolumeFile : public UnixDataFile {
public:
    bool WriteData(const void* data, int length) override
    {
        PassTovikStorageSeam();
        return UnixDataFile::WriteData(data, length);
    }
    bool SetLength(int length) override
    {
        PassTovikStorageSeam();
        return UnixDataFile::SetLength(length);
    }
    bool WritePartsAt(long long offset, struct iovec* parts, int count, long long holds = -1) override
    {
        PassTovikStorageSeam();
        return UnixDataFile::WritePartsAt(offset, parts, count, holds);
    }
    bool RewriteAt(long long offset, const void* bytes, size_t count) override
    {
        PassTovikStorageSeam();
        return UnixDataFile::RewriteAt(offset, bytes, count);
    }
    bool MovesPartsAsItWrites() const override { return true; }
};

class SeamedPlace : public TovikPlainFolderItem {
public:
    explicit SeamedPlace(const string& path) : TovikPlainFolderItem(path) {}
    RandomAccessMechanism* OpenVolumeStream() override
    {
        UnixDataFile* file = new SeamedVolumeFile;
        if (IsDirectory() || !file->Open(Path(), 3)) {
            delete file;
            return nullptr;
        }
        return file;
    }
    RandomAccessMechanism* CreateVolumeStream(const string&) override
    {
        UnixDataFile* file = new SeamedVolumeFile;
        if (!file->Create(Path())) {
            delete file;
            return nullptr;
        }
        return file;
    }
};

std::unique_ptr<TovikDatabase> OpenDatabase(const DatabasePlace& place, const std::string& path)
{
    if (!place.inVolume)
        mkdir(path.c_str(), 0700);
    SeamedPlace item{string(path.c_str())};
    return OpenTestDatabase(new TovikFileAccess(&item, true));
}

// "k modulo m = r" in the engine's SQL, which has no modulo operator.
std::string KeyModulo(int m, int r)
{
    return "k - k / " + std::to_string(m) + " * " + std::to_string(m) + " = " + std::to_string(r);
}

// Twin tables t (indexed) and u take the same changes: rows added, made
// longer (their records move), rewritten in place, deleted; a table w is
// dropped and made again under its name in one transaction.
std::vector<std::string> Script()
{
    std::vector<std::string> script = {"CREATE TABLE t (k integer, s varchar)", "CREATE INDEX tk ON t (k, s)",
                                       "CREATE TABLE u (k integer, s varchar)", "CREATE TABLE w (k integer)",
                                       "COMMIT"};
    for (int round = 1; round <= 4; ++round) {
        const std::string r = std::to_string(round);
        for (const char* table : {"t", "u"}) {
            const std::string name(table);
            for (int j = 0; j < 4; ++j)
                script.push_back("INSERT INTO " + name + " VALUES (" + std::to_string(round * 10 + j) + ", 'a" + r +
                                 "')");
            script.push_back("UPDATE " + name + " SET s = s + ' grown in round " + r + "' WHERE " +
                             KeyModulo(3, round % 3));
            script.push_back("UPDATE " + name + " SET s = 'b' WHERE " + KeyModulo(5, round % 5));
            script.push_back("DELETE FROM " + name + " WHERE " + KeyModulo(7, round % 7));
        }
        if (round == 2) {
            script.push_back("DROP TABLE w");
            script.push_back("CREATE TABLE w (k integer)");
        }
        script.push_back("INSERT INTO w VALUES (" + r + ")");
        script.push_back("COMMIT");
    }
    return script;
}

// Runs the script; `committed` counts the COMMITs that finished. False,
// with the statement and its status in `failure`, when one failed.
bool RunScript(TovikDatabase& db, volatile long* committed, std::string* failure = nullptr)
{
    for (const std::string& sql : Script()) {
        TovikStatus status;
        db.UpdateClock();
        TovikSQLExecute(string(sql.c_str()), db, &status);
        if (status.State() != kTEStateSuccess) {
            if (failure)
                *failure = sql + ": " + StatusText(status);
            return false;
        }
        if (sql == "COMMIT")
            ++*committed;
    }
    return true;
}

// What the database holds, as text; `twins` whether t read through its
// index agrees with u.
std::string Content(TovikDatabase& db, std::string* problem, bool* twins)
{
    const std::string t = QueryRows(db, "SELECT k, s FROM t ORDER BY k", problem);
    const std::string u = QueryRows(db, "SELECT k, s FROM u ORDER BY k", problem);
    // Through the index: a lookup of every key it holds.
    const std::string indexed = QueryRows(db, "SELECT k, s FROM t WHERE k >= 0 ORDER BY k", problem);
    *twins = t == u && t == indexed;
    return "t " + t + " | w " + QueryRows(db, "SELECT k FROM w ORDER BY k", problem);
}

class KillTest : public ::testing::TestWithParam<DatabasePlace> {};

TEST_P(KillTest, AKillAtAnyMomentLeavesWhatSomeCommitLeft)
{
    const DatabasePlace& place = GetParam();
    // A kill leaves what the system has of the files whatever the disk
    // does; in memory, the many waits for the disk cost nothing.
    ScratchFolder scratch(MemoryBackedFolder());
    // Once through without a kill: the content after each COMMIT, and how
    // many changes the files receive.
    std::vector<std::string> states;
    long events = 0;
    {
        const std::string path = scratch / "whole";
        StartSeamCounter();
        std::unique_ptr<TovikDatabase> db = OpenDatabase(place, path);
        ASSERT_NE(nullptr, db->Schema());
        long committed = 0;
        std::string failure;
        ASSERT_TRUE(RunScript(*db, &committed, &failure)) << failure;
        // A run ends when the script does, without closing the database.
        events = SeamChangesSeen();
        db.reset();
        StopSeamCounter();
        // The states, read back in the order the commits made them.
        db = OpenDatabase(place, scratch / "states");
        std::vector<std::string> script = Script();
        std::string problem;
        bool twins = true;
        states.push_back(Content(*db, &problem, &twins));
        for (const std::string& sql : script) {
            TovikStatus status;
            TovikSQLExecute(string(sql.c_str()), *db, &status);
            if (sql == "COMMIT")
                states.push_back(Content(*db, &problem, &twins));
        }
        ASSERT_TRUE(twins);
    }
    // The state before the first commit has no tables: it reads as none.
    states[0] = "(none)";

    volatile long* committed = static_cast<volatile long*>(
        mmap(nullptr, sizeof(long), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(MAP_FAILED, (void*)committed);
    auto killedAt = [&](long killAt) {
        SCOPED_TRACE("killed at change " + std::to_string(killAt) + " of " + std::to_string(events));
        const std::string path = scratch / ("run" + std::to_string(killAt));
        *committed = 0;
        const pid_t child = fork();
        ASSERT_NE(-1, child);
        if (child == 0) {
            // Every change the database's files receive counts; the child
            // dies at the one it was given, as a kill at that moment would
            // leave it.
            StartSeamCounter(killAt, SeamEnd::Kill);
            std::unique_ptr<TovikDatabase> db = OpenDatabase(place, path);
            _exit(db->Schema() && RunScript(*db, committed) ? 0 : 3);
        }
        int code = -1;
        ASSERT_EQ(child, waitpid(child, &code, 0));
        ASSERT_TRUE(WIFSIGNALED(code) && WTERMSIG(code) == SIGKILL) << "killed, not ended by itself";
        const long finished = *committed;
        std::unique_ptr<TovikDatabase> db = OpenDatabase(place, path);
        ASSERT_NE(nullptr, db->Schema()) << StatusText(db->OpenStatus());
        std::string content = "(none)";
        std::string problem;
        bool twins = true;
        if (FindTable(*db, string("t")))
            content = Content(*db, &problem, &twins);
        EXPECT_EQ("", problem) << "every table reads";
        EXPECT_TRUE(twins) << "the indexed table and its twin agree";
        // The last COMMIT that finished, or the one under way.
        const bool known = content == states[(size_t)finished] ||
                           ((size_t)finished + 1 < states.size() && content == states[(size_t)finished + 1]);
        EXPECT_TRUE(known) << finished << " commits had finished; the database holds " << content;
        // Its files are not needed again: memory is kept for the next runs.
        db.reset();
        RemoveTestPath(path);
    };
    CoverWithinBudget("kill points", EvenlySpreadOrder(1, events), kSweepSeconds, 24, [&](long killAt) {
        killedAt(killAt);
        return !HasFailure();
    });
    munmap((void*)committed, sizeof(long));
}

INSTANTIATE_TEST_SUITE_P(Places, KillTest, ::testing::ValuesIn(kDatabasePlaces),
                         [](const ::testing::TestParamInfo<DatabasePlace>& info) { return info.param.name; });

}  // namespace
