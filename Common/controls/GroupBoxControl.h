// The language GroupBox: its instance record (compiled images address its
// fields by offset) and its entry points.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/controls/GroupBox.h"
#include "Common/kernel/ObjFontStructure.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/RuntimeControl.h"

// The control record must stay first: a RuntimeObject pointer is cast straight to this type. The
// font name and the caption are counted references that GroupBoxDestructor gives up.
struct GroupBoxControl {
    RuntimeControl control;
    ObjFontStructure font;
    stringStorage* caption;
};
// The font record fills bytes 100 to 111 and the caption pointer bytes 112 to 115, which makes
// 116; the check therefore holds for 4-byte pointers.
static_assert(sizeof(GroupBoxControl) == 116 && offsetof(GroupBoxControl, font) == 100 &&
                  offsetof(GroupBoxControl, caption) == 112,
              "a GroupBox is the control record, its font record and its Caption");

// MouseDown, MouseDrag, MouseUp.
extern ObjectHookTemplate GroupBoxHooks[3];

extern "C" {
void GroupBoxCreatePane(RuntimeObject* control);
void GroupBoxDestructor(RuntimeObject* control);
// The unnamed integer is not used by the caption accessors.
stringStorage* groupCaptionGetter(RuntimeObject* control, int32_t);
void groupCaptionSetter(RuntimeObject* control, int32_t, stringStorage* caption);
// This and the accessors below come from the font macro in GroupBoxClass.cpp, not from functions
// written out there.
stringStorage* groupTextFontGetter(RuntimeObject* control, int32_t);
void groupTextFontSetter(RuntimeObject* control, int32_t, stringStorage* value);
int32_t groupTextSizeGetter(RuntimeObject* control, int32_t);
void groupTextSizeSetter(RuntimeObject* control, int32_t, int32_t value);
int32_t groupBoldGetter(RuntimeObject* control, int32_t);
void groupBoldSetter(RuntimeObject* control, int32_t, int32_t value);
int32_t groupItalicGetter(RuntimeObject* control, int32_t);
void groupItalicSetter(RuntimeObject* control, int32_t, int32_t value);
int32_t groupUnderlineGetter(RuntimeObject* control, int32_t);
void groupUnderlineSetter(RuntimeObject* control, int32_t, int32_t value);
}
