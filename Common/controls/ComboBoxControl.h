// The language PopupMenu and ComboBox: their instance record (compiled
// images address its fields by offset), the row-tag binding part, and their
// entry points.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/controls/ComboBox.h"
#include "Common/database/NotifierHandler.h"
#include "Common/kernel/ObjFontStructure.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/RuntimeControl.h"

// Both controls share this record. The embedded control fills the first 100 bytes, the two strings
// reach 108, the 12-byte font 120, the guard with its padding 124, and five 4-byte fields end it
// at 144.
struct ComboBoxControl {
    RuntimeControl control;
    stringStorage* dataSource;
    stringStorage* dataField;
    ObjFontStructure font;
    // ComboBox::Change tests and sets it, and clears it while it still holds a lock on the
    // control.
    uint8_t changeGuard;  // set while Change runs
    // Fills bytes 121 to 123, so that initialValue starts at 124.
    uint8_t unused[3];
    stringStorage* initialValue;  // the rows given before the pane exists
    // ComboBox::Change notifies these after the Change handler, still under the guard.
    DataNotifierHandler dataReceivers;
    RuntimeObject* listProvider;  // the last one BindList got, counted
    int32_t listIndex;            // kept until the pane exists
    // Points to the ComboBox base of the pane, while control.mPane holds a SubPane. PopupMenu
    // inherits from both, so the two addresses can differ and must not be cast into each other
    // without going through the class. The ComboBox destructor sets it to null if it still names
    // that pane.
    ComboBox* pane;               // the control's pane seen as a ComboBox
};
static_assert(sizeof(ComboBoxControl) == 144, "a PopupMenu or ComboBox is 144 bytes");
// Pins each field the images may address. A failure here means that the layout moved, and the
// numbers are not to be adjusted to fit.
static_assert(offsetof(ComboBoxControl, dataSource) == 100 && offsetof(ComboBoxControl, dataField) == 104 &&
                  offsetof(ComboBoxControl, font) == 108 && offsetof(ComboBoxControl, changeGuard) == 120 &&
                  offsetof(ComboBoxControl, initialValue) == 124 && offsetof(ComboBoxControl, dataReceivers) == 128 &&
                  offsetof(ComboBoxControl, listProvider) == 132 && offsetof(ComboBoxControl, listIndex) == 136 &&
                  offsetof(ComboBoxControl, pane) == 140,
              "PopupMenu: DataSource, DataField, font, guard, InitialValue, receivers, provider, ListIndex, pane");

// The binding part that hands out the selected row's tag.
struct PopupRowTagObject {
    // Takes the first 24 bytes, which puts the control pointer at 24 and the receivers at 28.
    RuntimeObject header;
    // Because it holds no reference, the part cannot keep its control alive, and users have to
    // test it for null.
    RuntimeObject* control;  // not counted; none once the control went
    DataNotifierHandler dataReceivers;
};
static_assert(sizeof(PopupRowTagObject) == 32 && offsetof(PopupRowTagObject, control) == 24 &&
                  offsetof(PopupRowTagObject, dataReceivers) == 28,
              "a row-tag part: its control and its receivers");

// PopupMenu: Change, MouseDown, MouseUp, GotFocus, LostFocus.
enum PopupMenuEvent { kPopupChange, kPopupMouseDown, kPopupMouseUp, kPopupGotFocus, kPopupLostFocus };
// Indexed by PopupMenuEvent, so the entries must stand in the order of the enum: kPopupMouseUp is
// 2 and picks the third. A new event needs a place in both and a larger array size.
extern ObjectHookTemplate PopupMenuHooks[5];
// ComboBox: TextChanged.
extern ObjectHookTemplate ComboBoxHooks[1];

extern "C" {
// Each control has its own entry for making the pane, while only one destructor is declared for
// the shared record.
void PopupMenuCreatePane(RuntimeObject* control);
void ComboBoxCreatePane(RuntimeObject* control);
void popupMenuDestructor(RuntimeObject* control);
stringStorage* RuntimeComboBoxTextFontGetter(RuntimeObject* control, int32_t);
void RuntimeComboBoxTextFontSetter(RuntimeObject* control, int32_t, stringStorage* value);
int32_t RuntimeComboBoxTextSizeGetter(RuntimeObject* control, int32_t);
void RuntimeComboBoxTextSizeSetter(RuntimeObject* control, int32_t, int32_t value);
int32_t RuntimeComboBoxBoldGetter(RuntimeObject* control, int32_t);
void RuntimeComboBoxBoldSetter(RuntimeObject* control, int32_t, int32_t value);
int32_t RuntimeComboBoxItalicGetter(RuntimeObject* control, int32_t);
void RuntimeComboBoxItalicSetter(RuntimeObject* control, int32_t, int32_t value);
int32_t RuntimeComboBoxUnderlineGetter(RuntimeObject* control, int32_t);
void RuntimeComboBoxUnderlineSetter(RuntimeObject* control, int32_t, int32_t value);
int32_t RuntimeComboBoxCountGetter(RuntimeObject* control, int32_t);
int32_t RuntimeComboBoxSelectionGetter(RuntimeObject* control, int32_t);
void RuntimeComboBoxSelectionSetter(RuntimeObject* control, int32_t, int32_t index);
stringStorage* RuntimeComboBoxTextGetter(RuntimeObject* control, int32_t);
void RuntimeComboBoxTextSetter(RuntimeObject* control, int32_t, stringStorage* text);
stringStorage* PopupDataSourceGetter(RuntimeObject* control, int32_t);
void PopupDataSourceSetter(RuntimeObject* control, int32_t, stringStorage* name);
// The data source has a getter and a setter here, the data field only a setter.
void PopupDataFieldSetter(RuntimeObject* control, int32_t, stringStorage* name);
void RuntimeComboBoxEmpty(RuntimeObject* control);
void RuntimeComboBoxAddRow(RuntimeObject* control, stringStorage* text);
void RuntimeComboBoxAddSeparator(RuntimeObject* control);
void RuntimeComboBoxRemoveRow(RuntimeObject* control, int32_t index);
stringStorage* RuntimeComboBoxGetRow(RuntimeObject* control, int32_t index);
void RuntimeComboBoxInsertRow(RuntimeObject* control, int32_t row, stringStorage* text);
stringStorage* RuntimeComboBoxGetString(RuntimeObject* control);
// Adds to the control's own receivers. The row-tag part keeps a separate list with its own pair of
// functions below.
void popupAddDNR(RuntimeObject* control, RuntimeObject* receiver);
void popupRemoveDNR(RuntimeObject* control, RuntimeObject* receiver);
int32_t popupDataAvailable(RuntimeObject* control);
void popupBindList(RuntimeObject* control, RuntimeObject* provider);
RuntimeObject* getPopupRowTag(RuntimeObject* control, int32_t index);
// In object mode DisposeItemData releases one reference for each row, so a tag stored as row data
// has to bring a reference of its own.
void setPopupRowTag(RuntimeObject* control, int32_t index, RuntimeObject* tag);
RuntimeObject* popupGetBoundPart(RuntimeObject* control, stringStorage* name);
void RuntimeComboBoxSetRow(RuntimeObject* control, int32_t index, stringStorage* text);
// Same parameters as getPopupRowTag, just as the setter below matches setPopupRowTag. A change to
// one signature has to consider its twin.
RuntimeObject* RuntimeComboBoxGetRowTag(RuntimeObject* control, int32_t index);
void RuntimeComboBoxSetRowTag(RuntimeObject* control, int32_t index, RuntimeObject* tag);
// From here on the first argument is the row-tag part and not the control. Both are
// RuntimeObject*, so passing the wrong one compiles and then reads the fields of the wrong record.
stringStorage* popupRowTagGetString(RuntimeObject* part);
void popupRowTagAddDNR(RuntimeObject* part, RuntimeObject* receiver);
void popupRowTagRemoveDNR(RuntimeObject* part, RuntimeObject* receiver);
int32_t popupRowTagDataAvailable(RuntimeObject* part);
void popupRowTagDataChanged(RuntimeObject* part);
void popupRowTagDestructor(RuntimeObject* part);
}
