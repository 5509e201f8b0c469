#include "Universal/FileIO/WholeTransfers.h"

#include <errno.h>
#include <unistd.h>

namespace {

// A piece no larger than a signed size: a 32-bit read or write of more
// than that answers what the system likes.
const size_t kMostAtOnce = 0x40000000;

size_t Piece(size_t left)
{
    return left > kMostAtOnce ? kMostAtOnce : left;
}

}  // namespace

size_t ReadFully(int fd, void* buffer, size_t length)
{
    char* at = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < length) {
        const ssize_t got = read(fd, at + done, Piece(length - done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += (size_t)got;
    }
    return done;
}

bool WriteAll(int fd, const void* bytes, size_t length)
{
    const char* at = static_cast<const char*>(bytes);
    while (length > 0) {
        const ssize_t written = write(fd, at, Piece(length));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        at += written;
        length -= (size_t)written;
    }
    return true;
}
