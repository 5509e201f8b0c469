// The caption and font properties that the captioned controls share: the
// value is stored in the language object first; when the control has a
// pane, the pane gets the stored caption, or a whole font built from the
// object's font record. Getters read the object, never the pane.
#pragma once

#include <stdint.h>

#include "Common/framework/FontStructure.h"
#include "Common/kernel/RuntimeObject.h"
#include "Universal/QZString.h"

class SubPane;

typedef void (*ApplyCaption)(SubPane* pane, const string& caption);
typedef void (*ApplyFont)(SubPane* pane, const FontStructure& font);

void SetControlCaption(RuntimeObject* control, int32_t captionOffset, stringStorage* caption, ApplyCaption apply);

// The font record at `fontOffset` of the control.
enum FontPart { kTextFont, kTextSize, kBold, kItalic, kUnderline };
// TextFont: the name with one reference (nil when never set); TextSize
// sign-extended; the style bytes as stored.
int32_t GetControlFontPart(RuntimeObject* control, int32_t fontOffset, FontPart part);
// TextFont takes a string record; TextSize stores the low 16 bits; the
// styles the low byte.
void SetControlFontPart(RuntimeObject* control, int32_t fontOffset, FontPart part, int32_t value, ApplyFont apply);

// Defines the ten font entry points of a control class: PREFIX##TextFontGetter
// ... PREFIX##UnderlineSetter, on the font record at OFFSET, applying the font
// to the pane with APPLY.
#define QZ_CONTROL_FONT_ACCESSORS(PREFIX, OFFSET, APPLY)                                            \
    extern "C" stringStorage* PREFIX##TextFontGetter(RuntimeObject* control, int32_t)               \
    {                                                                                               \
        return (stringStorage*)(intptr_t)GetControlFontPart(control, OFFSET, kTextFont);            \
    }                                                                                               \
    extern "C" void PREFIX##TextFontSetter(RuntimeObject* control, int32_t, stringStorage* value)   \
    {                                                                                               \
        SetControlFontPart(control, OFFSET, kTextFont, (int32_t)(intptr_t)value, APPLY);            \
    }                                                                                               \
    extern "C" int32_t PREFIX##TextSizeGetter(RuntimeObject* control, int32_t)                      \
    {                                                                                               \
        return GetControlFontPart(control, OFFSET, kTextSize);                                      \
    }                                                                                               \
    extern "C" void PREFIX##TextSizeSetter(RuntimeObject* control, int32_t, int32_t value)          \
    {                                                                                               \
        SetControlFontPart(control, OFFSET, kTextSize, value, APPLY);                               \
    }                                                                                               \
    extern "C" int32_t PREFIX##BoldGetter(RuntimeObject* control, int32_t)                          \
    {                                                                                               \
        return GetControlFontPart(control, OFFSET, kBold);                                          \
    }                                                                                               \
    extern "C" void PREFIX##BoldSetter(RuntimeObject* control, int32_t, int32_t value)              \
    {                                                                                               \
        SetControlFontPart(control, OFFSET, kBold, value, APPLY);                                   \
    }                                                                                               \
    extern "C" int32_t PREFIX##ItalicGetter(RuntimeObject* control, int32_t)                        \
    {                                                                                               \
        return GetControlFontPart(control, OFFSET, kItalic);                                        \
    }                                                                                               \
    extern "C" void PREFIX##ItalicSetter(RuntimeObject* control, int32_t, int32_t value)            \
    {                                                                                               \
        SetControlFontPart(control, OFFSET, kItalic, value, APPLY);                                 \
    }                                                                                               \
    extern "C" int32_t PREFIX##UnderlineGetter(RuntimeObject* control, int32_t)                     \
    {                                                                                               \
        return GetControlFontPart(control, OFFSET, kUnderline);                                     \
    }                                                                                               \
    extern "C" void PREFIX##UnderlineSetter(RuntimeObject* control, int32_t, int32_t value)         \
    {                                                                                               \
        SetControlFontPart(control, OFFSET, kUnderline, value, APPLY);                              \
    }

// The property templates of those ten entry points, in the order TextFont,
// TextSize, Bold, Italic, Underline.
#define QZ_CONTROL_FONT_PROPERTIES(PREFIX)                                                             \
    {0, "TextFont", &stringType, QZ_ACCESSOR(PREFIX##TextFontGetter), QZ_ACCESSOR(PREFIX##TextFontSetter), 0, 0}, \
    {0, "TextSize", &integerType, QZ_ACCESSOR(PREFIX##TextSizeGetter), QZ_ACCESSOR(PREFIX##TextSizeSetter), 0, 0}, \
    {0, "Bold", &booleanType, QZ_ACCESSOR(PREFIX##BoldGetter), QZ_ACCESSOR(PREFIX##BoldSetter), 0, 0},         \
    {0, "Italic", &booleanType, QZ_ACCESSOR(PREFIX##ItalicGetter), QZ_ACCESSOR(PREFIX##ItalicSetter), 0, 0},   \
    {0, "Underline", &booleanType, QZ_ACCESSOR(PREFIX##UnderlineGetter), QZ_ACCESSOR(PREFIX##UnderlineSetter), 0, 0}

#define QZ_ACCESSOR(function) (void*)function, #function
