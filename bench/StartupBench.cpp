// Times an application's start-up, start to exit, against a plain program
// that initialises GTK the way the runtime does (bench/startup/bare_gtk.c):
// the smallest console application, apphost with its image appended
// (bench/startup/console_image.c), which registers its application object,
// prints a line and ends. Beside them: the same application binding a
// member of the class registered last, so that every framework class is
// built and every entry name bound before it runs (what each application
// paid before start-up learned to wait), and a program that does nothing
// but print (what starting any process costs). Each program prints
// "started" and exits 0; a run that does not is reported and no ratio is
// printed.
//
// Each round starts every program once, in an order that rotates from round
// to round, so no side always goes first; each is timed from the spawn to
// the exit (elapsed time, and the processor time and peak memory the kernel
// reports for the child). Printed per program: the best and the median of
// the rounds, peak memory as a median, and the ratios to the plain GTK
// program. Started by the kernel ("native": natively, or through a
// binfmt_misc registration of qemu-i386, as the heading says), and through
// qemu-i386 (-L /) started by the benchmark, in turn where both work.
//
//   startup_bench [rounds [native|emulated|both]]   (default 21 rounds, both)
//
// Needs an X display (xvfb-run -a build/bench/startup_bench).
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "bench/ProgramTiming.h"

namespace {

struct Program {
    const char* name;
    const char* path;
};

const Program kPrograms[] = {
    {"plain GTK program", QZ_STARTUP_BARE_GTK},
    {"console application", QZ_STARTUP_CONSOLE},
    {"  ... reaching every class", QZ_STARTUP_EVERY_CLASS},
    {"empty program", QZ_STARTUP_EMPTY},
};
const int kProgramCount = sizeof kPrograms / sizeof kPrograms[0];
const int kFloor = 0;  // the program the ratios divide by

// Runs the program once; false, with what went wrong, when it did not exit
// 0 or printed something else than "started".
bool RunOnce(const Program& program, bool emulated, ProgramRun* run, std::string* problem)
{
    if (!TimeProgram({program.path}, emulated, "", run, problem)) return false;
    if (run->printed != "started\n") {
        *problem = "printed \"" + run->printed + "\" instead of \"started\"";
        return false;
    }
    return true;
}

// False when a run failed (reported).
bool Measure(bool emulated, int rounds)
{
    printf("\n%s, %d rounds:\n", RunLabel(emulated).c_str(), rounds);
    std::vector<ProgramRun> runs[kProgramCount];
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < kProgramCount; ++turn) {
            const int which = (turn + round) % kProgramCount;
            ProgramRun run;
            std::string problem;
            if (!RunOnce(kPrograms[which], emulated, &run, &problem)) {
                printf("  %s (%s): %s\n", kPrograms[which].name, kPrograms[which].path, problem.c_str());
                return false;
            }
            runs[which].push_back(run);
        }
    }
    std::vector<double> elapsed[kProgramCount], processor[kProgramCount], peak[kProgramCount];
    for (int p = 0; p < kProgramCount; ++p) {
        for (const ProgramRun& run : runs[p]) {
            elapsed[p].push_back(run.elapsed);
            processor[p].push_back(run.processor);
            peak[p].push_back(run.peakMiB);
        }
    }
    printf("  %-28s %21s %21s %12s   %s\n", "", "elapsed best / median", "processor best / med.", "peak memory",
           "ratios to the plain GTK program (elapsed, processor: best / median; memory)");
    for (int p = 0; p < kProgramCount; ++p) {
        printf("  %-28s %8.1f / %6.1f ms %8.1f / %6.1f ms %8.1f MiB", kPrograms[p].name, Best(elapsed[p]) * 1e3,
               Median(elapsed[p]) * 1e3, Best(processor[p]) * 1e3, Median(processor[p]) * 1e3, Median(peak[p]));
        if (p != kFloor) {
            printf("   %.2f / %.2f, %.2f / %.2f; %.2f", Best(elapsed[p]) / Best(elapsed[kFloor]),
                   Median(elapsed[p]) / Median(elapsed[kFloor]), Best(processor[p]) / Best(processor[kFloor]),
                   Median(processor[p]) / Median(processor[kFloor]), Median(peak[p]) / Median(peak[kFloor]));
        }
        printf("\n");
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? atoi(argv[1]) : 21;
    const std::string mode = argc > 2 ? argv[2] : "both";
    if (rounds < 1 || (mode != "native" && mode != "emulated" && mode != "both")) {
        fprintf(stderr, "usage: startup_bench [rounds [native|emulated|both]]\n");
        return 2;
    }
    if (!getenv("DISPLAY")) {
        fprintf(stderr, "startup_bench: needs an X display (xvfb-run -a build/bench/startup_bench)\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    printf("load average (1, 5, 15 minutes): %s\n", LoadAverage().c_str());
    bool ok = true;
    if (mode != "emulated") {
        if (KernelStarts(kPrograms[kFloor].path))
            ok = Measure(false, rounds) && ok;
        else
            printf("\nnatively: the kernel does not start 32-bit programs here\n");
    }
    if (mode != "native") {
        if (Qemu())
            ok = Measure(true, rounds) && ok;
        else
            printf("\nthrough qemu-i386: qemu-i386 is not on the PATH\n");
    }
    return ok ? 0 : 1;
}
