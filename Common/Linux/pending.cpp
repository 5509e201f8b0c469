// Entry points of the GTK port that are not built yet. Each line defines a
// placeholder under the entry's own name (see Common/kernel/Pending.h); building
// the real function means deleting its line here.
#include "Common/kernel/Pending.h"

QZ_PENDING(selectColor)
QZ_PENDING(getTemporaryFolderItem)

// Services of the GTK port not built yet: RectControl's NewDragItem, the
// standard cursors, the special folders and the volumes.
QZ_PENDING_SERVICE(controlNewDragItem)
QZ_PENDING_SERVICE(getArrowCursor)
QZ_PENDING_SERVICE(getIBeamCursor)
QZ_PENDING_SERVICE(getWatchCursor)
QZ_PENDING_SERVICE(getAppleMenuFolder)
QZ_PENDING_SERVICE(getControlPanelsFolder)
QZ_PENDING_SERVICE(getExtensionsFolder)
QZ_PENDING_SERVICE(getDesktopFolder)
QZ_PENDING_SERVICE(getPreferencesFolder)
QZ_PENDING_SERVICE(getStartupItemsFolder)
QZ_PENDING_SERVICE(getShutdownItemsFolder)
QZ_PENDING_SERVICE(getApplicationSupportFolder)
QZ_PENDING_SERVICE(getFontsFolder)
QZ_PENDING_SERVICE(getTrashFolder)
QZ_PENDING_SERVICE(getSystemFolder)
QZ_PENDING_SERVICE(getTemporaryItemsFolder)
QZ_PENDING_SERVICE(GetDocumentsFolder)
QZ_PENDING_SERVICE(getVolumeCount)
QZ_PENDING_SERVICE(getVolume)

// Drop registration of panes (see GTKDragHelper.h).
#include "Common/Linux/GTKDragHelper.h"

void GTKDragHelper::RegisterPaneForTextDrop(SubPane*)
{
    ReportPendingEntryPoint("GTKDragHelper::RegisterPaneForTextDrop");
}

void GTKDragHelper::RegisterPaneForFileDrop(SubPane*)
{
    ReportPendingEntryPoint("GTKDragHelper::RegisterPaneForFileDrop");
}
