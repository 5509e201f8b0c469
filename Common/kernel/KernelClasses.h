// The class builders of the runtime kernel and the registration of every
// framework class at start-up.
#pragma once

class ObjectDefinition;

ObjectDefinition* ObjectClass();
ObjectDefinition* ObjectCursorClass();
ObjectDefinition* TimerClass();
ObjectDefinition* ApplicationClass();
ObjectDefinition* ReadableInterface();
ObjectDefinition* WriteableInterface();
ObjectDefinition* ControlClass();
ObjectDefinition* RectControlClass();
ObjectDefinition* PaneChildInterface();
ObjectDefinition* ThreadClass();
ObjectDefinition* SemaphoreClass();
ObjectDefinition* CriticalSectionClass();
ObjectDefinition* RuntimeDebugClass();

// Registers the framework's classes of every subsystem, in their fixed
// order, the Application class last; then sets gOKtoCreateObjects.
void CreateApplicationClass();
// Registers the control-related classes, in their fixed order.
void CreateControlClasses();
// Registers the language's global functions.
void CreateIntrinsicFunctions();

// Set once CreateApplicationClass has registered the last class.
extern unsigned char gOKtoCreateObjects;
