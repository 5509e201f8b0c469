// One reference to a language object held by a test and released when the
// holder goes (nil holds nothing).
#pragma once

#include "Common/kernel/RuntimeObject.h"

struct HeldObject {
    RuntimeObject* object;
    HeldObject(RuntimeObject* o) : object(o) {}
    ~HeldObject()
    {
        if (object) RuntimeUnlockObject(object);
    }
    HeldObject(const HeldObject&) = delete;
    HeldObject& operator=(const HeldObject&) = delete;
    operator RuntimeObject*() const { return object; }
};
