// The language's VirtualVolume object as the runtime sees it: the object
// header, then the volume it owns. The volume lives as long as the object,
// and the object as long as anything inside the volume (a folder item, an
// open stream) holds it locked.
#pragma once

#include <stddef.h>

#include "Common/kernel/RuntimeObject.h"

class VHFSVolume;

struct VirtVolObject {
    RuntimeObject header;
    VHFSVolume* mVolume;  // owned; deleted with the object; null: none
};

static_assert(sizeof(VirtVolObject) == 28, "a VirtualVolume is its header and its volume");
static_assert(offsetof(VirtVolObject, mVolume) == 24, "the volume follows the object header");

// A new VirtualVolume object (one reference for the caller) that takes the
// volume; nil, with the volume deleted, when no object can be made. A nil
// volume gives nil.
RuntimeObject* NewVirtVolObject(VHFSVolume* volume);
