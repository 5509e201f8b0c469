#include "Common/Linux/UnixProcesses.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int WaitFor(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// In a child: hands the error number to the parent and ends.
[[noreturn]] void ReportAndExit(int channel, int error)
{
    while (write(channel, &error, sizeof error) < 0 && errno == EINTR) {
    }
    _exit(127);
}

}  // namespace

int RunTool(const char* const* argv)
{
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        execvp(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    return WaitFor(child);
}

int StartProgram(const char* path)
{
    // The write end closes when the program's exec succeeds; an error
    // number arrives through it otherwise.
    int channel[2];
    if (pipe2(channel, O_CLOEXEC) != 0) return errno;
    const pid_t child = fork();
    if (child < 0) {
        const int error = errno;
        close(channel[0]);
        close(channel[1]);
        return error;
    }
    if (child == 0) {
        // The program runs in a grandchild, adopted by the system once this
        // child ends, so no exited program is ever left unreaped.
        close(channel[0]);
        const pid_t program = fork();
        if (program < 0) ReportAndExit(channel[1], errno);
        if (program == 0) {
            char* const argv[] = {const_cast<char*>(path), nullptr};
            execv(path, argv);
            if (errno == ENOEXEC) {
                char* const shellArgv[] = {const_cast<char*>("sh"), const_cast<char*>("--"),
                                           const_cast<char*>(path), nullptr};
                execv("/bin/sh", shellArgv);
            }
            ReportAndExit(channel[1], errno);
        }
        _exit(0);
    }
    close(channel[1]);
    WaitFor(child);
    int error = 0;
    ssize_t n;
    do {
        n = read(channel[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    close(channel[0]);
    return n == (ssize_t)sizeof error ? error : 0;
}
