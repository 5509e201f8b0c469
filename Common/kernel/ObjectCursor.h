// ObjectCursor: a framework class whose subclasses hand out objects one at
// a time through the NextObject event and whose users read them by
// position; what was fetched is kept.
#pragma once

#include <stdint.h>

#include "Common/kernel/ObjectDefinition.h"
#include "Universal/Array.h"

struct ObjectCursorObject {
    RuntimeObject header;
    Array* fetched;     // one reference to each object fetched
    uint8_t exhausted;  // NextObject gave nil (or there is no handler)
};
static_assert(offsetof(ObjectCursorObject, fetched) == 24 && offsetof(ObjectCursorObject, exhausted) == 28,
              "ObjectCursor fields follow the header");

ObjectDefinition* ObjectCursorClass();

extern "C" {
// The number of objects, after fetching until the cursor is exhausted.
int32_t objectCursorCountGetter(RuntimeObject* self, int32_t parameter);
// The next object (with a reference for the caller), or nil at the end.
RuntimeObject* objectCursorNextObject(RuntimeObject* self);
// The object at `index` (from 1), fetching as far as needed; nil when
// there is none.
RuntimeObject* objectCursorGetItem(RuntimeObject* self, int32_t index);
}
