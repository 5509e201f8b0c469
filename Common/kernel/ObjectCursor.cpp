// The ObjectCursor class (see ObjectCursor.h).
#include "Common/kernel/ObjectCursor.h"

#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ObjectClass.h"
#include "Common/kernel/ObjectDefinitionConverter.h"

namespace {

typedef RuntimeObject* (*NextObjectHandler)(RuntimeObject* self);

// FetchNext reads the hook of entry 0, so NextObject must stay first in this table.
ObjectHookTemplate sEvents[] = {
    {kTemplateConsole, "NextObject", nullptr, "Object", nullptr, 0},
    {kTemplateConsole, "Remove", nullptr, "Boolean", nullptr, 0},
    {kTemplateConsole, "PropertyCount", nullptr, "Integer", nullptr, 0},
    {kTemplateConsole, "PropertyName", nullptr, "String", nullptr, 0},
    {kTemplateConsole, "GetPropertyValue", nullptr, "String", nullptr, 0},
};

// The cast works because the object header is the first member of ObjectCursorObject.
ObjectCursorObject* Fields(RuntimeObject* self)
{
    return reinterpret_cast<ObjectCursorObject*>(self);
}

void ConstructObjectCursor(RuntimeObject* self)
{
    Fields(self)->fetched = new Array;
}

void DestroyObjectCursor(RuntimeObject* self)
{
    // The array is detached from the object before the references are released, so code run by a
    // release finds no half-emptied list.
    Array* fetched = Fields(self)->fetched;
    Fields(self)->fetched = nullptr;
    if (!fetched) return;
    for (long i = 0; i < fetched->GetCount(); ++i)
        RuntimeUnlockObject(static_cast<RuntimeObject*>(fetched->GetElement(i)));
    delete fetched;
}

// Asks the subclass for one more object; false once the cursor is
// exhausted. The object fetched is kept with one reference.
RuntimeObject* FetchNext(RuntimeObject* self)
{
    ObjectCursorObject* cursor = Fields(self);
    if (cursor->exhausted) return nullptr;
    // The handler is looked up through the object itself, so each subclass can supply its own.
    NextObjectHandler handler =
        reinterpret_cast<NextObjectHandler>(FindObjectCode(self, sEvents[0].hook));
    RuntimeObject* next = handler ? handler(self) : nullptr;
    if (!next) {
        // Exhaustion is final: later calls return at the test above and do not ask the handler
        // again.
        cursor->exhausted = 1;
        return nullptr;
    }
    cursor->fetched->AppendItem(next);  // takes the handler's reference
    return next;
}

}  // namespace

ObjectDefinition* ObjectCursorClass()
{
    // The description and its templates are static because the records filled from them keep
    // pointing into these tables, as staticRecords states. The class name is set last and marks
    // the description as built.
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;

    static ObjectParameterTemplate indexParameter = {"index", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}};
    static ObjectInstanceTemplate properties[] = {
        {kTemplateConsole, "Count", &integerType, (void*)objectCursorCountGetter, "objectCursorCountGetter",
         nullptr, nullptr, 0, 0},
    };
    static PropertyMethod methods[2];
    for (PropertyMethod& m : methods) {
        // Init leaves flags and unavailablePlatforms alone, so both are set here by hand.
        m.Init();
        m.returnType = ObjectClass();
        m.flags = kTemplateConsole;
        m.unavailablePlatforms = 0;
    }
    methods[0].name = "NextObject";
    methods[0].implementations[0].function = (void*)objectCursorNextObject;
    methods[0].implementations[0].entryName = "objectCursorNextObject";
    methods[1].name = "GetItem";
    methods[1].parameters = &indexParameter;
    methods[1].parameterCount = 1;
    methods[1].implementations[0].function = (void*)objectCursorGetItem;
    methods[1].implementations[0].entryName = "objectCursorGetItem";

    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.objectSize = sizeof(ObjectCursorObject);
    definition.constructor = ConstructObjectCursor;
    definition.destructor = DestroyObjectCursor;
    definition.SetPropertyListHead(FillInstances(properties, 1));
    definition.methods = FillMethods(methods, 2);
    FillHooks(&definition, sEvents, sizeof sEvents / sizeof sEvents[0]);
    definition.className = string("ObjectCursor");
    return &definition;
}

extern "C" {

int32_t objectCursorCountGetter(RuntimeObject* self, int32_t)
{
    // The count is known only once NextObject gives nil, so this runs the subclass's event for all
    // remaining objects; they stay available to GetItem.
    while (FetchNext(self)) {
    }
    return (int32_t)Fields(self)->fetched->GetCount();
}

RuntimeObject* objectCursorNextObject(RuntimeObject* self)
{
    // The read position is shared with GetItem and Count: after GetItem(3) on a fresh cursor this
    // fetches the fourth object, and after Count it gives nil.
    RuntimeObject* next = FetchNext(self);
    RuntimeLockObject(next);  // the caller's reference
    return next;
}

RuntimeObject* objectCursorGetItem(RuntimeObject* self, int32_t index)
{
    if (index <= 0) return nullptr;
    Array* fetched = Fields(self)->fetched;
    // With one object fetched and index 3, this fetches two more and then reads element 2, since
    // the array counts from 0. An index already fetched runs no event.
    while (fetched->GetCount() < index) {
        if (!FetchNext(self)) return nullptr;
    }
    RuntimeObject* item = static_cast<RuntimeObject*>(fetched->GetElement(index - 1));
    // The cursor keeps its own reference, so the caller gets a separate one to release.
    RuntimeLockObject(item);
    return item;
}

}
