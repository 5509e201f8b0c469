#include "Universal/FileIO/FileReplacement.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "Universal/FileIO/FolderSync.h"
#include "Universal/FileIO/WholeTransfers.h"

namespace {

// errno, or EIO where a call failed without saying why (a write that
// wrote nothing).
int LastError()
{
    return errno ? errno : EIO;
}

// Writes every byte to the start of `fd` and waits until they are on the
// disk; 0 or the error.
int WriteAndSync(int fd, const void* bytes, size_t length)
{
    errno = 0;
    if (!WriteAll(fd, bytes, length)) return LastError();
    // A file that cannot be synced (a device) has nothing to wait for.
    if (fdatasync(fd) != 0 && errno != EINVAL) return errno;
    return 0;
}

// The folder a path names a file in, and the file's own name.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether a regular file of `length` bytes may be written at all: the
// process's file size limit stops a write at that length, with EFBIG (or
// SIGXFSZ), after every byte before it was written. Asked first, so that a
// file rewritten in place is not left with the new bytes up to the limit
// and the old ones after them.
bool WithinFileSizeLimit(size_t length)
{
    struct rlimit limit;
    return getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || (rlim_t)length <= limit.rlim_cur;
}

// A file that did not exist: made only if it still does not, and removed
// again when its bytes cannot all be written.
int WriteNewFile(const std::string& path, const void* bytes, size_t length)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    int error = WriteAndSync(fd, bytes, length);
    if (close(fd) != 0 && !error) error = errno;
    if (error) {
        unlink(path.c_str());
        return error;
    }
    int folderError = 0;
    return SyncFolderNames(FolderOf(path).c_str(), &folderError) ? 0 : folderError;
}

// Rewrites the file's bytes where it is: room for them is taken first,
// then they are written over the old ones, and the file is cut to their
// length.
int WriteInPlace(const std::string& path, bool regular, const void* bytes, size_t length)
{
    // Read and write, as a stream that creates a file opens one: opening a
    // FIFO only to write would wait for a reader. Made where a link to
    // nothing leads.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    int error = 0;
    if (regular && length > 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, (off_t)length) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL)
        error = errno;
    if (!error) {
        errno = 0;
        if (!WriteAll(fd, bytes, length))
            error = LastError();
        else if (regular && ftruncate(fd, (off_t)length) != 0)
            error = errno;
        else if (fdatasync(fd) != 0 && errno != EINVAL)
            error = errno;
    }
    if (close(fd) != 0 && !error) error = errno;
    return error;
}

// What a replacement beside the old file came to.
enum Beside { kReplaced, kFailed, kNotBeside };

// Writes the bytes to a new file beside `path`, with the permissions, owner
// and group of `old`, and gives it the name. kNotBeside, having changed
// nothing, where the folder takes no new file or the owner cannot be kept.
Beside ReplaceBeside(const std::string& path, const struct stat& old, const void* bytes, size_t length, int* error)
{
    const std::string folder = FolderOf(path);
    std::string temporary = folder + "/." + NameOf(path) + ".XXXXXX";
    const int fd = mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0) return kNotBeside;
    struct stat made;
    if (fstat(fd, &made) != 0 ||
        ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) && fchown(fd, old.st_uid, old.st_gid) != 0)) {
        close(fd);
        unlink(temporary.c_str());
        return kNotBeside;
    }
    // The permissions are given once the bytes are written: a write by a
    // process that may not set the set-ID bits itself (any but the
    // administrator's) takes them off the file it writes. The file is
    // synced whole (its permissions too) before it takes the name.
    errno = 0;
    if (!WriteAll(fd, bytes, length))
        *error = LastError();
    else if (fchmod(fd, old.st_mode & 07777) != 0 || (fsync(fd) != 0 && errno != EINVAL))
        *error = errno;
    if (close(fd) != 0 && !*error) *error = errno;
    if (!*error && rename(temporary.c_str(), path.c_str()) != 0) *error = errno;
    if (*error) {
        unlink(temporary.c_str());
        return kFailed;
    }
    int folderError = 0;
    if (!SyncFolderNames(folder.c_str(), &folderError)) {
        *error = folderError;
        return kFailed;
    }
    return kReplaced;
}

}  // namespace

int ReplaceFileBytes(const char* given, const void* bytes, size_t length)
{
    std::string path = given;
    struct stat status;
    if (lstat(path.c_str(), &status) != 0) {
        if (errno != ENOENT) return errno;
        return WithinFileSizeLimit(length) ? WriteNewFile(path, bytes, length) : EFBIG;
    }
    if (S_ISLNK(status.st_mode)) {
        // The file the link leads to is replaced, the link kept. A link to
        // nothing is written through, which makes the file it names.
        char* target = realpath(path.c_str(), nullptr);
        if (!target) return WithinFileSizeLimit(length) ? WriteInPlace(path, false, bytes, length) : EFBIG;
        path = target;
        free(target);
        if (stat(path.c_str(), &status) != 0) return errno;
    }
    if (S_ISDIR(status.st_mode)) return EISDIR;
    if (!S_ISREG(status.st_mode)) return WriteInPlace(path, false, bytes, length);
    // A file the process may not write (read-only to it, on a file system
    // mounted read-only, immutable) is not replaced by a new one under its
    // name: the folder's permission to make files is not the file's to be
    // written. Nor is one begun that cannot be written whole.
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    if (!WithinFileSizeLimit(length)) return EFBIG;
    // A file with other names keeps them only if it stays the same file.
    if (status.st_nlink == 1) {
        int error = 0;
        const Beside replaced = ReplaceBeside(path, status, bytes, length, &error);
        if (replaced != kNotBeside) return error;
    }
    return WriteInPlace(path, true, bytes, length);
}
