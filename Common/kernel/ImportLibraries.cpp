#include "Common/kernel/ImportLibraries.h"

#include "Universal/ByteStrings.h"
#include "Universal/FailedAssertion.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ImportLibrary {
    char* name;  // as the image names it
    void* handle;  // null: failed to open
    ImportLibrary* next;
};

// Newest first; lives as long as the process.
ImportLibrary* sImportLibraries;

// A link chain longer than this is taken for a loop.
const int kMaxLinkHops = 40;
const size_t kMaxLinkTarget = 1024;

char* WithSuffix(const char* name, const char* suffix)
{
    size_t length = strlen(name);
    size_t suffixLength = strlen(suffix);
    char* joined = (char*)malloc(length + suffixLength + 1);
    if (!joined) return nullptr;
    memcpy(joined, name, length);
    memcpy(joined + length, suffix, suffixLength + 1);
    return joined;
}

}  // namespace

void* OpenImportLibrary(const char* libraryName)
{
    void* handle = dlopen(libraryName, RTLD_LAZY);
    if (!handle && !strstr(libraryName, ".so")) {
        char* withSo = WithSuffix(libraryName, ".so");
        if (withSo) handle = dlopen(withSo, RTLD_LAZY);
        free(withSo);
    }
    char* name = strdup(libraryName);
    for (int hop = 0; !handle && name && hop < kMaxLinkHops; ++hop) {
        struct stat info;
        if (lstat(name, &info) != 0) {
            // No file of that name: the name with ".so" takes its place.
            char* withSo = WithSuffix(name, ".so");
            free(name);
            name = withSo;
            if (!name || lstat(name, &info) != 0) break;
        }
        if (!S_ISLNK(info.st_mode)) break;
        char* target = (char*)malloc(kMaxLinkTarget + 1);
        if (!target) break;
        ssize_t length = readlink(name, target, kMaxLinkTarget);
        if (length <= 0) {
            free(target);
            break;
        }
        target[length] = 0;
        handle = dlopen(target, RTLD_LAZY);
        free(name);
        name = target;
    }
    free(name);
    return handle;
}

void* GetImportLibrary(const char* name)
{
    for (ImportLibrary* library = sImportLibraries; library; library = library->next) {
        if (ustrcmpi(library->name, name) == 0) return library->handle;
    }
    ImportLibrary* library = (ImportLibrary*)malloc(sizeof(ImportLibrary));
    char* copy = strdup(name);
    if (!library || !copy) {
        free(library);
        free(copy);
        return nullptr;
    }
    library->name = copy;
    library->handle = OpenImportLibrary(name);
    // Listed even when it failed, so that it is reported only once.
    library->next = sImportLibraries;
    sImportLibraries = library;
    if (!library->handle) {
        char* message = WithSuffix("Missing shared library ", name);
        DisplayRuntimeError(4, "../Common/loaderX86", 288, "lib->mLibraryHandle", message);
        free(message);
    }
    return library->handle;
}
