// The operations of Unix folder items that change the file system or open
// files. Everything is done with system calls on the paths as they stand,
// so a name that begins with "-" or holds spaces, quotes, backslashes or
// semicolons is only ever a name; failures record the system's own error
// number.
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Common/Linux/FileDates.h"
#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/Linux/UnixPaths.h"
#include "Common/Linux/UnixProcesses.h"
#include "Universal/FailedAssertion.h"
#include "Universal/FileIO/DataFile.h"
#include "Universal/FileIO/WholeTransfers.h"

namespace {

const char kUnixItemSource[] = "../Common/FolderItemImpUnix";
const size_t kCopyBufferSize = 65536;

// The file the copy or move of `source` to `destination` makes: a folder
// as destination receives the item under its own name.
string TargetPath(FolderItemImp* source, FolderItemImp* destination)
{
    const string path = PathText(destination->GetAbsolutePath());
    struct stat status;
    if (stat(path.CString(), &status) == 0 && S_ISDIR(status.st_mode)) return JoinPath(path, source->GetName());
    return path;
}

// Copies the bytes of one open file into another; 0 or the error number.
int CopyBytes(int from, int to)
{
    unsigned char* buffer = new unsigned char[kCopyBufferSize];
    int error = 0;
    for (;;) {
        const ssize_t n = read(from, buffer, kCopyBufferSize);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || (n > 0 && !WriteAll(to, buffer, n))) error = errno;
        if (n <= 0 || error) break;
    }
    delete[] buffer;
    return error;
}

// The permission bits the process's file-creation mask lets through.
mode_t AllowedByMask(mode_t bits)
{
    const mode_t mask = umask(0);
    umask(mask);
    return bits & ~mask;
}

}  // namespace

RandomAccessMechanism* FolderItemImpUnix::CreateFile(const string&)
{
    DataFile* file = DataFile::New();
    if (!file) {
        DisplayRuntimeError(4, kUnixItemSource, 0, "newFile", nullptr);
        return nullptr;
    }
    if (!file->Create(mPath)) {
        MapError(file->lastError);
        delete file;
        return nullptr;
    }
    return file;
}

RandomAccessMechanism* FolderItemImpUnix::OpenFile(bool read, bool write)
{
    DataFile* file = DataFile::New();
    if (!file) {
        DisplayRuntimeError(4, kUnixItemSource, 0, "newFile", nullptr);
        return nullptr;
    }
    if (!file->Open(mPath, read && write ? 3 : 1)) {
        MapError(file->lastError);
        delete file;
        return nullptr;
    }
    return file;
}

bool FolderItemImpUnix::CreateFolder()
{
    const bool made = mkdir(mPath.CString(), 0777) == 0;
    if (!made) MapError(errno);
    if (!EndsWithSlash(mPath)) mPath = mPath + PathText("/", 1);
    return made;
}

bool FolderItemImpUnix::DeleteFile()
{
    // A link is removed itself, also a link to a folder.
    int result;
    if (IsAlias())
        result = unlink(LinkPath().CString());
    else if (IsDirectory())
        result = rmdir(mPath.CString());
    else
        result = remove(mPath.CString());
    if (result == 0) return true;
    MapError(errno);
    return false;
}

bool FolderItemImpUnix::CopyFileTo(FolderItemImp* destination)
{
    if (!destination) {
        DisplayRuntimeError(4, kUnixItemSource, 0, "destination", nullptr);
        return false;
    }
    const string target = TargetPath(this, destination);
    const int from = open(mPath.CString(), O_RDONLY | O_CLOEXEC);
    if (from < 0) {
        MapError(errno);
        return false;
    }
    struct stat source, existing;
    int error = 0;
    if (fstat(from, &source) != 0)
        error = errno;
    else if (S_ISDIR(source.st_mode))
        error = EISDIR;
    else if (stat(target.CString(), &existing) == 0 && existing.st_dev == source.st_dev &&
             existing.st_ino == source.st_ino)
        error = EINVAL;  // opening the target would empty the source
    if (!error) {
        // A new file gets the source's permissions less the creation mask;
        // an existing one keeps its own.
        const int to = open(target.CString(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, source.st_mode & 0777);
        if (to < 0) {
            error = errno;
        } else {
            error = CopyBytes(from, to);
            if (close(to) != 0 && !error) error = errno;
        }
    }
    close(from);
    if (error) MapError(error);
    return error == 0;
}

bool FolderItemImpUnix::MoveFileTo(FolderItemImp* destination)
{
    if (!destination) {
        DisplayRuntimeError(4, kUnixItemSource, 0, "destination", nullptr);
        return false;
    }
    const string from = LinkPath();
    const string target = TargetPath(this, destination);
    if (rename(from.CString(), target.CString()) == 0) return true;
    int error = errno;
    if (error == EXDEV) {
        // Another file system: the move tool copies and deletes, folders
        // included. "--" keeps a name beginning with "-" a name.
        const char* const argv[] = {"mv", "-f", "--", from.CString(), target.CString(), nullptr};
        if (RunTool(argv) == 0) return true;
    }
    MapError(error);
    return false;
}

bool FolderItemImpUnix::SetName(const string& name)
{
    const string newPath = ParentPath() + PathText(name);
    if (rename(LinkPath().CString(), newPath.CString()) != 0) {
        MapError(errno);
        return false;
    }
    mPath = newPath;
    return true;
}

bool FolderItemImpUnix::SetVisible(bool visible)
{
    if (GetVisible() == visible) return true;
    const string name = GetName();
    if (!visible) return SetName(PathText(".", 1) + name);
    return SetName(mid(name, 1));
}

bool FolderItemImpUnix::SetLength(int32_t length)
{
    if (truncate(mPath.CString(), length) == 0) return true;
    MapError(errno);
    return false;
}

bool FolderItemImpUnix::SetPermissions(int32_t mode)
{
    return chmod(GetShellPath().CString(), (mode_t)(mode & 0xFFFF)) == 0;
}

bool FolderItemImpUnix::SetOwner(const string& user)
{
    const passwd* entry = getpwnam(user.CString());
    if (!entry) return FolderItemImp::SetOwner(user);
    return chown(GetShellPath().CString(), entry->pw_uid, (gid_t)-1) == 0;
}

bool FolderItemImpUnix::SetGroup(const string& group)
{
    const struct group* entry = getgrnam(group.CString());
    if (!entry) return FolderItemImp::SetGroup(group);
    return chown(GetShellPath().CString(), (uid_t)-1, entry->gr_gid) == 0;
}

bool FolderItemImpUnix::SetModificationDate(double date)
{
    struct stat status;
    if (!Examine(&status)) return false;
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // the access time stays
    times[1].tv_sec = FileTimeFromDate(date);
    times[1].tv_nsec = 0;
    if (utimensat(AT_FDCWD, mPath.CString(), times, 0) == 0) return true;
    MapError(errno);
    return false;
}

void FolderItemImpUnix::MakeFileExecutable()
{
    struct stat status;
    if (stat(mPath.CString(), &status) != 0) return;
    chmod(mPath.CString(), (status.st_mode & 07777) | AllowedByMask(S_IXUSR | S_IXGRP | S_IXOTH));
}

bool FolderItemImpUnix::Launch(bool)
{
    const int error = StartProgram(mPath.CString());
    if (error == 0) return true;
    MapError(error);
    return false;
}
