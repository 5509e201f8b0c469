// Mouse events fired by the panes that are their own control's router
// (canvas, static text, group box, progress bar, shapes, scroller): the
// handler runs with the pane protected, so a handler that closes the
// window cannot free the pane under its caller.
#pragma once

#include <stdint.h>

#include "Common/kernel/ObjectDefinition.h"

class SubPane;
struct RuntimeControl;

enum MouseDownResult {
    kNoMouseDownHandler,  // nothing ran
    kMouseDownPaneDied,   // the pane was closed while the handler ran
    kMouseDownTaken,      // the handler answered True: the pane holds the mouse
    kMouseDownDeclined,
};

// MouseDown(control, x, y), the coordinates as given; a True answer makes
// the pane capture the mouse.
MouseDownResult FirePaneMouseDown(SubPane* pane, RuntimeControl* control, const ObjectHookTemplate& event, int x,
                                  int y);
// MouseDrag or MouseUp(control, x, y); nothing without a handler or control.
// False when the pane was closed while the handler ran.
bool FirePaneMouseEvent(SubPane* pane, RuntimeControl* control, const ObjectHookTemplate& event, int x, int y);
