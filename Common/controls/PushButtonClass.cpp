// The PushButton class: a captioned button whose click (or Push) notifies
// its action receivers and then fires Action; Default and Cancel make it
// the button Return and Escape press.
#include <new>

#include "Common/controls/CaptionAndFont.h"
#include "Common/controls/ControlClasses.h"
#include "Common/controls/PushButtonControl.h"
#include "Common/database/DataBindClasses.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/RelocEntry.h"

namespace {

PushButtonControl* AsButton(RuntimeObject* object)
{
    // Relies on the RuntimeControl being the first member of PushButtonControl.
    return reinterpret_cast<PushButtonControl*>(object);
}

PushButton* ButtonPane(RuntimeObject* object)
{
    // Null before PushButtonCreatePane, so callers must check it; a null object must be ruled out
    // before the call.
    return static_cast<PushButton*>(AsButton(object)->control.mPane);
}

// Adapter handed to SetControlCaption, which knows only SubPane. The cast is unchecked, so it may
// be passed only for controls whose pane is a PushButton.
void ApplyTitle(SubPane* pane, const string& caption)
{
    static_cast<PushButton*>(pane)->setTitle(caption);
}

void ApplyFontToButton(SubPane* pane, const FontStructure& font)
{
    static_cast<PushButton*>(pane)->setFont(font);
}

}  // namespace

// ---------------------------------------------------------------------------
// The router.

void RuntimeButtonRouter::PushButtonClicked(PushButton*)
{
    // The receivers and the handler may drop every other reference to the
    // control, and with the last one this router goes.
    RuntimeObject* object = &mControl->header;
    // The object is held in a local because the unlock below must not depend on this router still
    // being there.
    RuntimeLockObject(object);
    // Receivers are notified before the Action event, and the lock keeps the record valid between
    // the two.
    AsButton(object)->actionReceivers.PerformAction();
    Fire(PushButtonHooks[kButtonAction]);
    // This may drop the last reference, which runs PushButtonDestructor and deletes this router.
    // No member may be touched after it.
    RuntimeUnlockObject(object);
}

bool RuntimeButtonRouter::PushButtonMouseDown(PushButton*, int x, int y)
{
    // The handler's Boolean goes straight back to the pane: True keeps the mouse there, and the
    // release is then no click.
    return FireMouse(PushButtonHooks[kButtonMouseDown], x, y);
}

bool RuntimeButtonRouter::PushButtonMouseUp(PushButton*, int x, int y)
{
    return FireMouse(PushButtonHooks[kButtonMouseUp], x, y);
}

void RuntimeButtonRouter::PushButtonGotFocus(PushButton* pane)
{
    FireFocus(PushButtonHooks[kButtonGotFocus], pane);
}

void RuntimeButtonRouter::PushButtonLostFocus(PushButton* pane)
{
    FireFocus(PushButtonHooks[kButtonLostFocus], pane);
}

// ---------------------------------------------------------------------------
// Entry points.

extern "C" {

void PushButtonCreatePane(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    PushButtonControl* button = AsButton(object);
    RuntimeControl& control = button->control;
    // Made on first use and kept in the record, so a second call reuses the same router. It must
    // exist before the pane, which takes it as its delegate.
    if (!button->router) button->router = new RuntimeButtonRouter(button);
    const string caption(button->caption);
    const FontStructure font = button->font.getFont();
    PushButton* pane = newPushButton(button->router, font, static_cast<ContainerPane*>(control.mWindowPane),
                                     control.mTabPanelIndex, control.mBounds, caption);
    control.mPane = pane;
    // The destructor finds the pane through this watch rather than through mPane, so it must be
    // set for ForgetDelegate to be reached.
    button->router->Watch(pane);
    // Moves the button only if its initial parent already has a pane; otherwise it stays directly
    // in the window's pane.
    if (control.mInitialParent && control.mInitialParent->mPane) pane->ReassignParent(control.mInitialParent->mPane);
    // Default and Cancel are not among newPushButton's arguments, so values set before the pane
    // existed are applied here.
    pane->setDefault(button->isDefault != 0);
    pane->setCancel(button->isCancel != 0);
    // newPushButton has already shown the pane, so a control that is not visible needs this
    // further step.
    if (!control.mVisible) pane->HandleAction(8);
}

void PushButtonDestructor(RuntimeObject* object)
{
    PushButtonControl* button = AsButton(object);
    // The object must not be null here, unlike in the other entry points.
    button->actionReceivers.Clear();
    // The record owns one reference to its caption and one to its font name. Both fields are
    // nulled after release so that no stale pointer stays behind.
    stringStorage::RemoveReference(button->caption);
    button->caption = nullptr;
    stringStorage::RemoveReference(button->font.textFont);
    button->font.textFont = nullptr;
    if (RuntimeButtonRouter* router = button->router) {
        // A pane that outlives its control reports to nobody.
        if (SubPane* pane = router->WatchedPane()) static_cast<PushButton*>(pane)->ForgetDelegate();
        // Only after ForgetDelegate above; otherwise a surviving pane would report through a
        // deleted router.
        delete router;
        button->router = nullptr;
    }
}

stringStorage* pushButtonTitleGetter(RuntimeObject* object, int32_t)
{
    return stringGetter(object, offsetof(PushButtonControl, caption));
}

void pushButtonTitleSetter(RuntimeObject* object, int32_t, stringStorage* caption)
{
    // The helper is told where the caption lies in the record and how to pass it to the pane.
    SetControlCaption(object, offsetof(PushButtonControl, caption), caption, ApplyTitle);
}

int32_t pushButtonDefaultGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    return object ? AsButton(object)->isDefault : 0;
}

void pushButtonDefaultSetter(RuntimeObject* object, int32_t, int32_t value)
{
    if (!object) return;
    // Only the low byte counts: 256 becomes 0 and switches Default off, while 2 switches it on and
    // is stored and read back as 2.
    if (PushButton* pane = ButtonPane(object)) pane->setDefault((uint8_t)value != 0);
    AsButton(object)->isDefault = (uint8_t)value;
}

int32_t pushButtonCancelGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    return object ? AsButton(object)->isCancel : 0;
}

void pushButtonCancelSetter(RuntimeObject* object, int32_t, int32_t value)
{
    if (!object) return;
    // Same low byte rule as Default. With no pane yet, the flag just waits in the record for
    // PushButtonCreatePane.
    if (PushButton* pane = ButtonPane(object)) pane->setCancel((uint8_t)value != 0);
    AsButton(object)->isCancel = (uint8_t)value;
}

void pbAddActionNotificationReceiver(RuntimeObject* object, RuntimeObject* receiver)
{
    QZ_ENTRY_FRAME();
    if (object) AsButton(object)->actionReceivers.AddHandler(receiver);
}

void pbRemoveActionNotificationReceiver(RuntimeObject* object, RuntimeObject* receiver)
{
    QZ_ENTRY_FRAME();
    if (object) AsButton(object)->actionReceivers.RemoveHandler(receiver);
}

void pushButtonPush(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    // Does nothing before the pane exists. Otherwise the pane reports a click to the router, so
    // receivers and Action run in the same order as for a user's click.
    if (object && ButtonPane(object)) ButtonPane(object)->PressButton();
}

}  // extern "C"

// Supplies the font accessors declared in PushButtonControl.h. Those earlier declarations give
// them C linkage although this line is outside the extern "C" block.
QZ_CONTROL_FONT_ACCESSORS(pushButton, offsetof(PushButtonControl, font), ApplyFontToButton)

// ---------------------------------------------------------------------------
// The class description.

ObjectHookTemplate PushButtonHooks[5] = {
    {0, "Action", nullptr, nullptr, nullptr, 0},
    {0, "MouseDown", "X As Integer, Y As Integer", "Boolean", nullptr, 0},
    {0, "MouseUp", "X As Integer, Y As Integer", "Boolean", nullptr, 0},
    {0, "GotFocus", nullptr, nullptr, nullptr, 0},
    {0, "LostFocus", nullptr, nullptr, nullptr, 0},
};

ObjectDefinition* PushButtonClass()
{
    static ObjectDefinition definition;
    // A filled class name means the description is complete, so later calls return at once.
    if (!definition.className.IsEmpty()) return &definition;
    // Three properties of its own plus five from the font macro (TextFont, TextSize, Bold, Italic,
    // Underline) make 8, the count FillInstances gets below.
    static ObjectInstanceTemplate properties[8] = {
        {0, "Caption", &stringType, QZ_ACCESSOR(pushButtonTitleGetter), QZ_ACCESSOR(pushButtonTitleSetter), 0, 0},
        {0, "Default", &booleanType, QZ_ACCESSOR(pushButtonDefaultGetter), QZ_ACCESSOR(pushButtonDefaultSetter), 0,
         0},
        {0, "Cancel", &booleanType, QZ_ACCESSOR(pushButtonCancelGetter), QZ_ACCESSOR(pushButtonCancelSetter), 0, 0},
        QZ_CONTROL_FONT_PROPERTIES(pushButton),
    };
    static ObjectParameterTemplate receiverParameters[1] = {
        {"receiver", nullptr, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    // Filled in at run time because the receiver class comes from a function call. The add and
    // remove methods share this one parameter record.
    receiverParameters[0].parameterType = ActionNotificationReceiverClass();
    static PropertyMethod methods[3];
    SetUpMethod(methods[0], "addActionNotificationReceiver", receiverParameters, 1, nullptr,
                QZ_ACCESSOR(pbAddActionNotificationReceiver));
    SetUpMethod(methods[1], "removeActionNotificationReceiver", receiverParameters, 1, nullptr,
                QZ_ACCESSOR(pbRemoveActionNotificationReceiver));
    SetUpMethod(methods[2], "Push", nullptr, 0, nullptr, QZ_ACCESSOR(pushButtonPush));

    definition.super = RectControlClass();
    definition.objectSize = sizeof(PushButtonControl);
    definition.destructor = PushButtonDestructor;
    SetCreatePane(&definition, PushButtonCreatePane);
    FillHooks(&definition, PushButtonHooks, 5);
    definition.SetPropertyListHead(FillInstances(properties, 8));
    definition.methods = FillMethods(methods, 3);
    definition.staticRecords = 1;
    // Declares the button an action source, which the two receiver methods above serve.
    definition.addInterface(ActionSourceClass());
    // Must stay last, since the test at the top takes a non-empty name for a finished definition.
    definition.className = string("PushButton");
    return &definition;
}
