#include "Common/plugins/LibraryFileCheck.h"

#include <elf.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads exactly `count` bytes at `offset`.
bool ReadAt(int fd, void* buffer, size_t count, uint64_t offset)
{
    uint8_t* at = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        const ssize_t got = pread(fd, at, count, (off_t)offset);
        if (got <= 0) return false;
        at += got;
        offset += (uint64_t)got;
        count -= (size_t)got;
    }
    return true;
}

}  // namespace

bool LibraryFitsItsFile(int fd)
{
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const uint64_t length = (uint64_t)info.st_size;
    unsigned char ident[EI_NIDENT];
    // Too short to name its kind: the loader maps nothing of it.
    if (length < sizeof ident) return true;
    if (!ReadAt(fd, ident, sizeof ident, 0)) return false;
    if (memcmp(ident, ELFMAG, SELFMAG) != 0 || ident[EI_CLASS] != ELFCLASS32) return true;
    Elf32_Ehdr header;
    if (length < sizeof header || !ReadAt(fd, &header, sizeof header, 0)) return false;
    // The loader refuses program headers of another size before it reads
    // them.
    if (header.e_phentsize != sizeof(Elf32_Phdr)) return true;
    const uint64_t tableEnd = (uint64_t)header.e_phoff + (uint64_t)header.e_phnum * sizeof(Elf32_Phdr);
    if (tableEnd > length) return false;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Elf32_Phdr segment;
        if (!ReadAt(fd, &segment, sizeof segment, (uint64_t)header.e_phoff + (uint64_t)i * sizeof segment))
            return false;
        // What a segment takes beyond its bytes in the file is zeroed
        // memory, not the file.
        if (segment.p_filesz > 0 && (uint64_t)segment.p_offset + segment.p_filesz > length) return false;
    }
    return true;
}
