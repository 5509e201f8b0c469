/*
 * Carries the database's storage operations onto POSIX files. An opening takes its lock before a
 * file object exists, and the object then owns the descriptor, and so the lock, until it is
 * destroyed. Reads and writes name their offset, so no file position is shared between calls.
 * Failures of the system calls on an open file pass through one helper that keeps the error
 * number. Every change goes through the test hook first. A journal is a second object of the same
 * class, found by adding a suffix to the path.
 */
#include "Common/database/olddb/DatabaseFile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Universal/MemoryAllocator.h"

qzdbStorageSeam gDatabaseStorageSeam = nullptr;

qzdbFile::~qzdbFile() {}

bool qzdbFile::IsFileAt(const char*) const
{
    return false;
}

namespace {

// Called ahead of the system call, so an installed function sees the change while it is still
// undone. The defaults serve a flush, which has only a descriptor to report.
void PassSeam(qzdbStorageChange change, int fd, uint64_t offset = 0, const void* bytes = nullptr,
              uint32_t count = 0)
{
    if (gDatabaseStorageSeam) gDatabaseStorageSeam(change, fd, offset, bytes, count);
}

// The caller frees the result with OSfree. The second copy takes the suffix's final zero along:
// "/a/db" with "-journal" needs 5 + 8 + 1 = 14 bytes.
char* CopyPath(const char* path, const char* suffix)
{
    size_t a = strlen(path), b = strlen(suffix);
    char* copy = (char*)OSalloc((long)(a + b + 1), kMemFullFatal);
    memcpy(copy, path, a);
    memcpy(copy + a, suffix, b + 1);
    return copy;
}

// Makes a file's creation or removal durable: the folder holding it is
// flushed too.
bool SyncFolderOf(const char* path)
{
    const char* slash = strrchr(path, '/');
    char* folder;
    if (!slash) {
        folder = CopyPath(".", "");
    } else {
        // For "/a/db" the folder is the first 2 characters, "/a"; for "/db" the slash itself must
        // stay, so 1 character is kept.
        long n = slash == path ? 1 : (long)(slash - path);
        folder = (char*)OSalloc(n + 1, kMemFullFatal);
        memcpy(folder, path, (size_t)n);
        folder[n] = 0;
    }
    int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    OSfree(folder);
    if (fd < 0) return false;
    PassSeam(kStorageSync, fd);
    bool ok = fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot
    close(fd);
    return ok;
}

// Takes the file's lock: exclusive for an opening that may write, shared for
// one that only reads. The lock belongs to the opening (flock locks the open
// file, not the process), so a second opening is refused in the same
// program too. False with EWOULDBLOCK when another opening holds it; a file
// system that has no locks leaves the file unlocked.
bool LockOpening(int fd, bool readOnly, int* error)
{
    for (;;) {
        // LOCK_NB makes a held lock fail at once instead of waiting for the other opening to
        // close.
        if (flock(fd, (readOnly ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return true;
        *error = EWOULDBLOCK;
        return false;
    }
}

}  // namespace

qzdbDiskFile::qzdbDiskFile(int fd, const char* path, bool readOnly)
    : mFd(fd), mPath(path ? CopyPath(path, "") : nullptr), mReadOnly(readOnly)
{
}

// Closing the descriptor also gives up the lock taken when the file was opened.
qzdbDiskFile::~qzdbDiskFile()
{
    if (mFd >= 0) close(mFd);
    if (mPath) OSfree(mPath);
}

qzdbDiskFile* qzdbDiskFile::Open(const char* path, int* error)
{
    bool readOnly = false;
    int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        readOnly = true;
        fd = open(path, O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        *error = errno;
        return nullptr;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        *error = errno;
        close(fd);
        return nullptr;
    }
    // A directory cannot be opened for writing but can be for reading, so it gets this far through
    // the read-only attempt.
    if (!S_ISREG(info.st_mode)) {
        *error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        close(fd);
        return nullptr;
    }
    // Before anything is read: the journal of another opening's running
    // transaction is not an interrupted one to recover.
    if (!LockOpening(fd, readOnly, error)) {
        close(fd);
        return nullptr;
    }
    return new qzdbDiskFile(fd, path, readOnly);
}

qzdbDiskFile* qzdbDiskFile::Create(const char* path, int* error)
{
    PassSeam(kStorageCreate, -1, 0, path, (uint32_t)strlen(path));
    // A file of that name is emptied only once no other opening holds it.
    int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = errno;
        return nullptr;
    }
    if (!LockOpening(fd, false, error)) {
        close(fd);
        return nullptr;
    }
    // O_TRUNC in the open above would have emptied the file before the lock was asked for.
    if (ftruncate(fd, 0) != 0) {
        *error = errno;
        close(fd);
        return nullptr;
    }
    return new qzdbDiskFile(fd, path, false);
}

qzdbDiskFile* qzdbDiskFile::CreateTemporary(int* error)
{
    char name[] = "/tmp/qzdbXXXXXX";
    int fd = mkostemp(name, O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return nullptr;
    }
    // The name goes at once, while the data lives until the descriptor is closed. With no path
    // kept, OpenJournal refuses with EINVAL and RemoveJournal has nothing to do.
    unlink(name);
    return new qzdbDiskFile(fd, nullptr, false);
}

// Must directly follow the failed call, since it reads errno. EIO stands in when errno is 0, so a
// failure never looks like no error.
bool qzdbDiskFile::Fail()
{
    SetLastError(errno ? errno : EIO);
    return false;
}

bool qzdbDiskFile::ReadAt(uint64_t offset, void* bytes, uint32_t count)
{
    uint8_t* to = (uint8_t*)bytes;
    while (count > 0) {
        ssize_t n = pread(mFd, to, count, (off_t)offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail();
        // The last error stays as it was here, and the bytes that did arrive remain in the buffer.
        if (n == 0) return false;  // the file ends before
        to += n;
        offset += (uint64_t)n;
        count -= (uint32_t)n;
    }
    return true;
}

bool qzdbDiskFile::WriteAt(uint64_t offset, const void* bytes, uint32_t count)
{
    if (mReadOnly) {
        SetLastError(EBADF);
        return false;
    }
    // Reported once with the whole range, even if the loop below needs several writes.
    PassSeam(kStorageWrite, mFd, offset, bytes, count);
    const uint8_t* from = (const uint8_t*)bytes;
    while (count > 0) {
        ssize_t n = pwrite(mFd, from, count, (off_t)offset);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as failure; retrying it could loop forever.
        if (n <= 0) return Fail();
        from += n;
        offset += (uint64_t)n;
        count -= (uint32_t)n;
    }
    return true;
}

bool qzdbDiskFile::GetLength(uint64_t* length)
{
    struct stat info;
    if (fstat(mFd, &info) != 0) return Fail();
    *length = (uint64_t)info.st_size;
    return true;
}

bool qzdbDiskFile::SetLength(uint64_t length)
{
    if (mReadOnly) {
        SetLastError(EBADF);
        return false;
    }
    PassSeam(kStorageSetLength, mFd, length);
    if (ftruncate(mFd, (off_t)length) != 0) return Fail();
    return true;
}

bool qzdbDiskFile::Sync()
{
    if (mReadOnly) return true;  // nothing of ours to flush
    PassSeam(kStorageSync, mFd);
    if (fsync(mFd) != 0) return Fail();
    return true;
}

// The journal takes no lock of its own. O_NOFOLLOW refuses a symbolic link under the journal's
// name, so creating never empties the file such a link points to.
qzdbFile* qzdbDiskFile::OpenJournal(bool create)
{
    if (!mPath) {
        SetLastError(EINVAL);
        return nullptr;
    }
    char* journalPath = CopyPath(mPath, "-journal");
    qzdbDiskFile* journal = nullptr;
    if (create) {
        PassSeam(kStorageCreate, -1, 0, journalPath, (uint32_t)strlen(journalPath));
        int fd = open(journalPath, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            journal = new qzdbDiskFile(fd, journalPath, false);
            // Both flushes are needed: the first covers the file, the second its entry in the
            // folder, without which a power cut could lose the journal's name.
            if (!journal->Sync() || !SyncFolderOf(journalPath)) {
                SetLastError(journal->LastError() ? journal->LastError() : errno);
                delete journal;
                journal = nullptr;
            }
        } else {
            SetLastError(errno);
        }
    } else {
        int fd = open(journalPath, (mReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NOFOLLOW);
        // A missing journal is an ordinary answer: nil, with the last error untouched. Other
        // failures record their reason.
        if (fd >= 0)
            journal = new qzdbDiskFile(fd, journalPath, mReadOnly);
        else if (errno != ENOENT)
            SetLastError(errno);
    }
    OSfree(journalPath);
    return journal;
}

// Device and inode identify a file whatever its spelling, so another link to it matches, while a
// new file put under the old name does not.
bool qzdbDiskFile::IsFileAt(const char* path) const
{
    struct stat held, named;
    return fstat(mFd, &held) == 0 && stat(path, &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

bool qzdbDiskFile::RemoveJournal()
{
    if (!mPath) return true;
    char* journalPath = CopyPath(mPath, "-journal");
    PassSeam(kStorageRemove, -1, 0, journalPath, (uint32_t)strlen(journalPath));
    // A journal already gone counts as removed, so the call can be repeated.
    bool ok = unlink(journalPath) == 0 || errno == ENOENT;
    if (!ok) SetLastError(errno);
    OSfree(journalPath);
    return ok;
}
