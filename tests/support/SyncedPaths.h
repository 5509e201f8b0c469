// The system's syncs as a test sees them: while a SyncedPaths lives, every
// fsync and fdatasync of the test binary notes the path of the file or
// folder it was given, then goes on to the C library's own. The binary's
// definitions stand in front of the C library's, so this header is
// included by one source file of a test binary, never more.
#pragma once

#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

class SyncedPaths {
public:
    SyncedPaths() { Watching() = this; }
    ~SyncedPaths() { Watching() = nullptr; }
    SyncedPaths(const SyncedPaths&) = delete;
    SyncedPaths& operator=(const SyncedPaths&) = delete;

    // Whether the file or folder at the path was synced (the path as the
    // system gives it back, its links resolved).
    bool Synced(const std::string& path) const
    {
        char real[PATH_MAX];
        const std::string wanted = realpath(path.c_str(), real) ? std::string(real) : path;
        return std::find(paths.begin(), paths.end(), wanted) != paths.end();
    }
    void Clear() { paths.clear(); }

    std::vector<std::string> paths;

    static void Note(int descriptor)
    {
        SyncedPaths* watching = Watching();
        if (!watching) return;
        char link[64], path[PATH_MAX];
        snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
        const ssize_t length = readlink(link, path, sizeof path - 1);
        if (length > 0) watching->paths.push_back(std::string(path, (size_t)length));
    }

private:
    static SyncedPaths*& Watching()
    {
        static SyncedPaths* watching = nullptr;
        return watching;
    }
};

extern "C" int fsync(int descriptor)
{
    SyncedPaths::Note(descriptor);
    static int (*const system)(int) = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    return system(descriptor);
}

extern "C" int fdatasync(int descriptor)
{
    SyncedPaths::Note(descriptor);
    static int (*const system)(int) = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fdatasync"));
    return system(descriptor);
}
