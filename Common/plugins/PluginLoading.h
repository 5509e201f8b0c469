// Installing and loading the plug-in libraries an image carries as 'QZPl'
// resources, and the name resolver through which a plug-in reaches the
// runtime's entry points.
#pragma once

#include <stdint.h>

#include "Common/kernel/ShutdownTask.h"
#include "Universal/QZString.h"

struct ZEFAexport;

// One successfully loaded library; records are never removed.
struct LoadedPlugin {
    LoadedPlugin* next;       // gLoadedPlugins, newest first
    ZEFAexport* exportTable;  // version 1 only; set by RegisterPluginExports
    uint8_t usesSockets;      // set by PluginMarkSocketUsage
    int32_t version;          // 1 at load; replaced by RegisterPluginVersion
    string temporaryPath;     // the copy the runtime wrote ("/proc/self/fd/N"), or empty
    void* handle;             // from dlopen
    int copyDescriptor = -1;  // the only way to that copy, open while it is loaded
};

extern LoadedPlugin* gLoadedPlugins;
// The plug-in whose ZEFAPluginMain runs, or whose classes are being built;
// every registration entry point works on it. Null otherwise.
extern LoadedPlugin* loadingPlugin;

// A plug-in's type of the resolver: a service name in, its address out (0
// when the runtime has no entry point of that name).
typedef void* (*PluginResolverProc)(const char* name);
typedef void (*PluginMainProc)(PluginResolverProc resolver);

// Loads every 'QZPl' resource of the image in resource-table order, then
// builds the registered plug-in classes. A library that cannot be installed
// or loaded is reported in one alert and ends the process with status 1.
long LoadPlugins();

// Loads the library file at `path` and lets it register, as LoadPlugins
// does with a library an image carries; its classes are built by
// BuildPendingPluginClasses. False with the error set (the loader's or the
// file check's words) when it cannot. For tools that read what a plug-in
// adds to the language.
bool LoadPluginFile(const string& path, string& error);

// At program end (or at once after a failed load): closes every library,
// newest first, and forgets the data sources whose code goes with them.
class PluginShutDownTask : public runShutdownTask {
public:
    PluginShutDownTask() : runShutdownTask("PluginShutDownTask") {}
    ~PluginShutDownTask() override;
};

extern "C" {
// The resolver handed to ZEFAPluginMain: the entry point of that name,
// compared without regard to case, or 0. ResolverPPC does the same.
void* PluginNameResolver(const char* name);
void* ResolverPPC(const char* name);

void RegisterPluginVersion(int32_t version);
void RegisterPluginExports(ZEFAexport* table);
// No plug-ins of another platform: both do nothing.
void Win32InstallPlugins(void* value);
void LoadWin32Plugins();
}
