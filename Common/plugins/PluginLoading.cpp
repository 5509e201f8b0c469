// Installing and loading plug-in libraries (see PluginLoading.h).
//
// A resource holds a length byte, the library's file name and the library.
// A file of that name in the application's folder, or at that absolute
// path, is used as it is: that is how a plug-in is shipped beside an
// application. Otherwise the library is
// written to a new temporary file, which is unlinked as soon as the dynamic
// loader has it (whether or not it loaded), so no copy outlives the process
// however it ends.
#include "Common/plugins/PluginLoading.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>

#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/Linux/UnixPaths.h"
#include "Common/files/FolderItemObject.h"
#include "Common/files/ResourceManager.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/plugins/PluginClassBuilding.h"
#include "Common/plugins/PluginDataSources.h"
#include "Universal/FailedAssertion.h"
#include "Universal/FileIO/RandomAccessMechanism.h"

LoadedPlugin* gLoadedPlugins;
LoadedPlugin* loadingPlugin;

namespace {

const uint32_t kPluginResourceType = 0x515A506C;  // 'QZPl'

const char kNoTemporaryPath[] = "Failed to construct a temporary path.";
const char kResourceTooShort[] = "The plug-in resource is shorter than its file name.";
const char kInvalidFileName[] = "The plug-in file name is not valid.";
const char kWriteFailed[] = "Failed to write the temporary copy of the plug-in.";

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

// Writes the library to a new temporary file; its path, or empty with the
// error set.
string WriteTemporaryCopy(const unsigned char* library, long length, string& error)
{
    RuntimeObject* object = getTemporaryFolderItem();
    FolderItemImp* item = FolderItemGetImp(object);
    if (!item) {
        RuntimeUnlockObject(object);
        error = string(kNoTemporaryPath);
        return string();
    }
    const string path = item->GetAbsolutePath();
    RandomAccessMechanism* stream = item->CreateFile(string("QZPl"));
    bool written = stream && stream->WriteData(library, (int)length);
    // Buffered bytes reach the file only when it is closed.
    if (stream && !stream->Close()) written = false;
    delete stream;
    RuntimeUnlockObject(object);
    if (written) return path;
    remove(path.CString());
    error = string(kWriteFailed);
    return string();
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
    string path;
    string temporaryPath;
    if (shipped.Exists()) {
        path = shipped.GetAbsolutePath();
    } else {
        temporaryPath = WriteTemporaryCopy(library, libraryLength, error);
        if (temporaryPath.IsEmpty()) return false;
        copiesMade = true;
        path = temporaryPath;
    }

    void* handle = dlopen(path.CString(), RTLD_LAZY);
    if (!temporaryPath.IsEmpty()) remove(temporaryPath.CString());
    if (!handle) {
        error = LoaderError();
        return false;
    }
    dlerror();
    PluginMainProc pluginMain = (PluginMainProc)dlsym(handle, "ZEFAPluginMain");
    if (!pluginMain) {
        error = LoaderError();
        dlclose(handle);
        return false;
    }

    LoadedPlugin* plugin = new LoadedPlugin{gLoadedPlugins, nullptr, 0, 1, temporaryPath, handle};
    gLoadedPlugins = plugin;
    loadingPlugin = plugin;
    pluginMain(PluginNameResolver);
    loadingPlugin = nullptr;
    return true;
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
    // Temporary copies were unlinked when they were loaded: their names may
    // belong to other files by now.
    for (LoadedPlugin* plugin = gLoadedPlugins; plugin; plugin = plugin->next) {
        if (plugin->handle) dlclose(plugin->handle);
        plugin->handle = nullptr;
    }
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
