// The language StaticText: its instance record (compiled images address
// its fields by offset) and its entry points.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/controls/StaticText.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/RuntimeControl.h"

// One instance as the entry points see it: the generic control part, then the StaticText
// properties. It is the lasting copy of the property values, from which StaticTextCreatePane fills
// a new pane.
struct StaticTextControl {
    // Must stay first: a RuntimeObject pointer is cast directly to this record.
    RuntimeControl control;
    // The font, laid out as the framework's font record.
    stringStorage* textFont;
    uint8_t bold;
    uint8_t italic;
    uint8_t underline;
    // Fills byte 107 so that textSize starts at the even offset 108.
    uint8_t unused1;
    int16_t textSize;
    uint8_t unused2[2];
    stringStorage* text;  // also Caption
    int16_t textAlign;
    uint8_t unused3[2];
    int32_t textColor;  // 0xRRGGBB
    uint8_t multiLine;
    uint8_t clickTaken;  // the last MouseDown answered True
    uint8_t unused4[2];
    stringStorage* dataSource;
    stringStorage* dataField;

    FontStructure Font() const;
};
// The size and offsets hold only with 4-byte pointers: dataField at 132 plus 4 gives 136.
static_assert(sizeof(StaticTextControl) == 136, "a StaticText is 136 bytes");
// bold, italic and underline must stay adjacent and in this order, because staticAttributeSetter
// accepts the range from the first to the last.
static_assert(offsetof(StaticTextControl, textFont) == 100 && offsetof(StaticTextControl, bold) == 104 &&
                  offsetof(StaticTextControl, italic) == 105 && offsetof(StaticTextControl, underline) == 106 &&
                  offsetof(StaticTextControl, textSize) == 108,
              "StaticText font: name, bold, italic, underline, size");
// Moving a field breaks code that was compiled with these offsets, so a failure here means the
// layout must be restored, not the number adjusted.
static_assert(offsetof(StaticTextControl, text) == 112 && offsetof(StaticTextControl, textAlign) == 116 &&
                  offsetof(StaticTextControl, textColor) == 120 && offsetof(StaticTextControl, multiLine) == 124 &&
                  offsetof(StaticTextControl, clickTaken) == 125 && offsetof(StaticTextControl, dataSource) == 128 &&
                  offsetof(StaticTextControl, dataField) == 132,
              "StaticText: Text, TextAlign, TextColor, MultiLine, click, DataSource, DataField");

// AcceleratorKey, MouseDown, MouseDrag, MouseUp.
extern ObjectHookTemplate StaticTextHooks[4];

extern "C" {
// Does nothing for a null object. The destructor below has no such test and needs a valid one.
void StaticTextCreatePane(RuntimeObject* control);
void StaticTextDestructor(RuntimeObject* control);
void staticCaptionSetter(RuntimeObject* control, int32_t, stringStorage* text);
void staticTextAlignSetter(RuntimeObject* control, int32_t, int32_t value);
void staticTextColorSetter(RuntimeObject* control, int32_t, int32_t value);
void staticTextFontSetter(RuntimeObject* control, int32_t, stringStorage* value);
void staticTextSizeSetter(RuntimeObject* control, int32_t, int32_t value);
// Here the selector matters: it is the byte offset of the style to set. The other setters ignore
// theirs and name their field themselves.
void staticAttributeSetter(RuntimeObject* control, int32_t offset, int32_t value);
void StaticTextMultilineSetter(RuntimeObject* control, int32_t, int32_t value);
stringStorage* StaticTextDataSourceGetter(RuntimeObject* control, int32_t);
void StaticTextDataSourceSetter(RuntimeObject* control, int32_t, stringStorage* name);
void StaticTextDataFieldSetter(RuntimeObject* control, int32_t, stringStorage* name);
}
