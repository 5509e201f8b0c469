// Entry points of the runtime kernel that are not built yet. Each line defines a
// placeholder under the entry's own name (see Common/kernel/Pending.h); building
// the real function means deleting its line here.
#include "Common/kernel/Pending.h"

QZ_PENDING(RuntimeControlReference)
QZ_PENDING(RuntimeFindHookCode)
QZ_PENDING(RuntimeMenuReference)
QZ_PENDING(RuntimeDebugInstance)
QZ_PENDING(RuntimeDebugObjectCount)
QZ_PENDING(RuntimeDebugObjectID)
QZ_PENDING(RuntimeDebugObjectClass)
QZ_PENDING(RuntimeDebugObjectRefs)
QZ_PENDING(RuntimeDebugMemoryUsed)
QZ_PENDING(RuntimeShortToInteger)
QZ_PENDING(RuntimeControlArrayItemReference)
QZ_PENDING(RuntimeControlFetch)
QZ_PENDING(RuntimeBeep)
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
QZ_PENDING(clearFocus)
QZ_PENDING(debugDumpObjects)
QZ_PENDING(lineTrace)
QZ_PENDING(StringToPString)
QZ_PENDING(StringToCString)
QZ_PENDING(StringToOSType)
QZ_PENDING(RuntimeDirectReadIntArray)
QZ_PENDING(RuntimeDirectReadStringArray)
QZ_PENDING(RuntimeDirectReadObjectArray)

// Class builders of the kernel not built yet (see Pending.h).
#include "Common/kernel/KernelClasses.h"

QZ_PENDING_CLASS(RuntimeDebugClass, "Runtime")

// RectControl's DrawInto draws the control's pane into a Graphics object's
// target: it needs the Graphics class.
QZ_PENDING_SERVICE(RuntimeControlDrawInto)

// Global functions whose implementations are runtime services for compiled
// code not built yet.
QZ_PENDING_SERVICE(RuntimeHex)
QZ_PENDING_SERVICE(RuntimeOct)
QZ_PENDING_SERVICE(RuntimeBin)
QZ_PENDING_SERVICE(getFontCount)
QZ_PENDING_SERVICE(getFontName)
QZ_PENDING_SERVICE(getHilightColor)
QZ_PENDING_SERVICE(IsCMMClick)
QZ_PENDING_SERVICE(newAppleEventObject)
QZ_PENDING_SERVICE(getAppleEventTarget)
QZ_PENDING_SERVICE(newAppleEventTarget)

// Menus are not built yet, so no menu bar holds items to enable. A window
// that shows a menu bar asks for the pass every time it is shown, so it
// must stay quiet.
#include "Common/kernel/RuntimeMain.h"

void EnableMenus(bool, Window*) {}
