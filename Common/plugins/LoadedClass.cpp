// Lists and map of the classes, controls and global methods registered by
// plug-ins.
#include "Common/plugins/LoadedClass.h"

LoadedClass* gLoadedClasses;
StringMap<LoadedClass*>* gLoadedClassMap;
LoadedControl* gLoadedControls;
LoadedMethod* gLoadedMethods;

ObjectDefinition* FindLoadedClassDefinition(const string& name)
{
    LoadedClass* loaded = nullptr;
    if (!gLoadedClassMap || !gLoadedClassMap->GetEntry(name, loaded) || !loaded) return nullptr;
    return &loaded->definition;
}

ObjectDefinition* FindLoadedControlDefinition(const string& name)
{
    for (LoadedControl* control = gLoadedControls; control; control = control->next) {
        if (control->definition.className == name) return &control->definition;
    }
    return nullptr;
}
