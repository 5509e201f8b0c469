// A child process works on a database and is killed at one change of its
// files (a write, a flush, a length change, a journal made or removed) -
// every one in turn, before it happens or halfway through a write (an
// evenly spread sample of them where the machine is too slow for all in the
// time a test has). Opening
// the file afterwards recovers: every committed row is there, and the rows
// are those of one committed state, never a mixture.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <tuple>

#include "support/ProgramRun.h"
#include "support/TimeBudget.h"
#include "tests/Common/database/olddb/OldDbTestSupport.h"

namespace {

const Bytes kKeyOnFirst = {1};

typedef std::vector<std::tuple<std::string, std::string, int32_t, std::string>> Snapshot;

Snapshot Take(qzdbDatabase* database)
{
    Snapshot rows;
    for (const char* table : {"t", "u"})
        for (const Bytes& r : LiveRows(database, table, kKeyOnFirst))
            rows.emplace_back(table, ColumnText(r, 1), ColumnInteger(r, 2), ColumnText(r, 3));
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::string Key(int i)
{
    char text[16];
    snprintf(text, sizeof(text), "row%04d", i);
    return text;
}

bool Add(qzdbDatabase* database, const char* table, int i, size_t payload)
{
    TestRow row;
    row.Text(1, Key(i)).Integer(2, i).Text(3, std::string(payload, (char)('a' + i % 26)));
    return AddRow(database, table, row, kKeyOnFirst, true);
}

// Deletes or rewrites the live rows whose number is a multiple of `every`.
bool Change(qzdbDatabase* database, int every, bool remove, bool newKey)
{
    qzdbCursor* cursor = getTableCursor(database, string("t"), nullptr, kKeyOnFirst.data(), 1);
    bool ok = true;
    while (ok && tableCursorNextRow(cursor)) {
        uint8_t* record = cursor->lockEntireRecordData();
        Bytes row = BytesOf(record, RecordLength(record));
        cursor->unlockRecordData();
        int32_t n = ColumnInteger(row, 2);
        if (n % every != 0) continue;
        if (remove) {
            ok = cursor->deleteRecord();
            continue;
        }
        TestRow changed;
        std::string key = newKey ? Key(n + 5000) : ColumnText(row, 1);
        changed.Text(1, key).Integer(2, n).Text(3, std::string(1500, 'U'));
        Bytes record2 = changed.Record();
        Bytes k = changed.Key(kKeyOnFirst);
        ok = updateTableCursorRecord(cursor, record2.data(), (long)record2.size(), k.data(), (long)k.size());
    }
    delete cursor;
    return ok;
}

// The work of the child. Each committed step writes its number to `progress`
// (when given) once its commit has returned; `states`, when given, collects
// the rows after each step.
bool Workload(const std::string& path, int progress, std::vector<Snapshot>* states)
{
    qzdbDatabase* database = openDatabase(path.c_str());
    if (!database) return false;
    auto step = [&](char mark) {
        if (progress >= 0 && write(progress, &mark, 1) != 1) return false;
        if (states) states->push_back(Take(database));
        return true;
    };
    bool ok = true;
    // 1: many rows (new leaves, a new root), deletions and updates.
    for (int i = 100; i < 130 && ok; ++i) ok = Add(database, "t", i, 900);
    ok = ok && Change(database, 7, true, false) && Change(database, 5, false, false) &&
         Change(database, 11, false, true);
    ok = ok && database->commitTransaction() && step('1');
    // 2: a new table, rows in both.
    ok = ok && database->createTable(string("u"));
    for (int i = 0; i < 12 && ok; ++i) ok = Add(database, "u", i, 2000) && Add(database, "t", 200 + i, 100);
    ok = ok && Change(database, 3, true, false);
    ok = ok && database->commitTransaction() && step('2');
    // 3: rows that a rollback takes away again.
    for (int i = 300; i < 320 && ok; ++i) ok = Add(database, "t", i, 1200);
    ok = ok && database->rollbackTransaction() && step('3');
    ok = database->Close() && ok;
    delete database;
    return ok;
}

long gChangesLeft;
bool gTear;

void KillAtChange(qzdbStorageChange change, int fd, uint64_t offset, const void* bytes, uint32_t count)
{
    if (--gChangesLeft > 0) return;
    if (gTear && change == kStorageWrite && count > 1) {
        ssize_t written = pwrite(fd, bytes, count / 2, (off_t)offset);
        (void)written;
    }
    raise(SIGKILL);
}

long gCounted;
std::vector<qzdbStorageChange> gKinds;
void CountChange(qzdbStorageChange kind, int, uint64_t, const void*, uint32_t)
{
    ++gCounted;
    gKinds.push_back(kind);
}

struct CrashFixture {
    // A killed process leaves what the system has of its files whatever the
    // disk does; in memory, waiting for the disk costs nothing.
    ScratchFolder folder{MemoryBackedFolder()};
    std::string path;
    Bytes base;
    std::vector<Snapshot> states;  // 0: before, 1 and 2: after each commit
    long changes = 0;
    std::vector<qzdbStorageChange> kinds;

    CrashFixture() : path(folder / "crash.db")
    {
        qzdbDatabase* database = createDatabase(path.c_str());
        database->createTable(string("t"));
        for (int i = 0; i < 20; ++i) Add(database, "t", i, 700);
        states.push_back(Take(database));
        delete database;
        base = ReadWholeFile(path);
        gCounted = 0;
        gKinds.clear();
        gDatabaseStorageSeam = CountChange;
        EXPECT_TRUE(Workload(path, -1, &states));
        gDatabaseStorageSeam = nullptr;
        changes = gCounted;
        kinds = gKinds;
    }

    void Reset()
    {
        WriteWholeFile(path, base);
        unlink((path + "-journal").c_str());
    }

    // Runs `work` in a child killed at change `at`; the progress marks it
    // wrote.
    std::string RunKilled(long at, bool tear, bool (*work)(const std::string&, int))
    {
        int fds[2];
        if (pipe(fds) != 0) return "pipe";
        fflush(nullptr);
        pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            gChangesLeft = at;
            gTear = tear;
            gDatabaseStorageSeam = KillAtChange;
            work(path, fds[1]);
            _exit(0);
        }
        close(fds[1]);
        std::string marks;
        char c;
        while (read(fds[0], &c, 1) == 1) marks += c;
        close(fds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "at " << at;
        return marks;
    }

    // Opens the file as the next process would and checks what it holds.
    void CheckRecovered(const std::string& marks, long at)
    {
        SCOPED_TRACE(at);
        SCOPED_TRACE(marks);
        qzdbDatabase* database = openDatabase(path.c_str());
        ASSERT_NE(nullptr, database);
        Snapshot rows = Take(database);
        size_t done = marks.empty() ? 0 : (size_t)(marks.back() - '0');
        size_t last = done >= 2 ? 2 : done;
        // A commit whose flag reached the disk holds, even when its process
        // ended before it heard so.
        bool matches = rows == states[last] || (last < 2 && rows == states[last + 1]);
        EXPECT_TRUE(matches) << rows.size() << " rows; expected " << states[last].size();
        // Every row is found by its key too.
        for (const auto& row : rows) {
            TestRow probe;
            probe.Text(1, std::get<1>(row));
            Bytes key = probe.Key(kKeyOnFirst);
            qzdbCursor* cursor = getTableCursor(database, string(std::get<0>(row).c_str()), nullptr, kKeyOnFirst.data(), 1);
            bool found = false;
            EXPECT_TRUE(cursor && cursor->findInsertionPoint(key.data(), (long)key.size(), &found) && found);
            delete cursor;
        }
        EXPECT_TRUE(database->Close());
        delete database;
        EXPECT_NE(0, access((path + "-journal").c_str(), F_OK));
    }
};

bool OpenOnly(const std::string& path, int)
{
    qzdbDatabase* database = openDatabase(path.c_str());
    delete database;
    return true;
}

bool RunWorkload(const std::string& path, int progress) { return Workload(path, progress, nullptr); }

void KillAtEveryChange(bool tear)
{
    CrashFixture f;
    ASSERT_EQ(4u, f.states.size());
    ASSERT_EQ(f.states[2], f.states[3]);
    ASSERT_GT(f.changes, 50);
    // Only a write can be cut in half.
    std::vector<long> points;
    for (long at = 1; at <= f.changes; ++at)
        if (!tear || f.kinds[(size_t)(at - 1)] == kStorageWrite) points.push_back(at);
    CoverWithinBudget("kill points", EvenlySpreadOrder(0, (long)points.size() - 1), kSweepSeconds, 3, [&](long i) {
        const long at = points[(size_t)i];
        f.Reset();
        std::string marks = f.RunKilled(at, tear, RunWorkload);
        f.CheckRecovered(marks, at);
        return !::testing::Test::HasFatalFailure();
    });
}

}  // namespace

TEST(OldDbCrash, KilledBeforeEveryChangeTheFileRecovers) { KillAtEveryChange(false); }

TEST(OldDbCrash, KilledHalfwayThroughEveryWriteTheFileRecovers) { KillAtEveryChange(true); }

TEST(OldDbCrash, KilledWhileRecoveringItRecoversAgain)
{
    CrashFixture f;
    // A process ends in the middle of the first commit, with blocks half
    // overwritten; the next one is killed at each change of its recovery.
    long middle = 0;
    for (long at = f.changes / 4 + 1; at <= f.changes && !middle; ++at) {
        f.Reset();
        std::string marks = f.RunKilled(at, true, RunWorkload);
        Bytes file = ReadWholeFile(f.path);
        if (marks.empty() && file.size() > 64 && Big32(file, 12) == 1 && file != f.base &&
            access((f.path + "-journal").c_str(), F_OK) == 0 && at > f.changes / 4)
            middle = at;
    }
    ASSERT_NE(0, middle);
    f.Reset();
    f.RunKilled(middle, true, RunWorkload);
    Bytes crashed = ReadWholeFile(f.path);
    Bytes journal = ReadWholeFile(f.path + "-journal");
    auto restore = [&]() {
        WriteWholeFile(f.path, crashed);
        WriteWholeFile(f.path + "-journal", journal);
    };
    restore();
    gCounted = 0;
    gDatabaseStorageSeam = CountChange;
    delete openDatabase(f.path.c_str());
    gDatabaseStorageSeam = nullptr;
    long recoveryChanges = gCounted;
    ASSERT_GT(recoveryChanges, 3);
    CoverWithinBudget("kill points of the recovery", EvenlySpreadOrder(1, recoveryChanges), kSweepSeconds, 3,
                      [&](long at) {
                          restore();
                          f.RunKilled(at, true, OpenOnly);
                          f.CheckRecovered("", at);
                          return !HasFatalFailure();
                      });
}
