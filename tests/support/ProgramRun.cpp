/*
 * Starts 32-bit programs or plain commands as child processes and collects their exit and output,
 * with the file and waiting helpers tests need around that. A one-shot run sends standard output
 * and error to temporary files, waits for the child, then reads and deletes them. A session keeps
 * the child alive instead: text goes in through a socket, output accumulates from a terminal that
 * must be drained while the child runs, and errors go to a file read once it has ended. Both go
 * through the same fork and exec step and the same decoding of the wait status.
 */
#include "support/ProgramRun.h"

#include "support/Run32.h"

#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>
#include <sstream>

namespace {

// A nonzero return stops nftw, so the first entry that can't be removed ends the walk and leaves
// the rest in place.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

// The program to start and its argument vector for a 32-bit program at
// `path` (argv[0] `argv0`): the program itself, or the emulator given it.
std::vector<std::string> Words32(const std::string& path, const std::string& argv0,
                                 const std::vector<std::string>& arguments, std::string* program)
{
    // An empty prefix means the program runs directly. With a prefix of {"emu"}, argv0 "prog",
    // path "/t/prog" and argument "a", the words become {"emu", "-0", "prog", "/t/prog", "a"} and
    // the program to start is "emu"; without one they are {"prog", "a"} and the program is
    // "/t/prog".
    std::vector<std::string> words = Launch32Prefix();
    const bool emulated = !words.empty();
    if (!emulated) {
        words.push_back(argv0);
    } else {
        words.push_back("-0");
        words.push_back(argv0);
        words.push_back(path);
    }
    words.insert(words.end(), arguments.begin(), arguments.end());
    *program = emulated ? words[0] : path;
    return words;
}

// Two files the child's standard output and error go to, made with
// mkstemp; false when they could not both be made, and then neither is
// left behind (names empty, descriptors -1).
bool MakeOutputFiles(std::string* outName, std::string* errName, int* out, int* err)
{
    char outTemplate[] = "/tmp/qzrun-out-XXXXXX";
    char errTemplate[] = "/tmp/qzrun-err-XXXXXX";
    *out = mkstemp(outTemplate);
    *err = mkstemp(errTemplate);
    if (*out >= 0 && *err >= 0) {
        *outName = outTemplate;
        *errName = errTemplate;
        return true;
    }
    if (*out >= 0) {
        close(*out);
        unlink(outTemplate);
    }
    if (*err >= 0) {
        close(*err);
        unlink(errTemplate);
    }
    *out = *err = -1;
    outName->clear();
    errName->clear();
    return false;
}

// Starts `program` with `words` in `directory`, its standard streams on the
// descriptors given (input -1: the test's own), as `user` unless that is
// -1; the child's pid, or -1.
pid_t StartChild(const std::string& program, std::vector<std::string> words, const std::string& directory,
                 int in, int out, int err, int closeInChild, uid_t user)
{
    // The pointers refer into the by-value `words`, which must stay unchanged until execvp has
    // used them; execvp also needs the closing null.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
        // Failures from here on leave through _exit, so the child runs none of the test's exit
        // handlers and flushes none of its copied stdio buffers. They reach the caller as ordinary
        // exit statuses: 126 when the setup fails, 127 when the program can't be executed.
        if (chdir(directory.c_str()) != 0) _exit(126);
        if (closeInChild >= 0) close(closeInChild);
        if (in >= 0 && dup2(in, 0) < 0) _exit(126);
        dup2(out, 1);
        dup2(err, 2);
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups. The folder was entered earlier, with the test's own rights.
        if (user != (uid_t)-1 && (setgroups(0, nullptr) != 0 || setgid(GroupOfUser(user)) != 0 || setuid(user) != 0))
            _exit(126);
        execvp(program.c_str(), argv.data());
        _exit(127);
    }
    return child;
}

// Decodes a wait status: a program that returns 3 gives exited true and status 3, one ended by
// SIGKILL gives exited false and status 9.
void TakeExit(int status, ProgramResult* result)
{
    result->started = true;
    result->exited = WIFEXITED(status);
    result->status = result->exited ? WEXITSTATUS(status) : WTERMSIG(status);
}

// What a program wrote to the file, which goes; empty for no file.
std::string TakeOutput(const std::string& file)
{
    if (file.empty()) return std::string();
    std::string text = ReadTestFile(file);
    unlink(file.c_str());
    return text;
}

}  // namespace

StartedProgram StartProgram(const std::string& path, const std::string& argv0,
                            const std::vector<std::string>& arguments, const std::string& directory,
                            const std::string& inputFile, uid_t user)
{
    std::string program;
    std::vector<std::string> words = Words32(path, argv0, arguments, &program);
    return StartCommand(program, std::move(words), directory, inputFile, user);
}

StartedProgram StartCommand(const std::string& program, std::vector<std::string> words, const std::string& directory,
                            const std::string& inputFile, uid_t user)
{
    StartedProgram started;
    int out = -1, err = -1;
    if (!MakeOutputFiles(&started.outFile, &started.errFile, &out, &err)) return started;
    if (user != (uid_t)-1) {
        // The program may write its output as another user.
        fchmod(out, 0666);
        fchmod(err, 0666);
    }
    int in = -1;
    // When the input file can't be opened no child is started; FinishProgram then reports an exit
    // with status 126, the same status a failed setup in the child gives.
    if (!inputFile.empty() && (in = open(inputFile.c_str(), O_RDONLY | O_CLOEXEC)) < 0)
        started.inputRefused = true;
    else
        started.pid = StartChild(program, std::move(words), directory, in, out, err, -1, user);
    // The child holds its own copies of these descriptors. The output is read back later by file
    // name, not through them.
    if (in >= 0) close(in);
    close(out);
    close(err);
    return started;
}

// Call it once for each start, since it reaps the child and deletes the output files. The files
// are read only after the wait, when the program itself can add nothing more.
ProgramResult FinishProgram(const StartedProgram& program)
{
    ProgramResult result;
    if (program.inputRefused) {
        result.started = true;
        result.exited = true;
        result.status = 126;
    } else if (program.pid > 0) {
        int status = 0;
        while (waitpid(program.pid, &status, 0) < 0) {
        }
        TakeExit(status, &result);
    }
    result.out = TakeOutput(program.outFile);
    result.err = TakeOutput(program.errFile);
    return result;
}

ProgramResult RunProgram(const std::string& path, const std::string& argv0,
                         const std::vector<std::string>& arguments, const std::string& directory,
                         const std::string& inputFile, uid_t user)
{
    return FinishProgram(StartProgram(path, argv0, arguments, directory, inputFile, user));
}

ProgramResult RunCommand(const std::string& program, std::vector<std::string> words, const std::string& directory,
                         const std::string& inputFile)
{
    return FinishProgram(StartCommand(program, std::move(words), directory, inputFile));
}

ProgramSession::ProgramSession(const std::string& path, const std::string& argv0,
                               const std::vector<std::string>& arguments, const std::string& directory, uid_t user)
{
    // Its input a socket rather than a pipe: writing to one whose program
    // has ended fails (MSG_NOSIGNAL) instead of raising SIGPIPE in the test.
    // Its output a terminal, raw, as a person's: a program writes each line
    // out as it ends, where to a file it would keep them until it exits.
    std::string outName;
    int out = -1, err = -1, input[2] = {-1, -1}, terminal = -1;
    char slaveName[64];
    mTerminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    struct termios raw;
    // Each step runs only if those before it succeeded, and the terminal's other side can be
    // opened only after grantpt and unlockpt. Raw mode passes bytes through unaltered, so a
    // newline does not arrive as a carriage return and newline. The non-blocking flag lets Out()
    // take what is there and return.
    const bool ready = MakeOutputFiles(&outName, &mErrName, &out, &err) &&
                       socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) == 0 && mTerminal >= 0 &&
                       grantpt(mTerminal) == 0 && unlockpt(mTerminal) == 0 &&
                       ptsname_r(mTerminal, slaveName, sizeof slaveName) == 0 &&
                       (terminal = open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC)) >= 0 &&
                       tcgetattr(terminal, &raw) == 0 && (cfmakeraw(&raw), tcsetattr(terminal, TCSANOW, &raw) == 0) &&
                       fcntl(mTerminal, F_SETFL, O_NONBLOCK) == 0;
    // A session's output goes to the terminal, so of the two files made only the one for errors is
    // kept.
    if (out >= 0) close(out);
    if (!outName.empty()) unlink(outName.c_str());
    if (ready) {
        // The program may write its errors as another user.
        fchmod(err, 0666);
        std::string program;
        std::vector<std::string> words = Words32(path, argv0, arguments, &program);
        mChild = StartChild(program, words, directory, input[0], terminal, err, input[1], user);
        mInput = input[1];
    } else if (input[1] >= 0) {
        close(input[1]);
    }
    // The test must not keep the child's ends open: while it held them, Send would not fail and
    // the terminal would not report its end after the program had gone.
    for (int fd : {input[0], terminal, err})
        if (fd >= 0) close(fd);
}

ProgramSession::~ProgramSession()
{
    // Finishing here also reaps the child, so a session dropped midway leaves no process behind.
    if (mChild > 0 && !mFinished) Finish();
    if (mInput >= 0) close(mInput);
    if (mTerminal >= 0) close(mTerminal);
    if (!mErrName.empty()) unlink(mErrName.c_str());
}

bool ProgramSession::Send(const std::string& text)
{
    size_t sent = 0;
    // A send may take only part of the text, so the loop continues from what has gone. After
    // Finish has closed the input, this returns false, even for empty text.
    while (mInput >= 0 && sent < text.size()) {
        const ssize_t written = send(mInput, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        sent += (size_t)written;
    }
    return mInput >= 0;
}

std::string ProgramSession::Out()
{
    // Whatever the terminal holds; once the program has ended and closed
    // it, a read says so (EIO) after the last bytes.
    char bytes[1024];
    // Stops when nothing is waiting (EAGAIN) or the terminal has closed (EIO); an interrupted read
    // is tried again. The result is everything since the start, not just the new bytes.
    for (ssize_t count; mTerminal >= 0 && (count = read(mTerminal, bytes, sizeof bytes)) != 0;) {
        if (count > 0)
            mResult.out.append(bytes, (size_t)count);
        else if (errno != EINTR)
            break;
    }
    return mResult.out;
}

bool ProgramSession::Ended()
{
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child runs. Once it returns the pid, the child is
    // reaped and the number may be reused, so mFinished prevents further waits on it. A session
    // whose child never started counts as ended, which keeps callers from waiting for it.
    if (!mFinished && mChild > 0 && waitpid(mChild, &status, WNOHANG) == mChild) {
        TakeExit(status, &mResult);
        mFinished = true;
        mResult.err = ReadTestFile(mErrName);
    }
    return mFinished || mChild <= 0;
}

bool ProgramSession::WaitForLines(size_t count)
{
    // Counts newlines over the whole output so far, so `count` is a total since the start: "a\nb"
    // holds one line, not two.
    auto arrived = [&]() {
        const std::string out = Out();
        return (size_t)std::count(out.begin(), out.end(), '\n') >= count;
    };
    WaitUntil([&]() { return arrived() || Ended(); });
    // Looks once more, because lines may have arrived between the last read and the program's end.
    return arrived();
}

ProgramResult ProgramSession::Finish()
{
    // Closing the input gives the program its end of file, which is what lets one that reads until
    // then finish by itself.
    if (mInput >= 0) close(mInput);
    mInput = -1;
    // The terminal is read meanwhile: a program whose output fills it
    // would wait for that. One that does not end by the deadline is killed.
    if (!WaitUntil([&]() {
            Out();
            return Ended();
        })) {
        kill(mChild, SIGKILL);
        int status = 0;
        while (waitpid(mChild, &status, 0) < 0 && errno == EINTR) {
        }
        TakeExit(status, &mResult);
        mResult.err = ReadTestFile(mErrName);
    }
    // Collects what was written after the last read in the loop, including by a program just
    // killed.
    Out();
    mFinished = true;
    return mResult;
}

ProgramResult ProgramSession::Kill(int signal)
{
    // Ended() is asked first so that no signal goes to a pid already reaped, or to -1, which kill
    // takes as every process it may signal.
    if (!Ended()) kill(mChild, signal);
    return Finish();
}

uid_t UserWhomPermissionsStop()
{
    // Root passes file permission checks, so a test of refused access needs another user. For
    // anyone else -1 means no switch is needed.
    if (geteuid() != 0) return (uid_t)-1;
    const struct passwd* nobody = getpwnam("nobody");
    return nobody ? nobody->pw_uid : (uid_t)65534;
}

gid_t GroupOfUser(uid_t user)
{
    const struct passwd* entry = getpwuid(user);
    return entry ? entry->pw_gid : (gid_t)user;
}

bool GiveToUser(const std::string& path, uid_t user)
{
    // lchown changes a symbolic link itself, not the file it points to. With user -1 nothing is
    // changed and the call succeeds.
    return user == (uid_t)-1 || lchown(path.c_str(), user, GroupOfUser(user)) == 0;
}

ScratchFolder::ScratchFolder(const char* base)
{
    std::string name = std::string(base) + "/qzscratch-XXXXXX";
    // mkdtemp fills in the X's in place. On failure mPath stays empty, and the destructor then
    // removes nothing.
    if (mkdtemp(&name[0])) mPath = name;
}

const char* MemoryBackedFolder()
{
    return access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
}

ScratchFolder::~ScratchFolder()
{
    if (!mPath.empty()) RemoveTestPath(mPath);
}

void RemoveTestPath(const std::string& path)
{
    // FTW_DEPTH visits a folder's contents before the folder, which remove() needs to find empty.
    // FTW_PHYS doesn't follow symbolic links, so their targets outside the tree survive.
    nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string ReadTestFile(const std::string& path)
{
    // A file that can't be opened reads as empty text, the same as an empty file.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

bool WriteTestFile(const std::string& path, const std::string& bytes, bool executable)
{
    {
        // The inner block closes the file before its mode changes and the caller may run it; Linux
        // refuses to execute a file still open for writing.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), (std::streamsize)bytes.size());
        if (!file) return false;
    }
    return !executable || chmod(path.c_str(), 0755) == 0;
}

bool CopyTestFile(const std::string& from, const std::string& to, bool executable)
{
    // Opened here only to tell a missing source from an empty one, which ReadTestFile can't do.
    std::ifstream file(from, std::ios::binary);
    if (!file) return false;
    return WriteTestFile(to, ReadTestFile(from), executable);
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // Empty lines are kept but a final newline adds none: "a\n\nb\n" gives "a", "" and "b".
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

bool WaitUntil(const std::function<bool()>& condition, int seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // The condition is tested before the clock, so it runs at least once, even with zero seconds,
    // and one that comes true during the last sleep still counts. It is called about every 20 ms
    // and must bear repetition.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
