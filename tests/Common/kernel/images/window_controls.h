/* The window and control entry points that test images building a window
 * of controls call, with the signatures the runtime gives them
 * (Common/framework/WindowClass.h, Common/kernel/RectControl.h). */
#ifndef WINDOW_CONTROLS_H
#define WINDOW_CONTROLS_H

#include "runtime_image.h"

void windowTitleSetter(RuntimeObject*, int, void*);
void windowPosSetter(RuntimeObject*, int, int);
void WindowVisibleSetter(RuntimeObject*, int, int);
void WindowDefaultConstructor(RuntimeObject*);
RuntimeObject* WindowAllocateObject(RuntimeObject*, RuntimeClass*);
void WindowAddControl(RuntimeObject*, void*, RuntimeObject*);
void ctlPosSetter(RuntimeObject*, int, int);
void ControlVisibleSetter(RuntimeObject*, int, int);
void controlEnabledSetter(RuntimeObject*, int, int);

/* A control being made: its name, no control-array index, its bounds in
 * the window, shown and enabled. WindowAddControl adds it. */
static inline void SetUpControl(RuntimeObject* control, void* name, int left, int top, int width, int height) {
  enum { kControlName = 36, kControlIndex = 40, kNoControlIndex = (int)0x80000000 };
  stringSetter(control, kControlName, name);
  intSetter(control, kControlIndex, kNoControlIndex);
  ctlPosSetter(control, 0, left);
  ctlPosSetter(control, 1, top);
  ctlPosSetter(control, 2, width);
  ctlPosSetter(control, 3, height);
  ControlVisibleSetter(control, 0, 1);
  controlEnabledSetter(control, 0, 1);
}

#endif
