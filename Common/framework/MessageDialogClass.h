// The language classes MessageDialog and MessageDialogButton (with its
// three kinds _ActionButton, _CancelButton and _AlternateActionButton):
// their instance records as compiled code and the shared accessors see
// them, and their entry points.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/framework/MessageDialog.h"
#include "Common/kernel/RuntimeObject.h"

class ObjectDefinition;

struct MessageDialogObject {
    RuntimeObject header;
    MessageDialog dialog;
    uint8_t reserved[696 - sizeof(RuntimeObject) - sizeof(MessageDialog)];
};
static_assert(sizeof(MessageDialogObject) == 696, "a MessageDialog instance is 696 bytes");
static_assert(offsetof(MessageDialogObject, dialog) + offsetof(MessageDialog, actionButton) == 24 &&
                  offsetof(MessageDialogObject, dialog) + offsetof(MessageDialog, cancelButton) == 28 &&
                  offsetof(MessageDialogObject, dialog) + offsetof(MessageDialog, alternateActionButton) == 32 &&
                  offsetof(MessageDialogObject, dialog) + offsetof(MessageDialog, icon) == 36 &&
                  offsetof(MessageDialogObject, dialog) + offsetof(MessageDialog, title) == 40 &&
                  offsetof(MessageDialogObject, dialog) + offsetof(MessageDialog, message) == 44 &&
                  offsetof(MessageDialogObject, dialog) + offsetof(MessageDialog, explanation) == 48 &&
                  offsetof(MessageDialogObject, dialog) + offsetof(MessageDialog, cancelButtonVisible) == 52 &&
                  offsetof(MessageDialogObject, dialog) + offsetof(MessageDialog, alternateActionButtonVisible) == 53 &&
                  offsetof(MessageDialogObject, dialog) + offsetof(MessageDialog, actionCaption) == 56 &&
                  offsetof(MessageDialogObject, dialog) + offsetof(MessageDialog, cancelCaption) == 60 &&
                  offsetof(MessageDialogObject, dialog) + offsetof(MessageDialog, alternateCaption) == 64 &&
                  offsetof(MessageDialogObject, dialog) + offsetof(MessageDialog, defaultButtonIndex) == 68 &&
                  offsetof(MessageDialogObject, dialog) + offsetof(MessageDialog, cancelButtonIndex) == 72,
              "MessageDialog field offsets");

struct MessageDialogButtonObject {
    RuntimeObject header;
    // Not counted (the dialog holds the button); cleared when the dialog
    // goes, so a button kept longer answers as one without a dialog.
    RuntimeObject* dialog;
};
static_assert(sizeof(MessageDialogButtonObject) == 28, "a MessageDialogButton instance is 28 bytes");
static_assert(offsetof(MessageDialogButtonObject, dialog) == 24, "MessageDialogButton field offsets");

ObjectDefinition* MessageDialogClass();
ObjectDefinition* MessageDialogButtonClass();
ObjectDefinition* ActionButtonClass();
ObjectDefinition* CancelButtonClass();
ObjectDefinition* AlternateActionButtonClass();

extern "C" {
// The boolean properties of a button: parameter 0 Visible, 1 Default,
// 2 Cancel.
int32_t MDBBooleanGetter(RuntimeObject* button, int32_t parameter);
void MDBBooleanSetter(RuntimeObject* button, int32_t parameter, int32_t value);
stringStorage* MDBCaptionGetter(RuntimeObject* button, int32_t parameter);
void MDBCaptionSetter(RuntimeObject* button, int32_t parameter, stringStorage* value);
// -1 to 3; anything else raises OutOfBoundsException and keeps the icon.
void MDIconSetter(RuntimeObject* dialog, int32_t parameter, int32_t value);
// Parameter: the button index (0 cancel, 1 action, 2 alternate); a new
// reference.
RuntimeObject* MDButtonGetter(RuntimeObject* dialog, int32_t parameter);
// The pressed button's object (a new reference), nil when none ended it.
RuntimeObject* MessageDialogShowModal(RuntimeObject* dialog);
RuntimeObject* MessageDialogShowModalWithin(RuntimeObject* dialog, RuntimeObject* window);
}
