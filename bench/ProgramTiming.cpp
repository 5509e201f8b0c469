/*
 * Starts programs as child processes, natively or through qemu-i386, and measures one run from
 * spawn to exit. TimeProgram and RunQuietly both go through Start, which spawns, drains the pipe,
 * reaps the child and then judges its status; a null `run` is what separates the quiet form.
 * KernelStarts spawns on its own because it asks only whether the exec was accepted. RunLabel and
 * LoadAverage describe the conditions of a measurement, while Best and Median reduce the figures
 * of several rounds.
 */
#include "bench/ProgramTiming.h"

#include "bench/BestOfRounds.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

extern char** environ;

const char* Qemu()
{
    static std::string found;
    // Only a successful search is kept, so a failed one is repeated on the next call. Once set,
    // the string never changes, which keeps the returned pointer valid.
    if (found.empty()) {
        const char* path = getenv("PATH");
        std::string dirs = path ? path : "/usr/bin:/bin";
        // With "/a:/b", start goes 0, 3, 6 and the loop ends, as 6 is past the size 5.
        for (size_t start = 0; start <= dirs.size();) {
            size_t end = dirs.find(':', start);
            if (end == std::string::npos) end = dirs.size();
            const std::string candidate = dirs.substr(start, end - start) + "/qemu-i386";
            if (access(candidate.c_str(), X_OK) == 0) {
                found = candidate;
                break;
            }
            start = end + 1;
        }
    }
    return found.empty() ? nullptr : found.c_str();
}

namespace {

double Seconds(const timeval& t) { return t.tv_sec + t.tv_usec * 1e-6; }

// Runs the program; with `run`, times it and keeps what it prints, else
// sends that to /dev/null.
bool Start(const std::vector<std::string>& words, bool emulated, const std::string& input, ProgramRun* run,
           std::string* problem)
{
    std::vector<const char*> argv;
    if (emulated) {
        // -0: the program sees its own path as argv[0], as a started
        // program does (apphost reads its image from that file).
        argv = {Qemu(), "-L", "/", "-0", words[0].c_str()};
    }
    // The pointers borrow from `words`, which must outlive the spawn. Emulated, {"/a/x", "-v"}
    // becomes qemu-i386 -L / -0 /a/x /a/x -v: the path once as argv[0], once as the file to load.
    for (const std::string& word : words) argv.push_back(word.c_str());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) {
        *problem = strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Without an input file the child inherits this process's standard input.
    if (!input.empty()) posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    if (run)
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    const double start = Now();
    pid_t child = 0;
    const int failed = posix_spawn(&child, argv[0], &actions, nullptr, const_cast<char**>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must go before the read loop, or read would never report the end of
    // the output.
    close(out[1]);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (failed) {
        close(out[0]);
        *problem = std::string("cannot start: ") + strerror(failed);
        return false;
    }
    std::string printed;
    std::vector<char> buffer(65536);
    // Draining comes before waiting: a child that fills the pipe would block and never exit. In a
    // quiet run the end comes at once and wait4 does the waiting.
    for (ssize_t n; (n = read(out[0], buffer.data(), buffer.size())) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        printed.append(buffer.data(), (size_t)n);
    }
    close(out[0]);
    int status = 0;
    rusage usage;
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    // Filled in before the status is judged, so a program that exits with 3 still leaves its
    // figures and output.
    if (run) {
        run->elapsed = Now() - start;
        run->processor = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
        // Linux gives ru_maxrss in KiB: 2048 becomes 2.0.
        run->peakMiB = usage.ru_maxrss / 1024.0;
        run->printed = printed;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        char text[64];
        snprintf(text, sizeof text, WIFEXITED(status) ? "exit status %d" : "killed by signal %d",
                 WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
        *problem = text;
        return false;
    }
    return true;
}

}  // namespace

bool TimeProgram(const std::vector<std::string>& words, bool emulated, const std::string& input, ProgramRun* run,
                 std::string* problem)
{
    return Start(words, emulated, input, run, problem);
}

bool RunQuietly(const std::vector<std::string>& words, bool emulated, std::string* problem)
{
    return Start(words, emulated, "", nullptr, problem);
}

bool KernelStarts(const std::string& program)
{
    pid_t child = 0;
    const char* argv[] = {program.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int failed = posix_spawn(&child, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Of the spawn errors, only ENOEXEC counts as a refusal.
    if (failed) return failed != ENOEXEC;
    int status;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // posix_spawn reports a refused exec as the child's status 127.
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}

std::string RunLabel(bool emulated)
{
    if (emulated) return "through qemu-i386 -L /";
    ProgramRun run;
    std::string problem;
    std::string how = TimeProgram({QZ_RUN32, "--how"}, false, "", &run, &problem) ? run.printed : "";
    while (!how.empty() && how.back() == '\n') how.pop_back();
    return "started by the kernel (" + (how.empty() ? "tools/run32 --how: " + problem : how) + ")";
}

// Needs at least one value, as does Median.
double Best(std::vector<double> values) { return *std::min_element(values.begin(), values.end()); }

double Median(std::vector<double> values)
{
    // Sorts its own copy, so the caller's order stays. {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string LoadAverage()
{
    FILE* file = fopen("/proc/loadavg", "r");
    char text[64] = "?";
    if (file) {
        if (!fgets(text, sizeof text, file)) text[0] = 0;
        fclose(file);
    }
    std::string load(text);
    // Cuts at the third space: "0.10 0.20 0.30 1/99 7" becomes "0.10 0.20 0.30". With no space,
    // npos + 1 wraps to 0 and the whole text is kept.
    return load.substr(0, load.find(' ', load.find(' ', load.find(' ') + 1) + 1));
}
