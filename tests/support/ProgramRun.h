// Runs a 32-bit test program (through the emulator where 32-bit programs
// do not run natively) and collects what it wrote and how it ended; and a
// scratch folder that removes itself.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct ProgramResult {
    bool started = false;
    bool exited = false;  // false: killed by a signal
    int status = -1;      // exit status, or the signal
    std::string out;
    std::string err;
};

// Runs `path` with the given argv[0] and further arguments in `directory`;
// its standard input is the file `inputFile` when one is named. With `user`
// (not -1), the program runs as that user and the user's group (see
// UserWhomPermissionsStop).
ProgramResult RunProgram(const std::string& path, const std::string& argv0,
                         const std::vector<std::string>& arguments, const std::string& directory,
                         const std::string& inputFile = std::string(), uid_t user = (uid_t)-1);

// Runs `program` (found through PATH when it names no folder) with the
// argument vector `words` (argv[0] first) in `directory`, as RunProgram.
ProgramResult RunCommand(const std::string& program, std::vector<std::string> words, const std::string& directory,
                         const std::string& inputFile = std::string());

// A program started and not yet waited for: its process and the files that
// take what it writes.
struct StartedProgram {
    int pid = -1;
    std::string outFile;
    std::string errFile;
    // The input file could not be opened: the program was not started, and
    // its result is status 126, as a shell gives.
    bool inputRefused = false;
};

// RunProgram and RunCommand in two halves: the start returns at once, and
// FinishProgram waits for the program and collects what it wrote. One
// thread runs programs side by side this way. (The test binaries link the
// runtime's allocator, which serves one thread: threads of a test that
// allocate at the same time, as RunProgram does, corrupt its lists.)
StartedProgram StartProgram(const std::string& path, const std::string& argv0,
                            const std::vector<std::string>& arguments, const std::string& directory,
                            const std::string& inputFile = std::string(), uid_t user = (uid_t)-1);
StartedProgram StartCommand(const std::string& program, std::vector<std::string> words, const std::string& directory,
                            const std::string& inputFile = std::string(), uid_t user = (uid_t)-1);
ProgramResult FinishProgram(const StartedProgram& program);

// A 32-bit test program that runs while the test talks to it: what the
// test sends is its standard input, and what it writes to its standard
// output (a terminal, so that it writes each line out at once, as for a
// person) can be read at any moment: a test can change the world between
// two of its commands.
// With `user` (not -1), the program runs as that user and the user's group
// (a test run as root drops to "nobody", whom file permissions stop).
class ProgramSession {
public:
    ProgramSession(const std::string& path, const std::string& argv0, const std::vector<std::string>& arguments,
                   const std::string& directory, uid_t user = (uid_t)-1);
    // Ends the program (its input closed) if Finish has not.
    ~ProgramSession();
    ProgramSession(const ProgramSession&) = delete;
    ProgramSession& operator=(const ProgramSession&) = delete;

    bool Started() const { return mChild > 0; }
    // Writes the text to the program's standard input; false when it
    // cannot take it (it has ended).
    bool Send(const std::string& text);
    // What it has written to its standard output so far.
    std::string Out();
    // Waits (polling, with WaitUntil's deadline) until its standard output
    // holds at least `count` whole lines; false when it ends or the
    // deadline passes first.
    bool WaitForLines(size_t count);
    // Closes its standard input and waits for it to end.
    ProgramResult Finish();
    // Sends it the signal (SIGKILL, SIGTERM), then waits for it to end as
    // Finish does.
    ProgramResult Kill(int signal);

private:
    // True once the program has ended (its status then taken).
    bool Ended();

    pid_t mChild = -1;
    int mInput = -1;
    int mTerminal = -1;  // the side of its output's terminal the test reads
    std::string mErrName;
    bool mFinished = false;
    ProgramResult mResult;
};

// The user a test drops to where it runs as root, since root is let into
// any folder and file: "nobody"; -1 (stay) otherwise.
uid_t UserWhomPermissionsStop();
// The user's own group, which a program run as the user runs with.
gid_t GroupOfUser(uid_t user);
// Makes the file or folder at `path` (a link itself, not what it leads to)
// the user's and the user's group's, so that a program run as the user
// meets it as its owner does; nothing to do for -1 (the test's own user).
// False when it could not.
bool GiveToUser(const std::string& path, uid_t user);

class ScratchFolder {
public:
    // Below `base`, "/tmp" unless a test asks for another place.
    explicit ScratchFolder(const char* base = "/tmp");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return mPath; }
    std::string operator/(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

// A folder whose files live in memory (a tmpfs), where waiting for the disk
// costs nothing, or "/tmp" where there is none: for tests that kill
// programs, whose files the system keeps whatever the disk is.
const char* MemoryBackedFolder();

// Polls the condition (every 20 ms) until it holds, true, or until the
// deadline (far beyond what a loaded machine needs), false: what another
// program does is waited for this way, never by sleeping a fixed time.
bool WaitUntil(const std::function<bool()>& condition, int seconds = 90);

// Removes a file, or a folder with everything in it.
void RemoveTestPath(const std::string& path);

std::string ReadTestFile(const std::string& path);
bool WriteTestFile(const std::string& path, const std::string& bytes, bool executable = false);
bool CopyTestFile(const std::string& from, const std::string& to, bool executable = false);
// The lines of a text, without their line feeds.
std::vector<std::string> SplitLines(const std::string& text);
