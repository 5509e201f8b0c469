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

#endif
