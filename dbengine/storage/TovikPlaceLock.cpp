#include "dbengine/storage/TovikPlaceLock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Universal/FileIO/RegularFile.h"

namespace {

// Rounds of opening and locking before giving up on a path whose item
// keeps being replaced under it.
const int kAttempts = 4;

}  // namespace

TovikPlaceLock::Result TovikPlaceLock::Take(const char* path, bool create, bool* created)
{
    Release();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        *created = false;
        // Without waiting: a FIFO's open would wait for a writer. Nothing
        // but a folder or a regular file holds a database.
        int descriptor = OpenRegularFile(path, O_RDONLY, 0, true);
        if (descriptor == kNotARegularFile)
            return kNotAPlace;
        if (descriptor < 0 && errno == ENOENT && create) {
            descriptor = OpenRegularFile(path, O_RDWR | O_CREAT | O_EXCL, 0666);
            if (descriptor == kNotARegularFile)
                return kNotAPlace;
            if (descriptor < 0 && errno == EEXIST)
                continue;  // made by another program meanwhile: lock that one
            *created = descriptor >= 0;
            if (descriptor < 0)
                return kFailed;
        }
        if (descriptor < 0)
            return errno == ENOENT ? kMissing : kUnlocked;
        if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            close(descriptor);
            return error == EWOULDBLOCK ? kHeldElsewhere : kUnlocked;
        }
        // The lock holds what was opened; the path must still name it, as
        // another program may have moved that item aside meanwhile.
        struct stat held, named;
        if (fstat(descriptor, &held) == 0 && stat(path, &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            mDescriptor = descriptor;
            return kLocked;
        }
        close(descriptor);
    }
    return kFailed;
}

void TovikPlaceLock::Release()
{
    if (mDescriptor >= 0)
        close(mDescriptor);
    mDescriptor = -1;
}
