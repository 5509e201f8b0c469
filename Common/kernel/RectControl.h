// The entry points of RectControl, the base of every control with a
// rectangle: its accessors (getter(control, parameter word) and
// setter(control, parameter word, value)) and methods (control first).
// Compiled code binds them by name.
#pragma once

#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/StringStorage.h"

// ctlPosGetter / ctlPosSetter selectors.
enum ControlPosition { kControlLeft, kControlTop, kControlWidth, kControlHeight };

extern "C" {
int32_t controlVisibleGetter(RuntimeObject* control, int32_t);
void ControlVisibleSetter(RuntimeObject* control, int32_t, int32_t visible);
int32_t controlEnabledGetter(RuntimeObject* control, int32_t);
void controlEnabledSetter(RuntimeObject* control, int32_t, int32_t enabled);
int32_t controlAutoDeactivateGetter(RuntimeObject* control, int32_t);
void controlAutoDeactivateSetter(RuntimeObject* control, int32_t, int32_t value);
int32_t controlActiveGetter(RuntimeObject* control, int32_t);
int32_t controlLockLeftGetter(RuntimeObject* control, int32_t);
int32_t controlLockTopGetter(RuntimeObject* control, int32_t);
int32_t controlLockRightGetter(RuntimeObject* control, int32_t);
int32_t controlLockBottomGetter(RuntimeObject* control, int32_t);
void controlLockLeftSetter(RuntimeObject* control, int32_t, int32_t value);
void controlLockTopSetter(RuntimeObject* control, int32_t, int32_t value);
void controlLockRightSetter(RuntimeObject* control, int32_t, int32_t value);
void controlLockBottomSetter(RuntimeObject* control, int32_t, int32_t value);
void controlHelpTagSetter(RuntimeObject* control, int32_t, stringStorage* text);
void controlBalloonHelpSetter(RuntimeObject* control, int32_t, stringStorage* text);
void controlDisabledBalloonHelpSetter(RuntimeObject* control, int32_t, stringStorage* text);
void controlMouseCursorSetter(RuntimeObject* control, int32_t, RuntimeObject* cursor);
int32_t ctlPosGetter(RuntimeObject* control, int32_t selector);
void ctlPosSetter(RuntimeObject* control, int32_t selector, int32_t value);
// Parent: with one reference for the caller, or nil.
RuntimeObject* ControlParentGetter(RuntimeObject* control, int32_t);
void ControlParentSetter(RuntimeObject* control, int32_t, RuntimeObject* parent);
void ControlInitialParentSetter(RuntimeObject* control, int32_t, stringStorage* name);

// Draws the control's pane, with what lies inside it, into the Graphics
// object's context with its top-left corner at (left, top).
void RuntimeControlDrawInto(RuntimeObject* control, RuntimeObject* graphics, int32_t left, int32_t top);
void RuntimeControlRefresh(RuntimeObject* control, int32_t eraseBackground);
void RuntimeControlRefreshRect(RuntimeObject* control, int32_t x, int32_t y, int32_t width, int32_t height,
                               int32_t eraseBackground);
void RuntimeSetFocus(RuntimeObject* control);
void controlAcceptTextDrop(RuntimeObject* control);
void controlAcceptPictureDrop(RuntimeObject* control);
void controlAcceptFileDrop(RuntimeObject* control, stringStorage* type);
void controlAcceptMacDataDrop(RuntimeObject* control, stringStorage* type);
void ControlAddMenuHandler(RuntimeObject* control, stringStorage* name, void* handler);
void RectControlDefaultConstructor(RuntimeObject* control);
}
