// The entry points of the language Window class: its accessors
// (getter(view, parameter word), setter(view, parameter word, value)) and
// methods (view first). Compiled code binds them by name.
#pragma once

#include <stdint.h>

#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/RuntimeObject.h"
#include "Universal/StringStorage.h"

// The events of the Window class, in hook order.
extern ObjectHookTemplate WindowBaseHooks[24];

extern "C" {
int32_t WindowVisibleGetter(RuntimeObject* view, int32_t);
void WindowVisibleSetter(RuntimeObject* view, int32_t, int32_t visible);
// Selectors 0-3: Left, Top, Width, Height.
int32_t windowPosGetter(RuntimeObject* view, int32_t which);
void windowPosSetter(RuntimeObject* view, int32_t which, int32_t value);
int32_t windowPlacementGetter(RuntimeObject* view, int32_t);
void windowPlacementSetter(RuntimeObject* view, int32_t, int32_t value);
stringStorage* windowTitleGetter(RuntimeObject* view, int32_t);
void windowTitleSetter(RuntimeObject* view, int32_t, stringStorage* title);
int32_t windowFullScreenGetter(RuntimeObject* view, int32_t);
void windowFullScreenSetter(RuntimeObject* view, int32_t, int32_t value);
int32_t windowMenusVisibleGetter(RuntimeObject* view, int32_t);
void windowMenusVisibleSetter(RuntimeObject* view, int32_t, int32_t value);
int32_t windowCloseBoxGetter(RuntimeObject* view, int32_t);
void windowCloseBoxSetter(RuntimeObject* view, int32_t, int32_t value);
int32_t windowGrowIconGetter(RuntimeObject* view, int32_t);
void windowGrowIconSetter(RuntimeObject* view, int32_t, int32_t value);
int32_t windowZoomIconGetter(RuntimeObject* view, int32_t);
void windowZoomIconSetter(RuntimeObject* view, int32_t, int32_t value);
int32_t windowFrameGetter(RuntimeObject* view, int32_t);
void windowFrameSetter(RuntimeObject* view, int32_t, int32_t value);
int32_t windowLiveResizeGetter(RuntimeObject* view, int32_t);
void windowLiveResizeSetter(RuntimeObject* view, int32_t, int32_t value);
RuntimeObject* windowBackdropGetter(RuntimeObject* view, int32_t);
void windowBackdropSetter(RuntimeObject* view, int32_t, RuntimeObject* picture);
RuntimeObject* windowGraphicsGetter(RuntimeObject* view, int32_t);
int32_t windowHasBackColorGetter(RuntimeObject* view, int32_t);
void windowHasBackColorSetter(RuntimeObject* view, int32_t, int32_t value);
int32_t windowBackColorGetter(RuntimeObject* view, int32_t);
void windowBackColorSetter(RuntimeObject* view, int32_t, int32_t colour);
void windowBalloonHelpSetter(RuntimeObject* view, int32_t, stringStorage* text);
// Selectors 0-3: MinWidth, MinHeight, MaxWidth, MaxHeight.
int32_t windowMinMaxWidthHeightGetter(RuntimeObject* view, int32_t which);
void windowMinMaxWidthHeightSetter(RuntimeObject* view, int32_t which, int32_t value);
void formMouseCursorSetter(RuntimeObject* view, int32_t, RuntimeObject* cursor);
int32_t windowControlCountGetter(RuntimeObject* view, int32_t);
int32_t windowMouseXGetter(RuntimeObject* view, int32_t);
int32_t windowMouseYGetter(RuntimeObject* view, int32_t);
int32_t windowWindowPtrGetter(RuntimeObject* view, int32_t);
int32_t windowHWNDGetter(RuntimeObject* view, int32_t);
int32_t getterWinHWND(RuntimeObject* view, int32_t);
int32_t WindowHandleGetter(RuntimeObject* view, int32_t);
RuntimeObject* WindowDockItemGetter(RuntimeObject* view, int32_t);
RuntimeObject* WindowMenuBarGetter(RuntimeObject* view, int32_t);
void WindowMenuBarSetter(RuntimeObject* view, int32_t, RuntimeObject* menuBar);

void RuntimeShowWindow(RuntimeObject* view);
void RuntimeHideWindow(RuntimeObject* view);
void RuntimeCloseWindow(RuntimeObject* view);
void RuntimeShowWithinWindow(RuntimeObject* view, RuntimeObject* parent, int32_t facing);
void RuntimeShowModalWithinWindow(RuntimeObject* view, RuntimeObject* parent);
void RuntimeShowModal(RuntimeObject* view);
void formRefresh(RuntimeObject* view, int32_t eraseBackground);
void formRefreshRect(RuntimeObject* view, int32_t x, int32_t y, int32_t width, int32_t height,
                     int32_t eraseBackground);
void formAcceptTextDrop(RuntimeObject* view);
void formAcceptPictureDrop(RuntimeObject* view);
void formAcceptFileDrop(RuntimeObject* view, stringStorage* type);
void formAcceptMacDataDrop(RuntimeObject* view, stringStorage* type);
// The Index-th Control of the map, with a reference; OutOfBoundsException
// when there is none.
RuntimeObject* windowControl(RuntimeObject* view, int32_t index);
void formDrawInto(RuntimeObject* view, RuntimeObject* graphics, int32_t x, int32_t y, int32_t asActive);
void WindowForceUpdateFrontBuffer(RuntimeObject* view);
void WindowAddControl(RuntimeObject* view, stringStorage* name, RuntimeObject* child);
void WindowAddMenuHandler(RuntimeObject* view, stringStorage* name, void* handler);
RuntimeObject* WindowAllocateObject(RuntimeObject* view, RuntimeClass* objectClass);
void WindowDefaultConstructor(RuntimeObject* view);
// The implicit instance of the window class of that name, with a
// reference; none the first time (the next instance built becomes it).
RuntimeObject* RuntimeGetImplicitWindow(stringStorage* className);
}

// The Window method SetFocus, reached through the kernel's focus entry.
void WindowSetFocus(RuntimeObject* view);
