// The registration entry points plug-ins resolve by name while their
// ZEFAPluginMain runs.
#pragma once

#include "Common/plugins/PluginRecords.h"

extern "C" {
// Version above 2: records a class, built once every plug-in is loaded.
void PluginRegisterClass(ZEFAclassDefinition* record);
// Version above 3: records an interface (a class marked as one).
void PluginRegisterInterface(ZEFAinterfaceDefinition* record);
// Version above 3: makes a module of global methods at once.
void PluginRegisterModule(ZEFAmoduleDefinition* record);
// Version above 2: adds members to an existing class at once; the record
// is kept whether or not a class has its name.
void PluginRegisterClassExtension(ZEFAclassDefinition* record);
// Version 1 (converted through the export table) and 3 and above: records
// a global method.
void PluginRegisterMethod(void* record);
}
