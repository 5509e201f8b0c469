// The language CheckBox: its instance record (compiled images address its
// fields by offset) and the router that turns its pane's reports into its
// events and notifications.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/controls/CheckBox.h"
#include "Common/controls/ControlRouter.h"
#include "Common/database/NotifierHandler.h"
#include "Common/kernel/ObjFontStructure.h"
#include "Common/kernel/RuntimeControl.h"

class RuntimeCheckBoxRouter;

// The record fills 148 bytes without gaps: 100 for the embedded control, four 4-byte pointers up
// to 116, 12 for the font up to 128, two flag bytes with six unused ones up to 136, then three
// 4-byte receiver lists. Inserting, widening or reordering a field shifts the ones after it.
struct CheckBoxControl {
    RuntimeControl control;
    stringStorage* dataSource;
    stringStorage* dataField;
    stringStorage* caption;
    RuntimeCheckBoxRouter* router;  // null until the pane exists
    ObjFontStructure font;
    // One byte wide, while the value getter and setter below pass an int32_t.
    uint8_t value;
    uint8_t changeGuard;  // set while a change is being reported
    // Takes up bytes 130 to 135, so that dataReceivers starts at 136. A new one-byte field can be
    // carved out of here without moving anything else.
    uint8_t unused[6];
    DataNotifierHandler dataReceivers;
    ActionNotifierHandler checkedReceivers;
    ActionNotifierHandler uncheckedReceivers;
};
// Holds only where pointers are 4 bytes wide, so a 64-bit build stops here instead of producing a
// record with other offsets.
static_assert(sizeof(CheckBoxControl) == 148, "a CheckBox is 148 bytes");
static_assert(offsetof(CheckBoxControl, dataSource) == 100 && offsetof(CheckBoxControl, dataField) == 104 &&
                  offsetof(CheckBoxControl, caption) == 108 && offsetof(CheckBoxControl, router) == 112 &&
                  offsetof(CheckBoxControl, font) == 116,
              "CheckBox: data source, data field, caption, router, font");
static_assert(offsetof(CheckBoxControl, value) == 128 && offsetof(CheckBoxControl, changeGuard) == 129 &&
                  offsetof(CheckBoxControl, dataReceivers) == 136 &&
                  offsetof(CheckBoxControl, checkedReceivers) == 140 &&
                  offsetof(CheckBoxControl, uncheckedReceivers) == 144,
              "CheckBox: value, guard, receiver lists");

// Action, MouseDown, MouseUp, GotFocus, LostFocus.
extern ObjectHookTemplate CheckBoxHooks[5];

// Hears the pane as its CheckBoxDelegate and reaches the language object through ControlRouter, so
// one object joins the two sides.
class RuntimeCheckBoxRouter final : public ControlRouter, public CheckBoxDelegate {
public:
    // Hands on the address of the embedded control, so `box` must be a real record and must stay
    // in place as long as the router uses it.
    explicit RuntimeCheckBoxRouter(CheckBoxControl* box) : ControlRouter(&box->control) {}

    // Value follows the pane; then, once per change and not from inside
    // one: the data receivers, Action, the checked or unchecked receivers.
    void CheckBoxChanged(CheckBox* pane) override;
    bool CheckBoxMouseDown(CheckBox* pane, int x, int y) override;
    bool CheckBoxMouseUp(CheckBox* pane, int x, int y) override;
    void CheckBoxGotFocus(CheckBox* pane) override;
    void CheckBoxLostFocus(CheckBox* pane) override;
};

// Declared outside the extern "C" block, so unlike the entry points below it has C++ linkage.
ObjectDefinition* CheckBoxActionClass();

extern "C" {
void CheckBoxCreatePane(RuntimeObject* control);
void checkBoxDestructor(RuntimeObject* control);
// The accessors take a second int32_t that has no name here, while the plain operations further
// down do not. With C linkage the parameter types are not part of the symbol, so a wrong signature
// would still link.
stringStorage* checkBoxTitleGetter(RuntimeObject* control, int32_t);
void checkBoxTitleSetter(RuntimeObject* control, int32_t, stringStorage* caption);
int32_t checkBoxValueGetter(RuntimeObject* control, int32_t);
void checkBoxValueSetter(RuntimeObject* control, int32_t, int32_t value);
stringStorage* checkBoxTextFontGetter(RuntimeObject* control, int32_t);
void checkBoxTextFontSetter(RuntimeObject* control, int32_t, stringStorage* value);
int32_t checkBoxTextSizeGetter(RuntimeObject* control, int32_t);
void checkBoxTextSizeSetter(RuntimeObject* control, int32_t, int32_t value);
int32_t checkBoxBoldGetter(RuntimeObject* control, int32_t);
void checkBoxBoldSetter(RuntimeObject* control, int32_t, int32_t value);
int32_t checkBoxItalicGetter(RuntimeObject* control, int32_t);
void checkBoxItalicSetter(RuntimeObject* control, int32_t, int32_t value);
int32_t checkBoxUnderlineGetter(RuntimeObject* control, int32_t);
void checkBoxUnderlineSetter(RuntimeObject* control, int32_t, int32_t value);
stringStorage* CheckBoxDataSourceGetter(RuntimeObject* control, int32_t);
void CheckBoxDataSourceSetter(RuntimeObject* control, int32_t, stringStorage* name);
void CheckBoxDataFieldSetter(RuntimeObject* control, int32_t, stringStorage* name);
int32_t checkBoxGetBoolean(RuntimeObject* control);
void checkBoxSetBoolean(RuntimeObject* control, int32_t value);
void checkBoxAddDataNotificationReceiver(RuntimeObject* control, RuntimeObject* receiver);
void checkBoxRemoveDataNotificationReceiver(RuntimeObject* control, RuntimeObject* receiver);
RuntimeObject* checkBoxGetBoundPart(RuntimeObject* control, stringStorage* name);
// The first argument is the action object and not the CheckBox. Both travel as RuntimeObject*, so
// the compiler cannot catch a mix-up.
void cbaAddActionNotificationReceiver(RuntimeObject* action, RuntimeObject* receiver);
void cbaRemoveActionNotificationReceiver(RuntimeObject* action, RuntimeObject* receiver);
void checkBoxActionDestructor(RuntimeObject* action);
}
