#include "Universal/FileIO/RegularFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int OpenRegularFileToRead(const char* path)
{
    struct stat info;
    if (!path) {
        errno = ENOENT;
        return -1;
    }
    if (stat(path, &info) != 0) return -1;
    if (!S_ISREG(info.st_mode)) return kNotARegularFile;
    return OpenRegularFile(path, O_RDONLY, 0);
}

int OpenRegularFile(const char* path, int flags, mode_t mode, bool folderToo)
{
    if (!path) {
        errno = ENOENT;
        return -1;
    }
    // A truncation waits until the file is known to be a regular one: it
    // would empty nothing else, but the open must not fail for it either.
    const bool truncate = (flags & O_TRUNC) != 0;
    const int fd = open(path, (flags & ~O_TRUNC) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    // A socket, a device without its driver and a FIFO opened for writing
    // alone with no reader do not open at all, with this error.
    if (fd < 0) return errno == ENXIO ? kNotARegularFile : -1;
    struct stat info;
    int refused = 0;
    if (fstat(fd, &info) != 0) {
        refused = -1;
    } else if (!S_ISREG(info.st_mode) && !(folderToo && S_ISDIR(info.st_mode))) {
        refused = kNotARegularFile;
    } else if (truncate && S_ISREG(info.st_mode) && ftruncate(fd, 0) != 0) {
        refused = -1;
    } else {
        // Reads of a regular file never heed the flag; it is cleared all
        // the same, so that the descriptor is as any file's.
        const int status = fcntl(fd, F_GETFL);
        if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) refused = -1;
    }
    if (!refused) return fd;
    const int error = errno;
    close(fd);
    errno = error;
    return refused;
}

bool IsNonRegularFile(const char* path)
{
    struct stat info;
    return path && stat(path, &info) == 0 && !S_ISREG(info.st_mode);
}

bool IsRegularFileDescriptor(int fd)
{
    struct stat info;
    return fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}
