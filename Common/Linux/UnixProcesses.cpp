#include "Common/Linux/UnixProcesses.h"
#include "Universal/FileIO/FileSizeSignal.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Universal/QZString.h"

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
        RestoreFileSizeSignal();
        execvp(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    return WaitFor(child);
}

namespace {

int StartDetached(char* const* argv)
{
    const char* path = argv[0];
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
            RestoreFileSizeSignal();
            execv(path, argv);
            if (errno == ENOEXEC) {
                // A script: the shell reads the file, the arguments stay
                // arguments.
                char* shellArgv[4] = {const_cast<char*>("sh"), const_cast<char*>("--"),
                                      const_cast<char*>(path), argv[1]};
                char* const extended[] = {shellArgv[0], shellArgv[1], shellArgv[2], shellArgv[3], nullptr};
                execv("/bin/sh", extended);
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

}  // namespace

int StartProgram(const char* path)
{
    char* const argv[] = {const_cast<char*>(path), nullptr};
    return StartDetached(argv);
}

int StartProgramWithArgument(const char* path, const char* argument)
{
    char* const argv[] = {const_cast<char*>(path), const_cast<char*>(argument), nullptr};
    return StartDetached(argv);
}

string RunShellCommand(const string& commandLine, bool capture)
{
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) return string();
    // Everything the child needs is made before it exists: between fork
    // and exec it only calls what is safe there.
    const char* command = commandLine.CString();
    char* const argv[] = {const_cast<char*>("bash"), const_cast<char*>("-c"), const_cast<char*>(command), nullptr};
    const int discard = capture ? -1 : open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t child = fork();
    if (child < 0) {
        close(output[0]);
        close(output[1]);
        if (discard >= 0) close(discard);
        return string();
    }
    if (child == 0) {
        // The command runs in a grandchild, adopted by the system once this
        // child ends: nobody waits for the command, and it is never left
        // unreaped. Output nobody reads goes nowhere instead of into a pipe
        // without a reader, where the first write would end the command.
        const pid_t grandchild = fork();
        if (grandchild != 0) _exit(0);
        const int sink = capture ? output[1] : discard;
        if (sink >= 0) {
            dup2(sink, 1);
            dup2(sink, 2);
        }
        RestoreFileSizeSignal();
        execv("/bin/bash", argv);
        _exit(0);
    }
    close(output[1]);
    if (discard >= 0) close(discard);
    WaitFor(child);
    string result;
    if (capture) {
        char piece[512];
        for (;;) {
            const ssize_t n = read(output[0], piece, sizeof piece);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            result += StringFromBytes(piece, n, kEncodingUnknown);
        }
    }
    close(output[0]);
    return result;
}
