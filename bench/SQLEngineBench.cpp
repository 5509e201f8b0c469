// Times the database plug-in's engine against SQLite with its defaults on
// the same SQL in one run; both sync their commits to the disk. Every
// statement is handed over as text, as an application does.
//
// Bulk workloads: the rows inserted in one transaction (timed once per
// side), point lookups on an indexed Integer column, 10% range scans, a
// join of two 1,000-row tables, GROUP BY with COUNT and SUM over every row,
// SELECT DISTINCT over about 8,000 values, UPDATE and DELETE of 10% with COMMIT,
// and a count after reopening. Single-row workloads, timed per statement:
// INSERT of one row with its COMMIT, UPDATE of one row followed by a SELECT
// by an indexed key, UPDATE of one row with its COMMIT, and reopening
// followed by one indexed lookup.
//
// Every workload but the first runs `rounds` times on each side, the sides
// taking turns, and the best time counts; what a workload changes is put
// back, untimed, before the next round. Prints each time, the ratio of ours
// to SQLite, and the load of the machine; the results must agree. Given a
// filter, only the workloads whose names hold it run (the first, which
// fills the table, always does).
//
// Then the cold workloads: the first statements after opening the
// database (an UPDATE by the indexed key with its COMMIT, an INSERT with
// its COMMIT, two SELECTs by the key), each round in a new process of its
// own on each side (this program started again), so that no round finds
// what an earlier one loaded; every round counts. A process times its
// opening, statements and closing (wall and processor time), and its peak
// memory is the whole process's, the same program on both sides.
//   build/bench/sqlengine_bench [folder [rows [rounds [filter]]]]
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <ftw.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BestOfRounds.h"
#include "bench/ColdWorkloads.h"
#include "bench/ProgramTiming.h"
#include "dbengine/sql/TovikSQL.h"
#include "dbengine/storage/TovikDatabase.h"
#include "dbengine/storage/TovikTempTable.h"
#include "dbengine/tools/EngineShell.h"

namespace {

int gRows = 100000;
int gRounds = 3;
std::string gFilter;
const int kLookups = 1000;
const int kSingleRows = 20;
const int kDistinctValues = 8000;
const int kRangeScans = 10;
const int kJoinRows = 1000;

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
        // Always in a transaction: nothing to begin.
        if (sql == "BEGIN")
            return;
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
    // Statements that put back what the workload changed, run untimed after
    // it (and committed), so that every round finds the same database.
    std::vector<std::string> restore;
    // The time is shown per repetition of this many (0: the whole).
    int repetitions;
    // Run once per side only.
    bool once;
    // Each round in a new process that opens the database, runs the
    // statements and closes it.
    bool cold;
};

Workload Make(const std::string& name, std::vector<std::string> statements, bool transaction)
{
    Workload workload;
    workload.name = name;
    workload.statements = std::move(statements);
    workload.transaction = transaction;
    workload.reopen = false;
    workload.repetitions = 0;
    workload.once = false;
    workload.cold = false;
    return workload;
}

std::vector<Workload> MakeWorkloads()
{
    std::minstd_rand random;
    const std::vector<int> keys = FillOrder(gRows, random);
    std::vector<Workload> workloads;
    const std::string rows = std::to_string(gRows);
    const int tenth = gRows / 10;

    Workload insert = Make("insert " + rows + " rows, one transaction", {}, true);
    insert.setup = {"CREATE TABLE bench (k integer, g integer, v integer, name varchar)",
                    "CREATE INDEX bench_k ON bench (k)"};
    for (int key : keys)
        insert.statements.push_back(InsertRow(key));
    insert.once = true;
    workloads.push_back(insert);

    // Queries find rows through a sorted lookup of the index's column.
    Workload lookup = Make("point lookup on the index", {}, false);
    for (int i = 0; i < kLookups; ++i)
        lookup.statements.push_back("SELECT k, name FROM bench WHERE k = " + std::to_string(keys[random() % gRows]));
    lookup.repetitions = kLookups;
    workloads.push_back(lookup);

    Workload range = Make("10% range scan", {}, false);
    for (int i = 0; i < kRangeScans; ++i) {
        const int low = (int)(random() % (gRows - tenth));
        range.statements.push_back("SELECT k, name FROM bench WHERE k >= " + std::to_string(low) + " AND k < " +
                                   std::to_string(low + tenth));
    }
    workloads.push_back(range);

    Workload join = Make("1k x 1k join", {"SELECT COUNT(*), SUM(y), SUM(z) FROM ja, jb WHERE ja.x = jb.x"}, false);
    join.setup = {"CREATE TABLE ja (x integer, y integer)", "CREATE TABLE jb (x integer, z integer)"};
    for (int i = 0; i < kJoinRows; ++i) {
        join.setup.push_back("INSERT INTO ja VALUES (" + std::to_string(i % 500) + ", " + std::to_string(i) + ")");
        join.setup.push_back("INSERT INTO jb VALUES (" + std::to_string((i * 7) % 1000) + ", " + std::to_string(i) +
                             ")");
    }
    workloads.push_back(join);

    workloads.push_back(
        Make("GROUP BY with COUNT and SUM", {"SELECT g, COUNT(*), SUM(v) FROM bench GROUP BY g ORDER BY g"}, false));
    workloads.push_back(Make("DISTINCT over about 8,000 values",
                             {"SELECT DISTINCT k / " + std::to_string(std::max(1, gRows / kDistinctValues)) +
                              " FROM bench"},
                             false));

    Workload update = Make("UPDATE 10% and COMMIT", {"UPDATE bench SET v = v + 1 WHERE k < " + std::to_string(tenth)},
                           true);
    update.restore = {"UPDATE bench SET v = v - 1 WHERE k < " + std::to_string(tenth)};
    workloads.push_back(update);

    Workload remove =
        Make("DELETE 10% and COMMIT", {"DELETE FROM bench WHERE k >= " + std::to_string(gRows - tenth)}, true);
    for (int key = gRows - tenth; key < gRows; ++key)
        remove.restore.push_back(InsertRow(key));
    workloads.push_back(remove);

    Workload count = Make("reopen and count", {"SELECT COUNT(*), SUM(v) FROM bench"}, false);
    count.reopen = true;
    workloads.push_back(count);

    // Single rows. Each INSERT takes a key above the table's.
    Workload insertOne = Make("INSERT 1 row + COMMIT", {}, false);
    for (int i = 0; i < kSingleRows; ++i) {
        insertOne.statements.push_back("BEGIN");
        insertOne.statements.push_back(InsertRow(gRows + i));
        insertOne.statements.push_back("COMMIT");
    }
    insertOne.restore = {"DELETE FROM bench WHERE k >= " + rows};
    insertOne.repetitions = kSingleRows;
    workloads.push_back(insertOne);

    Workload updateSelect = Make("UPDATE 1 row, SELECT by the index", {}, true);
    Workload updateOne = Make("UPDATE 1 row + COMMIT", {}, false);
    for (int i = 0; i < kSingleRows; ++i) {
        const std::string changed = std::to_string(keys[random() % gRows]);
        updateSelect.statements.push_back("UPDATE bench SET v = v + 1 WHERE k = " + changed);
        updateSelect.statements.push_back("SELECT k, v, name FROM bench WHERE k = " +
                                          std::to_string(keys[random() % gRows]));
        updateSelect.restore.push_back("UPDATE bench SET v = v - 1 WHERE k = " + changed);
        const std::string other = std::to_string(keys[random() % gRows]);
        updateOne.statements.push_back("BEGIN");
        updateOne.statements.push_back("UPDATE bench SET v = v + 1 WHERE k = " + other);
        updateOne.statements.push_back("COMMIT");
        updateOne.restore.push_back("UPDATE bench SET v = v - 1 WHERE k = " + other);
    }
    updateSelect.repetitions = updateOne.repetitions = kSingleRows;
    workloads.push_back(updateSelect);
    workloads.push_back(updateOne);

    Workload reopen =
        Make("reopen, 1 indexed lookup", {"SELECT k, name FROM bench WHERE k = " + std::to_string(keys[gRows / 2])},
             false);
    reopen.reopen = true;
    // One statement: shown in milliseconds.
    reopen.repetitions = 1;
    workloads.push_back(reopen);

    const ColdWorkloads cold = MakeColdWorkloads(gRows, ChooseColdKeys(keys));
    auto addCold = [&workloads](const std::string& name, const ColdWorkload& shared) {
        Workload workload = Make(name, shared.statements, shared.transaction);
        workload.restore = shared.restore;
        workload.cold = true;
        workloads.push_back(workload);
    };
    addCold("cold: UPDATE 1 row by the key + COMMIT", cold.update);
    addCold("cold: INSERT 1 row + COMMIT", cold.insert);
    addCold("cold: 2 SELECTs by the key", cold.selects);
    return workloads;
}

struct Timing {
    double seconds = 1e9;
    Outcome outcome;
    // Cold workloads: the best processor time, and the largest peak memory
    // of a round's process (MB).
    double processorSeconds = 1e9;
    double peakMB = 0;
};

void RunUntimed(Engine& engine, const std::vector<std::string>& statements, Outcome& outcome)
{
    if (statements.empty())
        return;
    Outcome untimed;
    engine.Begin(untimed);
    for (const std::string& sql : statements)
        engine.Run(sql, untimed);
    engine.Run("COMMIT", untimed);
    if (!untimed.failure.empty() && outcome.failure.empty())
        outcome.failure = "untimed: " + untimed.failure;
}

// Keeps the first round's outcome, or the first failure. Every round finds
// the same database: a round that reads otherwise than the first is a
// failure too.
void KeepOutcome(Outcome& outcome, bool first, Timing& timing)
{
    if (!first && outcome.failure.empty() &&
        (outcome.rows != timing.outcome.rows || outcome.checksum != timing.outcome.checksum))
        outcome.failure = "another result than in the first round";
    if (first || (!outcome.failure.empty() && timing.outcome.failure.empty()))
        timing.outcome = outcome;
}

// Runs the workload once; keeps the time when it is the best so far, and
// the outcome of the first round.
void RunOnce(Engine& engine, const Workload& workload, bool first, Timing& timing)
{
    Outcome outcome;
    const double start = Now();
    if (workload.reopen) {
        engine.Close();
        engine.Open();
    }
    if (workload.transaction)
        engine.Begin(outcome);
    for (const std::string& sql : workload.statements)
        engine.Run(sql, outcome);
    if (workload.transaction)
        engine.Run("COMMIT", outcome);
    const double seconds = Now() - start;
    RunUntimed(engine, workload.restore, outcome);
    timing.seconds = std::min(timing.seconds, seconds);
    KeepOutcome(outcome, first, timing);
}

const char kColdChild[] = "--cold-round";

// The process's peak resident memory in MB, from the system's count for
// this program (a count the process took over from its parent before it
// started this program would not do).
double PeakMemoryMB()
{
    FILE* file = fopen("/proc/self/status", "r");
    if (!file)
        return 0;
    char line[256];
    double kilobytes = 0;
    while (fgets(line, sizeof line, file))
        if (sscanf(line, "VmHWM: %lf kB", &kilobytes) == 1)
            break;
    fclose(file);
    return kilobytes / 1024;
}

// The process of a cold round: opens the side's database, runs the
// statements (as one transaction when asked), closes it, and writes its
// outcome, times and peak memory to standard output: rows, checksum, wall
// and processor seconds, MB, then the failure on a line of its own.
int RunColdRound(int argc, char** argv)
{
    if (argc < 5)
        return 2;
    const int side = atoi(argv[2]);
    const std::string path = argv[3];
    const bool transaction = atoi(argv[4]) != 0;
    std::unique_ptr<Engine> engine;
    if (side == 0)
        engine.reset(new OurEngine(path));
    else
        engine.reset(new SQLiteEngine(path, false));
    Outcome outcome;
    const double start = Now(), processorStart = ProcessorTime();
    engine->Open();
    if (transaction)
        engine->Begin(outcome);
    for (int i = 5; i < argc; ++i)
        engine->Run(argv[i], outcome);
    if (transaction)
        engine->Run("COMMIT", outcome);
    engine->Close();
    const double wall = Now() - start, processor = ProcessorTime() - processorStart;
    printf("%ld %lu %.9f %.9f %.3f\n%s\n", outcome.rows, outcome.checksum, wall, processor, PeakMemoryMB(),
           outcome.failure.c_str());
    return 0;
}

// Runs one round of a cold workload in a new process; keeps the best times,
// the largest peak memory, and the outcome of the first round.
void RunCold(const std::string& path, int side, const Workload& workload, bool first, Timing& timing)
{
    Outcome outcome;
    std::vector<std::string> arguments = {"/proc/self/exe", kColdChild, std::to_string(side), path,
                                          workload.transaction ? "1" : "0"};
    arguments.insert(arguments.end(), workload.statements.begin(), workload.statements.end());
    fflush(stdout);
    ProgramRun run;
    std::string problem;
    double wall = 1e9, processor = 1e9, peak = 0;
    if (!TimeProgram(arguments, false, "", &run, &problem) ||
        sscanf(run.printed.c_str(), "%ld %lu %lf %lf %lf", &outcome.rows, &outcome.checksum, &wall, &processor,
               &peak) != 5) {
        outcome.failure = "the round's process failed" + (problem.empty() ? "" : ": " + problem);
    } else {
        const size_t line = run.printed.find('\n');
        std::string failure = line == std::string::npos ? "" : run.printed.substr(line + 1);
        while (!failure.empty() && failure.back() == '\n')
            failure.pop_back();
        outcome.failure = failure;
    }
    timing.seconds = std::min(timing.seconds, wall);
    timing.processorSeconds = std::min(timing.processorSeconds, processor);
    timing.peakMB = std::max(timing.peakMB, peak);
    KeepOutcome(outcome, first, timing);
}

// Seconds for the whole, milliseconds or microseconds per repetition.
std::string Shown(double seconds, int repetitions)
{
    char text[32];
    if (repetitions == 0)
        snprintf(text, sizeof text, "%.3f s", seconds);
    else if (seconds / repetitions >= 1e-3)
        snprintf(text, sizeof text, "%.2f ms", seconds / repetitions * 1e3);
    else
        snprintf(text, sizeof text, "%.1f us", seconds / repetitions * 1e6);
    return text;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return remove(path);
}

// Prints each workload's times and ratios, the cold ones in a table of
// their own; 1 when a side failed or the two disagree.
int PrintResults(const std::vector<Workload>& workloads, const std::vector<Timing> times[2])
{
    int status = 0;
    // Failures and differing results are said below the workload's line,
    // and its ratios are not printed.
    auto agree = [&status](const Timing& o, const Timing& l, std::string* said) {
        for (const Timing* t : {&o, &l})
            if (!t->outcome.failure.empty())
                *said += std::string("    failed (") + (t == &o ? "ours" : "SQLite") + "): " + t->outcome.failure + "\n";
        if (o.outcome.rows != l.outcome.rows || o.outcome.checksum != l.outcome.checksum)
            *said += "    results differ: " + std::to_string(o.outcome.rows) + " rows against " +
                     std::to_string(l.outcome.rows) + "\n";
        if (!said->empty())
            status = 1;
        return said->empty();
    };
    for (size_t i = 0; i < workloads.size(); ++i) {
        if (workloads[i].cold)
            continue;
        const Timing& o = times[0][i];
        const Timing& l = times[1][i];
        const int repetitions = workloads[i].repetitions;
        std::string said;
        if (agree(o, l, &said))
            printf("| %-36s | %12s | %12s | %7.2f |\n", workloads[i].name.c_str(),
                   Shown(o.seconds, repetitions).c_str(), Shown(l.seconds, repetitions).c_str(), o.seconds / l.seconds);
        else
            printf("| %-36s | %12s | %12s | %7s |\n%s", workloads[i].name.c_str(),
                   Shown(o.seconds, repetitions).c_str(), Shown(l.seconds, repetitions).c_str(), "-", said.c_str());
    }
    bool coldHeader = false;
    for (size_t i = 0; i < workloads.size(); ++i) {
        if (!workloads[i].cold)
            continue;
        if (!coldHeader) {
            printf("\nEach round of a cold workload a new process per side: opening, the statements, closing "
                   "(wall and processor time, best of %d), and the largest peak memory of the whole process\n",
                   gRounds);
            printf("| %-40s | %28s | %28s | %18s |\n", "cold workload", "ours: wall / CPU / peak",
                   "SQLite: wall / CPU / peak", "ratios");
            printf("|%s|%s|%s|%s|\n", std::string(42, '-').c_str(), std::string(30, '-').c_str(),
                   std::string(30, '-').c_str(), std::string(20, '-').c_str());
            coldHeader = true;
        }
        const Timing& o = times[0][i];
        const Timing& l = times[1][i];
        char oursText[64], liteText[64], ratios[64];
        snprintf(oursText, sizeof oursText, "%s / %s / %.0f MB", Shown(o.seconds, 1).c_str(),
                 Shown(o.processorSeconds, 1).c_str(), o.peakMB);
        snprintf(liteText, sizeof liteText, "%s / %s / %.0f MB", Shown(l.seconds, 1).c_str(),
                 Shown(l.processorSeconds, 1).c_str(), l.peakMB);
        std::string said;
        if (agree(o, l, &said))
            snprintf(ratios, sizeof ratios, "%.2f / %.2f / %.2f", o.seconds / l.seconds,
                     o.processorSeconds / l.processorSeconds, o.peakMB / l.peakMB);
        else
            snprintf(ratios, sizeof ratios, "-");
        printf("| %-40s | %28s | %28s | %18s |\n%s", workloads[i].name.c_str(), oursText, liteText, ratios,
               said.c_str());
    }
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && strcmp(argv[1], kColdChild) == 0)
        return RunColdRound(argc, argv);
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
    if (argc > 2)
        gRows = atoi(argv[2]);
    if (argc > 3)
        gRounds = atoi(argv[3]);
    if (argc > 4)
        gFilter = argv[4];
    if (gRows < 10000 || gRounds < 1) {
        fprintf(stderr, "usage: sqlengine_bench [folder [rows, at least 10000 [rounds [filter]]]]\n");
        return 2;
    }
    // Every database lies in a new folder of its own, removed at the end.
    std::string scratch = folder + "/sqlengine_bench-XXXXXX";
    if (!mkdtemp(&scratch[0])) {
        fprintf(stderr, "cannot make a folder in %s\n", folder.c_str());
        return 2;
    }
    std::vector<Workload> workloads = MakeWorkloads();
    for (size_t i = workloads.size(); i-- > 1;)
        if (workloads[i].name.find(gFilter) == std::string::npos)
            workloads.erase(workloads.begin() + (long)i);
    const std::string paths[2] = {scratch + "/ours", scratch + "/defaults.sqlite"};
    OurEngine ours(paths[0]);
    SQLiteEngine lite(paths[1], false);
    Engine* sides[2] = {&ours, &lite};
    const std::string loadBefore = LoadAverage();
    std::vector<Timing> times[2];
    for (Engine* side : sides)
        side->Open();
    bool open = true;
    for (const Workload& workload : workloads) {
        Timing timing[2];
        // A cold round's process opens the database itself: this one has
        // it closed meanwhile, and puts back what a round changed.
        if (workload.cold && open) {
            for (Engine* side : sides)
                side->Close();
            open = false;
        }
        for (int side = 0; side < 2; ++side) {
            Outcome setup;
            RunUntimed(*sides[side], workload.setup, setup);
            timing[side].outcome.failure = setup.failure;
        }
        const int rounds = workload.once ? 1 : gRounds;
        for (int round = 0; round < rounds; ++round)
            for (int turn = 0; turn < 2; ++turn) {
                // Whichever runs first in a round may run slower: they take turns.
                const int side = (turn + round) % 2;
                if (!workload.cold) {
                    RunOnce(*sides[side], workload, round == 0, timing[side]);
                    continue;
                }
                RunCold(paths[side], side, workload, round == 0, timing[side]);
                sides[side]->Open();
                RunUntimed(*sides[side], workload.restore, timing[side].outcome);
                sides[side]->Close();
            }
        for (int side = 0; side < 2; ++side)
            times[side].push_back(timing[side]);
    }
    if (open)
        for (Engine* side : sides)
            side->Close();
    nftw(scratch.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);

    printf("SQLite %s with its defaults, %d rows, best of %d rounds, the sides taking turns\n", sqlite3_libversion(),
           gRows, gRounds);
    printf("load average (1, 5, 15 minutes): %s before, %s after\n", loadBefore.c_str(), LoadAverage().c_str());
    printf("| %-36s | %12s | %12s | %7s |\n", "workload (per statement where shown)", "ours", "SQLite", "ratio");
    printf("|%s|%s|%s|%s|\n", std::string(38, '-').c_str(), std::string(14, '-').c_str(),
           std::string(14, '-').c_str(), std::string(9, '-').c_str());
    return PrintResults(workloads, times);
}
