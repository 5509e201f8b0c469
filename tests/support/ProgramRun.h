// Runs a 32-bit test program (through the emulator where 32-bit programs
// do not run natively) and collects what it wrote and how it ended; and a
// scratch folder that removes itself.
#pragma once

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
// its standard input is the file `inputFile` when one is named.
ProgramResult RunProgram(const std::string& path, const std::string& argv0,
                         const std::vector<std::string>& arguments, const std::string& directory,
                         const std::string& inputFile = std::string());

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
};

// RunProgram and RunCommand in two halves: the start returns at once, and
// FinishProgram waits for the program and collects what it wrote. One
// thread runs programs side by side this way. (The test binaries link the
// runtime's allocator, which serves one thread: threads of a test that
// allocate at the same time, as RunProgram does, corrupt its lists.)
StartedProgram StartProgram(const std::string& path, const std::string& argv0,
                            const std::vector<std::string>& arguments, const std::string& directory,
                            const std::string& inputFile = std::string());
StartedProgram StartCommand(const std::string& program, std::vector<std::string> words, const std::string& directory,
                            const std::string& inputFile = std::string());
ProgramResult FinishProgram(const StartedProgram& program);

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
