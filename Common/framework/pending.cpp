// Entry points of the window and pane framework that are not built yet. Each line defines a
// placeholder under the entry's own name (see Common/kernel/Pending.h); building
// the real function means deleting its line here.
#include "Common/framework/FrameworkClasses.h"
#include "Common/kernel/Pending.h"

QZ_PENDING(getterWinHWND)

// The Window class's NewDragItem makes a drag item, which is not built yet.
QZ_PENDING_SERVICE(formNewDragItem)

// Class builders and registration functions not built yet (see
// Common/kernel/Pending.h): each registers the class's name and nothing else.
QZ_PENDING_CLASS(DragItemClass, "DragItem")
QZ_PENDING_CLASSES(CreateClipboardClass, "Clipboard")
