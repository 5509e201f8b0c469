/*
 * Reads and writes the caption and font fields of a control record by byte offset, so that classes
 * with different layouts share one implementation. A setter changes the record and then, if there
 * is a pane, calls the function its class passed in to update it. A null control is ignored, or
 * read as 0.
 */
#include "Common/controls/CaptionAndFont.h"

#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/ObjFontStructure.h"
#include "Common/kernel/RuntimeControl.h"

namespace {

ObjFontStructure* FontRecord(RuntimeObject* control, int32_t fontOffset)
{
    return reinterpret_cast<ObjFontStructure*>(reinterpret_cast<char*>(control) + fontOffset);
}

SubPane* PaneOf(RuntimeObject* control)
{
    return reinterpret_cast<RuntimeControl*>(control)->mPane;
}

}  // namespace

void SetControlCaption(RuntimeObject* control, int32_t captionOffset, stringStorage* caption, ApplyCaption apply)
{
    if (!control) return;
    stringSetter(control, captionOffset, caption);
    if (SubPane* pane = PaneOf(control))
        apply(pane, string(*reinterpret_cast<stringStorage**>(reinterpret_cast<char*>(control) + captionOffset)));
}

int32_t GetControlFontPart(RuntimeObject* control, int32_t fontOffset, FontPart part)
{
    if (!control) return 0;
    const ObjFontStructure* font = FontRecord(control, fontOffset);
    switch (part) {
    case kTextFont:
        // The added reference belongs to the caller, who has to release it.
        stringStorage::AddReference(font->textFont);
        return (int32_t)(intptr_t)font->textFont;
    case kTextSize: return font->textSize;
    case kBold: return font->bold;
    case kItalic: return font->italic;
    case kUnderline: return font->underline;
    }
    return 0;
}

void SetControlFontPart(RuntimeObject* control, int32_t fontOffset, FontPart part, int32_t value, ApplyFont apply)
{
    if (!control) return;
    ObjFontStructure* font = FontRecord(control, fontOffset);
    switch (part) {
    case kTextFont:
        // The name is a counted string, so it goes through stringSetter at its own offset inside
        // the font record; the other parts are plain numbers.
        stringSetter(control, fontOffset + (int32_t)offsetof(ObjFontStructure, textFont),
                     (stringStorage*)(intptr_t)value);
        break;
    // The cast keeps the low 16 bits: 70000 is stored as 4464.
    case kTextSize: font->textSize = (int16_t)value; break;
    case kBold: font->bold = (uint8_t)value; break;
    case kItalic: font->italic = (uint8_t)value; break;
    case kUnderline: font->underline = (uint8_t)value; break;
    }
    if (SubPane* pane = PaneOf(control)) apply(pane, font->getFont());
}
