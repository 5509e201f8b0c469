// One reference to a language object held by a test, released when the
// holder goes; it stands wherever the object is passed.
#pragma once

#include "Common/kernel/RuntimeObject.h"

struct Held {
    RuntimeObject* object;
    Held(RuntimeObject* o) : object(o) {}
    ~Held()
    {
        if (object) RuntimeUnlockObject(object);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    operator RuntimeObject*() const { return object; }
};
