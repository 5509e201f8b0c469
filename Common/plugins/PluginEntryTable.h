// The names under which compiled code finds plug-in functions: "Class.Prop.Get",
// "Class.Prop.Set", "Class.<declaration>", "Class.<declaration>.Set" and a
// global method's declaration, built from the registered records on the
// first lookup, after every plug-in is loaded.
#pragma once

#include <stdint.h>

#include "Universal/QZString.h"
#include "Universal/StringStorage.h"

// The name the table enters an accessor of a plug-in's property under:
// "Owner.Property.Get", or "Owner.Property.Set" for the setter.
string PluginAccessorEntryName(const string& owner, const char* property, bool setter);
// The name it enters a plug-in's method under: "Owner.<declaration>", the
// declaration alone for a global method (no owner); ".Set" follows for the
// function an assignment to the method calls.
string PluginMethodEntryName(const string& owner, const char* declaration, bool setter);

extern "C" {
// A new table of `count` slots for the image to fill, or null for none.
void** RuntimeAllocatePluginEntrypointsTable(int32_t count);
// The function registered under the name (ignoring case), which may be 0;
// an unknown name is reported and gives 0.
void* RuntimeLookupPluginEntrypoint(stringStorage* name);
}
