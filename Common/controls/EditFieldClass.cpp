// The EditField class: its description, the creation of its pane, the
// accessors and methods, the binding to data and its StyledText object.
// Setters store into the object first and update the pane when there is
// one; members that need the pane answer 0, False or nil without it.
#include "Common/controls/CaptionAndFont.h"
#include "Common/controls/ControlClasses.h"
#include "Common/controls/EditFieldControl.h"
#include "Common/builtins/StringFunctions.h"
#include "Common/database/DataBindClasses.h"
#include "Common/framework/FrameworkClasses.h"
#include "Common/framework/StyledTextObjects.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/CompiledCalls.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/Pending.h"
#include "Common/kernel/RectControl.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/graphics/GraphicsClasses.h"
#include "Universal/FailedAssertion.h"

namespace {

// Connects the language-level EditField object to the EditControl pane that shows it.
// EditCreatePane picks the kind of pane, hooks it to the field's RuntimeEditRouter and copies the
// stored settings into it; from then on FieldPane leads the accessors to the live pane. Selection,
// scrolling and clipboard members keep no copy in the object, so they act only while a pane
// exists. The binding functions move text between the pane and a source object found through
// interface methods, and the StyledText functions tie a counted object to the pane without giving
// it ownership. EditClass gathers these functions into the tables of one class definition, built
// on the first call.
const char kRunEditControlFile[] = "Common/runEditControl";

// A plain reinterpretation with no type check: the caller must already know that the object is an
// EditField. Null passes through as null.
EditFieldControl* AsField(RuntimeObject* object)
{
    return reinterpret_cast<EditFieldControl*>(object);
}

EditControl* FieldPane(RuntimeObject* object)
{
    // Null comes back for a nil object and also while mPane is null, so one test at the call site
    // covers both. The downcast holds because EditCreatePane stores only an EditControl in mPane.
    return object ? static_cast<EditControl*>(AsField(object)->control.mPane) : nullptr;
}

// Callback for the font accessors generated near the end. They know the pane only as a SubPane, so
// the downcast to the edit control happens here.
void ApplyFontToField(SubPane* pane, const FontStructure& font)
{
    static_cast<EditControl*>(pane)->setFont(font);
}

// A packed 0xRRGGBB colour as 16-bit channels, and back.
QZ::RGBColor Channels(uint32_t packed)
{
    // Multiplying by 257 (0x101) repeats the byte in both halves of the channel, so the full range
    // is reached: 0xFF becomes 0xFFFF and 0x80 becomes 0x8080. Bits above the low 24 are masked
    // away.
    return QZ::RGBColor{(uint16_t)(((packed >> 16) & 0xFF) * 257), (uint16_t)(((packed >> 8) & 0xFF) * 257),
                        (uint16_t)((packed & 0xFF) * 257)};
}

int32_t Packed(const QZ::RGBColor& colour)
{
    // Dividing by 257 undoes Channels exactly: 0x8080 / 257 = 128 = 0x80. Channels that are not
    // multiples of 257 round down, so 0x80FF also gives 0x80. The result never exceeds 0xFFFFFF
    // and so is never negative.
    return (int32_t)(((uint32_t)(colour.red / 257) << 16) | ((uint32_t)(colour.green / 257) << 8) |
                     (uint32_t)(colour.blue / 257));
}

// The binder source's method of that interface, or null.
void* SourceMethod(RuntimeObject* source, ObjectDefinition* definition, const char* method)
{
    return InterfaceMethod(source, definition, method);
}

// Drops the field's StyledText object; when it still reaches the pane's
// styled text it stops reaching it first.
void ReleaseStyledText(EditFieldControl* field)
{
    RuntimeObject* styled = field->styledText;
    if (!styled) return;
    // The field forgets the object before the reference is dropped, so code that runs during the
    // unlock cannot find it through the field.
    field->styledText = nullptr;
    StyledTextObject* object = reinterpret_cast<StyledTextObject*>(styled);
    // Other holders may keep the object alive after this. When ownsImp is 0, imp is the pane
    // itself, and clearing it stops those holders from reaching a pane the field has moved on
    // from. An object that owns its styled text keeps it.
    if (!object->ownsImp) object->imp = nullptr;
    RuntimeUnlockObject(styled);
}

}  // namespace

// Makes a StyledText object whose operations go straight to the pane's text. The reference
// returned belongs to the caller; the field keeps it in styledText and gives it back through
// ReleaseStyledText. Null when no instance could be made.
RuntimeObject* NewAttachedStyledText(EditControl* pane)
{
    RuntimeObject* object = CreateInstance(StyledTextClass());
    if (!object) return nullptr;
    StyledTextObject* styled = reinterpret_cast<StyledTextObject*>(object);
    // A new instance may come with styled text of its own, which has to be deleted before the
    // pointer is overwritten or it would leak.
    if (styled->ownsImp) delete styled->imp;
    // EditControl has several bases, so this cast may shift the address to the StyledTextDelegate
    // part; a reinterpretation of the pointer would not do that.
    styled->imp = static_cast<StyledTextDelegate*>(pane);
    // With ownsImp at 0 the object does not own the pane, and ReleaseStyledText knows that it must
    // clear imp.
    styled->ownsImp = 0;
    return object;
}

extern "C" {

// Builds the pane from the object's stored settings. The order matters: the pane is recorded and
// watched first, then the settings go in, then the text under the guards, and last the binding and
// the display format, which work on a pane that is already filled.
void EditCreatePane(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    EditFieldControl* field = AsField(object);
    RuntimeControl& control = field->control;
    QZ::RGBColor back = Channels(field->backColor);
    QZ::RGBColor fore = Channels(field->textColor);
    // One router serves the field for its whole life. A second pane creation reuses it, and only
    // the destructor deletes it.
    if (!field->router) field->router = new RuntimeEditRouter(field);
    RuntimeEditRouter* router = field->router;
    const FontStructure font = field->font.getFont();
    ContainerPane* window = static_cast<ContainerPane*>(control.mWindowPane);
    EditControl* pane;
    // Two independent flags give four kinds of pane. Only the multi-line forms take the scroll bar
    // flags, so these have no effect on a single-line field.
    if (field->styled && field->multiLine)
        pane = newMultiLineStyledEditControl(router, window, control.mTabPanelIndex, control.mBounds, field->border,
                                             font, field->scrollBarVertical, field->scrollBarHorizontal);
    else if (field->styled)
        pane = newStyledEditControl(router, window, control.mTabPanelIndex, control.mBounds, field->border, font);
    else if (field->multiLine)
        pane = newMultiLineEditControl(router, window, control.mTabPanelIndex, control.mBounds, field->border, font,
                                       field->scrollBarVertical, field->scrollBarHorizontal);
    else
        pane = newEditControl(router, window, control.mTabPanelIndex, control.mBounds, field->border, font);
    // Stored before any text or setting is applied, so an accessor that runs in the meantime
    // already finds the new pane through FieldPane.
    control.mPane = pane;
    // The destructor later asks the router for this pane in order to detach it.
    router->Watch(pane);
    // The pane is created in the window and moved only if the field has a parent control whose own
    // pane exists already.
    if (control.mInitialParent && control.mInitialParent->mPane) pane->ReassignParent(control.mInitialParent->mPane);

    // A StyledText object left from an earlier pane is cut off before the new pane gets its own.
    // An unstyled field ends up with none, so its StyledText property answers nil.
    ReleaseStyledText(field);
    if (field->styled) field->styledText = NewAttachedStyledText(pane);

    // This back pointer is not counted, which is why the destructor must clear it on a pane that
    // is still there.
    pane->mOwnerControl = object;
    pane->SetAlignment(field->alignment);
    pane->SetReadOnly(field->readOnly);
    pane->setBackgroundColor(&back);
    pane->setTextColor(&fore);
    pane->mUseFocusRing = field->useFocusRing;

    // The initial text raises no TextChange.
    field->textChangeGuard = field->selChangeGuard = 1;
    // Both guards stay up across the text and the limit, so a change caused by applying the limit
    // falls under them as well.
    pane->SetText(string(field->text));
    pane->setLimitText(field->limitText);
    field->textChangeGuard = field->selChangeGuard = 0;

    pane->setPasswordMode(field->password);
    pane->setAcceptTabs(field->acceptTabs);
    // A control that is not enabled sends action 6 to its new pane, and one that is not visible
    // sends action 8. An enabled, visible control sends neither.
    if (!control.mEnabled) pane->HandleAction(6);
    if (!control.mVisible) pane->HandleAction(8);

    // The source's name and an empty link are set before InitializeBinding, so the binding starts
    // from the field's current DataSource and not from anything the pane held before.
    pane->mDataControlName = string(field->dataSource);
    pane->mBoundDataControl = nullptr;
    pane->InitializeBinding();
    // Runs last, once the text, limit, password mode and binding are in place.
    router->FormatTextForDisplay(pane);
}

// Gives up what the field holds: its StyledText object, its strings, the bound source and the
// router. Each pointer is nulled along with its release, so nothing stale remains in the object.
void RuntimeEditDestructor(RuntimeObject* object)
{
    EditFieldControl* field = AsField(object);
    // Program code may still hold the StyledText object. Detaching it here leaves that code with
    // an object that no longer points to the pane.
    ReleaseStyledText(field);
    // Addresses of the fields, not their values, so the loop can null each one after dropping its
    // reference. A counted string that is not listed here is not released by this function.
    stringStorage** strings[] = {&field->text,   &field->font.textFont, &field->dataSource,   &field->dataField,
                                 &field->format, &field->formattedText, &field->mask};
    for (stringStorage** s : strings) {
        stringStorage::RemoveReference(*s);
        *s = nullptr;
    }
    // The same order as for the StyledText object: forget the source first, then drop the
    // reference that editBindValue took.
    if (RuntimeObject* source = field->binderSource) {
        field->binderSource = nullptr;
        RuntimeUnlockObject(source);
    }
    if (RuntimeEditRouter* router = field->router) {
        // A pane that outlives its control reports to nobody.
        if (SubPane* pane = router->WatchedPane()) {
            // The pane holds plain pointers to the router and to this object. All of them must be
            // cleared before the router is deleted below, or the pane's next report would go to
            // freed memory.
            EditControl* edit = static_cast<EditControl*>(pane);
            edit->setDelegate(nullptr);
            edit->mOwnerControl = nullptr;
            edit->mBoundDataControl = nullptr;
        }
        delete router;
        field->router = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Text

stringStorage* editTextGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    // The pane's text comes first because typing changes it there. The stored string answers only
    // while there is no pane.
    if (EditControl* pane = FieldPane(object)) return ReturnedString(pane->GetText(kEncodingUTF8));
    return stringGetter(object, offsetof(EditFieldControl, text));
}

// Takes the pane first and the stored copy second, unlike the other stored settings. A null text
// empties both; the StyledText setter relies on this to clear the field.
void editTextSetter(RuntimeObject* object, int32_t, stringStorage* text)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    // Setting the pane's text can run the program's TextChange handler, which may drop the last
    // outside reference. The lock keeps the object alive for the store that follows.
    RuntimeLockObject(object);
    if (EditControl* pane = FieldPane(object)) pane->SetText(string(text));
    stringSetter(object, offsetof(EditFieldControl, text), text);
    RuntimeUnlockObject(object);
}

void editSetString(RuntimeObject* object, stringStorage* text)
{
    // The setString method and the Text property share one path, so both update the pane and the
    // stored copy.
    editTextSetter(object, 0, text);
}

stringStorage* editTextStyleDataGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    EditControl* pane = FieldPane(object);
    // The style data exists only in the pane. Without one the answer is a null string.
    return pane ? ReturnedString(pane->GetTextStyle()) : nullptr;
}

void editSetTextAndStyle(RuntimeObject* object, stringStorage* text, stringStorage* style)
{
    QZ_ENTRY_FRAME();
    // Nothing is stored in the object, so a call before the pane exists is lost and EditCreatePane
    // has no styles to restore.
    if (EditControl* pane = FieldPane(object)) pane->SetTextAndStyle(string(text), string(style));
}

// ---------------------------------------------------------------------------
// Settings stored for the pane

#define QZ_EDIT_FLAG(NAME, FIELD)                                                    \
    int32_t edit##NAME##Getter(RuntimeObject* object, int32_t)                       \
    {                                                                                \
        return boolGetter(object, offsetof(EditFieldControl, FIELD));                \
    }                                                                                \
    void edit##NAME##Setter(RuntimeObject* object, int32_t, int32_t value)           \
    {                                                                                \
        boolSetter(object, offsetof(EditFieldControl, FIELD), value);                \
    }

// These setters change only the object. EditCreatePane reads the flags when it picks and builds
// the pane, so a value set on a live field leaves the present pane as it is. The ScrollBar pair
// serves both the ScrollBar and the ScrollBarVertical property.
QZ_EDIT_FLAG(Border, border)
QZ_EDIT_FLAG(MultiLine, multiLine)
QZ_EDIT_FLAG(ScrollBar, scrollBarVertical)

int32_t editReadOnlyGetter(RuntimeObject* object, int32_t)
{
    return boolGetter(object, offsetof(EditFieldControl, readOnly));
}

void editReadOnlySetter(RuntimeObject* object, int32_t, int32_t value)
{
    boolSetter(object, offsetof(EditFieldControl, readOnly), value);
    // The pane is given the flag as boolSetter stored it, not the raw argument, so the pane and
    // the object agree. A nil object never gets as far as AsField, since FieldPane has already
    // answered null.
    if (EditControl* pane = FieldPane(object)) pane->SetReadOnly(AsField(object)->readOnly);
}

int32_t editPasswordGetter(RuntimeObject* object, int32_t)
{
    return boolGetter(object, offsetof(EditFieldControl, password));
}

void editPasswordSetter(RuntimeObject* object, int32_t, int32_t value)
{
    boolSetter(object, offsetof(EditFieldControl, password), value);
    // Reads the stored flag back for the pane, as the ReadOnly setter does.
    if (EditControl* pane = FieldPane(object)) pane->setPasswordMode(AsField(object)->password);
}

void editTextColorSetter(RuntimeObject* object, int32_t, int32_t colour)
{
    // The object keeps the packed form, which the TextColor property reads back unchanged; only
    // the pane needs 16-bit channels. Before the pane exists the value waits here for
    // EditCreatePane.
    intSetter(object, offsetof(EditFieldControl, textColor), colour);
    QZ::RGBColor channels = Channels((uint32_t)colour);
    if (EditControl* pane = FieldPane(object)) pane->setTextColor(&channels);
}

void editBackColorSetter(RuntimeObject* object, int32_t, int32_t colour)
{
    // Kept packed and converted for the pane in the same way as the text colour.
    intSetter(object, offsetof(EditFieldControl, backColor), colour);
    QZ::RGBColor channels = Channels((uint32_t)colour);
    if (EditControl* pane = FieldPane(object)) pane->setBackgroundColor(&channels);
}

int32_t editLimitTextGetter(RuntimeObject* object, int32_t)
{
    return intGetter(object, offsetof(EditFieldControl, limitText));
}

void editLimitTextSetter(RuntimeObject* object, int32_t, int32_t value)
{
    intSetter(object, offsetof(EditFieldControl, limitText), value);
    // Unlike in EditCreatePane, no guard is raised here, so if the new limit changes the text of a
    // live pane, that change is reported like any other.
    if (EditControl* pane = FieldPane(object)) pane->setLimitText(value);
}

void EditAlignmentSetter(RuntimeObject* object, int32_t, int32_t alignment)
{
    intSetter(object, offsetof(EditFieldControl, alignment), alignment);
    // Values run from 0 to 3, matching the Align constants of the class. They are passed on
    // without a range check.
    if (EditControl* pane = FieldPane(object)) pane->SetAlignment(alignment);
}

// ---------------------------------------------------------------------------
// The selection and its styles: the pane's only

int32_t editSelStartGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    EditControl* pane = FieldPane(object);
    // Counted in characters, not bytes. The 0 given without a pane looks the same as a caret at
    // the start of the text.
    return pane ? pane->GetSelStart() : 0;
}

void editSelStartSetter(RuntimeObject* object, int32_t, int32_t value)
{
    QZ_ENTRY_FRAME();
    if (EditControl* pane = FieldPane(object)) pane->SetSelStart(value);
}

int32_t editSelLengthGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    EditControl* pane = FieldPane(object);
    return pane ? pane->GetSelLength() : 0;
}

void editSelLengthSetter(RuntimeObject* object, int32_t, int32_t value)
{
    QZ_ENTRY_FRAME();
    if (EditControl* pane = FieldPane(object)) pane->SetSelLength(value);
}

stringStorage* editSelTextGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    EditControl* pane = FieldPane(object);
    // Asked for in UTF-8, like the Text property. Without a pane the result is a null string.
    return pane ? ReturnedString(pane->GetSelText(kEncodingUTF8)) : nullptr;
}

void editSelTextSetter(RuntimeObject* object, int32_t, stringStorage* text)
{
    QZ_ENTRY_FRAME();
    // The stored text field is not touched here; the Text getter sees the edit because it reads
    // the pane.
    if (EditControl* pane = FieldPane(object)) pane->SetSelText(string(text));
}

// Generates the getter and setter for one style of the selection. The getter answers exactly 1 or
// 0. The setter looks at the low byte only, since a Boolean fills no more than that: 1 turns the
// style on, while 256 has a low byte of 0 and turns it off.
#define QZ_EDIT_SELECTION_STYLE(NAME, GET, SET)                                    \
    int32_t editSel##NAME##Getter(RuntimeObject* object, int32_t)                   \
    {                                                                              \
        QZ_ENTRY_FRAME();                                                          \
        EditControl* pane = FieldPane(object);                                     \
        return pane && pane->GET() ? 1 : 0;                                        \
    }                                                                              \
    void editSel##NAME##Setter(RuntimeObject* object, int32_t, int32_t value)      \
    {                                                                              \
        QZ_ENTRY_FRAME();                                                          \
        if (EditControl* pane = FieldPane(object)) pane->SET((value & 0xff) != 0); \
    }

// The first name forms the function names used in the property table; the other two are the pane's
// operations. They differ for Condense and Extend, where the pane says Condensed and Extended.
QZ_EDIT_SELECTION_STYLE(Bold, getSelectionBold, setSelectionBold)
QZ_EDIT_SELECTION_STYLE(Underline, getSelectionUnderline, setSelectionUnderline)
QZ_EDIT_SELECTION_STYLE(Italic, getSelectionItalic, setSelectionItalic)
QZ_EDIT_SELECTION_STYLE(Outline, getSelectionOutline, setSelectionOutline)
QZ_EDIT_SELECTION_STYLE(Shadow, getSelectionShadow, setSelectionShadow)
QZ_EDIT_SELECTION_STYLE(Condense, getSelectionCondensed, setSelectionCondensed)
QZ_EDIT_SELECTION_STYLE(Extend, getSelectionExtended, setSelectionExtended)
QZ_EDIT_SELECTION_STYLE(Plain, getSelectionPlain, setSelectionPlain)

stringStorage* editSelTextFontGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    EditControl* pane = FieldPane(object);
    return pane ? ReturnedString(pane->getSelectionTextFont()) : nullptr;
}

void editSelTextFontSetter(RuntimeObject* object, int32_t, stringStorage* value)
{
    QZ_ENTRY_FRAME();
    // The font name goes to the selection alone; the font of the whole field has its own
    // accessors, generated at the end.
    if (EditControl* pane = FieldPane(object)) pane->setSelectionTextFont(string(value));
}

int32_t editSelTextSizeGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    EditControl* pane = FieldPane(object);
    return pane ? pane->getSelectionTextSize() : 0;
}

void editSelTextSizeSetter(RuntimeObject* object, int32_t, int32_t value)
{
    QZ_ENTRY_FRAME();
    if (EditControl* pane = FieldPane(object)) pane->setSelectionTextSize(value);
}

int32_t editSelTextColorGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    EditControl* pane = FieldPane(object);
    if (!pane) return 0;
    // Starts as black, so the result is defined even if the pane leaves the colour alone. As an
    // example, channels {0xFFFF, 0, 0x8080} pack to 0xFF0080.
    QZ::RGBColor colour = {0, 0, 0};
    pane->getSelectionTextColor(&colour);
    return Packed(colour);
}

void editSelTextColorSetter(RuntimeObject* object, int32_t, int32_t colour)
{
    QZ_ENTRY_FRAME();
    // The channels are a temporary that lives until the call returns.
    if (EditControl* pane = FieldPane(object)) pane->setSelectionTextColor(Channels((uint32_t)colour));
}

int32_t EditSelAlignmentGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    EditControl* pane = FieldPane(object);
    // The pane answers a long; the cast narrows it to the 32-bit Integer of the language. Without
    // a pane, 0 is also the value of AlignDefault.
    return pane ? (int32_t)pane->GetSelAlignment() : 0;
}

void EditSelAlignmentSetter(RuntimeObject* object, int32_t, int32_t alignment)
{
    QZ_ENTRY_FRAME();
    if (EditControl* pane = FieldPane(object)) pane->SetSelAlignment(alignment);
}

// Generates a method that flips one style. The pane works out the new state from its own
// selection, so nothing is read or stored here.
#define QZ_EDIT_TOGGLE(NAME, OPERATION)                                  \
    void editToggleSelection##NAME(RuntimeObject* object)                \
    {                                                                    \
        QZ_ENTRY_FRAME();                                                \
        if (EditControl* pane = FieldPane(object)) pane->OPERATION();    \
    }

// The seven toggles fill the first seven slots of the method table. Plain has a getter and a
// setter but no toggle.
QZ_EDIT_TOGGLE(Bold, toggleSelectionBold)
QZ_EDIT_TOGGLE(Underline, toggleSelectionUnderline)
QZ_EDIT_TOGGLE(Italic, toggleSelectionItalic)
QZ_EDIT_TOGGLE(Shadow, toggleSelectionShadow)
QZ_EDIT_TOGGLE(Outline, toggleSelectionOutline)
QZ_EDIT_TOGGLE(Condense, toggleSelectionCondensed)
QZ_EDIT_TOGGLE(Extend, toggleSelectionExtended)

void editSelectAll(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    // The end is a count of characters, which is the unit SetSelection takes. For "é1" the range
    // is 0 to 2, although the UTF-8 text has three bytes.
    if (EditControl* pane = FieldPane(object)) pane->SetSelection(0, (int)pane->GetTextLength());
}

// ---------------------------------------------------------------------------
// Lines, scrolling, the clipboard, printing

RuntimeObject* editStyleTextPrinter(RuntimeObject* object, RuntimeObject* g, int32_t width)
{
    QZ_ENTRY_FRAME();
    EditControl* pane = FieldPane(object);
    // The result is nil without a pane, and also where the platform offers no printing object, so
    // callers have to allow for nil.
    return pane ? pane->getPrintingObject(reinterpret_cast<RuntimeGraphics*>(g), width) : nullptr;
}

// Has no property index argument because ScrollPosition is registered as a method with a getter
// and a setter, not as a row of the property table.
int32_t editScrollPositionGetter(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    EditControl* pane = FieldPane(object);
    // Vertical scrolling is given as a row, whereas the horizontal pair below works with an x
    // position.
    return pane ? pane->GetScrollRow() : 0;
}

void editScrollPositionSetter(RuntimeObject* object, int32_t row)
{
    QZ_ENTRY_FRAME();
    if (EditControl* pane = FieldPane(object)) pane->SetScrollRow(row);
}

int32_t EditScrollPositionXGetter(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    EditControl* pane = FieldPane(object);
    return pane ? pane->GetScrollPosX() : 0;
}

void EditScrollPositionXSetter(RuntimeObject* object, int32_t x)
{
    QZ_ENTRY_FRAME();
    if (EditControl* pane = FieldPane(object)) pane->SetScrollPosX(x);
}

int32_t editLineNumAtCharPos(RuntimeObject* object, int32_t position)
{
    QZ_ENTRY_FRAME();
    EditControl* pane = FieldPane(object);
    // Positions count from 0. The 0 returned without a pane cannot be told from a real answer of
    // 0.
    return pane ? pane->LineNumAtCharPos(position) : 0;
}

int32_t editCharPosAtLineNum(RuntimeObject* object, int32_t line)
{
    QZ_ENTRY_FRAME();
    EditControl* pane = FieldPane(object);
    return pane ? pane->CharPosAtLineNum(line) : 0;
}

int32_t editCharPosAtXY(RuntimeObject* object, int32_t x, int32_t y)
{
    QZ_ENTRY_FRAME();
    EditControl* pane = FieldPane(object);
    // The point is handed to the pane unchanged, so it must already be in the coordinates the pane
    // expects.
    return pane ? pane->CharPosAtXY(x, y) : 0;
}

int32_t editInsertionPosAtXY(RuntimeObject* object, int32_t x, int32_t y)
{
    QZ_ENTRY_FRAME();
    EditControl* pane = FieldPane(object);
    return pane ? pane->InsertionPosAtXY(x, y) : 0;
}

void editCopyToClipboard(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    // The pane copies its own selection; no text passes through the object.
    if (EditControl* pane = FieldPane(object)) pane->EditCopy();
}

void editPasteFromClipboard(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (EditControl* pane = FieldPane(object)) pane->EditPaste();
}

// ---------------------------------------------------------------------------
// Data binding

stringStorage* EditDataSourceGetter(RuntimeObject* object, int32_t)
{
    return stringGetter(object, offsetof(EditFieldControl, dataSource));
}

void EditDataSourceSetter(RuntimeObject* object, int32_t, stringStorage* name)
{
    // The shared helper gets the field's offset, the new name and the pane, which is null before
    // creation. EditCreatePane later copies the stored name into the new pane.
    DataAwareClass::SetDataSource(object, offsetof(EditFieldControl, dataSource), name, FieldPane(object));
}

void EditDataFieldSetter(RuntimeObject* object, int32_t, stringStorage* name)
{
    DataAwareClass::SetDataField(object, offsetof(EditFieldControl, dataField), name, FieldPane(object));
}

// Replaces the bound source. The old one is told to stop notifying, the references are exchanged,
// the new one is told to notify, and the field then shows its value. A null source only ends the
// binding and leaves the text as it is, because editReload returns at once.
void editBindValue(RuntimeObject* object, RuntimeObject* source)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    EditFieldControl* field = AsField(object);
    // The calls below run methods of other objects, which could drop the last reference to this
    // field.
    RuntimeLockObject(object);
    if (void* remove = SourceMethod(field->binderSource, DataNotifierClass(), "removeDataNotificationReceiver"))
        CallEventHandlerFromRuntime<void>(remove, field->binderSource, object);
    // The new source is locked before the old one is unlocked. If both are the same object with a
    // count of 1, this goes 1, 2, 1; the other order would reach 0 and destroy the source while it
    // is being bound.
    if (source) RuntimeLockObject(source);
    if (field->binderSource) RuntimeUnlockObject(field->binderSource);
    // Stored before the new source is asked to notify, so a notification sent at once already
    // finds it in place.
    field->binderSource = source;
    if (void* add = SourceMethod(source, DataNotifierClass(), "addDataNotificationReceiver"))
        CallEventHandlerFromRuntime<void>(add, source, object);
    editReload(object);
    RuntimeUnlockObject(object);
}

// Pulls from the bound source into the field. Text and enabled state are separate interfaces, and
// a source that implements only one of them updates only that one.
void editReload(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (!object || !AsField(object)->binderSource) return;
    RuntimeObject* source = AsField(object)->binderSource;
    if (void* get = SourceMethod(source, StringProviderClass(), "getString")) {
        // The pane is tested before the source is called, so no string is fetched when there is
        // nowhere to show it.
        if (EditControl* pane = FieldPane(object)) {
            // The source returns a reference that becomes ours; OwningString takes it over, and it
            // is released when text goes out of scope.
            const string text = OwningString(CallEventHandlerFromRuntime<stringStorage*>(get, source));
            pane->SetText(text);
        }
    }
    // Does not depend on the pane: the enabled state goes through the control's own setter. Only
    // the low byte of the returned Boolean counts.
    if (void* available = SourceMethod(source, DataAvailableProviderClass(), "DataAvailable"))
        controlEnabledSetter(object, 0, CallEventHandlerFromRuntime<int32_t>(available, source) & 0xff);
}

// The opposite direction of editReload: the pane's present text is written to the source. A source
// without the StringInterface is left alone.
void editCommit(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (!object || !AsField(object)->binderSource) return;
    RuntimeObject* source = AsField(object)->binderSource;
    void* set = SourceMethod(source, StringInterfaceClass(), "setString");
    if (!set) return;
    EditControl* pane = FieldPane(object);
    // Without a pane an empty string is sent, not the stored text. The local variable also keeps
    // the storage alive while setString uses it.
    const string text = pane ? pane->GetText(kEncodingUTF8) : string("");
    CallEventHandlerFromRuntime<void>(set, source, text.GetStringStorage());
}

// ---------------------------------------------------------------------------
// Styled text

RuntimeObject* StyledTextObjectGetter(RuntimeObject* object, int32_t)
{
    // Unlike most members here, a nil object raises a runtime error instead of a quiet default. A
    // field that is not styled, or has no pane yet, answers nil without an error.
    QZ_ENTRY_FRAME();
    if (!object) {
        DisplayRuntimeError(4, kRunEditControlFile, 1908, "ctl", nullptr);
        return nullptr;
    }
    RuntimeObject* styled = AsField(object)->styledText;
    // The caller receives a counted reference and must release it; the field keeps its own.
    if (styled) RuntimeLockObject(styled);
    return styled;
}

// Copies the content of the assigned object and never adopts the object itself. The field gets a
// fresh StyledText object tied to its pane, and the value's runs and paragraph alignments are
// appended to it. Assigning nil leaves the field empty with a new attached object.
void StyledTextObjectSetter(RuntimeObject* object, int32_t, RuntimeObject* value)
{
    QZ_ENTRY_FRAME();
    if (!object) {
        DisplayRuntimeError(4, kRunEditControlFile, 1918, "ctl", nullptr);
        return;
    }
    EditFieldControl* field = AsField(object);
    // Assigning the field's own object must stop here, because the steps below would detach and
    // empty the very text they are about to copy.
    if (value == field->styledText || !field->styled) return;
    // A value that has lost its styled text has nothing to copy, so the field keeps its content.
    if (value && !reinterpret_cast<StyledTextObject*>(value)->imp) return;
    EditControl* pane = FieldPane(object);
    if (!pane) return;
    RuntimeLockObject(object);
    // The value is read long after program code may have run, so it needs a reference of its own
    // until the copy is done.
    if (value) RuntimeLockObject(value);
    // Anyone still holding the previous object keeps one that no longer reaches the pane. Later
    // changes to the field go through the new object only.
    ReleaseStyledText(field);
    field->styledText = NewAttachedStyledText(pane);
    // A null string clears the pane and the stored text. This can run a TextChange handler.
    editTextSetter(object, 0, nullptr);
    // That handler may have closed or replaced the pane, so the copy goes ahead only if the field
    // still has the pane the new object was attached to.
    if (value && FieldPane(object) == pane) {
        // The count is taken once, before anything is appended.
        const int32_t runs = StyledTextRunCountGetter(value, 0);
        for (int32_t i = 0; i < runs; ++i) {
            RuntimeObject* run = StyledTextRunGetter(value, i);
            if (!run) continue;
            AppendStyledTextRun(field->styledText, run);
            // Each run fetched is a counted reference and is released once it has been appended.
            RuntimeUnlockObject(run);
        }
        // Alignment comes after all the runs, since it is set by paragraph index and the
        // paragraphs exist only when the text is in. With three paragraphs the loop sets indexes
        // 0, 1 and 2.
        const int32_t paragraphs = StyledTextParagraphCountGetter(value, 0);
        for (int32_t i = 0; i < paragraphs; ++i) {
            RuntimeObject* paragraph = StyledTextParagraphGetter(value, i);
            if (!paragraph) continue;
            StyledTextSetAlignment(field->styledText, i, reinterpret_cast<ParagraphObject*>(paragraph)->alignment);
            RuntimeUnlockObject(paragraph);
        }
        RuntimeControlRefresh(object, 1);
    }
    if (value) RuntimeUnlockObject(value);
    RuntimeUnlockObject(object);
}

}  // extern "C"

// Generates the font accessors with the prefix edit, which the font rows of the property table in
// EditClass refer to. ApplyFontToField passes a changed font to the pane.
QZ_CONTROL_FONT_ACCESSORS(edit, offsetof(EditFieldControl, font), ApplyFontToField)

// ---------------------------------------------------------------------------
// The class description.

ObjectHookTemplate EditHooks[9] = {
    {0, "KeyDown", "Key As String", "Boolean", nullptr, 0},
    {0, "GotFocus", nullptr, nullptr, nullptr, 0},
    {0, "LostFocus", nullptr, nullptr, nullptr, 0},
    {0, "MouseDown", "X As Integer, Y As Integer", "Boolean", nullptr, 0},
    {0, "MouseUp", "X As Integer, Y As Integer", nullptr, nullptr, 0},
    {0, "SelChange", nullptr, nullptr, nullptr, 0},
    {0, "TextChange", nullptr, nullptr, nullptr, 0},
    {0x20, "EnableMenuItems", nullptr, nullptr, nullptr, 0},
    {0, "ValidationError", "InvalidText As String, StartPosition As Integer", nullptr, nullptr, 0},
};

// Describes EditField to the runtime: fills the static tables of properties, methods, events and
// constants on the first call and returns the same definition on every later one.
ObjectDefinition* EditClass()
{
    static ObjectDefinition definition;
    // The class name is the sign that the definition is complete, which is why it is assigned
    // last.
    if (!definition.className.IsEmpty()) return &definition;
    const int32_t kCreation = 0x80;  // used when the pane is made
    // The size 43 is repeated in the FillInstances call. Of the rows, 38 are written out here, so
    // the font macro has to supply the other five. Adding or removing a row means changing both
    // counts and the index used for StyledText below.
    static ObjectInstanceTemplate properties[43] = {
        {0, "Text", &stringType, QZ_ACCESSOR(editTextGetter), QZ_ACCESSOR(editTextSetter), 0, 0},
        {0, "TextStyleData", &stringType, QZ_ACCESSOR(editTextStyleDataGetter), nullptr, nullptr, 0, 0},
        {kCreation, "Border", &booleanType, QZ_ACCESSOR(editBorderGetter), QZ_ACCESSOR(editBorderSetter), 0, 0},
        {0, "MultiLine", &booleanType, QZ_ACCESSOR(editMultiLineGetter), QZ_ACCESSOR(editMultiLineSetter), 0, 0},
        {0, "ReadOnly", &booleanType, QZ_ACCESSOR(editReadOnlyGetter), QZ_ACCESSOR(editReadOnlySetter), 0, 0},
        {0, "Password", &booleanType, QZ_ACCESSOR(editPasswordGetter), QZ_ACCESSOR(editPasswordSetter), 0, 0},
        {kCreation, "Styled", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(boolSetter),
         offsetof(EditFieldControl, styled), 0},
        {kCreation, "AcceptTabs", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(boolSetter),
         offsetof(EditFieldControl, acceptTabs), 0},
        {0, "TextColor", &colourType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(editTextColorSetter),
         offsetof(EditFieldControl, textColor), 0},
        {0, "BackColor", &colourType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(editBackColorSetter),
         offsetof(EditFieldControl, backColor), 0},
        {kCreation, "ScrollBarHorizontal", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(boolSetter),
         offsetof(EditFieldControl, scrollBarHorizontal), 0},
        {kCreation, "ScrollBarVertical", &booleanType, QZ_ACCESSOR(editScrollBarGetter),
         QZ_ACCESSOR(editScrollBarSetter), 0, 0},
        {kCreation, "ScrollBar", &booleanType, QZ_ACCESSOR(editScrollBarGetter), QZ_ACCESSOR(editScrollBarSetter), 0,
         0},
        QZ_CONTROL_FONT_PROPERTIES(edit),
        {0, "SelStart", &integerType, QZ_ACCESSOR(editSelStartGetter), QZ_ACCESSOR(editSelStartSetter), 0, 0},
        {0, "SelLength", &integerType, QZ_ACCESSOR(editSelLengthGetter), QZ_ACCESSOR(editSelLengthSetter), 0, 0},
        {0, "SelText", &stringType, QZ_ACCESSOR(editSelTextGetter), QZ_ACCESSOR(editSelTextSetter), 0, 0},
        {0, "LimitText", &integerType, QZ_ACCESSOR(editLimitTextGetter), QZ_ACCESSOR(editLimitTextSetter), 0, 0},
        {0, "SelBold", &booleanType, QZ_ACCESSOR(editSelBoldGetter), QZ_ACCESSOR(editSelBoldSetter), 0, 0},
        {0, "SelUnderline", &booleanType, QZ_ACCESSOR(editSelUnderlineGetter), QZ_ACCESSOR(editSelUnderlineSetter),
         0, 0},
        {0, "SelItalic", &booleanType, QZ_ACCESSOR(editSelItalicGetter), QZ_ACCESSOR(editSelItalicSetter), 0, 0},
        {0, "SelOutline", &booleanType, QZ_ACCESSOR(editSelOutlineGetter), QZ_ACCESSOR(editSelOutlineSetter), 0, 0},
        {0, "SelShadow", &booleanType, QZ_ACCESSOR(editSelShadowGetter), QZ_ACCESSOR(editSelShadowSetter), 0, 0},
        {0, "SelCondense", &booleanType, QZ_ACCESSOR(editSelCondenseGetter), QZ_ACCESSOR(editSelCondenseSetter), 0,
         0},
        {0, "SelExtend", &booleanType, QZ_ACCESSOR(editSelExtendGetter), QZ_ACCESSOR(editSelExtendSetter), 0, 0},
        {0, "SelPlain", &booleanType, QZ_ACCESSOR(editSelPlainGetter), QZ_ACCESSOR(editSelPlainSetter), 0, 0},
        {0, "SelTextFont", &stringType, QZ_ACCESSOR(editSelTextFontGetter), QZ_ACCESSOR(editSelTextFontSetter), 0,
         0},
        {0, "SelTextSize", &integerType, QZ_ACCESSOR(editSelTextSizeGetter), QZ_ACCESSOR(editSelTextSizeSetter), 0,
         0},
        {0, "SelTextColor", &colourType, QZ_ACCESSOR(editSelTextColorGetter), QZ_ACCESSOR(editSelTextColorSetter),
         0, 0},
        {0, "LiveUpdate", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(boolSetter),
         offsetof(EditFieldControl, liveUpdate), 0},
        {kCreation, "UseFocusRing", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(boolSetter),
         offsetof(EditFieldControl, useFocusRing), 0},
        {0, "DataSource", &stringType, QZ_ACCESSOR(EditDataSourceGetter), QZ_ACCESSOR(EditDataSourceSetter), 0, 0},
        {0, "DataField", &stringType, QZ_ACCESSOR(stringGetter), QZ_ACCESSOR(EditDataFieldSetter),
         offsetof(EditFieldControl, dataField), 0},
        {0, "Alignment", &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(EditAlignmentSetter),
         offsetof(EditFieldControl, alignment), 0},
        {0, "SelAlignment", &integerType, QZ_ACCESSOR(EditSelAlignmentGetter), QZ_ACCESSOR(EditSelAlignmentSetter),
         0, 0},
        {0, "Format", &stringType, QZ_ACCESSOR(stringGetter), QZ_ACCESSOR(stringSetter),
         offsetof(EditFieldControl, format), 0},
        {0, "FormattedText", &stringType, QZ_ACCESSOR(stringGetter), nullptr, nullptr,
         offsetof(EditFieldControl, formattedText), 0},
        {0, "Mask", &stringType, QZ_ACCESSOR(stringGetter), QZ_ACCESSOR(EditMaskSetter),
         offsetof(EditFieldControl, mask), 0},
        {0, "StyledText", nullptr, QZ_ACCESSOR(StyledTextObjectGetter), QZ_ACCESSOR(StyledTextObjectSetter), 0, 0},
    };
    // Index 42 is the last row, StyledText. Its type comes from a function call, so the row holds
    // null until it is filled in here.
    properties[42].type = StyledTextClass();

    // Parameter lists for the methods that take arguments. A list may serve several methods: v is
    // used by both line lookups and xy by both point lookups.
    static ObjectParameterTemplate textAndStyle[2] = {};
    textAndStyle[0].name = "text";
    textAndStyle[0].parameterType = &stringType;
    textAndStyle[1].name = "style";
    textAndStyle[1].parameterType = &stringType;
    static ObjectParameterTemplate str[1] = {};
    str[0].name = "Str";
    str[0].parameterType = &stringType;
    static ObjectParameterTemplate printer[2] = {};
    printer[0].name = "g";
    printer[0].parameterType = GraphicsClass();
    printer[1].name = "width";
    printer[1].parameterType = &integerType;
    static ObjectParameterTemplate v[1] = {};
    v[0].name = "v";
    v[0].parameterType = &integerType;
    static ObjectParameterTemplate xy[2] = {};
    xy[0].name = "x";
    xy[0].parameterType = &integerType;
    xy[1].name = "y";
    xy[1].parameterType = &integerType;

    // The 18 slots are filled by number, and the count appears again in FillMethods. A new method
    // needs its own slot and both numbers raised.
    static PropertyMethod methods[18];
    SetUpMethod(methods[0], "ToggleSelectionBold", nullptr, 0, nullptr, QZ_ACCESSOR(editToggleSelectionBold));
    SetUpMethod(methods[1], "ToggleSelectionUnderline", nullptr, 0, nullptr,
                QZ_ACCESSOR(editToggleSelectionUnderline));
    SetUpMethod(methods[2], "ToggleSelectionItalic", nullptr, 0, nullptr, QZ_ACCESSOR(editToggleSelectionItalic));
    SetUpMethod(methods[3], "ToggleSelectionShadow", nullptr, 0, nullptr, QZ_ACCESSOR(editToggleSelectionShadow));
    SetUpMethod(methods[4], "ToggleSelectionOutline", nullptr, 0, nullptr, QZ_ACCESSOR(editToggleSelectionOutline));
    SetUpMethod(methods[5], "ToggleSelectionCondense", nullptr, 0, nullptr,
                QZ_ACCESSOR(editToggleSelectionCondense));
    SetUpMethod(methods[6], "ToggleSelectionExtend", nullptr, 0, nullptr, QZ_ACCESSOR(editToggleSelectionExtend));
    SetUpMethod(methods[7], "SetTextAndStyle", textAndStyle, 2, nullptr, QZ_ACCESSOR(editSetTextAndStyle));
    // The same method name that editCommit looks up on a source with the StringInterface, an
    // interface this class also declares below.
    SetUpMethod(methods[8], "setString", str, 1, nullptr, QZ_ACCESSOR(editSetString));
    SetUpMethod(methods[9], "styledTextPrinter", printer, 2, StyledTextPrinterClass(),
                QZ_ACCESSOR(editStyleTextPrinter));
    SetUpMethod(methods[10], "ScrollPosition", nullptr, 0, &integerType, QZ_ACCESSOR(editScrollPositionGetter));
    // The second implementation slot takes the setter, so one method name covers both reading and
    // assigning the scroll position. The name string has to match the function, as QZ_ACCESSOR
    // arranges for the first slot.
    methods[10].implementations[1].function = (void*)editScrollPositionSetter;
    methods[10].implementations[1].entryName = "editScrollPositionSetter";
    SetUpMethod(methods[11], "ScrollPositionX", nullptr, 0, &integerType, QZ_ACCESSOR(EditScrollPositionXGetter));
    methods[11].implementations[1].function = (void*)EditScrollPositionXSetter;
    methods[11].implementations[1].entryName = "EditScrollPositionXSetter";
    SetUpMethod(methods[12], "LineNumAtCharPos", v, 1, &integerType, QZ_ACCESSOR(editLineNumAtCharPos));
    SetUpMethod(methods[13], "CharPosAtLineNum", v, 1, &integerType, QZ_ACCESSOR(editCharPosAtLineNum));
    SetUpMethod(methods[14], "CharPosAtXY", xy, 2, &integerType, QZ_ACCESSOR(editCharPosAtXY));
    SetUpMethod(methods[15], "InsertionPosAtXY", xy, 2, &integerType, QZ_ACCESSOR(editInsertionPosAtXY));
    SetUpMethod(methods[16], "Copy", nullptr, 0, nullptr, QZ_ACCESSOR(editCopyToClipboard));
    SetUpMethod(methods[17], "Paste", nullptr, 0, nullptr, QZ_ACCESSOR(editPasteFromClipboard));

    // The values are the alignment codes EditControl::SetAlignment takes, and the setters pass
    // them on unchanged.
    static ObjectConstantTemplate constants[4] = {
        {0, "AlignDefault", 1, "0"},
        {0, "AlignLeft", 1, "1"},
        {0, "AlignCenter", 1, "2"},
        {0, "AlignRight", 1, "3"},
    };

    definition.super = RectControlClass();
    // The instance size covers the whole EditFieldControl, including the fields that the accessors
    // reach by offsetof.
    definition.objectSize = sizeof(EditFieldControl);
    definition.destructor = RuntimeEditDestructor;
    SetCreatePane(&definition, EditCreatePane);
    // The count must match the size of EditHooks.
    FillHooks(&definition, EditHooks, 9);
    definition.SetPropertyListHead(FillInstances(properties, 43));
    definition.methods = FillMethods(methods, 18);
    FillConstants(&definition, constants, 4);
    definition.staticRecords = 1;
    definition.addInterface(StringInterfaceClass());
    // Set only after everything else, because a name that is not empty makes later calls return
    // the definition at once.
    definition.className = string("EditField");
    return &definition;
}
