// Unix folder items: construction, names, parents, children, links, status
// and attributes. File operations are in UnixFileOperations.cpp, SaveInfo
// strings in UnixSaveInfo.cpp, the application's own path in
// ApplicationFolder.cpp, special folders in SpecialFolders.cpp.
#include "Common/Linux/FolderItemImpUnix.h"

#include <dirent.h>
#include <errno.h>
#include <grp.h>
#include <pwd.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Common/Linux/FileDates.h"
#include "Common/Linux/UnixPaths.h"
#include "Universal/FailedAssertion.h"

namespace {

const char kUnixItemSource[] = "../Common/FolderItemImpUnix";

// The link-target buffer; longer targets are refused.
const long kLinkBufferSize = 1024;

bool IsFolderPath(const char* path)
{
    // stat follows symbolic links, so a link to a folder counts as a folder; a path that cannot be
    // examined counts as none.
    struct stat status;
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

// Where the last component of the path starts, a single trailing "/"
// being ignored; `end` receives where it ends.
long LastComponentStart(const string& path, long* end)
{
    const char* bytes = path.CString();
    long n = path.Length();
    // For "/usr/lib/" the end becomes 8 and the start 5: the name is "lib" and the first 5 bytes,
    // "/usr/", are the parent. For "/" both are 0, so name and parent are empty.
    if (n > 0 && bytes[n - 1] == '/') --n;
    *end = n;
    long start = n;
    while (start > 0 && bytes[start - 1] != '/') --start;
    return start;
}

// A child name that stays inside its folder: no "/" and no NUL byte.
bool IsPlainName(const string& name)
{
    const char* bytes = (const char*)name.PString() + 1;
    // The scan goes by the string's length and not to the first NUL, since an embedded NUL would
    // otherwise hide the bytes after it.
    for (long i = 0; i < name.Length(); ++i) {
        if (bytes[i] == '/' || bytes[i] == 0) return false;
    }
    return true;
}

}  // namespace

FolderItemImpUnix::FolderItemImpUnix(const string& path, bool* failed) : FolderItemImp(path)
{
    if (path.Length() > 0 && path.CString()[0] == '/')
        mPath = PathText(path);
    else
        mPath = PathText(GetAppFolderPath()) + PathText(path);
    // The path is absolute by now, so the working directory has no influence on this test. A path
    // that already ends in "/" is not looked up.
    if (!EndsWithSlash(mPath) && IsFolderPath(mPath.CString())) mPath = mPath + PathText("/", 1);
    if (failed) {
        struct stat status;
        // A missing file is no failure, so that an item can name a file still to be created; a
        // reason such as EACCES or ENOTDIR sets the flag to true.
        if (stat(mPath.CString(), &status) != 0) *failed = errno != ENOENT;
    }
}

// Clone uses this form: the copy keeps the same bytes, even if the folder has since been deleted
// or replaced by a file.
FolderItemImpUnix::FolderItemImpUnix(const string& path, PathAsGiven) : FolderItemImp(path), mPath(PathText(path))
{
}

FolderItemImpUnix::~FolderItemImpUnix() {}

FolderItemImpUnix* FolderItemImpUnix::ConstructFromShellPath(const string& path)
{
    return new FolderItemImpUnix(path, nullptr);
}

void FolderItemImpUnix::MapError(long error)
{
    mLastErrorCode = (int32_t)error;
}

FolderItemImpUnix& FolderItemImpUnix::operator=(const FolderItemImp& other)
{
    // A virtual item is refused before mPath is touched, so this item keeps its old path.
    if (other.IsVirtual()) {
        DisplayRuntimeError(4, kUnixItemSource, 0, "not other.IsVirtual()", nullptr);
        return *this;
    }
    // An item of this class hands over its stored path directly; any other kind is asked for its
    // absolute path, through a method that is not const, hence the cast.
    if (const FolderItemImpUnix* unixItem = dynamic_cast<const FolderItemImpUnix*>(&other))
        mPath = unixItem->mPath;
    else
        mPath = PathText(const_cast<FolderItemImp&>(other).GetAbsolutePath());
    return *this;
}

FolderItemImp* FolderItemImpUnix::Clone()
{
    return new FolderItemImpUnix(mPath, kPathAsGiven);
}

string FolderItemImpUnix::ParentPath() const
{
    long end;
    const long start = LastComponentStart(mPath, &end);
    return PathText(mPath.CString(), start);
}

string FolderItemImpUnix::ChildPath(const char* name) const
{
    return JoinPath(mPath, string(name));
}

string FolderItemImpUnix::LinkPath() const
{
    const long n = mPath.Length();
    // The length test keeps "/" whole; without it the root would become an empty path.
    if (n > 1 && EndsWithSlash(mPath)) return PathText(mPath.CString(), n - 1);
    return mPath;
}

bool FolderItemImpUnix::Exists()
{
    // access follows links, so a link whose target is gone does not exist here, while IsAlias
    // still answers true for it.
    if (access(mPath.CString(), F_OK) == 0) return true;
    MapError(errno);
    return false;
}

bool FolderItemImpUnix::IsAlias()
{
    // The link itself, also when the path of a link to a folder ends in "/"
    // (with the "/" the system would look at what it points to).
    struct stat status;
    if (lstat(LinkPath().CString(), &status) != 0) {
        MapError(errno);
        return false;
    }
    return S_ISLNK(status.st_mode);
}

bool FolderItemImpUnix::Examine(struct stat* status)
{
    if (stat(mPath.CString(), status) == 0) return true;
    // errno is stored at once, because a later library call may overwrite it.
    MapError(errno);
    return false;
}

bool FolderItemImpUnix::IsDirectory()
{
    struct stat status;
    return Examine(&status) && S_ISDIR(status.st_mode);
}

string FolderItemImpUnix::GetName()
{
    long end;
    const long start = LastComponentStart(mPath, &end);
    return PathText(mPath.CString() + start, end - start);
}

string FolderItemImpUnix::GetAbsolutePath()
{
    return mPath;
}

string FolderItemImpUnix::GetDisplayName()
{
    return GetName();
}

bool FolderItemImpUnix::SetDisplayName(const string& name)
{
    return SetName(name);
}

int32_t FolderItemImpUnix::GetPermissions()
{
    struct stat status;
    if (stat(GetShellPath().CString(), &status) != 0) return FolderItemImp::GetPermissions();
    // The whole mode goes out, file type bits included: a regular file with permissions 0644 gives
    // octal 100644.
    return (int32_t)status.st_mode;
}

string FolderItemImpUnix::GetOwner()
{
    struct stat status;
    if (stat(GetShellPath().CString(), &status) != 0) return FolderItemImp::GetOwner();
    // The lookup gives null for a user id without an account entry, for example on files unpacked
    // from elsewhere; the base class then answers.
    const passwd* user = getpwuid(status.st_uid);
    return user ? string(user->pw_name) : FolderItemImp::GetOwner();
}

string FolderItemImpUnix::GetGroup()
{
    struct stat status;
    if (stat(GetShellPath().CString(), &status) != 0) return FolderItemImp::GetGroup();
    const group* entry = getgrgid(status.st_gid);
    return entry ? string(entry->gr_name) : FolderItemImp::GetGroup();
}

bool FolderItemImpUnix::GetVisible()
{
    // Only the leading dot of the name decides; the file system is not asked, so this works for a
    // missing file too.
    return GetName().CString()[0] != '.';
}

bool FolderItemImpUnix::GetLocked()
{
    // Locked is derived from write access and is not a flag of its own, which is why SetLocked has
    // nothing to change and answers false.
    return !IsCurrentlyWriteable();
}

bool FolderItemImpUnix::SetLocked(bool)
{
    return false;
}

double FolderItemImpUnix::GetCreationDate()
{
    struct stat status;
    return Examine(&status) ? DateFromFileTime(status.st_ctime) : 0;
}

bool FolderItemImpUnix::SetCreationDate(double)
{
    return false;
}

double FolderItemImpUnix::GetModificationDate()
{
    struct stat status;
    return Examine(&status) ? DateFromFileTime(status.st_mtime) : 0;
}

bool FolderItemImpUnix::IsCurrentlyReadable()
{
    return true;
}

bool FolderItemImpUnix::IsCurrentlyWriteable()
{
    if (access(mPath.CString(), W_OK) == 0) return true;
    // access also fails for a file that does not exist yet, so the base class has the last word.
    return FolderItemImp::IsCurrentlyWriteable();
}

int32_t FolderItemImpUnix::GetLength()
{
    struct stat status;
    // 0 stands for an empty file and for one that cannot be examined, where Examine has recorded
    // the reason. A size of 2147483647 is still returned as it is; one byte more gives -1.
    if (!Examine(&status)) return 0;
    // The length is a 32-bit value: a larger file has none it can hold, and
    // no other value may stand for its size.
    if (status.st_size > INT32_MAX) {
        MapError(EOVERFLOW);
        return -1;
    }
    return (int32_t)status.st_size;
}

FolderItemImp* FolderItemImpUnix::GetParent()
{
    const string parent = ParentPath();
    // The root has no parent, and neither has an empty path. For "/etc" the parent is "/", and
    // asking that item again gives null, which ends a walk upwards.
    if (mPath.Length() == 1 || parent.IsEmpty()) return nullptr;
    return new FolderItemImpUnix(parent, nullptr);
}

void FolderItemImpUnix::ListEntries(SimpleVector<string>& names, unsigned long limit) const
{
    DIR* folder = opendir(mPath.CString());
    // A folder that cannot be opened leaves the list as it was, so callers see no entries.
    if (!folder) return;
    // The limit is tested before the next entry is read; "." and ".." are not added and so do not
    // use it up.
    while (names.count < limit) {
        const dirent* entry = readdir(folder);
        if (!entry) break;
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
        names.push_back(string(entry->d_name));
    }
    closedir(folder);
}

int32_t FolderItemImpUnix::GetChildCount()
{
    SimpleVector<string> names;
    // The largest unsigned value means no limit.
    ListEntries(names, (unsigned long)-1);
    return (int32_t)names.count;
}

FolderItemImp* FolderItemImpUnix::GetChildByIndex(int32_t index, int32_t resolve)
{
    // Negative indexes compare as huge ones.
    SimpleVector<string> names;
    // Index 2 needs the first three names, so the listing stops there. Index -1 wraps to a limit
    // of 0 and lists nothing; the unsigned comparison below then rejects it. The folder is read
    // anew on each call, so an index holds only while the entries stay the same.
    ListEntries(names, (unsigned long)index + 1);
    if ((uint32_t)index >= names.count) return nullptr;
    FolderItemImp* child = new FolderItemImpUnix(ChildPath(names.items[index].CString()), nullptr);
    if (resolve) {
        FolderItemImp* resolved = child->ResolveAlias(resolve);
        // ResolveAlias gives null when the child is no link or cannot be read, and the child
        // itself is then returned. Otherwise the new item replaces it, and the child must be
        // deleted here.
        if (resolved && resolved != child) {
            delete child;
            child = resolved;
        }
    }
    return child;
}

FolderItemImp* FolderItemImpUnix::GetChildByName(const string& name, int32_t)
{
    if (!IsDirectory() || !Exists()) return nullptr;
    const char* bytes = name.CString();
    // "." and ".." are handled before the name check, since they contain no "/" and would pass it
    // as ordinary names.
    if (name.Length() == 1 && bytes[0] == '.') return Clone();
    if (name.Length() == 2 && bytes[0] == '.' && bytes[1] == '.') return GetParent();
    // A name is one component: it never reaches outside the folder.
    if (!IsPlainName(name)) return nullptr;
    return new FolderItemImpUnix(JoinPath(mPath, name), nullptr);
}

FolderItemImp* FolderItemImpUnix::ResolveAlias(int32_t)
{
    // Null means there is nothing to follow, and callers keep the item they have.
    if (!IsAlias()) return nullptr;
    char target[kLinkBufferSize];
    // readlink writes no terminating NUL, so the target is used by its length n from here on.
    const ssize_t n = readlink(LinkPath().CString(), target, sizeof target);
    if (n < 0) {
        MapError(errno);
        return nullptr;
    }
    // A full buffer may hold a target that was cut off, and readlink does not tell; the longest
    // target accepted is therefore 1023 bytes.
    if (n >= kLinkBufferSize) {
        MapError(ENAMETOOLONG);
        return nullptr;
    }
    const string text = PathText(target, n);
    if (n > 0 && target[0] == '/') return new FolderItemImpUnix(text, nullptr);
    // A relative target counts from the folder that holds the link: "../b" in the link "/a/c/link"
    // gives "/a/c/../b". One link is followed per call, whatever the argument; a target that is
    // itself a link stays one.
    return new FolderItemImpUnix(ParentPath() + text, nullptr);
}
