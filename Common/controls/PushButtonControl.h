// The language PushButton: its instance record (compiled images address
// its fields by offset) and the router that turns its pane's reports into
// its events.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/controls/ControlRouter.h"
#include "Common/controls/PushButton.h"
#include "Common/database/NotifierHandler.h"
#include "Common/kernel/ObjFontStructure.h"
#include "Common/kernel/RuntimeControl.h"

// Declared ahead because the record points to its router while the router's constructor takes the
// record.
class RuntimeButtonRouter;

// The control must stay first, since object pointers are cast straight to this type. The fields
// after it are pinned by the asserts below.
struct PushButtonControl {
    RuntimeControl control;
    // An owned reference, released by PushButtonDestructor.
    stringStorage* caption;
    // Owned by the record: PushButtonCreatePane makes it and PushButtonDestructor deletes it.
    RuntimeButtonRouter* router;  // null until the pane exists
    // Any nonzero byte means true; the setters store the low byte they are given.
    uint8_t isDefault;
    uint8_t isCancel;
    // Fills 110 and 111, so that the font starts at 112.
    uint8_t unused[2];
    ObjFontStructure font;
    // Follows the 12 font bytes at 124 and ends the record at 128.
    ActionNotifierHandler actionReceivers;
};
// Holds only where pointers take four bytes, as caption at 100 and router at 104 show.
static_assert(sizeof(PushButtonControl) == 128, "a PushButton is 128 bytes");
static_assert(offsetof(PushButtonControl, caption) == 100 && offsetof(PushButtonControl, router) == 104 &&
                  offsetof(PushButtonControl, isDefault) == 108 && offsetof(PushButtonControl, isCancel) == 109 &&
                  offsetof(PushButtonControl, font) == 112 && offsetof(PushButtonControl, actionReceivers) == 124,
              "PushButton: caption, router, Default, Cancel, font, action receivers");
// The font starts at 112, so size lies 4 bytes into it, bold 6 and underline 8.
static_assert(offsetof(PushButtonControl, font) + offsetof(ObjFontStructure, textSize) == 116 &&
                  offsetof(PushButtonControl, font) + offsetof(ObjFontStructure, bold) == 118 &&
                  offsetof(PushButtonControl, font) + offsetof(ObjFontStructure, underline) == 120,
              "PushButton font record: size 116, bold 118, underline 120");

// Action, MouseDown, MouseUp, GotFocus, LostFocus.
enum ButtonEvent { kButtonAction, kButtonMouseDown, kButtonMouseUp, kButtonGotFocus, kButtonLostFocus };
// Indexed by ButtonEvent, so the table and the enumerators must keep the same order.
extern ObjectHookTemplate PushButtonHooks[5];

// Joins the two sides: the pane calls it as a PushButtonDelegate, and it fires the control's
// events through ControlRouter. The delegate's destructor is protected, so it is deleted as a
// RuntimeButtonRouter.
class RuntimeButtonRouter final : public ControlRouter, public PushButtonDelegate {
public:
    // Keeps a link to the control without a reference of its own; PushButtonClicked therefore
    // locks the object while handlers run.
    explicit RuntimeButtonRouter(PushButtonControl* button) : ControlRouter(&button->control) {}

    // The action receivers, then Action.
    void PushButtonClicked(PushButton* pane) override;
    // True from the handler makes the pane keep the mouse.
    bool PushButtonMouseDown(PushButton* pane, int x, int y) override;
    bool PushButtonMouseUp(PushButton* pane, int x, int y) override;
    void PushButtonGotFocus(PushButton* pane) override;
    void PushButtonLostFocus(PushButton* pane) override;
};

extern "C" {
// Needs the window's pane in place, as the button is created inside it.
void PushButtonCreatePane(RuntimeObject* control);
void PushButtonDestructor(RuntimeObject* control);
stringStorage* pushButtonTitleGetter(RuntimeObject* control, int32_t);
void pushButtonTitleSetter(RuntimeObject* control, int32_t, stringStorage* caption);
int32_t pushButtonDefaultGetter(RuntimeObject* control, int32_t);
void pushButtonDefaultSetter(RuntimeObject* control, int32_t, int32_t value);
int32_t pushButtonCancelGetter(RuntimeObject* control, int32_t);
void pushButtonCancelSetter(RuntimeObject* control, int32_t, int32_t value);
// The ten font accessors from here on are produced by one macro line in PushButtonClass.cpp.
stringStorage* pushButtonTextFontGetter(RuntimeObject* control, int32_t);
void pushButtonTextFontSetter(RuntimeObject* control, int32_t, stringStorage* value);
int32_t pushButtonTextSizeGetter(RuntimeObject* control, int32_t);
void pushButtonTextSizeSetter(RuntimeObject* control, int32_t, int32_t value);
int32_t pushButtonBoldGetter(RuntimeObject* control, int32_t);
void pushButtonBoldSetter(RuntimeObject* control, int32_t, int32_t value);
int32_t pushButtonItalicGetter(RuntimeObject* control, int32_t);
void pushButtonItalicSetter(RuntimeObject* control, int32_t, int32_t value);
int32_t pushButtonUnderlineGetter(RuntimeObject* control, int32_t);
void pushButtonUnderlineSetter(RuntimeObject* control, int32_t, int32_t value);
void pbAddActionNotificationReceiver(RuntimeObject* control, RuntimeObject* receiver);
void pbRemoveActionNotificationReceiver(RuntimeObject* control, RuntimeObject* receiver);
void pushButtonPush(RuntimeObject* control);
}
