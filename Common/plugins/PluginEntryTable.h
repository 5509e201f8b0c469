// The names under which compiled code finds plug-in functions: "Class.Prop.Get",
// "Class.Prop.Set", "Class.<declaration>", "Class.<declaration>.Set" and a
// global method's declaration, built from the registered records on the
// first lookup, after every plug-in is loaded.
#pragma once

#include <stdint.h>

#include "Universal/StringStorage.h"

extern "C" {
// A new table of `count` slots for the image to fill, or null for none.
void** RuntimeAllocatePluginEntrypointsTable(int32_t count);
// The function registered under the name (ignoring case), which may be 0;
// an unknown name is reported and gives 0.
void* RuntimeLookupPluginEntrypoint(stringStorage* name);
}
