// The language EditField: its instance record (compiled images address its
// fields by offset) and the router that turns its pane's reports into its
// events, serves the intrinsic edit menu items, applies the Mask and shows
// the display Format.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/controls/ControlRouter.h"
#include "Common/controls/EditControl.h"
#include "Common/kernel/ObjFontStructure.h"
#include "Common/kernel/RuntimeControl.h"

class RuntimeEditRouter;

struct EditFieldControl {
    RuntimeControl control;
    stringStorage* dataSource;
    stringStorage* dataField;
    ObjFontStructure font;
    RuntimeEditRouter* router;  // null until the pane exists
    uint8_t border;
    uint8_t multiLine;
    uint8_t scrollBarHorizontal;
    uint8_t scrollBarVertical;
    uint8_t readOnly;
    uint8_t unused129[3];
    // The last text assigned (kept for a pane not made yet), and the
    // unformatted text while a display format is shown.
    stringStorage* text;
    int32_t limitText;
    uint32_t backColor;  // 0xRRGGBB
    uint32_t textColor;
    uint8_t textChangeGuard;
    uint8_t selChangeGuard;
    uint8_t password;
    uint8_t styled;
    uint8_t acceptTabs;
    uint8_t liveUpdate;
    uint8_t useFocusRing;
    uint8_t unused155;
    RuntimeObject* binderSource;  // counted; nil: no binder binding
    int32_t alignment;
    int32_t savedSelStart;  // while a display format is shown
    int32_t savedSelEnd;
    stringStorage* format;
    stringStorage* formattedText;
    stringStorage* mask;
    RuntimeObject* styledText;  // a Styled field's StyledText object
};
static_assert(sizeof(EditFieldControl) == 188, "an EditField is 188 bytes");
static_assert(offsetof(EditFieldControl, dataSource) == 100 && offsetof(EditFieldControl, dataField) == 104 &&
                  offsetof(EditFieldControl, font) == 108 && offsetof(EditFieldControl, router) == 120 &&
                  offsetof(EditFieldControl, border) == 124 && offsetof(EditFieldControl, multiLine) == 125 &&
                  offsetof(EditFieldControl, scrollBarHorizontal) == 126 &&
                  offsetof(EditFieldControl, scrollBarVertical) == 127 &&
                  offsetof(EditFieldControl, readOnly) == 128,
              "EditField: binding, font, router, creation flags");
static_assert(offsetof(EditFieldControl, text) == 132 && offsetof(EditFieldControl, limitText) == 136 &&
                  offsetof(EditFieldControl, backColor) == 140 && offsetof(EditFieldControl, textColor) == 144 &&
                  offsetof(EditFieldControl, textChangeGuard) == 148 &&
                  offsetof(EditFieldControl, selChangeGuard) == 149 && offsetof(EditFieldControl, password) == 150 &&
                  offsetof(EditFieldControl, styled) == 151 && offsetof(EditFieldControl, acceptTabs) == 152 &&
                  offsetof(EditFieldControl, liveUpdate) == 153 && offsetof(EditFieldControl, useFocusRing) == 154,
              "EditField: text, limit, colours, guards, flags");
static_assert(offsetof(EditFieldControl, binderSource) == 156 && offsetof(EditFieldControl, alignment) == 160 &&
                  offsetof(EditFieldControl, savedSelStart) == 164 && offsetof(EditFieldControl, savedSelEnd) == 168 &&
                  offsetof(EditFieldControl, format) == 172 && offsetof(EditFieldControl, formattedText) == 176 &&
                  offsetof(EditFieldControl, mask) == 180 && offsetof(EditFieldControl, styledText) == 184,
              "EditField: binder source, alignment, saved selection, format, mask, styled text");

// KeyDown, GotFocus, LostFocus, MouseDown, MouseUp, SelChange, TextChange,
// EnableMenuItems, ValidationError.
enum EditFieldEvent {
    kEditKeyDown,
    kEditGotFocus,
    kEditLostFocus,
    kEditMouseDown,
    kEditMouseUp,
    kEditSelChange,
    kEditTextChange,
    kEditEnableMenuItems,
    kEditValidationError,
};
extern ObjectHookTemplate EditHooks[9];

class RuntimeEditRouter final : public ControlRouter, public EditControlDelegate {
public:
    explicit RuntimeEditRouter(EditFieldControl* field) : ControlRouter(&field->control) {}

    EditFieldControl* Field() const { return reinterpret_cast<EditFieldControl*>(mControl); }

    // Applies one edit under the Mask (EditFieldMask.cpp): false without a
    // Mask; otherwise the accepted part of the edited text becomes the
    // text, a rejected edit raises ValidationError (or beeps), and true.
    bool EditControlTextChanging(EditControl* pane, long deleteStart, long deleteCount, long insertAt,
                                 string inserted, bool keepSelected) override;
    // TextChange (once, not from inside itself), the binder commit with
    // LiveUpdate, the display format.
    void EditControlTextChange(EditControl* pane) override;
    // SelChange (once), then the intrinsic menu enabling.
    void EditControlSelChange(EditControl* pane) override;
    bool EditControlTabbedInto(EditControl* pane) override;
    void EditControlGainedFocus(EditControl* pane) override;
    void EditControlLostFocus(EditControl* pane) override;
    // The key as a one-character string (ASCII below 128, raw bytes above).
    bool EditControlHandleKeyPress(EditControl* pane, unsigned char character, unsigned char keyCode,
                                   short modifiers) override;
    // KeyDown: true only when a handler answers True.
    bool EditControlHandleKeyPress(EditControl* pane, string key, unsigned char keyCode, short modifiers) override;
    void EditControlEnableMenuOptions(EditControl* pane) override;
    bool EditControlHandleMenuCommand(EditControl* pane, int command) override;
    // "EditCut", "EditCopy", "EditClear", "EditPaste" under the conditions
    // of their enabling.
    bool EditControlHandleRuntimeMenuCommand(EditControl* pane, RunMenuItem* item) override;
    // 52 fires GotFocus, 53 LostFocus; false.
    bool EditControlHandleAction(EditControl* pane, int action) override;
    bool EditControlHandleMouseDown(EditControl* pane, int x, int y) override;
    bool EditControlHandleMouseUp(EditControl* pane, int x, int y) override;

    // Shows Format applied to the text's value while the field is not the
    // focus (EditFieldFormat.cpp).
    void FormatTextForDisplay(EditControl* pane);
    // Enables the intrinsic edit items that apply now; disables none.
    void EnableIntrinsicMenuOptions(EditControl* pane);
};

// The StyledText object attached to the pane's styled text (it does not
// own that implementation); null when it cannot be made.
RuntimeObject* NewAttachedStyledText(EditControl* pane);

// Whether the text fits the mask: `accepted` gets the part taken (with
// case conversions) and, when the whole text fits and `literals` is
// given, `literals` the literal characters the mask expects next. Both
// come back tagged UTF-8. A "~" in the mask raises UnsupportedFormatException
// and rejects the text.
bool ValidateMaskedText(const string& text, const string& mask, string* accepted, string* literals);

extern "C" {
void EditCreatePane(RuntimeObject* field);
void RuntimeEditDestructor(RuntimeObject* field);
stringStorage* editTextGetter(RuntimeObject* field, int32_t);
void editTextSetter(RuntimeObject* field, int32_t, stringStorage* text);
stringStorage* editTextStyleDataGetter(RuntimeObject* field, int32_t);
int32_t editBorderGetter(RuntimeObject* field, int32_t);
void editBorderSetter(RuntimeObject* field, int32_t, int32_t value);
int32_t editMultiLineGetter(RuntimeObject* field, int32_t);
void editMultiLineSetter(RuntimeObject* field, int32_t, int32_t value);
int32_t editReadOnlyGetter(RuntimeObject* field, int32_t);
void editReadOnlySetter(RuntimeObject* field, int32_t, int32_t value);
int32_t editPasswordGetter(RuntimeObject* field, int32_t);
void editPasswordSetter(RuntimeObject* field, int32_t, int32_t value);
void editTextColorSetter(RuntimeObject* field, int32_t, int32_t colour);
void editBackColorSetter(RuntimeObject* field, int32_t, int32_t colour);
int32_t editScrollBarGetter(RuntimeObject* field, int32_t);
void editScrollBarSetter(RuntimeObject* field, int32_t, int32_t value);
stringStorage* editTextFontGetter(RuntimeObject* field, int32_t);
void editTextFontSetter(RuntimeObject* field, int32_t, stringStorage* value);
int32_t editTextSizeGetter(RuntimeObject* field, int32_t);
void editTextSizeSetter(RuntimeObject* field, int32_t, int32_t value);
int32_t editBoldGetter(RuntimeObject* field, int32_t);
void editBoldSetter(RuntimeObject* field, int32_t, int32_t value);
int32_t editItalicGetter(RuntimeObject* field, int32_t);
void editItalicSetter(RuntimeObject* field, int32_t, int32_t value);
int32_t editUnderlineGetter(RuntimeObject* field, int32_t);
void editUnderlineSetter(RuntimeObject* field, int32_t, int32_t value);
int32_t editSelStartGetter(RuntimeObject* field, int32_t);
void editSelStartSetter(RuntimeObject* field, int32_t, int32_t value);
int32_t editSelLengthGetter(RuntimeObject* field, int32_t);
void editSelLengthSetter(RuntimeObject* field, int32_t, int32_t value);
stringStorage* editSelTextGetter(RuntimeObject* field, int32_t);
void editSelTextSetter(RuntimeObject* field, int32_t, stringStorage* text);
int32_t editLimitTextGetter(RuntimeObject* field, int32_t);
void editLimitTextSetter(RuntimeObject* field, int32_t, int32_t value);
int32_t editSelBoldGetter(RuntimeObject* field, int32_t);
void editSelBoldSetter(RuntimeObject* field, int32_t, int32_t value);
int32_t editSelUnderlineGetter(RuntimeObject* field, int32_t);
void editSelUnderlineSetter(RuntimeObject* field, int32_t, int32_t value);
int32_t editSelItalicGetter(RuntimeObject* field, int32_t);
void editSelItalicSetter(RuntimeObject* field, int32_t, int32_t value);
int32_t editSelOutlineGetter(RuntimeObject* field, int32_t);
void editSelOutlineSetter(RuntimeObject* field, int32_t, int32_t value);
int32_t editSelShadowGetter(RuntimeObject* field, int32_t);
void editSelShadowSetter(RuntimeObject* field, int32_t, int32_t value);
int32_t editSelCondenseGetter(RuntimeObject* field, int32_t);
void editSelCondenseSetter(RuntimeObject* field, int32_t, int32_t value);
int32_t editSelExtendGetter(RuntimeObject* field, int32_t);
void editSelExtendSetter(RuntimeObject* field, int32_t, int32_t value);
int32_t editSelPlainGetter(RuntimeObject* field, int32_t);
void editSelPlainSetter(RuntimeObject* field, int32_t, int32_t value);
stringStorage* editSelTextFontGetter(RuntimeObject* field, int32_t);
void editSelTextFontSetter(RuntimeObject* field, int32_t, stringStorage* value);
int32_t editSelTextSizeGetter(RuntimeObject* field, int32_t);
void editSelTextSizeSetter(RuntimeObject* field, int32_t, int32_t value);
int32_t editSelTextColorGetter(RuntimeObject* field, int32_t);
void editSelTextColorSetter(RuntimeObject* field, int32_t, int32_t colour);
stringStorage* EditDataSourceGetter(RuntimeObject* field, int32_t);
void EditDataSourceSetter(RuntimeObject* field, int32_t, stringStorage* name);
void EditDataFieldSetter(RuntimeObject* field, int32_t, stringStorage* name);
void EditAlignmentSetter(RuntimeObject* field, int32_t, int32_t alignment);
int32_t EditSelAlignmentGetter(RuntimeObject* field, int32_t);
void EditSelAlignmentSetter(RuntimeObject* field, int32_t, int32_t alignment);
void EditMaskSetter(RuntimeObject* field, int32_t, stringStorage* mask);
RuntimeObject* StyledTextObjectGetter(RuntimeObject* field, int32_t);
void StyledTextObjectSetter(RuntimeObject* field, int32_t, RuntimeObject* styledText);
// Methods.
void editToggleSelectionBold(RuntimeObject* field);
void editToggleSelectionUnderline(RuntimeObject* field);
void editToggleSelectionItalic(RuntimeObject* field);
void editToggleSelectionShadow(RuntimeObject* field);
void editToggleSelectionOutline(RuntimeObject* field);
void editToggleSelectionCondense(RuntimeObject* field);
void editToggleSelectionExtend(RuntimeObject* field);
void editSetTextAndStyle(RuntimeObject* field, stringStorage* text, stringStorage* style);
void editSetString(RuntimeObject* field, stringStorage* text);
RuntimeObject* editStyleTextPrinter(RuntimeObject* field, RuntimeObject* g, int32_t width);
int32_t editScrollPositionGetter(RuntimeObject* field);
void editScrollPositionSetter(RuntimeObject* field, int32_t row);
int32_t EditScrollPositionXGetter(RuntimeObject* field);
void EditScrollPositionXSetter(RuntimeObject* field, int32_t x);
int32_t editLineNumAtCharPos(RuntimeObject* field, int32_t position);
int32_t editCharPosAtLineNum(RuntimeObject* field, int32_t line);
int32_t editCharPosAtXY(RuntimeObject* field, int32_t x, int32_t y);
int32_t editInsertionPosAtXY(RuntimeObject* field, int32_t x, int32_t y);
void editCopyToClipboard(RuntimeObject* field);
void editPasteFromClipboard(RuntimeObject* field);
// Listed in no class table.
void editSelectAll(RuntimeObject* field);
// The binder binding (a string binder whose target is an EditField).
void editBindValue(RuntimeObject* field, RuntimeObject* source);
void editReload(RuntimeObject* field);
void editCommit(RuntimeObject* field);
}
