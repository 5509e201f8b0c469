// The running executable's path and the application's folder, worked out
// once, on first use, from what the program found as it started, and kept
// for the life of the process: a later change of working directory does
// not move them.
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/Linux/UnixPaths.h"
#include "Common/kernel/RuntimeMain.h"
#include "Universal/FailedAssertion.h"

namespace {

// The size of the buffers for the working directory and the system's name
// of the executable.
const size_t kPathBufferSize = 4096;

struct ApplicationPaths {
    bool known = false;
    string executable;
    string folder;  // ends in "/"
};

ApplicationPaths& Paths()
{
    static ApplicationPaths paths;
    return paths;
}

// What the program found as it started, before anything could change the
// working directory. Under an emulator the system's name of the running
// executable can be read only while the working directory is still the one
// a program started by a relative path was started in. Plain bytes, filled
// before main runs, when no other part of the runtime may be ready yet.
struct StartFacts {
    char executable[kPathBufferSize];  // the system's name of the executable, or ""
    char folder[kPathBufferSize];      // the working directory, or ""
    const char* argv0;
};
StartFacts sStart;

// The C library hands the program's constructors its command line too.
__attribute__((constructor)) void NoteStartFacts(int argc, char** argv, char**)
{
    const ssize_t n = readlink("/proc/self/exe", sStart.executable, kPathBufferSize);
    if (n > 0 && n < (ssize_t)kPathBufferSize && sStart.executable[0] == '/')
        sStart.executable[n] = 0;
    else
        sStart.executable[0] = 0;
    if (!getcwd(sStart.folder, kPathBufferSize)) sStart.folder[0] = 0;
    sStart.argv0 = argc > 0 && argv ? argv[0] : nullptr;
}

// A folder's path text ending in "/"; "" for none.
string FolderText(const char* path)
{
    return path && *path ? JoinPath(string(path), string()) : string();
}

// The working directory, ending in "/"; "" when it cannot be found.
string WorkingFolder()
{
    char* buffer = new char[kPathBufferSize];
    string folder;
    if (getcwd(buffer, kPathBufferSize)) folder = FolderText(buffer);
    delete[] buffer;
    return folder;
}

// Follows the components of a relative path one by one from the folder
// `start`, so that "." and ".." are honoured; "" when one of them is not an
// existing folder.
string FollowFrom(const string& start, const string& relative)
{
    if (start.IsEmpty()) return string();
    FolderItemImp* item = new FolderItemImpUnix(start, nullptr);
    SimpleVector<string> components;
    SplitPath(relative, '/', components);
    for (unsigned long i = 0; i < components.count && item; ++i) {
        if (components.items[i].IsEmpty()) continue;
        FolderItemImp* next = item->GetChildByName(components.items[i], 64);
        delete item;
        item = next;
    }
    const string path = item ? item->GetAbsolutePath() : string();
    delete item;
    return path;
}

bool IsExecutableFile(const char* path)
{
    struct stat status;
    return stat(path, &status) == 0 && S_ISREG(status.st_mode) && access(path, X_OK) == 0;
}

// The executable that argv[0] names, relative names followed from the
// folder `start`: an absolute path as it is, a path with a "/" from that
// folder, a bare name through PATH as the shell finds programs; "" when
// none is found.
string ExecutableFromArgument(const char* argv0, const string& start)
{
    if (!argv0 || !*argv0) return string();
    const string argument(argv0);
    if (argv0[0] == '/') return PathText(argument);
    if (strchr(argv0, '/')) return FollowFrom(start, argument);

    string search;
    if (const char* path = getenv("PATH")) {
        search = PathText(path, (long)strlen(path));
    } else {
        char standard[256];
        const size_t n = confstr(_CS_PATH, standard, sizeof standard);
        if (n > 0 && n <= sizeof standard) search = PathText(standard, (long)n - 1);
    }
    SimpleVector<string> folders;
    SplitPath(search, ':', folders);
    // A trailing ":" names the working directory too.
    if (search.Length() > 0 && search.CString()[search.Length() - 1] == ':') folders.push_back(string());
    for (unsigned long i = 0; i < folders.count; ++i) {
        const string folder = folders.items[i].IsEmpty() ? PathText(".", 1) : folders.items[i];
        const string candidate = JoinPath(folder, argument);
        if (candidate.CString()[0] == '/') {
            if (IsExecutableFile(candidate.CString())) return candidate;
            continue;
        }
        const string found = FollowFrom(start, candidate);
        if (!found.IsEmpty() && IsExecutableFile(found.CString())) return found;
    }
    return string();
}

string StartFolder()
{
    const string start = FolderText(sStart.folder);
    return start.IsEmpty() ? WorkingFolder() : start;
}

void WorkOutPaths()
{
    ApplicationPaths& paths = Paths();
    if (paths.known) return;
    paths.known = true;
    const string start = StartFolder();
    if (sStart.executable[0]) paths.executable = PathText(sStart.executable, (long)strlen(sStart.executable));
    if (paths.executable.IsEmpty())
        paths.executable = ExecutableFromArgument(gArgv ? gArgv[0] : sStart.argv0, start);
    if (paths.executable.IsEmpty()) {
        // Nothing names the executable: its folder is taken to be where
        // the program was started.
        paths.folder = start;
        if (paths.folder.IsEmpty()) paths.folder = PathText("/", 1);
        return;
    }
    FolderItemImp* temp = new FolderItemImpUnix(paths.executable, nullptr);
    if (!temp) {
        DisplayRuntimeError(4, "../Common/FolderItemImpUnix", 0, "temp", nullptr);
        paths.folder = PathText("/", 1);
        return;
    }
    if (temp->IsDirectory()) {
        paths.folder = temp->GetAbsolutePath();
    } else {
        FolderItemImp* parent = temp->GetParent();
        paths.folder = parent ? parent->GetAbsolutePath() : PathText("/", 1);
        delete parent;
    }
    delete temp;
}

}  // namespace

string FolderItemImpUnix::ExecutablePathFromArgument(const char* argv0)
{
    return ExecutableFromArgument(argv0, WorkingFolder());
}

string FolderItemImpUnix::GetStartFolderPath()
{
    return StartFolder();
}

string FolderItemImpUnix::GetAppFolderPath()
{
    WorkOutPaths();
    return Paths().folder;
}

FolderItemImpUnix* FolderItemImpUnix::GetAppFolderItem()
{
    WorkOutPaths();
    return new FolderItemImpUnix(Paths().executable, kPathAsGiven);
}
