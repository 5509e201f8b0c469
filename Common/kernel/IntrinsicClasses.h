// The registry of framework classes and modules. Registering a description
// makes it findable by its language name and binds the entry names of its
// accessors and methods, which is how a compiled image later binds its calls
// to them. Registration happens at start-up, before the image is bound.
// Start-up registers each framework class by name and builder: the builder
// runs when the class is first looked up (or its entry names are needed),
// and the entry names are bound as deferred rows (RelocEntry.h), so what an
// application never uses is never built.
#pragma once

#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/RuntimeObject.h"

// Enters the description under its className (a second description of the
// same name replaces the first) and binds its own members' entry names.
void addIntrinsicClass(ObjectDefinition* definition);
// The same for the description `builder` gives, which must carry `name`:
// the builder runs on first use, and the entry names are deferred rows.
void addIntrinsicClass(const char* name, ObjectDefinition* (*builder)());
// A framework class as start-up registers it.
struct IntrinsicClassBuilder {
    const char* name;  // the className the builder gives
    ObjectDefinition* (*builder)();
};
// addIntrinsicClass on each, in order. Registration lists are static
// tables: data, not code that start-up has to run through once.
void addIntrinsicClasses(const IntrinsicClassBuilder* classes, unsigned long count);
template <unsigned long N>
void addIntrinsicClasses(const IntrinsicClassBuilder (&classes)[N])
{
    addIntrinsicClasses(classes, N);
}
// The registered description (built now if it was not), or null.
ObjectDefinition* getIntrinsicClass(const string& name);
// Checks that the description is a module (no instances, no events, no
// interfaces, a name not registered yet), registers it and binds its
// entry names; a failed check is reported and registration goes on.
void AddIntrinsicModule(ObjectDefinition* definition);
// The same for the module `builder` gives, which must carry `name`: the
// builder runs, and the description is checked, when its entry names are
// bound (deferred rows).
void AddIntrinsicModule(const char* name, ObjectDefinition* (*builder)());
// Calls back every registered class description (each built as it comes)
// in the order the names were first registered, while the callback answers
// true; true when every call did.
bool IterateIntrinsicClasses(bool (*callback)(ObjectDefinition* definition, void* refcon), void* refcon);
void DisposeIntrinsicClassMap();
void DisposeIntrinsicModuleMap();

// True when the object's class, or a superclass, lists the interface.
bool supportsInterface(RuntimeObject* object, ObjectDefinition* interfaceDefinition);
// The function with which the object's class implements the interface's
// method `name` (without regard to case), or 0.
void* interfaceMethodProc(RuntimeObject* object, ObjectDefinition* interfaceDefinition, const string& name);
