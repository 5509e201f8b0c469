// What the runtime keeps of the classes, modules, class extensions,
// controls and global methods that plug-ins register: each class record
// holds the class's description, which the class machinery finds by name
// like a framework class's. Nothing is ever unregistered.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/StringMap.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/plugins/PluginRecords.h"

struct LoadedPlugin;

// A plug-in class. Its description carries the static-records flag.
struct LoadedClass {
    LoadedClass* next;  // gLoadedClasses, newest first
    ObjectDefinition definition;
    LoadedPlugin* plugin;
    ZEFAclassDefinition* record;
    // While the class is built: the subclass that waits for it, and
    // whether it is on the chain being built.
    LoadedClass* waiting = nullptr;
    uint8_t building = 0;
};

// A module of global methods, complete at registration.
struct LoadedModule {
    LoadedModule* next;  // gLoadedModules, newest first
    ObjectDefinition definition;
    LoadedPlugin* plugin;
    ZEFAmoduleDefinition* record;
};

// Members a plug-in adds to a class that exists already (or to a name that
// matches none: the record is kept all the same).
struct LoadedClassExtension {
    LoadedClassExtension* next;  // gLoadedClassExtensions, newest first
    LoadedPlugin* plugin;
    ZEFAclassDefinition* record;
};

// A plug-in control. The record is reachable from its description: the
// word after the description points back to the record.
struct LoadedControl {
    LoadedControl* next;  // gLoadedControls, newest first
    ObjectDefinition definition;
    LoadedControl* self;
    ZEFAcontrol* record;
    ZEFAcontrolCallbacks callbacks;  // copied from the record's table at registration
    LoadedPlugin* plugin;
};

// Implementation kinds stored in a plug-in method's implementation slots
// (with a pointer back to the owner), first and second slot.
enum : int32_t {
    kGlobalMethodKind = 1,
    kGlobalMethodSetterKind = 4,
    kClassMethodKind = 2,
    kClassMethodSetterKind = 5,
};
// Fills an implementation slot of a plug-in method: the function, the kind
// and the owner the slot points back to.
inline void SetPluginImplementation(MethodImplementation& slot, void* function, int32_t kind, const void* owner)
{
    slot.function = function;
    slot.attributes[2] = kind;
    slot.attributes[3] = (int32_t)(intptr_t)owner;
}

// A method of a plug-in class, interface, module or control.
class CustomControlObjectMethod : public ObjectMethod {
public:
    CustomControlObjectMethod() : plugin(nullptr), pluginRecord(nullptr) {}

    LoadedPlugin* plugin;
    string className;  // the owning description's name
    ZEFAmethodDefinition* pluginRecord;
};

// A global method of a plug-in, reached by its declaration text.
struct LoadedMethod {
    LoadedMethod* next;  // gLoadedMethods, newest first
    PropertyMethod method;
    LoadedPlugin* plugin;
    ZEFAmethodDefinition* record;
};

// What a plug-in property's description keeps of its origin.
struct PluginPropertyOrigin {
    LoadedPlugin* plugin;
    string className;
    ZEFAproperty* record;
};

extern LoadedClass* gLoadedClasses;
// Class name -> record; created by the first class registration.
extern StringMap<LoadedClass*>* gLoadedClassMap;
extern LoadedModule* gLoadedModules;
extern StringMap<LoadedModule*>* gLoadedModuleMap;
extern LoadedClassExtension* gLoadedClassExtensions;
extern LoadedControl* gLoadedControls;
// Class name -> control; created by the first control registration.
extern StringMap<LoadedControl*>* gLoadedControlMap;
extern LoadedMethod* gLoadedMethods;

// The description of the plug-in class of that name, or null.
ObjectDefinition* FindLoadedClassDefinition(const string& name);
// The description of the first plug-in control (newest first) of that name,
// compared without regard to case, or null.
ObjectDefinition* FindLoadedControlDefinition(const string& name);
// The plug-in class whose description this is, or null.
LoadedClass* LoadedClassOfDefinition(const ObjectDefinition* definition);

// The class a plug-in names as a type, superclass, interface or extension
// target: a framework class, then a plug-in class, then a plug-in control.
// Names of renamed framework classes are taken in their new form.
ObjectDefinition* LookupPluginVisibleClass(const string& name);

extern "C" {
// The class of that name as the duplicate test of registration sees it: a
// framework class, then a plug-in control, then a plug-in class; 0 for a
// null name or none.
ObjectDefinition* pluginObjectType(const char* name);
}
