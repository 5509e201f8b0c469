// The fill routines: class builders turn their static template tables into
// the member records of their description. Lists come out in table order.
#pragma once

#include "Common/kernel/ObjectDefinition.h"

// A new property list (null when count <= 0); the builder stores it with
// SetPropertyListHead. A property without setter gets system flag 0x01.
InstanceVariable* FillInstances(ObjectInstanceTemplate* templates, long count);
// A new method list (null when count <= 0); the builder stores it as the
// description's `methods`.
ObjectMethod* FillMethods(PropertyMethod* templates, long count);
// Replaces the description's events with new records and writes each one
// back into its template, so the builder's code can fire the event later.
void FillHooks(ObjectDefinition* definition, ObjectHookTemplate* templates, long count);
// Fills a method template: its name, parameters, result, function with its
// entry name, and flag word; the rest cleared.
void SetUpMethod(PropertyMethod& method, const char* name, ObjectParameterTemplate* parameters, int32_t count,
                 PropertyType* returnType, void* function, const char* entryName, int32_t flags = 0);
// Gives a method template the function called for an assignment to the
// method (its new value the last argument).
void SetUpAssignment(PropertyMethod& method, void* function, const char* entryName);
// Constants are resolved when the application is compiled: nothing to do.
void FillConstants(ObjectDefinition* definition, ObjectConstantTemplate* templates, long count);
