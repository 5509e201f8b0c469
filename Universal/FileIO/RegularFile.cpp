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
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    int refused = 0;
    if (fstat(fd, &info) != 0) {
        refused = -1;
    } else if (!S_ISREG(info.st_mode)) {
        refused = kNotARegularFile;
    } else {
        // Reads of a regular file never heed the flag; it is cleared all
        // the same, so that the descriptor is as any file's.
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) refused = -1;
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
