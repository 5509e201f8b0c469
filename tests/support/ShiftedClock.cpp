#include "support/ShiftedClock.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

const int64_t kNanosecondsPerSecond = 1000000000;

int OutcomeOf(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return kShiftedClockFailed;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : kShiftedClockFailed;
}

// Moves the monotonic clock of the time namespace that this process's next
// children enter, so that it reads `milliseconds` now.
bool OffsetChildrensClock(int64_t milliseconds)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t offset =
        milliseconds * 1000000 - ((int64_t)now.tv_sec * kNanosecondsPerSecond + (int64_t)now.tv_nsec);
    // The kernel takes whole seconds and a non-negative rest.
    int64_t seconds = offset / kNanosecondsPerSecond;
    int64_t nanoseconds = offset % kNanosecondsPerSecond;
    if (nanoseconds < 0) {
        nanoseconds += kNanosecondsPerSecond;
        --seconds;
    }
    char line[80];
    const int length = snprintf(line, sizeof line, "monotonic %lld %lld\n", (long long)seconds, (long long)nanoseconds);
    const int file = open("/proc/self/timens_offsets", O_WRONLY | O_CLOEXEC);
    if (file < 0) return false;
    const bool written = write(file, line, (size_t)length) == length;
    close(file);
    return written;
}

}  // namespace

int64_t MonotonicClockMilliseconds()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

int RunWithMonotonicClockAt(int64_t milliseconds, const std::function<int()>& work)
{
    // The process that makes a time namespace stays outside it, and every
    // child it makes afterwards goes in: the namespace is made by a child,
    // so that the caller's later children keep the true clock, and the work
    // runs in a child of that child.
    const pid_t maker = fork();
    if (maker < 0) return kShiftedClockFailed;
    if (maker == 0) {
        if (unshare(CLONE_NEWTIME) != 0 || !OffsetChildrensClock(milliseconds)) _exit(kShiftedClockUnavailable);
        const pid_t worker = fork();
        if (worker < 0) _exit(kShiftedClockFailed);
        if (worker == 0) _exit(work());
        _exit(OutcomeOf(worker));
    }
    return OutcomeOf(maker);
}
