// Entry points of the GTK port that are not built yet. Each line defines a
// placeholder under the entry's own name (see Common/kernel/Pending.h); building
// the real function means deleting its line here.
#include "Common/kernel/Pending.h"

// Services of the GTK port not built yet: RectControl's NewDragItem.
QZ_PENDING_SERVICE(controlNewDragItem)

// Drop registration of panes and the drag itself (see GTKDragHelper.h).
#include "Common/Linux/GTKDragHelper.h"

void GTKDragHelper::RegisterPaneForTextDrop(SubPane*)
{
    ReportPendingEntryPoint("GTKDragHelper::RegisterPaneForTextDrop");
}

void GTKDragHelper::RegisterPaneForFileDrop(SubPane*)
{
    ReportPendingEntryPoint("GTKDragHelper::RegisterPaneForFileDrop");
}

void GTKDragHelper::UpdateDragProgress()
{
    ReportPendingEntryPoint("GTKDragHelper::UpdateDragProgress");
}
