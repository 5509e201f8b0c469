// References to language objects that do not keep them alive: a watched
// slot reads null from the moment its object's last reference is released
// (before the object's destroy hooks run), so runtime code that keeps a
// pointer it does not own (a binder's source and destination) never reaches
// an object that is gone.
#pragma once

#include "Common/kernel/RuntimeObject.h"

// Stores `object` in the slot and watches it there; the slot's previous
// object is no longer watched through it. A null object just empties the
// slot. Every watched slot must be emptied this way before its memory goes.
void SetWeakObjectReference(RuntimeObject** slot, RuntimeObject* object);
// Empties every watched slot that holds the object; the object model calls
// it when the object's last reference is released.
void ClearWeakObjectReferences(RuntimeObject* object);
