// Entry points of the runtime kernel that are not built yet. Each line defines a
// placeholder under the entry's own name (see Common/kernel/Pending.h); building
// the real function means deleting its line here.
#include "Common/kernel/Pending.h"

QZ_PENDING(RuntimeExchangeSelfAndMe)
QZ_PENDING(RuntimeExchangeSelfAndMeClass)
QZ_PENDING(RuntimeExchangeSelfAndMeObj)
QZ_PENDING(ControlVisibleSetter)
QZ_PENDING(controlAutoDeactivateGetter)
QZ_PENDING(controlAutoDeactivateSetter)
QZ_PENDING(controlActiveGetter)
QZ_PENDING(controlHelpTagSetter)
QZ_PENDING(controlBalloonHelpSetter)
QZ_PENDING(controlDisabledBalloonHelpSetter)
QZ_PENDING(ControlClose)
QZ_PENDING(ControlInitialParentSetter)
QZ_PENDING(ControlParentGetter)
QZ_PENDING(ControlParentSetter)
QZ_PENDING(controlMacControlHandleGetter)
QZ_PENDING(controlMouseXGetter)
QZ_PENDING(controlMouseYGetter)
QZ_PENDING(ControlTabPanelIndexSetter)
QZ_PENDING(ControlAddMenuHandler)
QZ_PENDING(controlWindowGetter)
QZ_PENDING(controlEnabledSetter)
QZ_PENDING(ctlPosGetter)
QZ_PENDING(ctlPosSetter)
QZ_PENDING(controlEnabledGetter)
QZ_PENDING(controlVisibleGetter)
QZ_PENDING(controlLockLeftGetter)
QZ_PENDING(controlLockTopGetter)
QZ_PENDING(controlLockRightGetter)
QZ_PENDING(controlLockBottomGetter)
QZ_PENDING(controlLockLeftSetter)
QZ_PENDING(controlLockTopSetter)
QZ_PENDING(controlLockRightSetter)
QZ_PENDING(controlLockBottomSetter)
QZ_PENDING(RuntimeControlReference)
QZ_PENDING(RuntimeFindHookCode)
QZ_PENDING(RuntimeMenuReference)
QZ_PENDING(RuntimeDebugInstance)
QZ_PENDING(RuntimeDebugObjectCount)
QZ_PENDING(RuntimeDebugObjectID)
QZ_PENDING(RuntimeDebugObjectClass)
QZ_PENDING(RuntimeDebugObjectRefs)
QZ_PENDING(RuntimeDebugMemoryUsed)
QZ_PENDING(RuntimeShowWindow)
QZ_PENDING(RuntimeShortToInteger)
QZ_PENDING(paneStringGetter)
QZ_PENDING(paneStringSetter)
QZ_PENDING(paneBoolGetter)
QZ_PENDING(paneBoolSetter)
QZ_PENDING(paneIntGetter)
QZ_PENDING(paneIntSetter)
QZ_PENDING(paneObjGetter)
QZ_PENDING(paneObjSetter)
QZ_PENDING(paneShortGetter)
QZ_PENDING(paneShortSetter)
QZ_PENDING(RuntimeControlRefresh)
QZ_PENDING(RectControlDefaultConstructor)
QZ_PENDING(RuntimeControlRefreshRect)
QZ_PENDING(RuntimeShowModal)
QZ_PENDING(RuntimeHideWindow)
QZ_PENDING(RuntimeCloseWindow)
QZ_PENDING(RuntimeControlArrayItemReference)
QZ_PENDING(RuntimeControlFetch)
QZ_PENDING(RuntimeBeep)
QZ_PENDING(RuntimeSetFocus)
QZ_PENDING(GlobalShowURL)
QZ_PENDING(appResourceForkGetter)
QZ_PENDING(getWindowCount)
QZ_PENDING(getWindow)
QZ_PENDING(getFrameColor)
QZ_PENDING(getFillColor)
QZ_PENDING(getTextColor)
QZ_PENDING(getLightTingeColor)
QZ_PENDING(getDarkTingeColor)
QZ_PENDING(getLightBevelColor)
QZ_PENDING(getDarkBevelColor)
QZ_PENDING(getSystemObject)
QZ_PENDING(enableMenuItems)
QZ_PENDING(formSetFocus)
QZ_PENDING(clearFocus)
QZ_PENDING(RuntimeIsNumeric)
QZ_PENDING(debugDumpObjects)
QZ_PENDING(lineTrace)
QZ_PENDING(WindowToWindowPtr)
QZ_PENDING(StringToPString)
QZ_PENDING(StringToCString)
QZ_PENDING(StringToOSType)
QZ_PENDING(RuntimeDirectReadIntArray)
QZ_PENDING(RuntimeDirectReadStringArray)
QZ_PENDING(RuntimeDirectReadObjectArray)

// Class builders of the kernel not built yet (see Pending.h).
#include "Common/kernel/KernelClasses.h"

QZ_PENDING_CLASS(ControlClass, "Control")
QZ_PENDING_CLASS(RectControlClass, "RectControl")
QZ_PENDING_CLASS(PaneChildInterface, "_PaneChild")
QZ_PENDING_CLASS(RuntimeDebugClass, "Runtime")

// The language's global functions are not built yet: start-up registers
// none of them, so images that call one find no entry for it when they are
// bound. Start-up calls this every time, so it must stay quiet.
void CreateIntrinsicFunctions() {}

// Menus are not built yet, so no menu bar holds items to enable. A window
// that shows a menu bar asks for the pass every time it is shown, so it
// must stay quiet.
#include "Common/kernel/RuntimeMain.h"

void EnableMenus(bool, Window*) {}

// The Application's ExecutableFile is a FolderItem of the running
// executable: it needs FolderItem and the Unix folder items.
QZ_PENDING_SERVICE(AppFolderItemGetter)
