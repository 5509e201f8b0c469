/*
 * Binds the modal dialog record to the language's object model: accessors, a constructor and
 * destructor, and class descriptions built on first request. A button object stores nothing but a
 * pointer back to its dialog; its properties live in the dialog's fields. A button accessor
 * therefore follows that pointer, finds which of the dialog's buttons it was given, and uses the
 * resulting index to pick the field. The same index is the response of a showing, so the answer
 * maps straight back to a button object. The dialog holds a counted reference to its buttons, and
 * its destruction clears their pointers before releasing them.
 */
#include "Common/framework/MessageDialogClass.h"

#include "Common/framework/FrameworkClasses.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include <stdio.h>

namespace {

// Casts without checking the class, so the caller must pass a MessageDialog instance or null.
MessageDialog* DialogOf(RuntimeObject* object)
{
    return object ? &reinterpret_cast<MessageDialogObject*>(object)->dialog : nullptr;
}

// The dialog a button belongs to, or null.
MessageDialog* DialogOfButton(RuntimeObject* button)
{
    // Null comes out in two cases: no button at all, or a button whose dialog pointer
    // ReleaseButton has cleared.
    return button ? DialogOf(reinterpret_cast<MessageDialogButtonObject*>(button)->dialog) : nullptr;
}

// Which of its dialog's buttons this is, or -1.
int32_t IndexOfButton(RuntimeObject* button)
{
    // Goes by object identity, not by the button's class: a button that is not the very object
    // held in one of the three fields gets -1.
    const MessageDialog* dialog = DialogOfButton(button);
    if (!dialog) return MessageDialog::kNoButton;
    if (button == dialog->actionButton) return MessageDialog::kActionButton;
    if (button == dialog->cancelButton) return MessageDialog::kCancelButton;
    if (button == dialog->alternateActionButton) return MessageDialog::kAlternateButton;
    return MessageDialog::kNoButton;
}

// Points at the dialog's own field, so an assignment through the result changes the dialog. An
// index of -1 gives null, which the caption accessors rely on.
string* CaptionOf(MessageDialog* dialog, int32_t index)
{
    switch (index) {
    case MessageDialog::kActionButton: return &dialog->actionCaption;
    case MessageDialog::kCancelButton: return &dialog->cancelCaption;
    case MessageDialog::kAlternateButton: return &dialog->alternateCaption;
    default: return nullptr;
    }
}

// The reference from CreateInstance passes to the caller. The dialog is stored without locking it;
// a counted pointer would form a cycle that keeps both objects alive.
RuntimeObject* NewButton(ObjectDefinition* kind, RuntimeObject* dialog)
{
    RuntimeObject* button = CreateInstance(kind);
    if (button) reinterpret_cast<MessageDialogButtonObject*>(button)->dialog = dialog;
    return button;
}

// The button object of a response (a new reference), nil for none.
RuntimeObject* ButtonOfResponse(MessageDialog* dialog, int32_t response)
{
    // Stays null for a response of -1, and also when the dialog's field for that button is null.
    RuntimeObject* button = nullptr;
    switch (response) {
    case MessageDialog::kCancelButton: button = dialog->cancelButton; break;
    case MessageDialog::kActionButton: button = dialog->actionButton; break;
    case MessageDialog::kAlternateButton: button = dialog->alternateActionButton; break;
    }
    if (button) RuntimeLockObject(button);
    return button;
}

void ConstructMessageDialog(RuntimeObject* object)
{
    MessageDialog* dialog = DialogOf(object);
    // Init must find a zeroed record, since it leaves the strings and the three button fields as
    // they are; the lines after it fill the button fields.
    dialog->Init();
    dialog->actionButton = NewButton(ActionButtonClass(), object);
    dialog->cancelButton = NewButton(CancelButtonClass(), object);
    dialog->alternateActionButton = NewButton(AlternateActionButtonClass(), object);
}

void DestroyMessageDialog(RuntimeObject* object)
{
    DialogOf(object)->Destroy(true);
}

// The back pointer is cleared before the unlock, because the unlock may free the button. Taking
// the field by reference lets it be set to null, so a second call does nothing.
void ReleaseButton(RuntimeObject*& button)
{
    if (!button) return;
    reinterpret_cast<MessageDialogButtonObject*>(button)->dialog = nullptr;
    RuntimeUnlockObject(button);
    button = nullptr;
}

}  // namespace

// The captions are left empty here; the first showing writes the standard texts into those that
// still are.
void MessageDialog::Init()
{
    icon = kIconNote;
    cancelButtonVisible = 0;
    alternateActionButtonVisible = 0;
    defaultButtonIndex = kActionButton;
    cancelButtonIndex = kCancelButton;
    cActionShortcutKey = 0;
    cCancelShortcutKey = 0;
    cAlternateActionShortcutKey = 0;
}

void MessageDialog::Destroy(bool releaseStrings)
{
    ReleaseButton(actionButton);
    ReleaseButton(cancelButton);
    ReleaseButton(alternateActionButton);
    if (!releaseStrings) return;
    title = string();
    message = string();
    explanation = string();
    actionCaption = string();
    cancelCaption = string();
    alternateCaption = string();
}

extern "C" {

// Serves three properties, told apart by the parameter from the property table. With
// defaultButtonIndex 1, Default answers 1 for the action button and 0 for the other two. A button
// without a dialog answers 0 throughout.
int32_t MDBBooleanGetter(RuntimeObject* button, int32_t parameter)
{
    QZ_ENTRY_FRAME();
    MessageDialog* dialog = DialogOfButton(button);
    const int32_t index = IndexOfButton(button);
    if (!dialog || index < 0) return 0;
    switch (parameter) {
    case 0:
        if (index == MessageDialog::kActionButton) return 1;
        return index == MessageDialog::kCancelButton ? dialog->cancelButtonVisible != 0
                                                     : dialog->alternateActionButtonVisible != 0;
    case 1: return dialog->defaultButtonIndex == index;
    case 2: return dialog->cancelButtonIndex == index;
    default: return 0;
    }
}

// Default and Cancel are each one index in the dialog, so setting either to true on one button
// takes it away from the button that had it. Without a dialog the value is dropped.
void MDBBooleanSetter(RuntimeObject* button, int32_t parameter, int32_t value)
{
    QZ_ENTRY_FRAME();
    MessageDialog* dialog = DialogOfButton(button);
    const int32_t index = IndexOfButton(button);
    if (!dialog || index < 0) return;
    switch (parameter) {
    case 0:
        // The action button is always shown.
        if (index == MessageDialog::kCancelButton) dialog->cancelButtonVisible = value ? 1 : 0;
        if (index == MessageDialog::kAlternateButton) dialog->alternateActionButtonVisible = value ? 1 : 0;
        break;
    case 1: dialog->defaultButtonIndex = value ? index : MessageDialog::kNoButton; break;
    case 2: dialog->cancelButtonIndex = value ? index : MessageDialog::kNoButton; break;
    }
}

// The added reference belongs to the caller. A caption never set reads as empty before the first
// showing and as its standard text, such as OK, afterwards.
stringStorage* MDBCaptionGetter(RuntimeObject* button, int32_t)
{
    QZ_ENTRY_FRAME();
    MessageDialog* dialog = DialogOfButton(button);
    string* caption = dialog ? CaptionOf(dialog, IndexOfButton(button)) : nullptr;
    if (!caption) return nullptr;
    stringStorage* storage = caption->GetStringStorage();
    stringStorage::AddReference(storage);
    return storage;
}

// The window copies its captions into the buttons while it is built, so a change made during a
// showing appears at the next one. Setting an empty caption brings the standard text back then.
void MDBCaptionSetter(RuntimeObject* button, int32_t, stringStorage* value)
{
    QZ_ENTRY_FRAME();
    MessageDialog* dialog = DialogOfButton(button);
    string* caption = dialog ? CaptionOf(dialog, IndexOfButton(button)) : nullptr;
    if (caption) *caption = string(value);
}

void MDIconSetter(RuntimeObject* object, int32_t, int32_t value)
{
    QZ_ENTRY_FRAME();
    MessageDialog* dialog = DialogOf(object);
    if (!dialog) return;
    if (value < MessageDialog::kIconNone || value > MessageDialog::kIconQuestion) {
        // Large enough: the fixed words take 87 characters and a 32-bit value at most 11, so 99
        // bytes with the terminator.
        char text[120];
        snprintf(text, sizeof text,
                 "The integer value %ld is not in the range of enumerated icons for the MessageDialog class.",
                 (long)value);
        const string message(text);
        RaiseExceptionClassWMessage(OutOfBoundsExceptionClass(), message, 0);
        // Keeps the rejected value out of the record when the raising call returns.
        return;
    }
    dialog->icon = value;
}

// The parameter uses the numbering of the responses, so the lookup that answers a showing serves
// here too.
RuntimeObject* MDButtonGetter(RuntimeObject* object, int32_t parameter)
{
    QZ_ENTRY_FRAME();
    MessageDialog* dialog = DialogOf(object);
    return dialog ? ButtonOfResponse(dialog, parameter) : nullptr;
}

RuntimeObject* MessageDialogShowModal(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    return MessageDialogShowModalWithin(object, nullptr);
}

RuntimeObject* MessageDialogShowModalWithin(RuntimeObject* object, RuntimeObject* window)
{
    QZ_ENTRY_FRAME();
    MessageDialog* dialog = DialogOf(object);
    if (!dialog) return nullptr;
    // Held while the dialog waits: a handler run meanwhile may drop the
    // last other reference.
    RuntimeLockObject(object);
    // The button gets its own reference before the dialog is unlocked. If that unlock destroys the
    // dialog, the caller's button survives, though with its dialog pointer cleared. A response of
    // 2, for example, returns the alternate action button.
    RuntimeObject* button = ButtonOfResponse(dialog, dialog->ShowWithin(window));
    RuntimeUnlockObject(object);
    return button;
}

}  // extern "C"

void InitMessageDialogClasses()
{
    static const IntrinsicClassBuilder kClasses[] = {
        {"MessageDialogButton", MessageDialogButtonClass},
        {"_ActionButton", ActionButtonClass},
        {"_CancelButton", CancelButtonClass},
        {"_AlternateActionButton", AlternateActionButtonClass},
        {"MessageDialog", MessageDialogClass},
    };
    addIntrinsicClasses(kClasses);
}

// ---------------------------------------------------------------------------
// The class descriptions.

#define QZ_ACCESSOR(function) (void*)function, #function

// A filled className marks the definition as built, so it is set last and later calls return the
// same address at once.
ObjectDefinition* MessageDialogButtonClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    // The number after the accessors reaches them as their parameter: 0, 1 and 2 select the case
    // in the boolean pair, while the caption pair ignores it.
    static ObjectInstanceTemplate properties[4] = {
        {0, "Visible", &booleanType, QZ_ACCESSOR(MDBBooleanGetter), QZ_ACCESSOR(MDBBooleanSetter), 0, 0},
        {0, "Default", &booleanType, QZ_ACCESSOR(MDBBooleanGetter), QZ_ACCESSOR(MDBBooleanSetter), 1, 0},
        {0, "Cancel", &booleanType, QZ_ACCESSOR(MDBBooleanGetter), QZ_ACCESSOR(MDBBooleanSetter), 2, 0},
        {0, "Caption", &stringType, QZ_ACCESSOR(MDBCaptionGetter), QZ_ACCESSOR(MDBCaptionSetter), 0, 0},
    };
    definition.staticRecords = 1;
    definition.objectSize = sizeof(MessageDialogButtonObject);
    definition.SetPropertyListHead(FillInstances(properties, 4));
    definition.className = string("MessageDialogButton");
    return &definition;
}

namespace {

// A kind of button: a subclass that adds nothing.
ObjectDefinition* ButtonKind(ObjectDefinition& definition, const char* name)
{
    // Setting super builds the base class if need be, so the kinds can be requested in any order.
    if (!definition.className.IsEmpty()) return &definition;
    definition.staticRecords = 1;
    definition.super = MessageDialogButtonClass();
    definition.objectSize = sizeof(MessageDialogButtonObject);
    definition.className = string(name);
    return &definition;
}

}  // namespace

ObjectDefinition* ActionButtonClass()
{
    // Each kind needs a static of its own; a single one inside ButtonKind would be shared by all
    // three.
    static ObjectDefinition definition;
    return ButtonKind(definition, "_ActionButton");
}

ObjectDefinition* CancelButtonClass()
{
    static ObjectDefinition definition;
    return ButtonKind(definition, "_CancelButton");
}

ObjectDefinition* AlternateActionButtonClass()
{
    static ObjectDefinition definition;
    return ButtonKind(definition, "_AlternateActionButton");
}

ObjectDefinition* MessageDialogClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    // For the shared accessors the parameter is a byte offset from the start of the object, such
    // as 44 for Message. Icon is read that way too, but written through MDIconSetter, which
    // ignores the offset and checks the range. The button rows pass an index instead and have no
    // setter.
    static ObjectInstanceTemplate properties[7] = {
        {0, "Message", &stringType, QZ_ACCESSOR(stringGetter), QZ_ACCESSOR(stringSetter),
         offsetof(MessageDialogObject, dialog) + offsetof(MessageDialog, message), 0},
        {0, "Explanation", &stringType, QZ_ACCESSOR(stringGetter), QZ_ACCESSOR(stringSetter),
         offsetof(MessageDialogObject, dialog) + offsetof(MessageDialog, explanation), 0},
        {0, "Title", &stringType, QZ_ACCESSOR(stringGetter), QZ_ACCESSOR(stringSetter),
         offsetof(MessageDialogObject, dialog) + offsetof(MessageDialog, title), 0},
        {0, "Icon", &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(MDIconSetter),
         offsetof(MessageDialogObject, dialog) + offsetof(MessageDialog, icon), 0},
        {0, "ActionButton", MessageDialogButtonClass(), QZ_ACCESSOR(MDButtonGetter), nullptr, nullptr,
         MessageDialog::kActionButton, 0},
        {0, "CancelButton", MessageDialogButtonClass(), QZ_ACCESSOR(MDButtonGetter), nullptr, nullptr,
         MessageDialog::kCancelButton, 0},
        {0, "AlternateActionButton", MessageDialogButtonClass(), QZ_ACCESSOR(MDButtonGetter), nullptr, nullptr,
         MessageDialog::kAlternateButton, 0},
    };
    static PropertyMethod methods[1];
    SetUpMethod(methods[0], "ShowModal", nullptr, 0, MessageDialogButtonClass(), QZ_ACCESSOR(MessageDialogShowModal));
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.objectSize = sizeof(MessageDialogObject);
    // These two belong together: the constructor creates the three buttons, and the destructor
    // releases them along with the strings.
    definition.constructor = ConstructMessageDialog;
    definition.destructor = DestroyMessageDialog;
    definition.SetPropertyListHead(FillInstances(properties, 7));
    definition.methods = FillMethods(methods, 1);
    definition.className = string("MessageDialog");
    return &definition;
}
