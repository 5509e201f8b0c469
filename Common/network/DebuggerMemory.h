// How the remote debugger's requests reach the program's memory. The
// debugger names addresses and references the protocol cannot vouch for (a
// stale frame, a variable not yet set, a mistyped address), so every read
// and write goes through the kernel, which refuses an address that is not
// mapped that way instead of letting the program fault, and references are
// used only once they are known to be live objects, arrays or strings.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/QZString.h"

struct RuntimeArray;

// Copies `count` bytes from the program's `address`; false, with `out`
// undefined, when any of them cannot be read.
bool ReadTargetMemory(uintptr_t address, void* out, size_t count);
// Stores `count` bytes at `address`; false, with nothing changed, when any
// of them cannot be written.
bool WriteTargetMemory(uintptr_t address, const void* bytes, size_t count);

// True for an object on the object model's list of live objects.
bool IsLiveObject(const RuntimeObject* object);
// True for a readable, consistent string record (a counted record whose
// text lies in its buffer); its text is copied into `out` with its encoding.
bool ReadStringRecord(const stringStorage* record, string& out);
// True for a readable array record with one of the array tables (or a view
// of such an array) and a sensible number of dimensions.
bool IsArrayRecord(const RuntimeArray* array);
