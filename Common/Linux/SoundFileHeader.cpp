#include "Common/Linux/SoundFileHeader.h"

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How many chunks are passed over looking for the format chunk: writers put
// a few before it (a list of names, padding), never thousands.
const int kMostChunksBefore = 1024;

uint32_t Number(const unsigned char* bytes, bool bigEndian)
{
    if (bigEndian) return (uint32_t)bytes[0] << 24 | (uint32_t)bytes[1] << 16 | (uint32_t)bytes[2] << 8 | bytes[3];
    return (uint32_t)bytes[3] << 24 | (uint32_t)bytes[2] << 16 | (uint32_t)bytes[1] << 8 | bytes[0];
}

bool FindFormatChunk(FILE* file, uint64_t fileLength)
{
    unsigned char head[12];
    if (fread(head, 1, sizeof head, file) != sizeof head) return false;
    const bool riff = memcmp(head, "RIFF", 4) == 0 && memcmp(head + 8, "WAVE", 4) == 0;
    const bool form =
        memcmp(head, "FORM", 4) == 0 && (memcmp(head + 8, "AIFF", 4) == 0 || memcmp(head + 8, "AIFC", 4) == 0);
    if (!riff && !form) return false;
    const char* wanted = riff ? "fmt " : "COMM";
    const uint32_t leastSize = riff ? 16 : 18;
    // The length a chunk's header states is not believed beyond the file.
    uint64_t at = sizeof head;
    for (int chunk = 0; chunk < kMostChunksBefore; ++chunk) {
        unsigned char header[8];
        if (fseeko(file, (off_t)at, SEEK_SET) != 0 || fread(header, 1, sizeof header, file) != sizeof header)
            return false;
        const uint32_t size = Number(header + 4, form);
        at += sizeof header;
        if (memcmp(header, wanted, 4) == 0) return size >= leastSize && at + size <= fileLength;
        // Chunks start at even offsets.
        at += (uint64_t)size + (size & 1);
        if (at >= fileLength) return false;
    }
    return false;
}

}  // namespace

bool HoldsSoundHeader(const char* path)
{
    // Opened without waiting: a FIFO would block the open itself.
    const int fd = path ? open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (fd < 0) return false;
    struct stat info;
    FILE* file = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? fdopen(fd, "rb") : nullptr;
    if (!file) {
        close(fd);
        return false;
    }
    const bool holds = FindFormatChunk(file, (uint64_t)info.st_size);
    fclose(file);
    return holds;
}
