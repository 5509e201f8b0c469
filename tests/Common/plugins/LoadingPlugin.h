// Registrations run in-process as the loading plug-in of a version makes
// them from its ZEFAPluginMain. The plug-in records outlive the case, as the
// classes registered with them do.
#pragma once

#include "Common/plugins/PluginLoading.h"

class Loading {
public:
    explicit Loading(int32_t version) : plugin(*new LoadedPlugin{gLoadedPlugins, nullptr, 0, version, string(), nullptr})
    {
        gLoadedPlugins = &plugin;
        loadingPlugin = &plugin;
    }
    ~Loading() { loadingPlugin = nullptr; }
    Loading(const Loading&) = delete;
    Loading& operator=(const Loading&) = delete;
    LoadedPlugin& plugin;
};
