// The running executable's path and the application's folder, worked out
// once, on first use, and kept for the life of the process: a later change
// of working directory does not move them.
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

// The working directory, ending in "/"; "" when it cannot be found.
string WorkingFolder()
{
    char* buffer = new char[kPathBufferSize];
    string folder;
    if (getcwd(buffer, kPathBufferSize)) folder = JoinPath(string(buffer), string());
    delete[] buffer;
    return folder;
}

// Follows the components of a relative path one by one from the working
// directory, so that "." and ".." are honoured; "" when one of them is not
// an existing folder.
string FollowFromWorkingFolder(const string& relative)
{
    const string start = WorkingFolder();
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

// The system's own name of the running executable.
string ExecutableFromSystem()
{
    char* buffer = new char[kPathBufferSize];
    const ssize_t n = readlink("/proc/self/exe", buffer, kPathBufferSize);
    string path;
    if (n > 0 && n < (ssize_t)kPathBufferSize && buffer[0] == '/') path = PathText(buffer, n);
    delete[] buffer;
    return path;
}

void WorkOutPaths()
{
    ApplicationPaths& paths = Paths();
    if (paths.known) return;
    paths.known = true;
    paths.executable = ExecutableFromSystem();
    if (paths.executable.IsEmpty())
        paths.executable = FolderItemImpUnix::ExecutablePathFromArgument(gArgv ? gArgv[0] : nullptr);
    if (paths.executable.IsEmpty()) {
        // Nothing names the executable: its folder is taken to be where
        // the program was started.
        paths.folder = WorkingFolder();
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
    if (!argv0 || !*argv0) return string();
    const string argument(argv0);
    if (argv0[0] == '/') return PathText(argument);
    if (strchr(argv0, '/')) return FollowFromWorkingFolder(argument);

    // A bare name was found through PATH, as the shell finds programs.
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
        if (!IsExecutableFile(candidate.CString())) continue;
        return candidate.CString()[0] == '/' ? candidate : FollowFromWorkingFolder(candidate);
    }
    return string();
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
