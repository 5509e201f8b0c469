#include "Universal/FileIO/UnixDataFile.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "Universal/FailedAssertion.h"

namespace {

const char kDataFileSource[] = "../Universal/DataFile";

}  // namespace

DataFile* DataFile::New()
{
    return new UnixDataFile;
}

UnixDataFile::UnixDataFile() : file(nullptr) {}

UnixDataFile::~UnixDataFile()
{
    Close();
}

bool UnixDataFile::Failed()
{
    if (!file || !ferror(file) || errno == 0) return false;
    lastError = errno;
    return true;
}

bool UnixDataFile::OpenWithMode(const char* path, const char* mode)
{
    Close();
    errno = 0;
    file = fopen(path, mode);
    if (!file) {
        lastError = errno;
        return false;
    }
    return true;
}

bool UnixDataFile::Create(const string& path)
{
    return OpenWithMode(path.CString(), "w+");
}

bool UnixDataFile::Open(const string& path, int permission)
{
    const char* mode = permission == 1 ? "r" : permission == 3 ? "r+" : nullptr;
    if (!mode) {
        DisplayRuntimeError(4, kDataFileSource, 929, "0", "Invalid permissions passed in to UnixDataFile::Open");
        return false;
    }
    return OpenWithMode(path.CString(), mode);
}

bool UnixDataFile::CreateTemporaryFile(const string& name)
{
    Close();
    if (name.IsEmpty()) {
        file = tmpfile();
        return file != nullptr;
    }
    // The temporary folder is shared with every other user: the name must
    // stay inside it, and a file or link planted at the path is refused
    // rather than opened, truncated or followed.
    const char* text = name.CString();
    if (strchr(text, '/') || strcmp(text, ".") == 0 || strcmp(text, "..") == 0) {
        lastError = EINVAL;
        return false;
    }
    errno = 0;
    const int fd = open((string("/tmp/") + name).CString(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        lastError = errno;
        return false;
    }
    file = fdopen(fd, "w+");
    if (!file) {
        lastError = errno;
        close(fd);
        return false;
    }
    return true;
}

bool UnixDataFile::ReadData(void* buffer, int length, int* bytesRead)
{
    if (bytesRead) *bytesRead = 0;
    if (length == 0) return true;
    if (!buffer) {
        DisplayRuntimeError(4, kDataFileSource, 947, "data", nullptr);
        return false;
    }
    if (!file || length < 0) return false;
    errno = 0;
    const size_t n = fread(buffer, 1, (size_t)length, file);
    if (bytesRead) *bytesRead = (int)n;
    if (Failed()) return false;
    return n > 0;
}

bool UnixDataFile::WriteData(const void* data, int length)
{
    if (!file || length < 0 || (length > 0 && !data)) return false;
    errno = 0;
    const size_t n = fwrite(data, 1, (size_t)length, file);
    if (Failed()) return false;
    return n == (size_t)length;
}

bool UnixDataFile::Close()
{
    if (!file) return false;
    FlushToDisk();
    errno = 0;
    const int result = fclose(file);
    file = nullptr;
    if (result != 0) {
        lastError = errno;
        return false;
    }
    return true;
}

bool UnixDataFile::SeekFromStart(long position)
{
    if (!file) return false;
    errno = 0;
    if (fseek(file, position, SEEK_SET) != 0) {
        lastError = errno;
        return false;
    }
    return true;
}

int UnixDataFile::GetLength()
{
    if (!file) return -1;
    errno = 0;
    const long position = ftell(file);
    if (position < 0 || fseek(file, 0, SEEK_END) != 0) {
        lastError = errno;
        return -1;
    }
    const long length = ftell(file);
    if (length < 0 || fseek(file, position, SEEK_SET) != 0) {
        lastError = errno;
        return -1;
    }
    return (int)length;
}

bool UnixDataFile::SetLength(int length)
{
    if (!file) return false;
    // Writes still in the stdio buffer would land after the truncation and
    // bring the cut bytes back.
    errno = 0;
    if (fflush(file) != 0) {
        lastError = errno;
        return false;
    }
    if (ftruncate(fileno(file), length) != 0) {
        lastError = errno;
        return false;
    }
    return true;
}

int UnixDataFile::GetPosition()
{
    if (!file) return -1;
    errno = 0;
    const long position = ftell(file);
    if (position < 0) {
        lastError = errno;
        return 0;
    }
    return (int)position;
}

void UnixDataFile::FlushToDisk()
{
    if (!file) return;
    errno = 0;
    if (fflush(file) != 0) lastError = errno;
}

void UnixDataFile::FlushBuffer()
{
    FlushToDisk();
}

void UnixDataFile::TemporaryClose()
{
    // Nothing calls it; the stream is forgotten so that it cannot be used
    // or closed a second time.
    if (!file) return;
    errno = 0;
    if (fclose(file) != 0) lastError = errno;
    file = nullptr;
}
