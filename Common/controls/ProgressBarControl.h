// The language ProgressBar: its instance record (compiled images address
// its fields by offset) and its entry points.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/controls/ProgressBar.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/RuntimeControl.h"

struct ProgressBarControl {
    RuntimeControl control;
    int32_t value;
    int32_t maximum;
};
static_assert(sizeof(ProgressBarControl) == 108 && offsetof(ProgressBarControl, value) == 100 &&
                  offsetof(ProgressBarControl, maximum) == 104,
              "a ProgressBar is the control record, Value and Maximum");

// MouseDown, MouseDrag, MouseUp.
extern ObjectHookTemplate ProgressBarHooks[3];

extern "C" {
void ProgressBarCreatePane(RuntimeObject* control);
void ProgressBarDestructor(RuntimeObject* control);
int32_t progressValueGetter(RuntimeObject* control, int32_t);
void progressValueSetter(RuntimeObject* control, int32_t, int32_t value);
int32_t progressMaximumGetter(RuntimeObject* control, int32_t);
void progressMaximumSetter(RuntimeObject* control, int32_t, int32_t maximum);
}
