// Turning what plug-ins register into class descriptions: classes are
// recorded while the plug-ins load and built, each after its superclass,
// once all are loaded; members of modules, extensions and interfaces are
// built with the same operations.
#pragma once

#include <stdint.h>

#include "Common/plugins/LoadedClass.h"

// Builds every class registered from the head of gLoadedClasses up to (not
// including) `stop`; null builds all of them.
void BuildPendingPluginClasses(LoadedClass* stop);
// Builds one class, and first the plug-in classes it inherits from that
// are not built yet. A superclass chain that comes back to a class being
// built is cut there: that class is built without the superclass.
void BuildPluginClass(LoadedClass* loaded);

// A property of a plug-in record as a description's property. The generic
// field accessors work `dataOffset` bytes into the instance plus the
// record's parameter. Properties of a type no class has are not added.
void BuildClassProperty(LoadedPlugin* plugin, ObjectDefinition* definition, ZEFAproperty* property,
                        bool isControl, int32_t dataOffset);
// A method of a plug-in record; one whose declaration does not parse is
// dropped without a report.
void BuildClassMethod(LoadedPlugin* plugin, ObjectDefinition* definition, ZEFAmethodDefinition* method);
// A method of a plug-in control record: its parameter and result texts
// stay empty.
void BuildControlMethod(LoadedPlugin* plugin, ObjectDefinition* definition, ZEFAmethodDefinition* method);
// Adds each interface of the ","-separated list that is known as one.
void AddPluginInterfaces(ObjectDefinition* definition, const char* list);
// Adds a handler for each named event instance of a record (of `count`,
// none when `instances` is null) to the description's hook instances, each
// in front of those before it; nameless ones are skipped.
void AddPluginEventInstances(ObjectDefinition* definition, const ZEFAeventInstance* instances, int32_t count);
// An event of a plug-in record, appended to the description's events; its
// hook is written into the record.
void BuildClassEvent(ObjectDefinition* definition, ZEFAevent* event);

// Where the generic field accessors of a plug-in control's properties find
// the plug-in data: behind the control record and its back pointer.
const int32_t kPluginControlDataOffset = 104;
