#include "dbengine/storage/TovikDiskFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Universal/FileIO/RegularFile.h"

TovikDiskFile::~TovikDiskFile()
{
    if (mDescriptor >= 0)
        Close();
}

TovikDiskFile* TovikDiskFile::Adopt(int descriptor, bool writable, bool changed, int* error)
{
    struct stat status;
    int failure = 0;
    if (descriptor == kNotARegularFile)
        failure = EINVAL;
    else if (descriptor < 0)
        failure = errno;
    else if (fstat(descriptor, &status) != 0)
        failure = errno;
    else if (S_ISDIR(status.st_mode))
        failure = EISDIR;
    if (failure) {
        if (descriptor >= 0)
            close(descriptor);
        if (error)
            *error = failure;
        return nullptr;
    }
    TovikDiskFile* file = new TovikDiskFile(descriptor, changed);
    file->Attach((int64_t)status.st_size, writable);
    return file;
}

TovikDiskFile* TovikDiskFile::Open(const char* path, bool write, int* error)
{
    // A FIFO where a file should be would hold the open (or the first
    // read) until some program wrote to it: it is refused at once, as a
    // device or a socket is.
    return Adopt(OpenRegularFile(path, write ? O_RDWR : O_RDONLY, 0, true), write, false, error);
}

TovikDiskFile* TovikDiskFile::Create(const char* path, int* error)
{
    // Emptied or made: a change of its own.
    return Adopt(OpenRegularFile(path, O_RDWR | O_CREAT | O_TRUNC, 0666), true, true, error);
}

bool TovikDiskFile::RawRead(int64_t offset, void* buffer, long length, long* count)
{
    long done = 0;
    while (done < length) {
        ssize_t got = pread(mDescriptor, (char*)buffer + done, (size_t)(length - done),
                            (off_t)(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            mLastError = errno;
            *count = done;
            return false;
        }
        if (got == 0)
            break;
        done += (long)got;
    }
    *count = done;
    return true;
}

bool TovikDiskFile::RawWrite(int64_t offset, const void* data, long length)
{
    mUnflushed = true;
    long done = 0;
    while (done < length) {
        ssize_t put = pwrite(mDescriptor, (const char*)data + done, (size_t)(length - done),
                             (off_t)(offset + done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            mLastError = put < 0 ? errno : EIO;
            return false;
        }
        done += (long)put;
    }
    return true;
}

bool TovikDiskFile::RawSetLength(int64_t length)
{
    mUnflushed = true;
    if (ftruncate(mDescriptor, (off_t)length) == 0)
        return true;
    mLastError = errno;
    return false;
}

bool TovikDiskFile::RawClose()
{
    int descriptor = mDescriptor;
    mDescriptor = -1;
    if (close(descriptor) == 0)
        return true;
    mLastError = errno;
    return false;
}

bool TovikDiskFile::RawFlush()
{
    if (!mUnflushed)
        return true;
    // The data and what reading it back needs (the length) reach the disk;
    // the times of access and change are left to the system, which spares
    // a second write to the disk when the length has not changed.
    if (fdatasync(mDescriptor) == 0) {
        mUnflushed = false;
        return true;
    }
    mLastError = errno;
    return false;
}
