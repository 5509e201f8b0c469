// Run-time classes from class descriptions: a description becomes its
// run-time class the first time it is needed (superclass first) and stays
// cached for the life of the process. Also object creation from a
// description, class lookup by name for compiled code, and the lookup of
// the compiled handler of a framework event.
#pragma once

#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/RuntimeObject.h"

// The description's run-time class, converted on first use.
RuntimeClass* LookupObjectDefinition(ObjectDefinition* definition);
// Renumbers interface methods and rebuilds every description's interface
// tables in a new generation; false after a failure.
bool RebuildAllVTables();
// The link name of the function implementing an interface method of
// `definition`: the method named `methodName` (when given) whose first or
// second implementation is `function`, else the first method of the
// description or an ancestor with that function, named with the class it
// was found in; empty when none is.
string InterfaceFunctionLinkName(const ObjectDefinition* definition, const void* function,
                                 const string* methodName = nullptr);

// The compiled handler of the event `hook` for the object, or null.
void* FindObjectCode(RuntimeObject* object, const ObjectHook* hook);
// The implementation record answering `hook` for a record whose second
// word is a class description, or null.
ObjectHookInstance* FindObjectCodeInstance(const void* record, const ObjectHook* hook);
// Calls back every description, newest first, while the callback answers
// true; true when every call did.
bool IterateClasses(bool (*callback)(ObjectDefinition* definition, void* refcon), void* refcon);

extern "C" {
// A new framework object with one reference for the caller.
RuntimeObject* CreateInstance(ObjectDefinition* definition);
// The code of the event implementation named `key` (without regard to
// case) of the class description in the record's second word, or of the
// nearest ancestor that has one; null when none has, or for a nil record.
void* RuntimeFindHookCode(const void* record, stringStorage* key);
// The run-time class of the framework or plug-in class of that name
// (without regard to case), or null.
RuntimeClass* RuntimeLookupClass(stringStorage* name);
}
