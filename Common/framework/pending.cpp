// Entry points of the window and pane framework that are not built yet. Each line defines a
// placeholder under the entry's own name (see Common/kernel/Pending.h); building
// the real function means deleting its line here.
#include "Common/framework/FrameworkClasses.h"
#include "Common/kernel/Pending.h"

QZ_PENDING(AppDockItemGetter)
QZ_PENDING(DockItemIconGraphicsGetter)
QZ_PENDING(DockItemResetIcon)
QZ_PENDING(DockItemIconUpdate)
QZ_PENDING(getterWinHWND)

// Class builders and registration functions not built yet (see
// Common/kernel/Pending.h): each registers the class's name and nothing else.
QZ_PENDING_CLASS(DockItemClass, "DockItem")

// What the windows and the kernel's quit protocol call of parts not built
// yet.
#include "Common/framework/MouseCursor.h"

void EstablishCursor(MouseCursor*)
{
    ReportPendingEntryPoint("EstablishCursor");
}

// Nothing can establish a cursor yet (EstablishCursor reports that), so
// there is none; the windows ask on every pointer move.
MouseCursor* GetEstablishedCursor()
{
    return nullptr;
}
