// Installing and loading plug-in libraries (see PluginLoading.h).
//
// A resource holds a length byte, the library's file name and the library.
// A file of that name in the application's folder, or at that absolute
// path, is used as it is: that is how a plug-in is shipped beside an
// application. Otherwise the library is written to a new temporary file
// whose name is removed before anything is written to it: the copy lives
// on only through a descriptor, which the dynamic loader is handed as
// "/proc/self/fd/N", so no copy outlives the process however it ends (a
// crash inside the loader, a kill). The descriptor stays open while the
// library is loaded: the loader knows a library by the name it was given,
// and a descriptor number used again would name the first library.
// Before the loader maps a library, its file must hold every segment its
// headers describe.
#include "Common/plugins/PluginLoading.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/Linux/UnixPaths.h"
#include "Common/files/FolderItemObject.h"
#include "Common/files/ResourceManager.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/plugins/LibraryFileCheck.h"
#include "Common/plugins/PluginClassBuilding.h"
#include "Common/plugins/PluginDataSources.h"
#include "Universal/FailedAssertion.h"
#include "Universal/FileIO/RandomAccessMechanism.h"
#include "Universal/FileIO/RegularFile.h"
#include "Universal/FileIO/WholeTransfers.h"

LoadedPlugin* gLoadedPlugins;
LoadedPlugin* loadingPlugin;

namespace {

const uint32_t kPluginResourceType = 0x515A506C;  // 'QZPl'

const char kNoTemporaryPath[] = "Failed to construct a temporary path.";
const char kResourceTooShort[] = "The plug-in resource is shorter than its file name.";
const char kInvalidFileName[] = "The plug-in file name is not valid.";
const char kWriteFailed[] = "Failed to write the temporary copy of the plug-in.";
const char kCutShort[] = "The plug-in library is cut short: its file ends inside what its headers describe.";
const char kNotAFile[] = "The plug-in library cannot be read as a file.";

// A name the loader accepts: a plain file name of the application's folder
// (not empty, not "." or "..", without "/"), or an absolute path ("/...")
// without ".." parts; never a NUL.
bool IsPluginFileName(const unsigned char* name, long length)
{
    if (length == 0) return false;
    const bool absolute = name[0] == '/';
    long partStart = 0;
    for (long i = 0; i <= length; ++i) {
        if (i < length && name[i] == 0) return false;
        if (i < length && name[i] != '/') continue;
        const long partLength = i - partStart;
        if (partLength == 2 && name[partStart] == '.' && name[partStart + 1] == '.') return false;
        if (!absolute && (i < length || (partLength == 1 && name[partStart] == '.'))) return false;
        partStart = i + 1;
    }
    return true;
}

string LoaderError()
{
    const char* text = dlerror();
    return string(text ? text : "");
}

// Writes the library to a new temporary file that has no name any more: a
// descriptor open for reading it, or -1 with the error set.
int WriteTemporaryCopy(const unsigned char* library, long length, string& error)
{
    RuntimeObject* object = getTemporaryFolderItem();
    FolderItemImp* item = FolderItemGetImp(object);
    if (!item) {
        RuntimeUnlockObject(object);
        error = string(kNoTemporaryPath);
        return -1;
    }
    const string path = item->GetAbsolutePath();
    RuntimeUnlockObject(object);
    const int fd = open(path.CString(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    unlink(path.CString());
    if (fd < 0 || !WriteAll(fd, library, length)) {
        if (fd >= 0) close(fd);
        error = string(kWriteFailed);
        return -1;
    }
    return fd;
}

// Whether the library's file is a file that holds its segments; false with
// the error set.
bool CheckLibraryFile(int fd, string& error)
{
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = string(kNotAFile);
        return false;
    }
    if (!LibraryFitsItsFile(fd)) {
        error = string(kCutShort);
        return false;
    }
    return true;
}

// Loads the library at `path` and lets it register: its record made, its
// ZEFAPluginMain called. `copy` is the descriptor of a temporary copy
// (closed here when the library cannot be loaded), or -1. False with the
// error set when it cannot.
bool StartPlugin(const string& path, int copy, string& error)
{
    void* handle = dlopen(path.CString(), RTLD_LAZY);
    if (!handle) {
        error = LoaderError();
        if (copy >= 0) close(copy);
        return false;
    }
    dlerror();
    PluginMainProc pluginMain = (PluginMainProc)dlsym(handle, "ZEFAPluginMain");
    if (!pluginMain) {
        error = LoaderError();
        dlclose(handle);
        if (copy >= 0) close(copy);
        return false;
    }

    LoadedPlugin* plugin = new LoadedPlugin{gLoadedPlugins, nullptr, 0, 1, copy >= 0 ? path : string(), handle, copy};
    gLoadedPlugins = plugin;
    loadingPlugin = plugin;
    pluginMain(PluginNameResolver);
    loadingPlugin = nullptr;
    return true;
}

// Installs, loads and starts the plug-in of one resource; false with the
// error set when it cannot.
bool LoadPlugin(const ResourceEntry& resource, string& error, bool& copiesMade)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(resource.data);
    if (!bytes || resource.length < 1 || resource.length - 1 < bytes[0] || resource.length > INT_MAX) {
        error = string(kResourceTooShort);
        return false;
    }
    const long nameLength = bytes[0];
    const unsigned char* name = bytes + 1;
    if (!IsPluginFileName(name, nameLength)) {
        error = string(kInvalidFileName);
        return false;
    }
    const unsigned char* library = name + nameLength;
    const long libraryLength = (long)resource.length - 1 - nameLength;

    FolderItemImpUnix shipped(PathText((const char*)name, nameLength), nullptr);
    if (shipped.Exists()) return LoadPluginFile(shipped.GetAbsolutePath(), error);
    const int copy = WriteTemporaryCopy(library, libraryLength, error);
    if (copy < 0) return false;
    copiesMade = true;
    if (!CheckLibraryFile(copy, error)) {
        close(copy);
        return false;
    }
    char descriptorPath[32];
    snprintf(descriptorPath, sizeof descriptorPath, "/proc/self/fd/%d", copy);
    return StartPlugin(string(descriptorPath), copy, error);
}

void* Resolve(const char* name)
{
    if (!name) return nullptr;
    const RelocEntry* row = resolveRelocEntry(string(name));
    return row ? row->code : nullptr;
}

}  // namespace

PluginShutDownTask::~PluginShutDownTask()
{
    // The data sources' code goes with their libraries.
    ForgetDataSources();
    // Temporary copies have no names to remove: closing their descriptors
    // lets them go.
    for (LoadedPlugin* plugin = gLoadedPlugins; plugin; plugin = plugin->next) {
        if (plugin->handle) dlclose(plugin->handle);
        plugin->handle = nullptr;
        if (plugin->copyDescriptor >= 0) close(plugin->copyDescriptor);
        plugin->copyDescriptor = -1;
    }
}

bool LoadPluginFile(const string& path, string& error)
{
    const int fd = OpenRegularFileToRead(path.CString());
    const bool fits = CheckLibraryFile(fd, error);
    if (fd >= 0) close(fd);
    // A name without a slash would have the loader search its own folders.
    const bool bare = !strchr(path.CString(), '/');
    return fits && StartPlugin(bare ? string("./") + path : path, -1, error);
}

long LoadPlugins()
{
    string error;
    bool failed = false;
    bool copiesMade = false;
    for (long i = 0; i < gResourceManager.GetCount() && !failed; ++i) {
        const ResourceEntry resource = gResourceManager.GetResourceByIndex(i);
        if (resource.type == kPluginResourceType) failed = !LoadPlugin(resource, error, copiesMade);
    }
    PluginShutDownTask* task = copiesMade ? new PluginShutDownTask : nullptr;
    if (failed) {
        const string message =
            string("The application cannot continue because a needed file cannot be installed. ") + error +
            string("\n");
        DisplayRuntimeErrorAlert(131, 4, "../Common/plugin", 5803, "0", message.CString());
        delete task;
        exit(1);
    }
    BuildPendingPluginClasses(nullptr);
    return 0;
}

extern "C" {

void* PluginNameResolver(const char* name)
{
    QZ_ENTRY_FRAME();
    return Resolve(name);
}

void* ResolverPPC(const char* name)
{
    QZ_ENTRY_FRAME();
    return Resolve(name);
}

void RegisterPluginVersion(int32_t version)
{
    QZ_ENTRY_FRAME();
    if (loadingPlugin) loadingPlugin->version = version;
}

void RegisterPluginExports(ZEFAexport* table)
{
    QZ_ENTRY_FRAME();
    if (loadingPlugin) loadingPlugin->exportTable = table;
}

void Win32InstallPlugins(void*)
{
    QZ_ENTRY_FRAME();
}

void LoadWin32Plugins() {}

}  // extern "C"
