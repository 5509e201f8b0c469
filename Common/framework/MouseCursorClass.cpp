// The MouseCursor class: a language object that owns one cursor record.
// Such objects come from 'CURS' resources and are assigned to the
// MouseCursor properties of the application, windows, controls and drag
// items.
#include <gdk/gdk.h>

#include "Common/framework/FrameworkClasses.h"
#include "Common/framework/MouseCursor.h"
#include "Common/kernel/ObjectDefinitionConverter.h"

namespace {

struct MouseCursorObject {
    RuntimeObject header;
    MouseCursor* mCursor;  // owned
};

void DestroyMouseCursorObject(RuntimeObject* object)
{
    MouseCursorObject* cursor = reinterpret_cast<MouseCursorObject*>(object);
    DisposeMouseCursor(cursor->mCursor);
    cursor->mCursor = nullptr;
}

}  // namespace

void DisposeMouseCursor(MouseCursor* cursor)
{
    if (!cursor) return;
    if (cursor->mGdkCursor) gdk_cursor_unref(cursor->mGdkCursor);
    delete cursor;
}

RuntimeObject* NewMouseCursorObject(MouseCursor* cursor)
{
    RuntimeObject* object = CreateInstance(MouseCursorClass());
    if (!object) {
        DisposeMouseCursor(cursor);
        return nullptr;
    }
    reinterpret_cast<MouseCursorObject*>(object)->mCursor = cursor;
    return object;
}

MouseCursor* CursorOfObject(RuntimeObject* object)
{
    return object ? reinterpret_cast<MouseCursorObject*>(object)->mCursor : nullptr;
}

ObjectDefinition* MouseCursorClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    definition.objectSize = sizeof(MouseCursorObject);
    definition.destructor = DestroyMouseCursorObject;
    definition.staticRecords = 1;
    definition.className = string("MouseCursor");
    return &definition;
}
