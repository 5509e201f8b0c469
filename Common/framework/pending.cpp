// Entry points of the window and pane framework that are not built yet. Each line defines a
// placeholder under the entry's own name (see Common/kernel/Pending.h); building
// the real function means deleting its line here.
#include "Common/framework/FrameworkClasses.h"
#include "Common/kernel/Pending.h"

QZ_PENDING(RuntimeGetImplicitWindow)
QZ_PENDING(AppDockItemGetter)
QZ_PENDING(DockItemIconGraphicsGetter)
QZ_PENDING(DockItemResetIcon)
QZ_PENDING(DockItemIconUpdate)
QZ_PENDING(WindowVisibleGetter)
QZ_PENDING(WindowVisibleSetter)
QZ_PENDING(windowTitleSetter)
QZ_PENDING(windowMenusVisibleSetter)
QZ_PENDING(windowMenusVisibleGetter)
QZ_PENDING(windowFullScreenSetter)
QZ_PENDING(windowFullScreenGetter)
QZ_PENDING(windowPosGetter)
QZ_PENDING(windowPosSetter)
QZ_PENDING(RuntimeShowWithinWindow)
QZ_PENDING(RuntimeShowModalWithinWindow)
QZ_PENDING(WindowForceUpdateFrontBuffer)
QZ_PENDING(WindowAddControl)
QZ_PENDING(WindowAddMenuHandler)
QZ_PENDING(WindowDefaultConstructor)
QZ_PENDING(WindowAllocateObject)
QZ_PENDING(formDrawInto)
QZ_PENDING(WindowMenuBarGetter)
QZ_PENDING(WindowMenuBarSetter)
QZ_PENDING(windowBackdropSetter)
QZ_PENDING(windowBackColorSetter)
QZ_PENDING(formRefresh)
QZ_PENDING(formRefreshRect)
QZ_PENDING(windowBalloonHelpSetter)
QZ_PENDING(windowHasBackColorSetter)
QZ_PENDING(WindowDockItemGetter)
QZ_PENDING(windowControlCountGetter)
QZ_PENDING(windowControl)
QZ_PENDING(windowMouseXGetter)
QZ_PENDING(windowMouseYGetter)
QZ_PENDING(windowHWNDGetter)
QZ_PENDING(windowWindowPtrGetter)
QZ_PENDING(getterWinHWND)
QZ_PENDING(RuntimeEnableMenu)
QZ_PENDING(windowPlacementGetter)
QZ_PENDING(windowPlacementSetter)
QZ_PENDING(windowCloseBoxGetter)
QZ_PENDING(windowCloseBoxSetter)
QZ_PENDING(windowGrowIconGetter)
QZ_PENDING(windowGrowIconSetter)
QZ_PENDING(windowZoomIconGetter)
QZ_PENDING(windowZoomIconSetter)
QZ_PENDING(windowFrameGetter)
QZ_PENDING(windowFrameSetter)
QZ_PENDING(windowTitleGetter)
QZ_PENDING(windowBackdropGetter)
QZ_PENDING(windowBackColorGetter)
QZ_PENDING(windowHasBackColorGetter)

// The language dispatch of a chosen menu item.
QZ_PENDING_SERVICE(RuntimeMenuItemClick)

// Class builders and registration functions not built yet (see
// Common/kernel/Pending.h): each registers the class's name and nothing else.
QZ_PENDING_CLASS(ContextualMenuClass, "ContextualMenu")
QZ_PENDING_CLASS(StyledTextPrinterClass, "StyledTextPrinter")
QZ_PENDING_CLASS(MouseCursorClass, "MouseCursor")
QZ_PENDING_CLASS(DragItemClass, "DragItem")
QZ_PENDING_CLASS(MenuBarClass, "MenuBar")
QZ_PENDING_CLASS(DockItemClass, "DockItem")
QZ_PENDING_CLASS(QuitMenuItemClass, "QuitMenuItem")
QZ_PENDING_CLASS(PrefsMenuItemClass, "PrefsMenuItem")
QZ_PENDING_CLASS(AppleMenuItemClass, "AppleMenuItem")
QZ_PENDING_CLASS(WindowBaseClass, "Window")
QZ_PENDING_CLASSES(CreateClipboardClass, "Clipboard")
QZ_PENDING_CLASSES(InitMenuClasses, "_MenuBarInstaller", "MenuBar", "MenuItem")
QZ_PENDING_CLASSES(InitMessageDialogClasses, "MessageDialogButton", "_ActionButton", "_CancelButton", "_AlternateActionButton", "MessageDialog")
QZ_PENDING_CLASSES(InitStyledTextClass, "StyledText", "StyleRun", "Paragraph", "Range")

// What the windows and the kernel's quit protocol call of parts not built
// yet.
#include "Common/framework/MouseCursor.h"
#include "Common/framework/RuntimeViewWindow.h"

RuntimeObject* RuntimeViewWindow::GetView() const
{
    ReportPendingEntryPoint("RuntimeViewWindow::GetView");
    return nullptr;
}

bool FireCancelCloseEvent(RuntimeObject*, bool)
{
    ReportPendingEntryPoint("FireCancelCloseEvent");
    return false;
}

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

MouseCursor* CursorOfObject(RuntimeObject*)
{
    ReportPendingEntryPoint("CursorOfObject");
    return nullptr;
}
