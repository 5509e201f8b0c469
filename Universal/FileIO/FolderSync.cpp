/*
 * Opens the folder read-only just to have a descriptor for fsync, and copies errno out before
 * close can overwrite it.
 */
#include "Universal/FileIO/FolderSync.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

bool SyncFolderNames(const char* path, int* error)
{
    const int folder = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        if (error) *error = errno;
        return false;
    }
    const bool synced = fsync(folder) == 0 || errno == EINVAL;
    if (!synced && error) *error = errno;
    close(folder);
    return synced;
}
