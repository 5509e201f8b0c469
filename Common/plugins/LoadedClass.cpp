// Lists and maps of what plug-ins registered, and finding classes by the
// names plug-ins use.
#include "Common/plugins/LoadedClass.h"

#include "Common/kernel/IntrinsicClasses.h"

LoadedClass* gLoadedClasses;
StringMap<LoadedClass*>* gLoadedClassMap;
LoadedModule* gLoadedModules;
StringMap<LoadedModule*>* gLoadedModuleMap;
LoadedClassExtension* gLoadedClassExtensions;
LoadedControl* gLoadedControls;
StringMap<LoadedControl*>* gLoadedControlMap;
LoadedMethod* gLoadedMethods;

namespace {

struct Rename {
    const char* from;
    const char* to;
};

// Framework classes that plug-ins still name by an older name. The first
// two are all the registration's duplicate test knows.
const Rename kRenamedClasses[] = {
    {"DatabaseCursor", "RecordSet"},
    {"DatabaseCursorField", "DatabaseField"},
    {"ExcelApplication", "OldExcelApplication"},
    {"PowerPointApplication", "OldPowerPointApplication"},
    {"WordApplication", "OldWordApplication"},
};

// Searches just the first `renames` entries, so the table's order matters: an entry moved into or
// out of the first two changes what pluginObjectType finds. A name without an entry comes back
// unchanged, and a new name is not looked up again.
string CurrentClassName(const string& name, size_t renames)
{
    for (size_t i = 0; i < renames; ++i) {
        if (name == kRenamedClasses[i].from) return string(kRenamedClasses[i].to);
    }
    return name;
}

}  // namespace

ObjectDefinition* FindLoadedClassDefinition(const string& name)
{
    LoadedClass* loaded = nullptr;
    // A missing map means that no class has been registered yet, which counts as not found.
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

// Matches by address, not by name, so a framework class or a control gives null even if a plug-in
// class shares its name. A null definition ends the loop at once.
LoadedClass* LoadedClassOfDefinition(const ObjectDefinition* definition)
{
    for (LoadedClass* loaded = gLoadedClasses; definition && loaded; loaded = loaded->next) {
        if (&loaded->definition == definition) return loaded;
    }
    return nullptr;
}

ObjectDefinition* LookupPluginVisibleClass(const string& name)
{
    // The whole table applies here: "WordApplication" is looked up as "OldWordApplication",
    // whereas pluginObjectType looks it up as it stands.
    const string current = CurrentClassName(name, sizeof kRenamedClasses / sizeof kRenamedClasses[0]);
    if (ObjectDefinition* definition = getIntrinsicClass(current)) return definition;
    if (ObjectDefinition* definition = FindLoadedClassDefinition(current)) return definition;
    return FindLoadedControlDefinition(current);
}

extern "C" ObjectDefinition* pluginObjectType(const char* name)
{
    if (!name) return nullptr;
    // The bound of 2 covers the two database entries and must follow them if the table is
    // reordered.
    const string current = CurrentClassName(string(name), 2);
    if (ObjectDefinition* definition = getIntrinsicClass(current)) return definition;
    if (ObjectDefinition* definition = FindLoadedControlDefinition(current)) return definition;
    // Walks the list instead of the map, so of several classes with an equal name the newest is
    // found.
    for (LoadedClass* loaded = gLoadedClasses; loaded; loaded = loaded->next) {
        if (loaded->definition.className == current) return &loaded->definition;
    }
    return nullptr;
}
