// The entry points through which a loading plug-in registers classes,
// interfaces, modules, class extensions and global methods. Each acts on
// the plug-in being loaded and does nothing below its version gate, outside
// a load, or for a null record.
#include "Common/plugins/PluginClassRegistration.h"

#include "Common/kernel/RelocEntry.h"
#include "Common/plugins/PluginClassBuilding.h"
#include "Common/plugins/PluginLoading.h"

namespace {

bool VersionAbove(int32_t gate)
{
    return loadingPlugin && loadingPlugin->version > gate;
}

// Records a class to build later; null when a class of that name exists
// (the first registration wins, and no plug-in replaces a framework class).
LoadedClass* RecordClass(ZEFAclassDefinition* record)
{
    if (pluginObjectType(record->name)) return nullptr;
    LoadedClass* loaded = new LoadedClass{gLoadedClasses, {}, loadingPlugin, record};
    ObjectDefinition& definition = loaded->definition;
    definition.className = string(record->name);
    definition.constructor = record->constructor;
    definition.destructor = record->destructor;
    definition.staticRecords = 1;
    definition.creatable = 1;
    gLoadedClasses = loaded;
    if (!gLoadedClassMap) gLoadedClassMap = new StringMap<LoadedClass*>(256);
    gLoadedClassMap->AddEntry(definition.className, loaded);
    return loaded;
}

}  // namespace

extern "C" {

void PluginRegisterClass(ZEFAclassDefinition* record)
{
    QZ_ENTRY_FRAME();
    if (!record || !record->name || !VersionAbove(2)) return;
    RecordClass(record);
}

void PluginRegisterInterface(ZEFAinterfaceDefinition* record)
{
    QZ_ENTRY_FRAME();
    if (!record || !record->name || !VersionAbove(3)) return;
    // An interface is a class record with only methods; the record made
    // for it lives as long as the class.
    ZEFAclassDefinition* classRecord = new ZEFAclassDefinition();
    classRecord->version = record->version;
    classRecord->name = record->name;
    classRecord->methods = record->methods;
    classRecord->methodCount = record->methodCount;
    LoadedClass* loaded = RecordClass(classRecord);
    if (!loaded) {
        delete classRecord;
        return;
    }
    loaded->definition.isInterface = 1;
    loaded->definition.creatable = 0;
}

void PluginRegisterModule(ZEFAmoduleDefinition* record)
{
    QZ_ENTRY_FRAME();
    if (!record || !record->name || !VersionAbove(3)) return;
    LoadedModule* module = new LoadedModule{gLoadedModules, {}, loadingPlugin, record};
    ObjectDefinition& definition = module->definition;
    definition.className = string(record->name);
    definition.objectSize = 0;
    definition.staticRecords = 1;
    for (int32_t i = 0; record->methods && i < record->methodCount; ++i)
        BuildClassMethod(loadingPlugin, &definition, &record->methods[i]);
    gLoadedModules = module;
    if (!gLoadedModuleMap) gLoadedModuleMap = new StringMap<LoadedModule*>(256);
    gLoadedModuleMap->AddEntry(definition.className, module);
}

void PluginRegisterClassExtension(ZEFAclassDefinition* record)
{
    QZ_ENTRY_FRAME();
    if (!record || !record->name) return;
    if (string(record->name) == "SystemClass") record->name = "_SystemClass";
    ObjectDefinition* definition = LookupPluginVisibleClass(string(record->name));
    if (!VersionAbove(2)) return;
    if (definition) {
        for (int32_t i = 0; record->properties && i < record->propertyCount; ++i)
            BuildClassProperty(loadingPlugin, definition, &record->properties[i], false, sizeof(RuntimeObject));
        for (int32_t i = 0; record->methods && i < record->methodCount; ++i)
            BuildClassMethod(loadingPlugin, definition, &record->methods[i]);
        for (int32_t i = 0; record->events && i < record->eventCount; ++i)
            BuildClassEvent(definition, &record->events[i]);
    }
    gLoadedClassExtensions = new LoadedClassExtension{gLoadedClassExtensions, loadingPlugin, record};
}

void PluginRegisterMethod(void* record)
{
    QZ_ENTRY_FRAME();
    if (!record || !loadingPlugin) return;
    ZEFAmethodDefinition* method = nullptr;
    const int32_t version = loadingPlugin->version;
    if (version == 1) {
        // The function is a row of the export table; without a table there
        // is nothing to convert.
        const ZEFAmethodDefinitionV1* old = static_cast<const ZEFAmethodDefinitionV1*>(record);
        if (!loadingPlugin->exportTable || old->exportIndex < 0) return;
        method = new ZEFAmethodDefinition{loadingPlugin->exportTable[old->exportIndex].function, nullptr,
                                          old->declaration};
    } else if (version < 3) {
        return;
    } else {
        method = static_cast<ZEFAmethodDefinition*>(record);
    }
    LoadedMethod* loaded = new LoadedMethod{gLoadedMethods, {}, loadingPlugin, method};
    loaded->method.Init();
    loaded->method.flags = 0;
    loaded->method.unavailablePlatforms = 0;
    SetPluginImplementation(loaded->method.implementations[0], nullptr, kGlobalMethodKind, loaded);
    SetPluginImplementation(loaded->method.implementations[1], nullptr, kGlobalMethodSetterKind, loaded);
    gLoadedMethods = loaded;
}

}  // extern "C"
