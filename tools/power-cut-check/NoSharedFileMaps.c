/* Preloaded into a traced program: refuses shared, writable maps of files,
   so that every change the program makes to a file is a system call a trace
   sees (the volume file's layer writes often-rewritten pages through a map,
   and falls back to writing them when the map is refused). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <sys/mman.h>
#include <sys/types.h>

static int Refused(int protection, int flags, int descriptor)
{
    if (descriptor < 0 || !(protection & PROT_WRITE) || !(flags & MAP_SHARED))
        return 0;
    errno = ENODEV;
    return 1;
}

void* mmap(void* address, size_t length, int protection, int flags, int descriptor, off_t offset)
{
    static void* (*next)(void*, size_t, int, int, int, off_t);
    if (Refused(protection, flags, descriptor))
        return MAP_FAILED;
    if (!next)
        next = (void* (*)(void*, size_t, int, int, int, off_t))dlsym(RTLD_NEXT, "mmap");
    return next(address, length, protection, flags, descriptor, offset);
}

void* mmap64(void* address, size_t length, int protection, int flags, int descriptor, off64_t offset)
{
    static void* (*next)(void*, size_t, int, int, int, off64_t);
    if (Refused(protection, flags, descriptor))
        return MAP_FAILED;
    if (!next)
        next = (void* (*)(void*, size_t, int, int, int, off64_t))dlsym(RTLD_NEXT, "mmap64");
    return next(address, length, protection, flags, descriptor, offset);
}
