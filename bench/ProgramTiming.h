// What the benchmarks that time whole programs, start to exit, share: a
// program started natively or through qemu-i386 (-L /), what it printed,
// and the elapsed time, processor time and peak memory of its process; the
// best and the median of several rounds.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
    double elapsed;    // seconds, from the spawn to the exit
    double processor;  // seconds, user and system, as the kernel counts them
    double peakMiB;    // the largest resident size
    std::string printed;
};

// qemu-i386 found on the PATH, or null.
const char* Qemu();

// Starts `argv` (argv[0] a path), through the emulator when asked, with
// `input` (a file, or none when empty) as its standard input; reads what it
// prints and waits for it. False, with what went wrong, when it could not
// start or did not exit 0.
bool TimeProgram(const std::vector<std::string>& argv, bool emulated, const std::string& input, ProgramRun* run,
                 std::string* problem);

// The same, what it prints thrown away and nothing timed: work a benchmark
// does before it measures, which must not make this process grow (the
// kernel counts the peak memory of a program started from a process from
// that process's own peak).
bool RunQuietly(const std::vector<std::string>& argv, bool emulated, std::string* problem);

// Whether the kernel starts the 32-bit program itself (natively, or through
// a registration of its own), or refuses it.
bool KernelStarts(const std::string& program);

// What the figures of a run were measured under, for its heading: "through
// qemu-i386 -L /" when the benchmark starts the emulator, else started by
// the kernel, as tools/run32 --how tells it (natively, or through a
// binfmt_misc registration of qemu-i386, which emulates them all the same).
std::string RunLabel(bool emulated);

// The system's load average over 1, 5 and 15 minutes, as "a b c" ("?"
// where it cannot be read): the benchmarks print it beside their figures.
std::string LoadAverage();

double Best(std::vector<double> values);
double Median(std::vector<double> values);
