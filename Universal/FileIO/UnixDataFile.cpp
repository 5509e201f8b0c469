#include "Universal/FileIO/UnixDataFile.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio_ext.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <typeinfo>

#include "Universal/FailedAssertion.h"

namespace {

const char kDataFileSource[] = "../Universal/DataFile";

}  // namespace

DataFile* DataFile::New()
{
    return new UnixDataFile;
}

UnixDataFile::UnixDataFile()
    : file(nullptr),
      mPosition(0),
      mLength(0),
      mPositionKnown(false),
      mLengthKnown(false),
      mSeekFailure(0),
      mWaitsForTheDisk(false),
      mUnsynced(false),
      mLostToTheDisk(0),
      mNextPlace(0)
{
    for (RewrittenPlace& place : mPlaces) place = RewrittenPlace{-1, 0, nullptr, 0};
}

void UnixDataFile::Opened()
{
    mPosition = 0;
    mPositionKnown = true;
    mLengthKnown = false;
    mSeekFailure = 0;
    mUnsynced = false;
    mLostToTheDisk = 0;
}

void UnixDataFile::Forget()
{
    mPositionKnown = mLengthKnown = false;
}

UnixDataFile::~UnixDataFile()
{
    Close();
}

bool UnixDataFile::Failed()
{
    // The error indicator would stay set after a failure: it is cleared
    // once the failure is recorded, so that it tells of one call alone.
    if (!file || !ferror(file)) return false;
    lastError = errno ? errno : EIO;
    clearerr(file);
    return true;
}

bool UnixDataFile::OpenWithMode(const char* path, const char* mode)
{
    Close();
    // The open flags fopen gives these modes. A FIFO that no program writes
    // would hold a reader's open (and the application with it) until one
    // came, and a terminal one that waits for its carrier: the file is
    // opened without waiting, and then waits as any stream's does, in its
    // reads and writes. A FIFO opened so with no writer yet reads its end.
    const int flags = strcmp(mode, "r") == 0    ? O_RDONLY
                      : strcmp(mode, "r+") == 0 ? O_RDWR
                                                : O_RDWR | O_CREAT | O_TRUNC;
    errno = 0;
    const int fd = open(path, flags | O_NONBLOCK, 0666);
    if (fd < 0) {
        lastError = errno;
        return false;
    }
    const int status = fcntl(fd, F_GETFL);
    if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0 || !(file = fdopen(fd, mode))) {
        lastError = errno;
        close(fd);
        return false;
    }
    Opened();
    return true;
}

bool UnixDataFile::Create(const string& path)
{
    if (!OpenWithMode(path.CString(), "w+")) return false;
    mUnsynced = true;  // emptied
    return true;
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
        if (file) Opened();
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
    Opened();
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
    if (mSeekFailure) {
        lastError = mSeekFailure;
        return false;
    }
    const size_t n = fread(buffer, 1, (size_t)length, file);
    if (bytesRead) *bytesRead = (int)n;
    // A read that got every byte met no failure; asking stdio costs a lock.
    if (n < (size_t)length && Failed()) {
        Forget();
        return false;
    }
    mPosition += (long long)n;
    if (n < (size_t)length) {
        // A short read met the end. The file may grow: the length is asked
        // again next time, and stdio must not keep answering from its end
        // indicator.
        mLengthKnown = false;
        clearerr(file);
    }
    return n > 0;
}

bool UnixDataFile::ReadArrived(void* buffer, int length, int* bytesRead)
{
    if (length <= 1 || !file) return ReadData(buffer, length, bytesRead);
    int first = 0;
    const bool came = ReadData(buffer, 1, &first);
    if (bytesRead) *bytesRead = first;
    if (!came) return false;
    // The bytes the stream's buffer holds came with the first: taking them
    // asks nothing of the system, and so never waits.
    const ptrdiff_t held = file->_IO_read_end - file->_IO_read_ptr;
    if (held <= 0) return true;
    int more = 0;
    ReadData(static_cast<char*>(buffer) + 1, held < length - 1 ? (int)held : length - 1, &more);
    if (bytesRead) *bytesRead = 1 + more;
    return true;
}

bool UnixDataFile::WriteData(const void* data, int length)
{
    if (!file || length < 0 || (length > 0 && !data)) return false;
    if (mSeekFailure) {
        lastError = mSeekFailure;
        return false;
    }
    const size_t n = fwrite(data, 1, (size_t)length, file);
    mUnsynced = true;
    // A write that took every byte met no failure; asking stdio costs a lock.
    if (n != (size_t)length) {
        // Bytes the buffer held from earlier writes may be gone with it.
        Lost(Failed() ? lastError : EIO);
        Forget();
        return false;
    }
    mPosition += length;
    if (mPositionKnown && mLengthKnown && mPosition > mLength) mLength = mPosition;
    return true;
}

bool UnixDataFile::Close()
{
    ReleasePlaces();
    if (!file) return false;
    // A flush that failed (a full disk, or in the mode that waits for the
    // disk a sync) drops what stdio held all the same, and fclose then has
    // nothing left to fail on: the flush's result (which takes in the
    // stream's error indicator, for a flush that failed before) tells that
    // bytes written never arrived.
    const bool arrived = Flush();
    errno = 0;
    const int result = fclose(file);
    file = nullptr;
    Forget();
    if (result != 0) {
        lastError = errno;
        return false;
    }
    return arrived;
}

bool UnixDataFile::SeekFromStart(long position)
{
    if (!file) return false;
    errno = 0;
    if (fseeko(file, (off_t)position, SEEK_SET) != 0) {
        lastError = errno ? errno : EIO;
        mSeekFailure = lastError;
        Forget();
        return false;
    }
    mSeekFailure = 0;
    mPosition = position;
    mPositionKnown = true;
    return true;
}

bool UnixDataFile::SeekToEnd()
{
    if (!file) return false;
    errno = 0;
    if (fseeko(file, 0, SEEK_END) != 0) {
        lastError = errno ? errno : EIO;
        mSeekFailure = lastError;
        Forget();
        return false;
    }
    mSeekFailure = 0;
    Forget();
    return true;
}

long long UnixDataFile::FileLength()
{
    if (!file) return -1;
    // Asked of the file itself, without seeking: a seek would drop what
    // stdio has read ahead, and streams ask for the length at every read.
    // Bytes still waiting in the write buffer belong to the file too.
    if (__fpending(file) > 0 && !HandOver()) return -1;
    struct stat status;
    if (fstat(fileno(file), &status) != 0) {
        lastError = errno;
        mLengthKnown = false;
        return -1;
    }
    mLength = status.st_size;
    mLengthKnown = true;
    return mLength;
}

long long UnixDataFile::FilePosition()
{
    if (!file || mSeekFailure) return -1;
    if (!mPositionKnown) {
        errno = 0;
        const off_t position = ftello(file);
        if (position < 0) {
            lastError = errno;
            return -1;
        }
        mPosition = position;
        mPositionKnown = true;
    }
    return mPosition;
}

namespace {

// A length or a position as a 32-bit slot gives it: -1 for one it cannot
// hold, with `error` set to EOVERFLOW.
int InSlot(long long value, int32_t& error)
{
    if (value > INT32_MAX) {
        error = EOVERFLOW;
        return -1;
    }
    return (int)value;
}

}  // namespace

int UnixDataFile::GetLength()
{
    const long long length = FileLength();
    return length < 0 ? -1 : InSlot(length, lastError);
}

bool UnixDataFile::SetLength(int length)
{
    if (!file) return false;
    // Writes still in the stdio buffer would land after the truncation and
    // bring the cut bytes back.
    if (!HandOver()) return false;
    // No mapped page may lie past the new end.
    ReleasePlaces();
    mUnsynced = true;
    if (ftruncate(fileno(file), length) != 0) {
        lastError = errno;
        mLengthKnown = false;
        return false;
    }
    mLength = length;
    mLengthKnown = true;
    return true;
}

int UnixDataFile::GetPosition()
{
    if (mSeekFailure) lastError = mSeekFailure;
    const long long position = FilePosition();
    return position < 0 ? -1 : InSlot(position, lastError);
}

bool UnixDataFile::IsEOF()
{
    if (!file) return DataFile::IsEOF();
    // A stream at no place has nothing to give.
    if (mSeekFailure) return true;
    const long long position = FilePosition();
    if (mLengthKnown && position >= 0 && position < mLength) return false;
    const long long length = FileLength();
    if (length > 0) return position >= length;
    // The system gives no length for a FIFO, a device or a file of /proc
    // (nor for an empty file): such a stream ends where a read finds its
    // end. One byte is read ahead and given back, waiting, as a read would,
    // until a byte or the end comes.
    const int next = getc(file);
    if (next != EOF) {
        ungetc(next, file);
        return false;
    }
    if (!Failed()) clearerr(file);
    return true;
}

void UnixDataFile::FlushToDisk()
{
    Flush();
}

void UnixDataFile::WaitForTheDisk()
{
    mWaitsForTheDisk = true;
}

bool UnixDataFile::HandOver()
{
    errno = 0;
    if (fflush(file) != 0) {
        // The stream drops the bytes it could not write. The failure is
        // told here: the error indicator is cleared, so that it tells only
        // of failures met elsewhere.
        Lost(errno);
        clearerr(file);
        return false;
    }
    // A flush of every stream (fflush(NULL), which code of the
    // application's own may call) that failed on this one dropped its bytes
    // as well, and only the stream's error indicator tells of them: why the
    // write failed is no longer known.
    if (ferror(file)) {
        clearerr(file);
        Lost(EIO);
        return false;
    }
    return true;
}

void UnixDataFile::Lost(int error)
{
    lastError = error ? error : EIO;
    if (mWaitsForTheDisk) mLostToTheDisk = lastError;
}

bool UnixDataFile::Flush()
{
    if (!file) return true;
    if (!HandOver()) return false;
    if (!mWaitsForTheDisk) return true;
    if (mLostToTheDisk) {
        lastError = mLostToTheDisk;
        return false;
    }
    if (!mUnsynced) return true;
    // A file that cannot be synced (a device) has nothing to wait for. The
    // mapped pages RewriteAt stored into go with the rest.
    if (fdatasync(fileno(file)) != 0 && errno != EINVAL) {
        Lost(errno);
        return false;
    }
    mUnsynced = false;
    return true;
}

bool UnixDataFile::WriteOutBuffer()
{
    if (!file) return false;
    // Flushing writes out what waits to be written and gives back what was
    // read ahead: the stream reads from the file again next time.
    if (!HandOver()) {
        Forget();
        return false;
    }
    return true;
}

namespace {

// Drops the first `done` bytes of the pieces; returns how many pieces are
// left, from *parts on.
int Consume(struct iovec** parts, int count, size_t done)
{
    // Walked through a local pointer: a run of blocks has thousands of
    // pieces.
    struct iovec* part = *parts;
    while (count > 0 && done >= part->iov_len) {
        done -= part->iov_len;
        ++part;
        --count;
    }
    if (count > 0) {
        part->iov_base = static_cast<char*>(part->iov_base) + done;
        part->iov_len -= done;
    }
    *parts = part;
    return count;
}

}  // namespace

bool UnixDataFile::MovesPartsAsItWrites() const
{
    return typeid(*this) == typeid(UnixDataFile);
}

bool UnixDataFile::WritePartsAt(long long offset, struct iovec* parts, int count, long long holds)
{
    if (offset < 0 || count < 0 || !Unbuffer()) return false;
    mUnsynced = true;
    const int fd = fileno(file);
    while (count > 0) {
        // One piece goes without the vector, which costs a copy of it where
        // system calls are translated.
        const ssize_t n = count == 1 ? pwrite(fd, parts->iov_base, parts->iov_len, (off_t)offset)
                                     : pwritev(fd, parts, count < IOV_MAX ? count : IOV_MAX, (off_t)offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            lastError = n < 0 ? errno : EIO;
            mLengthKnown = false;
            return false;
        }
        offset += n;
        if (n == holds) break;  // every part is written
        if (holds > 0) holds -= n;
        count = Consume(&parts, count, (size_t)n);
    }
    if (mLengthKnown && offset > mLength) mLength = offset;
    return true;
}

long long UnixDataFile::ReadPartsAt(long long offset, struct iovec* parts, int count, long long holds)
{
    if (offset < 0 || count < 0 || !Unbuffer()) return -1;
    const int fd = fileno(file);
    long long total = 0;
    while (count > 0) {
        const ssize_t n = count == 1 ? pread(fd, parts->iov_base, parts->iov_len, (off_t)(offset + total))
                                     : preadv(fd, parts, count < IOV_MAX ? count : IOV_MAX, (off_t)(offset + total));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            lastError = errno;
            return -1;
        }
        if (n == 0) break;  // the end of the file
        total += n;
        if (total == holds) break;  // every part is full
        count = Consume(&parts, count, (size_t)n);
    }
    return total;
}

namespace {

// A place is mapped once it has been written this often: a place written
// only a few times costs no more calls than before.
const unsigned long kWritesBeforeMapping = 8;

}  // namespace

void UnixDataFile::ReleasePlaces()
{
    for (RewrittenPlace& place : mPlaces) {
        if (place.base) munmap(place.base, place.size);
        place = RewrittenPlace{-1, 0, nullptr, 0};
    }
}

UnixDataFile::RewrittenPlace* UnixDataFile::PlaceOf(long long offset, size_t count)
{
    for (RewrittenPlace& place : mPlaces)
        if (place.start >= 0 && offset >= place.start && offset + (long long)count <= place.start + (long long)place.size)
            return &place;
    static const long long page = sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096;
    RewrittenPlace* place = &mPlaces[mNextPlace];
    mNextPlace = (mNextPlace + 1) % kRewrittenPlaces;
    if (place->base) munmap(place->base, place->size);
    const long long start = offset / page * page;
    const long long end = (offset + (long long)count + page - 1) / page * page;
    *place = RewrittenPlace{start, (size_t)(end - start), nullptr, 0};
    return place;
}

bool UnixDataFile::RewriteAt(long long offset, const void* bytes, size_t count)
{
    if (offset < 0 || !file || !Unbuffer()) return false;
    mUnsynced = true;
    RewrittenPlace* place = PlaceOf(offset, count);
    if (!place->base && ++place->writes >= kWritesBeforeMapping) {
        // Only pages the file holds whole: a store past its end would be
        // lost, or fault.
        if (!mLengthKnown) FileLength();
        if (mLengthKnown && place->start + (long long)place->size <= mLength) {
            void* base = mmap(nullptr, place->size, PROT_READ | PROT_WRITE, MAP_SHARED, fileno(file), (off_t)place->start);
            if (base != MAP_FAILED) place->base = static_cast<unsigned char*>(base);
        }
        // A file that cannot be mapped is written as before, and not asked
        // again for a while.
        if (!place->base) place->writes = 0;
    }
    if (place->base) {
        memcpy(place->base + (offset - place->start), bytes, count);
        return true;
    }
    iovec part = {const_cast<void*>(bytes), count};
    return UnixDataFile::WritePartsAt(offset, &part, 1);
}

void UnixDataFile::FlushBuffer()
{
    FlushToDisk();
}

void UnixDataFile::TemporaryClose()
{
    // Nothing calls it; the stream is forgotten so that it cannot be used
    // or closed a second time.
    ReleasePlaces();
    if (!file) return;
    errno = 0;
    if (fclose(file) != 0) lastError = errno;
    file = nullptr;
    Forget();
}
