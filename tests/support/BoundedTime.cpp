/*
 * Forks a child that runs the steps, sends its failure text through a pipe and exits with 0 or 2.
 * The parent collects the text until the pipe ends or the deadline passes, kills a late child, and
 * turns a timeout or a bad status into a test failure.
 */
#include "support/BoundedTime.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "support/ChildChecks.h"

namespace {

double MonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

// In the child: the steps, their failures written to `out`, and the end
// (no destructor or exit handler of the test process runs in the copy).
[[noreturn]] void RunSteps(const std::function<void()>& steps, int out)
{
    const std::string failed = CheckFailures(steps);
    for (size_t at = 0; at < failed.size();) {
        const ssize_t n = write(out, failed.data() + at, failed.size() - at);
        if (n <= 0) break;
        at += (size_t)n;
    }
    _exit(failed.empty() ? 0 : 2);
}

}  // namespace

void EndsWithin(double seconds, const std::function<void()>& steps)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Empties the stdio buffers before the fork, or the child could print its copy of the pending
    // output a second time.
    fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0) << "fork";
    if (child == 0) {
        close(fds[0]);
        RunSteps(steps, fds[1]);
    }
    // While the parent held this write end open, read would never report the end of the pipe.
    close(fds[1]);
    // The child's report, until it ends (the pipe's end) or the time is up.
    std::string report;
    const double deadline = MonotonicSeconds() + seconds;
    bool ended = false;
    for (;;) {
        const double left = deadline - MonotonicSeconds();
        if (left <= 0) break;
        pollfd wait = {fds[0], POLLIN, 0};
        // The added millisecond keeps a short remainder from becoming a zero timeout: 0.0004 s
        // gives 0 + 1 = 1 ms, not a busy loop.
        const int ready = poll(&wait, 1, (int)(left * 1000) + 1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        char buffer[512];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            report.append(buffer, (size_t)n);
        } else if (n == 0 || errno != EINTR) {
            ended = true;
            break;
        }
    }
    close(fds[0]);
    if (!ended) kill(child, SIGKILL);
    int status = 0;
    // Reaps the child in either case, so that no zombie stays behind.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ended) {
        ADD_FAILURE() << "the steps had not ended after " << seconds << " s: they loop\n" << report;
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the steps failed (status " << status << "):\n" << report;
    }
}
