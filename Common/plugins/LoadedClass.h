// What the runtime keeps of the classes, controls and global methods that
// plug-ins register: each class record holds the class's description, which
// the class machinery finds by name like a framework class's.
#pragma once

#include <stddef.h>

#include "Common/StringMap.h"
#include "Common/kernel/ObjectDefinition.h"

struct LoadedPlugin;
struct ZEFAclassDefinition;
struct ZEFAcontrol;

// A method as a plug-in describes it. Shared with plug-ins.
struct ZEFAmethodDefinition {
    void* function;           // -1: no implementation
    void* setter;             // the assignment of an Assigns pair, or 0
    const char* declaration;  // NUL-terminated declaration text
};
static_assert(sizeof(ZEFAmethodDefinition) == 12, "plug-in method record is 12 bytes");
static_assert(offsetof(ZEFAmethodDefinition, function) == 0 &&
                  offsetof(ZEFAmethodDefinition, setter) == 4 &&
                  offsetof(ZEFAmethodDefinition, declaration) == 8,
              "plug-in method record field offsets");

// A plug-in class. Its description carries the static-records flag.
struct LoadedClass {
    LoadedClass* next;  // gLoadedClasses, newest first
    ObjectDefinition definition;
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
    LoadedPlugin* plugin;
};

// A method of a plug-in class or control.
class CustomControlObjectMethod : public ObjectMethod {
public:
    CustomControlObjectMethod() : plugin(nullptr), record(nullptr) {}

    LoadedPlugin* plugin;
    string className;  // the owning description's name
    ZEFAmethodDefinition* record;
};

// A global method of a plug-in, reached by its declaration text.
struct LoadedMethod {
    LoadedMethod* next;  // gLoadedMethods, newest first
    PropertyMethod method;
    LoadedPlugin* plugin;
    ZEFAmethodDefinition* record;
};

extern LoadedClass* gLoadedClasses;
// Class name -> record; created by the first class registration.
extern StringMap<LoadedClass*>* gLoadedClassMap;
extern LoadedControl* gLoadedControls;
extern LoadedMethod* gLoadedMethods;

// The description of the plug-in class of that name, or null.
ObjectDefinition* FindLoadedClassDefinition(const string& name);
// The description of the first plug-in control (newest first) of that name,
// compared without regard to case, or null.
ObjectDefinition* FindLoadedControlDefinition(const string& name);
