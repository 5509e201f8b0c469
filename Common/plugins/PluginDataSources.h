// Named data sources that plug-ins register, through which the runtime opens
// a database of a plug-in engine by its type name.
#pragma once

#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/QZString.h"

struct LoadedPlugin;

// The connect callback: connection data and its length in, a Database with
// one reference for the caller out, or null.
typedef RuntimeObject* (*DataSourceConnectProc)(const void* data, int32_t length);

struct LoadedDataSource {
    LoadedDataSource* next;  // registered before this one
    LoadedPlugin* plugin;    // loading when it registered, or null
    string name;             // tagged ASCII
    DataSourceConnectProc connect;
};

// Newest first.
extern LoadedDataSource* gLoadedDataSources;

// The Database the newest data source of that name (compared without regard
// to case) connects to, or null. The data block is handed on unread.
RuntimeObject* pluginConnectDatabase(const string& typeName, const void* data, int32_t length);
// Forgets every data source: their code is about to be unloaded.
void ForgetDataSources();

extern "C" {
// A null callback registers nothing.
void RegisterDataSource(const char* name, DataSourceConnectProc connect);
// Design-time registrations: accepted and ignored.
void RegisterDataSourceInterface(const char* name, void* function);
void DesignAddDataSource(const char* first, const char* second, const void* data, int32_t length);
// No connection dialog on this platform: none is made and none is shown.
void* ZIRUZAConnectionDialogCreate();
void ZIRUZAConnectionDialogAddField(void* dialog, stringStorage* first, stringStorage* second, int32_t flag);
int32_t ZIRUZAConnectionDialogShow(void* dialog, stringStorage* text);
void ZIRUZAConnectionDialogDelete(void* dialog);
}
