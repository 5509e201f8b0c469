// Framework objects that own one thing, kept right after the object header:
// a FolderItem its platform item, a VirtualVolume its volume, a stream its
// file handle (each record asserts that place).
#pragma once

#include "Common/kernel/ObjectDefinitionConverter.h"

// A new object of the class (one reference for the caller) that takes
// `owned`; nil, with `owned` deleted, when no object can be made. A nil
// `owned` gives nil.
template <class Owned>
RuntimeObject* NewOwningObject(ObjectDefinition* definition, Owned* owned)
{
    if (!owned) return nullptr;
    RuntimeObject* object = CreateInstance(definition);
    if (!object) {
        delete owned;
        return nullptr;
    }
    *reinterpret_cast<Owned**>(object + 1) = owned;
    return object;
}
