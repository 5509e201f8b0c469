// Times the database plug-in's engine against SQLite on the same SQL in one
// run: SQLite once with its defaults and once with the journal and syncing
// off. Every statement is handed over as text, as an application does.
// Workloads: 100,000 rows inserted in one transaction, point lookups on an
// indexed Integer column, 10% range scans, a join of two 1,000-row tables,
// GROUP BY with COUNT and SUM over every row, UPDATE and DELETE of 10% with
// COMMIT, and a count after reopening. Prints each time and the ratio of
// ours to each SQLite setting; the results of every workload must agree.
//   build/bench/sqlengine_bench [folder [rows]]
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <ftw.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dbengine/sql/TovikSQL.h"
#include "dbengine/storage/TovikDatabase.h"
#include "dbengine/storage/TovikTempTable.h"
#include "dbengine/tools/EngineShell.h"

namespace {

int gRows = 100000;
const int kLookups = 1000;
const int kRangeScans = 10;
const int kJoinRows = 1000;

double Now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

// What a workload's statements gave: rows read and a checksum of their
// texts, equal on every engine when they agree. Rows are summed without
// regard to their order (a range scan may come in index order or table
// order).
struct Outcome {
    long rows = 0;
    unsigned long checksum = 0;
    std::string failure;

    void AddRow(const std::vector<std::string>& values)
    {
        unsigned long hash = 5381;
        for (const std::string& value : values) {
            for (unsigned char c : value)
                hash = hash * 33 + c;
            hash = hash * 131 + 7;
        }
        ++rows;
        checksum += hash;
    }
};

class Engine {
public:
    virtual ~Engine() {}
    virtual const char* Name() const = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
    // Runs one statement, adding any result rows to the outcome.
    virtual void Run(const std::string& sql, Outcome& outcome) = 0;
    // Starts a transaction where the engine needs one said (ours is always
    // in one).
    virtual void Begin(Outcome&) {}
};

class OurEngine : public Engine {
public:
    explicit OurEngine(const std::string& path) : mPath(path) {}
    const char* Name() const override { return "ours"; }
    void Open() override
    {
        std::string error;
        mDatabase = OpenShellDatabase(mPath, true, &error);
        if (!mDatabase) {
            fprintf(stderr, "cannot open %s: %s\n", mPath.c_str(), error.c_str());
            exit(1);
        }
    }
    void Close() override { mDatabase.reset(); }
    void Run(const std::string& sql, Outcome& outcome) override
    {
        TovikStatus status;
        if (sql.compare(0, 6, "SELECT") == 0) {
            std::unique_ptr<TovikTempTable> result(TovikSQLQuery(string(sql.c_str()), *mDatabase, &status));
            if (result)
                for (const std::vector<std::string>& values : ShellResultRows(*result))
                    outcome.AddRow(values);
        } else {
            TovikSQLExecute(string(sql.c_str()), *mDatabase, &status);
        }
        if (!IsShellSuccess(status) && outcome.failure.empty())
            outcome.failure = sql.substr(0, 60) + ": " + ShellStatusText(status);
    }

private:
    std::string mPath;
    std::unique_ptr<TovikDatabase> mDatabase;
};

class SQLiteEngine : public Engine {
public:
    SQLiteEngine(const std::string& path, bool journalOff) : mPath(path), mJournalOff(journalOff) {}
    const char* Name() const override { return mJournalOff ? "SQLite, journal off" : "SQLite"; }
    void Open() override
    {
        if (sqlite3_open(mPath.c_str(), &mDatabase) != SQLITE_OK) {
            fprintf(stderr, "cannot open %s\n", mPath.c_str());
            exit(1);
        }
        if (mJournalOff) {
            Outcome ignored;
            Run("PRAGMA journal_mode=OFF", ignored);
            Run("PRAGMA synchronous=OFF", ignored);
        }
    }
    void Close() override
    {
        sqlite3_close(mDatabase);
        mDatabase = nullptr;
    }
    void Begin(Outcome& outcome) override { Run("BEGIN", outcome); }
    void Run(const std::string& sql, Outcome& outcome) override
    {
        sqlite3_stmt* statement = nullptr;
        int step = sqlite3_prepare_v2(mDatabase, sql.c_str(), -1, &statement, nullptr);
        if (step == SQLITE_OK) {
            const bool rows = sql.compare(0, 6, "SELECT") == 0;
            while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
                if (!rows)
                    continue;
                std::vector<std::string> row;
                for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                    const unsigned char* text = sqlite3_column_text(statement, i);
                    row.push_back(text ? (const char*)text : "NULL");
                }
                outcome.AddRow(row);
            }
            sqlite3_finalize(statement);
        }
        if (step != SQLITE_DONE && outcome.failure.empty())
            outcome.failure = sql.substr(0, 60) + ": " + sqlite3_errmsg(mDatabase);
    }

private:
    std::string mPath;
    bool mJournalOff;
    sqlite3* mDatabase = nullptr;
};

struct Workload {
    std::string name;
    // Statements run before the clock starts (and committed).
    std::vector<std::string> setup;
    std::vector<std::string> statements;
    // The statements form one transaction ended by COMMIT.
    bool transaction;
    // The database is closed and opened again first, inside the timing.
    bool reopen;
    // Why this engine is slower here by the way its SQL is specified, shown
    // beside the figures.
    const char* note;
};

// Appends a workload of one statement.
void Add(std::vector<Workload>& workloads, const char* name, const std::string& sql, bool transaction, bool reopen)
{
    Workload workload;
    workload.name = name;
    workload.statements.push_back(sql);
    workload.transaction = transaction;
    workload.reopen = reopen;
    workload.note = nullptr;
    workloads.push_back(workload);
}

std::vector<Workload> MakeWorkloads()
{
    std::vector<int> keys(gRows);
    for (int i = 0; i < gRows; ++i)
        keys[i] = i;
    std::minstd_rand random(20261215);
    std::shuffle(keys.begin(), keys.end(), random);
    std::vector<Workload> workloads;
    const std::string rows = std::to_string(gRows);
    const int tenth = gRows / 10;

    Workload insert = {"insert " + rows + " rows, one transaction",
                       {"CREATE TABLE bench (k integer, g integer, v integer, name varchar)",
                        "CREATE INDEX bench_k ON bench (k)"},
                       {},
                       true,
                       false,
                       nullptr};
    for (int key : keys) {
        char text[128];
        snprintf(text, sizeof(text), "INSERT INTO bench VALUES (%d, %d, %d, 'name-%07d')", key, key % 100,
                 key % 1000, key);
        insert.statements.push_back(text);
    }
    workloads.push_back(insert);

    // Queries find rows through a sorted lookup of the index's column.
    Workload lookup = {"point lookup on the index", {}, {}, false, false, nullptr};
    for (int i = 0; i < kLookups; ++i)
        lookup.statements.push_back("SELECT k, name FROM bench WHERE k = " + std::to_string(keys[random() % gRows]));
    workloads.push_back(lookup);

    Workload range = {"10% range scan", {}, {}, false, false, nullptr};
    for (int i = 0; i < kRangeScans; ++i) {
        const int low = (int)(random() % (gRows - tenth));
        range.statements.push_back("SELECT k, name FROM bench WHERE k >= " + std::to_string(low) + " AND k < " +
                                   std::to_string(low + tenth));
    }
    workloads.push_back(range);

    Workload join = {"1k x 1k join",
                     {"CREATE TABLE ja (x integer, y integer)", "CREATE TABLE jb (x integer, z integer)"},
                     {"SELECT COUNT(*), SUM(y), SUM(z) FROM ja, jb WHERE ja.x = jb.x"},
                     false,
                     false,
                     nullptr};
    for (int i = 0; i < kJoinRows; ++i) {
        join.setup.push_back("INSERT INTO ja VALUES (" + std::to_string(i % 500) + ", " + std::to_string(i) + ")");
        join.setup.push_back("INSERT INTO jb VALUES (" + std::to_string((i * 7) % 1000) + ", " + std::to_string(i) +
                             ")");
    }
    workloads.push_back(join);

    Add(workloads, "GROUP BY with COUNT and SUM", "SELECT g, COUNT(*), SUM(v) FROM bench GROUP BY g ORDER BY g",
        false, false);
    workloads.back().note = "sorts a text key per row, rereads rows by group";
    Add(workloads, "UPDATE 10% and COMMIT", "UPDATE bench SET v = v + 1 WHERE k < " + std::to_string(tenth), true,
        false);
    Add(workloads, "DELETE 10% and COMMIT", "DELETE FROM bench WHERE k >= " + std::to_string(gRows - tenth), true,
        false);
    workloads.back().note = "a changed index file is written whole";
    Add(workloads, "reopen and count", "SELECT COUNT(*), SUM(v) FROM bench", false, true);
    workloads.back().note = "an index file is read whole at opening";
    return workloads;
}

struct Timing {
    double seconds = 0;
    Outcome outcome;
};

std::vector<Timing> RunAll(Engine& engine, const std::vector<Workload>& workloads)
{
    std::vector<Timing> timings;
    engine.Open();
    for (const Workload& workload : workloads) {
        Timing timing;
        if (!workload.setup.empty()) {
            Outcome setup;
            engine.Begin(setup);
            for (const std::string& sql : workload.setup)
                engine.Run(sql, setup);
            engine.Run("COMMIT", setup);
            if (!setup.failure.empty())
                timing.outcome.failure = "setup: " + setup.failure;
        }
        const double start = Now();
        if (workload.reopen) {
            engine.Close();
            engine.Open();
        }
        if (workload.transaction)
            engine.Begin(timing.outcome);
        for (const std::string& sql : workload.statements)
            engine.Run(sql, timing.outcome);
        if (workload.transaction)
            engine.Run("COMMIT", timing.outcome);
        timing.seconds = Now() - start;
        timings.push_back(timing);
    }
    engine.Close();
    return timings;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return remove(path);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
    if (argc > 2)
        gRows = atoi(argv[2]);
    if (gRows < 1000) {
        fprintf(stderr, "usage: sqlengine_bench [folder [rows, at least 1000]]\n");
        return 2;
    }
    // Every database lies in a new folder of its own, removed at the end.
    std::string scratch = folder + "/sqlengine_bench-XXXXXX";
    if (!mkdtemp(&scratch[0])) {
        fprintf(stderr, "cannot make a folder in %s\n", folder.c_str());
        return 2;
    }
    const std::vector<Workload> workloads = MakeWorkloads();
    OurEngine ours(scratch + "/ours");
    SQLiteEngine lite(scratch + "/defaults.sqlite", false);
    SQLiteEngine liteOff(scratch + "/journal-off.sqlite", true);
    const std::vector<Timing> oursTimes = RunAll(ours, workloads);
    const std::vector<Timing> liteTimes = RunAll(lite, workloads);
    const std::vector<Timing> offTimes = RunAll(liteOff, workloads);
    nftw(scratch.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);

    printf("SQLite %s, %d rows\n", sqlite3_libversion(), gRows);
    printf("%-32s %9s %9s %9s %9s %9s\n", "", "ours (s)", "SQLite", "no journ.", "ratio", "ratio/off");
    int status = 0;
    for (size_t i = 0; i < workloads.size(); ++i) {
        const Timing& o = oursTimes[i];
        const Timing& l = liteTimes[i];
        const Timing& f = offTimes[i];
        printf("%-32s %9.3f %9.3f %9.3f %9.2f %9.2f%s%s\n", workloads[i].name.c_str(), o.seconds, l.seconds, f.seconds,
               o.seconds / l.seconds, o.seconds / f.seconds, workloads[i].note ? "  " : "",
               workloads[i].note ? workloads[i].note : "");
        for (const Timing* t : {&o, &l, &f})
            if (!t->outcome.failure.empty()) {
                printf("    failed (%s): %s\n", t == &o ? "ours" : "SQLite", t->outcome.failure.c_str());
                status = 1;
            }
        if (o.outcome.rows != l.outcome.rows || o.outcome.checksum != l.outcome.checksum ||
            l.outcome.rows != f.outcome.rows || l.outcome.checksum != f.outcome.checksum) {
            printf("    results differ: %ld rows against %ld\n", o.outcome.rows, l.outcome.rows);
            status = 1;
        }
    }
    return status;
}
