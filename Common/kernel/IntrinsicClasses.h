// The registry of framework classes and modules. Registering a description
// makes it findable by its language name and binds the entry names of its
// accessors and methods, which is how a compiled image later binds its calls
// to them. Registration happens at start-up, before the image is bound.
#pragma once

#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/RuntimeObject.h"

// Enters the description under its className (a second description of the
// same name replaces the first) and binds its own members' entry names.
void addIntrinsicClass(ObjectDefinition* definition);
// The registered description, or null.
ObjectDefinition* getIntrinsicClass(const string& name);
// Checks that the description is a module (no instances, no events, no
// interfaces, a name not registered yet), registers it and binds its
// entry names; a failed check is reported and registration goes on.
void AddIntrinsicModule(ObjectDefinition* definition);
void DisposeIntrinsicClassMap();
void DisposeIntrinsicModuleMap();

// True when the object's class, or a superclass, lists the interface.
bool supportsInterface(RuntimeObject* object, ObjectDefinition* interfaceDefinition);
// The function with which the object's class implements the interface's
// method `name` (without regard to case), or 0.
void* interfaceMethodProc(RuntimeObject* object, ObjectDefinition* interfaceDefinition, const string& name);
