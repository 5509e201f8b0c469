// The StaticText class: a caption (Text and Caption are one property)
// with its alignment, colour, font and wrapping, the mouse events its pane
// fires, and a binding by name to a DataControl of its window.
#include "Common/controls/CaptionAndFont.h"
#include "Common/controls/ControlClasses.h"
#include "Common/controls/ControlRouter.h"
#include "Common/controls/StaticTextControl.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/RelocEntry.h"

#include <initializer_list>

// StaticText.cpp picks the mouse hooks by position, 1 for MouseDown, 2 for MouseDrag and 3 for
// MouseUp, so the order must not change.
ObjectHookTemplate StaticTextHooks[4] = {
    {0, "AcceleratorKey", nullptr, nullptr, nullptr, 0},
    {0, "MouseDown", "X As Integer, Y As Integer", "Boolean", nullptr, 0},
    {0, "MouseDrag", "X As Integer, Y As Integer", nullptr, nullptr, 0},
    {0, "MouseUp", "X As Integer, Y As Integer", nullptr, nullptr, 0},
};

// Builds a fresh FontStructure from the record's separate fields. The pane gets its font from here
// both at creation and after each font setter, so a new font field has to be copied here to reach
// the label.
FontStructure StaticTextControl::Font() const
{
    FontStructure font;
    font.name = string(textFont);
    font.bold = bold;
    font.italic = italic;
    font.underline = underline;
    font.size = textSize;
    return font;
}

namespace {

StaticTextControl* AsStatic(RuntimeObject* object)
{
    // Valid because the RuntimeControl is the first member of StaticTextControl, so both pointers
    // have the same address.
    return reinterpret_cast<StaticTextControl*>(object);
}

// Gives null until StaticTextCreatePane has stored a pane, which is why the setters test the
// result. The object itself must not be null.
StaticText* StaticPane(RuntimeObject* object)
{
    return static_cast<StaticText*>(AsStatic(object)->control.mPane);
}

// Sends the whole font again, whichever part changed. Without a pane nothing happens, as the
// record already holds the value and StaticTextCreatePane reads it later.
void ApplyStaticFont(RuntimeObject* object)
{
    if (StaticText* pane = StaticPane(object)) {
        const FontStructure font = AsStatic(object)->Font();
        pane->SetFont(&font);
    }
}

}  // namespace

extern "C" {

// Properties set before the pane exists live only in the record; this builds the pane and then
// replays them through the same setters that later changes use.
void StaticTextCreatePane(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    StaticTextControl* text = AsStatic(object);
    RuntimeControl& control = text->control;
    StaticText* pane = new StaticText(static_cast<ContainerPane*>(control.mWindowPane), control.mTabPanelIndex,
                                      control.mBounds, text);
    // Stored before the calls below, since MoveIntoInitialParent receives only the control and
    // StaticPane finds the pane through this field.
    control.mPane = pane;
    MoveIntoInitialParent(&control);
    pane->SetCaption(string(text->text));
    pane->SetAlignment(text->textAlign);
    pane->SetTextColor(text->textColor);
    const FontStructure font = text->Font();
    pane->SetFont(&font);
    pane->SetMultiline(text->multiLine != 0);
    // InitializeBinding binds by this name, so the name must be in place before the call.
    pane->mDataControlName = string(text->dataSource);
    pane->mBoundDataControl = nullptr;
    pane->InitializeBinding();
}

// Cuts the link from pane to control before the strings are released, so the pane's handlers,
// which test mControl, stop using the record.
void StaticTextDestructor(RuntimeObject* object)
{
    StaticTextControl* text = AsStatic(object);
    // A pane that outlives its control fires and binds nothing.
    if (StaticText* pane = StaticPane(object)) {
        pane->mControl = nullptr;
        pane->mBoundDataControl = nullptr;
    }
    for (stringStorage** field : {&text->textFont, &text->text, &text->dataSource, &text->dataField}) {
        // Each field is nulled once its reference is dropped, leaving no pointer to a released
        // string in the record.
        stringStorage::RemoveReference(*field);
        *field = nullptr;
    }
}

// Serves both Text and Caption. The record is written first and the pane is given the text read
// back from it, so the two agree.
void staticCaptionSetter(RuntimeObject* object, int32_t, stringStorage* value)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    stringSetter(object, offsetof(StaticTextControl, text), value);
    if (StaticText* pane = StaticPane(object)) pane->SetCaption(string(AsStatic(object)->text));
}

void staticTextAlignSetter(RuntimeObject* object, int32_t, int32_t value)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    // Record and pane both keep the low 16 bits, so 65537 is stored as 1 and centres the text in
    // both.
    AsStatic(object)->textAlign = (int16_t)value;
    if (StaticText* pane = StaticPane(object)) pane->SetAlignment((short)value);
}

void staticTextColorSetter(RuntimeObject* object, int32_t, int32_t value)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    AsStatic(object)->textColor = value;
    // Record and pane each hold the colour; the pane skips the label update when its own copy
    // already matches.
    if (StaticText* pane = StaticPane(object)) pane->SetTextColor(value);
}

void staticTextFontSetter(RuntimeObject* object, int32_t, stringStorage* value)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    // Must come before ApplyStaticFont, which reads the font from the record and not from the
    // argument.
    stringSetter(object, offsetof(StaticTextControl, textFont), value);
    ApplyStaticFont(object);
}

void staticTextSizeSetter(RuntimeObject* object, int32_t, int32_t value)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    AsStatic(object)->textSize = (int16_t)value;
    ApplyStaticFont(object);
}

// Bold, Italic and Underline: the selector is the style's byte.
void staticAttributeSetter(RuntimeObject* object, int32_t offset, int32_t value)
{
    QZ_ENTRY_FRAME();
    // The selector is used as a byte offset into the record, so only 104 to 106 are let through;
    // 107 is padding and 108 begins textSize, which a one-byte write would damage.
    if (!object || offset < (int32_t)offsetof(StaticTextControl, bold) ||
        offset > (int32_t)offsetof(StaticTextControl, underline))
        return;
    boolSetter(object, offset, value);
    ApplyStaticFont(object);
}

void StaticTextMultilineSetter(RuntimeObject* object, int32_t, int32_t value)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    AsStatic(object)->multiLine = (uint8_t)value;
    // Tests the same low byte that was stored, so the label's wrapping follows the record.
    if (StaticText* pane = StaticPane(object)) pane->SetMultiline((uint8_t)value != 0);
}

stringStorage* StaticTextDataSourceGetter(RuntimeObject* object, int32_t)
{
    // The property table registers DataSource with selector 0, so the field's offset is given here
    // instead of being taken from the argument.
    return stringGetter(object, offsetof(StaticTextControl, dataSource));
}

void StaticTextDataSourceSetter(RuntimeObject* object, int32_t, stringStorage* name)
{
    QZ_ENTRY_FRAME();
    // The pane is passed along so that a live one can follow the new name; a null object must not
    // reach StaticPane, which would dereference it.
    DataAwareClass::SetDataSource(object, offsetof(StaticTextControl, dataSource), name,
                                  object ? StaticPane(object) : nullptr);
}

void StaticTextDataFieldSetter(RuntimeObject* object, int32_t, stringStorage* name)
{
    QZ_ENTRY_FRAME();
    DataAwareClass::SetDataField(object, offsetof(StaticTextControl, dataField), name,
                                 object ? StaticPane(object) : nullptr);
}

}  // extern "C"

// Builds the class description on the first call and returns the same one afterwards.
ObjectDefinition* StaticTextClass()
{
    static ObjectDefinition definition;
    // The class name is assigned last, so a name that is not empty means that the description is
    // complete.
    if (!definition.className.IsEmpty()) return &definition;
    // The tables are static, so they outlive this call. Entries with a generic accessor carry the
    // field's offset as selector, which is how one staticAttributeSetter serves Bold, Italic and
    // Underline. The count given to FillInstances must match the number of entries.
    static ObjectInstanceTemplate properties[12] = {
        {0, "Text", &stringType, QZ_ACCESSOR(stringGetter), QZ_ACCESSOR(staticCaptionSetter),
         offsetof(StaticTextControl, text), 0},
        {0, "Caption", &stringType, QZ_ACCESSOR(stringGetter), QZ_ACCESSOR(staticCaptionSetter),
         offsetof(StaticTextControl, text), 0},
        {0, "TextAlign", &integerType, QZ_ACCESSOR(shortGetter), QZ_ACCESSOR(staticTextAlignSetter),
         offsetof(StaticTextControl, textAlign), 0},
        {0, "TextColor", &colourType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(staticTextColorSetter),
         offsetof(StaticTextControl, textColor), 0},
        {0, "TextFont", &stringType, QZ_ACCESSOR(stringGetter), QZ_ACCESSOR(staticTextFontSetter),
         offsetof(StaticTextControl, textFont), 0},
        {0, "TextSize", &integerType, QZ_ACCESSOR(shortGetter), QZ_ACCESSOR(staticTextSizeSetter),
         offsetof(StaticTextControl, textSize), 0},
        {0, "Bold", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(staticAttributeSetter),
         offsetof(StaticTextControl, bold), 0},
        {0, "Italic", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(staticAttributeSetter),
         offsetof(StaticTextControl, italic), 0},
        {0, "Underline", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(staticAttributeSetter),
         offsetof(StaticTextControl, underline), 0},
        {0, "MultiLine", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(StaticTextMultilineSetter),
         offsetof(StaticTextControl, multiLine), 0},
        {0, "DataSource", &stringType, QZ_ACCESSOR(StaticTextDataSourceGetter),
         QZ_ACCESSOR(StaticTextDataSourceSetter), 0, 0},
        {0, "DataField", &stringType, QZ_ACCESSOR(stringGetter), QZ_ACCESSOR(StaticTextDataFieldSetter),
         offsetof(StaticTextControl, dataField), 0},
    };
    // The values are the ones StaticText::SetAlignment switches on, so a change has to be made in
    // both places.
    static ObjectConstantTemplate constants[3] = {
        {0, "AlignLeft", 1, "0"},
        {0, "AlignCenter", 1, "1"},
        {0, "AlignRight", 1, "2"},
    };
    definition.super = RectControlClass();
    definition.objectSize = sizeof(StaticTextControl);
    definition.destructor = StaticTextDestructor;
    SetCreatePane(&definition, StaticTextCreatePane);
    FillHooks(&definition, StaticTextHooks, 4);
    definition.SetPropertyListHead(FillInstances(properties, 12));
    FillConstants(&definition, constants, 3);
    definition.staticRecords = 1;
    definition.className = string("StaticText");
    return &definition;
}
