// The language RadioButton: its instance record (compiled images address
// its fields by offset) and the router that turns its pane's reports into
// its events and notifications.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/controls/ControlRouter.h"
#include "Common/controls/RadioButton.h"
#include "Common/database/NotifierHandler.h"
#include "Common/kernel/ObjFontStructure.h"
#include "Common/kernel/RuntimeControl.h"

class RuntimeRadioRouter;

// The control has to stay the first member, since object, control and radio pointers are cast into
// one another. The record owns its strings, its router and its receiver lists, and radioDestructor
// gives them up.
struct RadioControl {
    RuntimeControl control;
    // A counted reference, released in radioDestructor.
    stringStorage* caption;
    RuntimeRadioRouter* router;  // null until the pane exists
    ObjFontStructure font;
    // Mirrors the pane's state after each set or unset report, and is the only source of Value
    // while there is no pane.
    uint8_t value;
    uint8_t actionGuard;  // set while Action and the receivers run
    // Fills bytes 122 and 123, so that the receiver lists start at 124, a multiple of four.
    uint8_t unused[2];
    ActionNotifierHandler checkedReceivers;
    ActionNotifierHandler uncheckedReceivers;
};
// The figure holds only with 4-byte pointers: the last list starts at 128 and takes 4 bytes, which
// gives 132. A build with wider pointers stops here.
static_assert(sizeof(RadioControl) == 132, "a RadioButton is 132 bytes");
// Moving or resizing a field breaks these checks at compile time, before images that address the
// fields by number could read the wrong ones.
static_assert(offsetof(RadioControl, caption) == 100 && offsetof(RadioControl, router) == 104 &&
                  offsetof(RadioControl, font) == 108 && offsetof(RadioControl, value) == 120 &&
                  offsetof(RadioControl, actionGuard) == 121 && offsetof(RadioControl, checkedReceivers) == 124 &&
                  offsetof(RadioControl, uncheckedReceivers) == 128,
              "RadioButton: caption, router, font, value, guard, receiver lists");

// Action, MouseDown, MouseUp, GotFocus, LostFocus.
extern ObjectHookTemplate RadioButtonHooks[5];

// Joins the two sides: the pane reports through RadioButtonDelegate, and ControlRouter supplies
// the control pointer and the firing of events.
class RuntimeRadioRouter final : public ControlRouter, public RadioButtonDelegate {
public:
    // Takes a RadioControl although the base keeps only its RuntimeControl, because the set and
    // unset reports cast that pointer back to the full record.
    explicit RuntimeRadioRouter(RadioControl* radio) : ControlRouter(&radio->control) {}

    // Value follows the pane; Action and the checked receivers, unless they
    // are running for this button already.
    void RadioButtonSet(RadioButton* pane) override;
    // Value follows the pane and the unchecked receivers are told, unless the guard is up; no
    // event is fired for losing the selection.
    void RadioButtonUnset(RadioButton* pane) override;
    bool RadioButtonMouseDown(RadioButton* pane, int x, int y) override;
    bool RadioButtonMouseUp(RadioButton* pane, int x, int y) override;
    void RadioButtonGotFocus(RadioButton* pane) override;
    void RadioButtonLostFocus(RadioButton* pane) override;
};

ObjectDefinition* RadioButtonActionClass();

extern "C" {
void RadioCreatePane(RuntimeObject* control);
void radioDestructor(RuntimeObject* control);
stringStorage* radioTitleGetter(RuntimeObject* control, int32_t);
void radioTitleSetter(RuntimeObject* control, int32_t, stringStorage* caption);
int32_t radioValueGetter(RuntimeObject* control, int32_t);
void radioValueSetter(RuntimeObject* control, int32_t, int32_t value);
stringStorage* radioTextFontGetter(RuntimeObject* control, int32_t);
void radioTextFontSetter(RuntimeObject* control, int32_t, stringStorage* value);
int32_t radioTextSizeGetter(RuntimeObject* control, int32_t);
void radioTextSizeSetter(RuntimeObject* control, int32_t, int32_t value);
int32_t radioBoldGetter(RuntimeObject* control, int32_t);
void radioBoldSetter(RuntimeObject* control, int32_t, int32_t value);
int32_t radioItalicGetter(RuntimeObject* control, int32_t);
void radioItalicSetter(RuntimeObject* control, int32_t, int32_t value);
int32_t radioUnderlineGetter(RuntimeObject* control, int32_t);
void radioUnderlineSetter(RuntimeObject* control, int32_t, int32_t value);
RuntimeObject* radioGetBoundPart(RuntimeObject* control, stringStorage* name);
void rbaAddActionNotificationReceiver(RuntimeObject* action, RuntimeObject* receiver);
void rbaRemoveActionNotificationReceiver(RuntimeObject* action, RuntimeObject* receiver);
void radioButtonActionDestructor(RuntimeObject* action);
}
