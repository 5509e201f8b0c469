// Cursor records, the MouseCursor class that owns one per object, and the
// established cursor: a process-wide copy that the windows show while the
// pointer moves.
#include "Common/framework/MouseCursor.h"

#include <gtk/gtk.h>

#include "Common/Linux/GTKHelper.h"
#include "Common/framework/FrameworkClasses.h"
#include "Common/framework/RuntimeView.h"
#include "Common/kernel/ObjectDefinitionConverter.h"

namespace {

MouseCursor* sEstablished;

MouseCursor* NewCursor(GdkCursor* gdkCursor, int32_t resourceId)
{
    MouseCursor* cursor = new MouseCursor;
    cursor->mGdkCursor = gdkCursor;
    cursor->mResourceId = resourceId;
    return cursor;
}

// A cursor of the cursor theme, which GTK's settings give GDK.
GdkCursor* ThemeCursor(GdkCursorType type)
{
    GTKHelper::UseSettings();
    return gdk_cursor_new(type);
}

void DestroyMouseCursorObject(RuntimeObject* object)
{
    MouseCursorObject* fields = reinterpret_cast<MouseCursorObject*>(object);
    DisposeMouseCursor(fields->cursor);
    fields->cursor = nullptr;
}

}  // namespace

MouseCursor* GetStandardCursor(int)
{
    return NewCursor(nullptr, 0);
}

MouseCursor* GetCustomCursor(int id)
{
    GdkCursorType type;
    switch (id) {
    case 6601: type = GDK_SB_H_DOUBLE_ARROW; break;
    case 6602: type = GDK_LEFT_SIDE; break;
    case 6603: type = GDK_RIGHT_SIDE; break;
    default: return nullptr;
    }
    return NewCursor(ThemeCursor(type), 0);
}

MouseCursor* GetGTKCursor(int gdkCursorType)
{
    if (gdkCursorType == GDK_ARROW) return NewCursor(nullptr, 0);
    return NewCursor(ThemeCursor((GdkCursorType)gdkCursorType), 0);
}

void DisposeMouseCursor(MouseCursor* cursor)
{
    if (!cursor) return;
    if (cursor->mGdkCursor) gdk_cursor_unref(cursor->mGdkCursor);
    delete cursor;
}

void EstablishCursor(MouseCursor* cursor)
{
    // The copy is made before the old one goes: establishing the
    // established cursor itself keeps its GDK cursor alive.
    MouseCursor* copy = nullptr;
    if (cursor && cursor->mGdkCursor) copy = NewCursor(gdk_cursor_ref(cursor->mGdkCursor), cursor->mResourceId);
    DisposeMouseCursor(sEstablished);
    sEstablished = copy;
}

MouseCursor* GetEstablishedCursor()
{
    return sEstablished;
}

MouseCursor* CursorOfObject(RuntimeObject* object)
{
    return object ? reinterpret_cast<MouseCursorObject*>(object)->cursor : nullptr;
}

RuntimeObject* NewMouseCursorObject(MouseCursor* cursor)
{
    RuntimeObject* object = CreateInstance(MouseCursorClass());
    if (!object) {
        DisposeMouseCursor(cursor);
        return nullptr;
    }
    reinterpret_cast<MouseCursorObject*>(object)->cursor = cursor;
    return object;
}

// No members: the objects are made by the runtime and only assigned.
ObjectDefinition* MouseCursorClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    definition.staticRecords = 1;
    definition.objectSize = sizeof(MouseCursorObject);
    definition.destructor = DestroyMouseCursorObject;
    definition.className = string("MouseCursor");
    return &definition;
}
