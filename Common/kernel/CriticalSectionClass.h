// The language's CriticalSection class: a section one thread owns at a time
// and may enter again while it owns it; other threads wait in Enter, in the
// order they came, giving time to the background tasks (and so to the other
// threads). The owner's last Leave makes the first of them the owner.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/RuntimeObject.h"

struct RuntimeThread;

// Compiled images and plug-ins rely on this layout.
struct CriticalSectionObject {
    RuntimeObject header;
    RuntimeThread* owner;
    int32_t count;  // how many times the owner entered and has not left
};
static_assert(sizeof(CriticalSectionObject) == 32, "a CriticalSection instance is 32 bytes");
static_assert(offsetof(CriticalSectionObject, owner) == 24 && offsetof(CriticalSectionObject, count) == 28,
              "CriticalSection field offsets");

ObjectDefinition* CriticalSectionClass();

extern "C" {
void criticalsection_enter(RuntimeObject* section);
// Only the owner leaves; each Enter needs its Leave. A section whose owner
// ended without leaving it stays held for good.
void criticalsection_leave(RuntimeObject* section);
}
