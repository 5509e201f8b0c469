// Data sources of plug-in engines (see PluginDataSources.h).
#include "Common/plugins/PluginDataSources.h"

#include "Common/kernel/RelocEntry.h"
#include "Common/plugins/PluginLoading.h"

// Keeps a linked list of connect callbacks that plug-ins register and that opening a database
// searches by type name. Each registration goes in at the head, so a later source hides an older
// one of the same name without removing it. The design-time and dialog entry points leave the list
// untouched.
LoadedDataSource* gLoadedDataSources;

RuntimeObject* pluginConnectDatabase(const string& typeName, const void* data, int32_t length)
{
    for (LoadedDataSource* source = gLoadedDataSources; source; source = source->next) {
        // The first match decides: when its callback gives null, older sources of that name are
        // not tried.
        if (source->name == typeName) return source->connect(data, length);
    }
    return nullptr;
}

void ForgetDataSources()
{
    while (LoadedDataSource* source = gLoadedDataSources) {
        // The head moves on before the node is deleted, while its next pointer can still be read.
        gLoadedDataSources = source->next;
        delete source;
    }
}

extern "C" {

void RegisterDataSource(const char* name, DataSourceConnectProc connect)
{
    QZ_ENTRY_FRAME();
    if (!connect) return;
    gLoadedDataSources = new LoadedDataSource{gLoadedDataSources, loadingPlugin, string(name), connect};
}

void RegisterDataSourceInterface(const char*, void*)
{
    QZ_ENTRY_FRAME();
}

void DesignAddDataSource(const char*, const char*, const void*, int32_t)
{
    QZ_ENTRY_FRAME();
}

void* ZIRUZAConnectionDialogCreate()
{
    QZ_ENTRY_FRAME();
    return nullptr;
}

void ZIRUZAConnectionDialogAddField(void*, stringStorage*, stringStorage*, int32_t)
{
    QZ_ENTRY_FRAME();
}

int32_t ZIRUZAConnectionDialogShow(void*, stringStorage*)
{
    QZ_ENTRY_FRAME();
    return 0;
}

void ZIRUZAConnectionDialogDelete(void*)
{
    QZ_ENTRY_FRAME();
}

}  // extern "C"
