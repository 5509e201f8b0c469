// What the runtime keeps of the classes and controls that plug-ins register:
// each record holds the class's description, which the class machinery
// finds by name like a framework class's.
#pragma once

#include "Common/StringMap.h"
#include "Common/kernel/ObjectDefinition.h"

struct LoadedPlugin;
struct ZEFAclassDefinition;
struct ZEFAcontrol;
struct ZEFAmethodDefinition;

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

extern LoadedClass* gLoadedClasses;
// Class name -> record; created by the first class registration.
extern StringMap<LoadedClass*>* gLoadedClassMap;
extern LoadedControl* gLoadedControls;

// The description of the plug-in class of that name, or null.
ObjectDefinition* FindLoadedClassDefinition(const string& name);
// The description of the first plug-in control (newest first) of that name,
// compared without regard to case, or null.
ObjectDefinition* FindLoadedControlDefinition(const string& name);
