#include "support/ProgramRun.h"

#include "support/Run32.h"

#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <sstream>

namespace {

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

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
                            const std::string& inputFile)
{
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
    return StartCommand(emulated ? words[0] : path, words, directory, inputFile);
}

StartedProgram StartCommand(const std::string& program, std::vector<std::string> words, const std::string& directory,
                            const std::string& inputFile)
{
    StartedProgram started;
    char outName[] = "/tmp/qzrun-out-XXXXXX";
    char errName[] = "/tmp/qzrun-err-XXXXXX";
    int out = mkstemp(outName);
    int err = mkstemp(errName);
    if (out >= 0) started.outFile = outName;
    if (err >= 0) started.errFile = errName;
    if (out < 0 || err < 0) {
        if (out >= 0) close(out);
        if (err >= 0) close(err);
        return started;
    }
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);

    fflush(stdout);
    fflush(stderr);
    pid_t child = fork();
    if (child == 0) {
        if (chdir(directory.c_str()) != 0) _exit(126);
        if (!inputFile.empty()) {
            int in = open(inputFile.c_str(), O_RDONLY);
            if (in < 0 || dup2(in, 0) < 0) _exit(126);
        }
        dup2(out, 1);
        dup2(err, 2);
        execvp(program.c_str(), argv.data());
        _exit(127);
    }
    close(out);
    close(err);
    started.pid = child;
    return started;
}

ProgramResult FinishProgram(const StartedProgram& program)
{
    ProgramResult result;
    if (program.pid > 0) {
        int status = 0;
        while (waitpid(program.pid, &status, 0) < 0) {
        }
        result.started = true;
        result.exited = WIFEXITED(status);
        result.status = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    }
    result.out = TakeOutput(program.outFile);
    result.err = TakeOutput(program.errFile);
    return result;
}

ProgramResult RunProgram(const std::string& path, const std::string& argv0,
                         const std::vector<std::string>& arguments, const std::string& directory,
                         const std::string& inputFile)
{
    return FinishProgram(StartProgram(path, argv0, arguments, directory, inputFile));
}

ProgramResult RunCommand(const std::string& program, std::vector<std::string> words, const std::string& directory,
                         const std::string& inputFile)
{
    return FinishProgram(StartCommand(program, std::move(words), directory, inputFile));
}

ScratchFolder::ScratchFolder(const char* base)
{
    std::string name = std::string(base) + "/qzscratch-XXXXXX";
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
    nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string ReadTestFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

bool WriteTestFile(const std::string& path, const std::string& bytes, bool executable)
{
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), (std::streamsize)bytes.size());
        if (!file) return false;
    }
    return !executable || chmod(path.c_str(), 0755) == 0;
}

bool CopyTestFile(const std::string& from, const std::string& to, bool executable)
{
    std::ifstream file(from, std::ios::binary);
    if (!file) return false;
    return WriteTestFile(to, ReadTestFile(from), executable);
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

bool WaitUntil(const std::function<bool()>& condition, int seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
