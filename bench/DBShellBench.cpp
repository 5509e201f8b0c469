// Times the engine shell, dbshell, as a person or a script runs it: the
// whole process, from the start to the exit, for the first statements
// after opening a database of many rows (an UPDATE by the indexed key with
// its COMMIT, an INSERT with its COMMIT, two SELECTs by the key, and
// nothing at all), against a program doing the same through SQLite with
// its defaults (bench/dbshell/sqlite_shell.c: the same command line, input,
// transactions and output). Both sync their commits.
//
// Both databases are filled by their own program from one SQL file (a table
// of four columns with an index on the key, rows inserted in a shuffled
// order, one transaction). Each round runs every workload once on each
// side, the sides taking turns; what a workload changed is put back,
// untimed, before the next run. What the two printed must be the same, in
// every round. Printed per workload and side: elapsed and processor time
// (best and median of the rounds) and peak memory (the largest), the
// ratios ours / SQLite. Started by the kernel ("native": natively, or
// through a binfmt_misc registration of qemu-i386, as the heading says),
// and through qemu-i386 (-L /) started by the benchmark, in turn where both
// work.
//
//   dbshell_bench [folder [rows [rounds [native|emulated|both]]]]
//   (default /tmp, 1000000 rows, 5 rounds, both)
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/ColdWorkloads.h"
#include "bench/ProgramTiming.h"

namespace {

struct Side {
    const char* name;
    const char* program;
    std::string database;
};

struct Workload {
    std::string name;
    std::string sql;
    std::string restore;  // puts back what `sql` changed, untimed
};

// The shell's text of `statements`: each ended by ";\n", then a COMMIT
// when they are to be committed.
std::string ShellText(const std::vector<std::string>& statements, bool commit)
{
    std::string text;
    for (const std::string& statement : statements) text += statement + ";\n";
    if (commit) text += "COMMIT;\n";
    return text;
}

bool WriteFile(const std::string& path, const std::string& text)
{
    FILE* file = fopen(path.c_str(), "w");
    if (!file) return false;
    const bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
    return fclose(file) == 0 && written;
}

// Writes the SQL that fills a database with `rows` rows, inserted in the
// shuffled order sqlengine_bench uses, to `fillPath`, and the keys the
// cold workloads touch to `keysPath`.
bool WriteFill(int rows, const std::string& fillPath, const std::string& keysPath)
{
    const std::vector<int> keys = FillOrder(rows);
    FILE* fill = fopen(fillPath.c_str(), "w");
    if (!fill) return false;
    fputs("CREATE TABLE bench (k integer, g integer, v integer, name varchar);\n"
          "CREATE INDEX bench_k ON bench (k);\n",
          fill);
    for (int key : keys) fputs((InsertRow(key) + ";\n").c_str(), fill);
    fputs("COMMIT;\n", fill);
    const bool written = !ferror(fill);
    if (fclose(fill) != 0 || !written) return false;
    const ColdKeys chosen = ChooseColdKeys(keys);
    char text[64];
    snprintf(text, sizeof text, "%d %d %d\n", chosen.updated, chosen.selected[0], chosen.selected[1]);
    return WriteFile(keysPath, text);
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

// Runs `sql` (a file) through the side's program, untimed; false, said,
// when it failed.
bool RunUntimed(const Side& side, const std::string& sql, bool emulated)
{
    std::string problem;
    if (RunQuietly({side.program, side.database, sql}, emulated, &problem)) return true;
    fprintf(stderr, "%s on %s: %s\n", side.name, sql.c_str(), problem.c_str());
    return false;
}

struct Results {
    std::vector<double> elapsed, processor;
    double peakMiB = 0;
    std::string printed;
};

// False when a run failed or the sides disagreed (reported).
bool Measure(Side sides[2], const std::vector<Workload>& workloads, const std::string& scratch, int rounds,
             bool emulated)
{
    printf("\n%s, %d rounds:\n", RunLabel(emulated).c_str(), rounds);
    std::vector<Results> results[2];
    results[0].resize(workloads.size());
    results[1].resize(workloads.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t w = 0; w < workloads.size(); ++w) {
            const std::string sql = scratch + "/workload.sql", restore = scratch + "/restore.sql";
            if (!WriteFile(sql, workloads[w].sql) || !WriteFile(restore, workloads[w].restore)) return false;
            for (int turn = 0; turn < 2; ++turn) {
                // Whichever runs first may run slower: they take turns.
                const int s = (turn + round + (int)w) % 2;
                ProgramRun run;
                std::string problem;
                if (!TimeProgram({sides[s].program, sides[s].database, sql}, emulated, "", &run, &problem)) {
                    printf("  %s, %s: %s\n%s", workloads[w].name.c_str(), sides[s].name, problem.c_str(),
                           run.printed.c_str());
                    return false;
                }
                Results& r = results[s][w];
                if (round == 0) r.printed = run.printed;
                if (run.printed != r.printed || run.printed != results[1 - s][w].printed) {
                    if (round > 0 || turn > 0) {
                        printf("  %s: %s printed\n%sinstead of\n%s", workloads[w].name.c_str(), sides[s].name,
                               run.printed.c_str(), results[1 - s][w].printed.c_str());
                        return false;
                    }
                }
                r.elapsed.push_back(run.elapsed);
                r.processor.push_back(run.processor);
                r.peakMiB = std::max(r.peakMiB, run.peakMiB);
                if (!workloads[w].restore.empty() && !RunUntimed(sides[s], restore, emulated)) return false;
            }
        }
    }
    printf("  %-32s %-9s %19s %19s %9s   %s\n", "", "", "elapsed best / med.", "processor best / med.", "peak",
           "ours / SQLite: elapsed, processor (best / median); memory");
    for (size_t w = 0; w < workloads.size(); ++w) {
        for (int s = 0; s < 2; ++s) {
            const Results& r = results[s][w];
            printf("  %-32s %-9s %7.1f / %7.1f ms %7.1f / %7.1f ms %5.1f MiB", s ? "" : workloads[w].name.c_str(),
                   sides[s].name, Best(r.elapsed) * 1e3, Median(r.elapsed) * 1e3, Best(r.processor) * 1e3,
                   Median(r.processor) * 1e3, r.peakMiB);
            if (s == 1) {
                const Results& o = results[0][w];
                printf("   %.2f / %.2f, %.2f / %.2f; %.2f", Best(o.elapsed) / Best(r.elapsed),
                       Median(o.elapsed) / Median(r.elapsed), Best(o.processor) / Best(r.processor),
                       Median(o.processor) / Median(r.processor), o.peakMiB / r.peakMiB);
            }
            printf("\n");
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
    const int rows = argc > 2 ? atoi(argv[2]) : 1000000;
    const int rounds = argc > 3 ? atoi(argv[3]) : 5;
    const std::string mode = argc > 4 ? argv[4] : "both";
    if (rows < 1000 || rounds < 1 || (mode != "native" && mode != "emulated" && mode != "both")) {
        fprintf(stderr, "usage: dbshell_bench [folder [rows, at least 1000 [rounds [native|emulated|both]]]]\n");
        return 2;
    }
    std::string scratch = folder + "/dbshell_bench-XXXXXX";
    if (!mkdtemp(&scratch[0])) {
        fprintf(stderr, "cannot make a folder in %s\n", folder.c_str());
        return 2;
    }
    Side sides[2] = {{"dbshell", QZ_DBSHELL, scratch + "/ours"}, {"SQLite", QZ_SQLITE_SHELL, scratch + "/lite.sqlite"}};
    // The programs fill their databases the fastest way they start here.
    const bool fillNatively = KernelStarts(QZ_SQLITE_SHELL);
    if (!fillNatively && !Qemu()) {
        fprintf(stderr, "dbshell_bench: the kernel does not start 32-bit programs and qemu-i386 is not on the PATH\n");
        return 2;
    }

    // The SQL that fills the databases, and the keys the workloads use, are
    // made by a child process: the kernel counts the peak memory of a
    // program this one starts from this process's own peak.
    const std::string fillPath = scratch + "/fill.sql", keysPath = scratch + "/keys";
    const pid_t writer = fork();
    if (writer == 0) _exit(WriteFill(rows, fillPath, keysPath) ? 0 : 1);
    int status = 0;
    ColdKeys chosen = {0, {0, 0}};
    bool ok = writer > 0 && waitpid(writer, &status, 0) == writer && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (FILE* keys = fopen(keysPath.c_str(), "r")) {
        ok = ok && fscanf(keys, "%d %d %d", &chosen.updated, &chosen.selected[0], &chosen.selected[1]) == 3;
        fclose(keys);
    }
    if (!ok) fprintf(stderr, "dbshell_bench: cannot write the SQL that fills the databases\n");
    // A folder database for ours (made by --new-folder; the option is not
    // given again).
    printf("filling both databases with %d rows\n", rows);
    fflush(stdout);
    {
        std::string problem;
        ok = ok && RunQuietly({QZ_DBSHELL, "--new-folder", sides[0].database, fillPath}, !fillNatively, &problem);
        if (!problem.empty()) fprintf(stderr, "dbshell filling: %s\n", problem.c_str());
        ok = ok && RunUntimed(sides[1], fillPath, !fillNatively);
    }
    remove(fillPath.c_str());

    const ColdWorkloads cold = MakeColdWorkloads(rows, chosen);
    auto shell = [](const std::string& name, const ColdWorkload& shared) {
        return Workload{name, ShellText(shared.statements, shared.transaction),
                        ShellText(shared.restore, !shared.restore.empty())};
    };
    const std::vector<Workload> workloads = {
        shell("open + UPDATE by key + COMMIT", cold.update),
        shell("open + INSERT + COMMIT", cold.insert),
        shell("open + 2 SELECTs by key", cold.selects),
        {"open, nothing else", "", ""},
    };
    printf("load average (1, 5, 15 minutes): %s\n", LoadAverage().c_str());
    if (ok && (mode != "emulated")) {
        if (fillNatively)
            ok = Measure(sides, workloads, scratch, rounds, false);
        else
            printf("\nnatively: the kernel does not start 32-bit programs here\n");
    }
    if (ok && mode != "native") {
        if (Qemu())
            ok = Measure(sides, workloads, scratch, rounds, true);
        else
            printf("\nthrough qemu-i386: qemu-i386 is not on the PATH\n");
    }
    nftw(scratch.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    return ok ? 0 : 1;
}
