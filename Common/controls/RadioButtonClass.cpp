// The RadioButton class: a captioned choice of an exclusive group (the
// radio buttons of one parent pane and tab panel page) that fires Action
// when it becomes the selected member.
#include "Common/controls/CaptionAndFont.h"
#include "Common/controls/ControlClasses.h"
#include "Common/controls/RadioButtonControl.h"
#include "Common/controls/ToggleActions.h"
#include "Common/database/DataBindClasses.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/RelocEntry.h"

namespace {

// The cast relies on a RadioControl record starting with its RuntimeControl, so that the object
// pointer and the record pointer are the same address.
RadioControl* AsRadio(RuntimeObject* object)
{
    return reinterpret_cast<RadioControl*>(object);
}

// Answers null until RadioCreatePane has stored a pane, so callers test the result; the object
// itself is dereferenced untested and must not be null.
RadioButton* RadioPane(RuntimeObject* object)
{
    return static_cast<RadioButton*>(AsRadio(object)->control.mPane);
}

// The downcast holds because RadioCreatePane stores a RadioButton as the control's pane;
// ApplyFontToRadio leans on the same fact.
void ApplyTitle(SubPane* pane, const string& caption)
{
    static_cast<RadioButton*>(pane)->setTitle(caption);
}

void ApplyFontToRadio(SubPane* pane, const FontStructure& font)
{
    static_cast<RadioButton*>(pane)->setFont(font);
}

// The toggle action code takes offsets rather than pointers, so one table serves all radio
// buttons: the two lists are found inside whichever record an action belongs to.
const ToggleLists kRadioLists = {offsetof(RadioControl, checkedReceivers), offsetof(RadioControl, uncheckedReceivers)};

}  // namespace

// ---------------------------------------------------------------------------
// The router.

void RuntimeRadioRouter::RadioButtonSet(RadioButton* pane)
{
    RadioControl* radio = reinterpret_cast<RadioControl*>(mControl);
    // Value is copied before the guard is tested, so a nested report that fires nothing still
    // leaves the record in step with the pane.
    radio->value = (uint8_t)pane->getValue();
    if (radio->actionGuard) return;
    // The receivers and the handler may drop every other reference to the
    // control, and with the last one this router goes.
    RuntimeObject* object = &mControl->header;
    RuntimeLockObject(object);
    // While the guard is up, a second set report for this button stops at the test above, so an
    // Action that selects the button again does not run itself recursively.
    radio->actionGuard = 1;
    // The index is the event's position in RadioButtonHooks, here and in the mouse and focus
    // methods below, so reordering that table changes which event fires.
    Fire(RadioButtonHooks[0]);
    radio->checkedReceivers.PerformAction();
    radio->actionGuard = 0;
    // Has to be the last statement: the release may destroy the control and this router with it,
    // so neither may be touched afterwards.
    RuntimeUnlockObject(object);
}

void RuntimeRadioRouter::RadioButtonUnset(RadioButton* pane)
{
    RadioControl* radio = reinterpret_cast<RadioControl*>(mControl);
    radio->value = (uint8_t)pane->getValue();
    RuntimeObject* object = &mControl->header;
    RuntimeLockObject(object);
    // An unset report that arrives while Action or the checked receivers are running updates the
    // value but tells the unchecked receivers nothing.
    if (!radio->actionGuard) radio->uncheckedReceivers.PerformAction();
    radio->actionGuard = 0;
    RuntimeUnlockObject(object);
}

bool RuntimeRadioRouter::RadioButtonMouseDown(RadioButton*, int x, int y)
{
    return FireMouse(RadioButtonHooks[1], x, y);
}

bool RuntimeRadioRouter::RadioButtonMouseUp(RadioButton*, int x, int y)
{
    return FireMouse(RadioButtonHooks[2], x, y);
}

void RuntimeRadioRouter::RadioButtonGotFocus(RadioButton* pane)
{
    FireFocus(RadioButtonHooks[3], pane);
}

void RuntimeRadioRouter::RadioButtonLostFocus(RadioButton* pane)
{
    FireFocus(RadioButtonHooks[4], pane);
}

// ---------------------------------------------------------------------------
// Entry points.

extern "C" {

void RadioCreatePane(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    RadioControl* radio = AsRadio(object);
    RuntimeControl& control = radio->control;
    // The router is made on the first call and kept for a later one. It has to exist before the
    // pane, which takes it as an argument.
    if (!radio->router) radio->router = new RuntimeRadioRouter(radio);
    // The pane starts out from the record: a Value assigned before this point was only stored
    // there, and takes effect on screen here.
    RadioButton* pane = newRadioButton(radio->router, radio->font.getFont(),
                                       static_cast<ContainerPane*>(control.mWindowPane), control.mTabPanelIndex,
                                       control.mBounds, string(radio->caption), radio->value);
    control.mPane = pane;
    radio->router->Watch(pane);
    // The pane is created in the window's pane and then moved under its parent control. When that
    // parent has no pane yet, it stays where it was created.
    if (control.mInitialParent && control.mInitialParent->mPane) pane->ReassignParent(control.mInitialParent->mPane);
}

void radioDestructor(RuntimeObject* object)
{
    RadioControl* radio = AsRadio(object);
    radio->checkedReceivers.Clear();
    radio->uncheckedReceivers.Clear();
    stringStorage::RemoveReference(radio->caption);
    stringStorage::RemoveReference(radio->font.textFont);
    // Cleared so that the record holds no pointer to strings whose references were just given up.
    radio->caption = radio->font.textFont = nullptr;
    // No router means that RadioCreatePane never got as far as making a pane, so there is nothing
    // to detach.
    if (RuntimeRadioRouter* router = radio->router) {
        // A pane that outlives its control reports to nobody.
        if (SubPane* pane = router->WatchedPane()) static_cast<RadioButton*>(pane)->ForgetDelegate();
        // The delegate link is cut before this, because the pane would otherwise keep a pointer to
        // a deleted router.
        delete router;
        radio->router = nullptr;
    }
}

stringStorage* radioTitleGetter(RuntimeObject* object, int32_t)
{
    return stringGetter(object, offsetof(RadioControl, caption));
}

void radioTitleSetter(RuntimeObject* object, int32_t, stringStorage* caption)
{
    // Passes the caption field by offset and ApplyTitle as the step that brings an existing pane
    // up to date.
    SetControlCaption(object, offsetof(RadioControl, caption), caption, ApplyTitle);
}

int32_t radioValueGetter(RuntimeObject* object, int32_t)
{
    if (!object) return 0;
    // The pane is the authority while there is one; the stored byte answers only for a control
    // without a pane.
    if (RadioButton* pane = RadioPane(object)) return pane->getValue();
    return AsRadio(object)->value;
}

void radioValueSetter(RuntimeObject* object, int32_t, int32_t value)
{
    if (!object) return;
    // A change reports at once, so Action may run before this returns.
    if (RadioButton* pane = RadioPane(object)) pane->setValue(value);
    // Without a pane this store is the whole effect, and RadioCreatePane later hands the value to
    // the new pane.
    AsRadio(object)->value = (uint8_t)value;
}

RuntimeObject* radioGetBoundPart(RuntimeObject* object, stringStorage* name)
{
    return GetToggleBoundPart(RadioButtonActionClass(), object, name);
}

void rbaAddActionNotificationReceiver(RuntimeObject* action, RuntimeObject* receiver)
{
    AddToggleActionReceiver(action, kRadioLists, receiver);
}

void rbaRemoveActionNotificationReceiver(RuntimeObject* action, RuntimeObject* receiver)
{
    RemoveToggleActionReceiver(action, kRadioLists, receiver);
}

void radioButtonActionDestructor(RuntimeObject* action)
{
    ReleaseToggleAction(action);
}

}  // extern "C"

// Supplies the font, size, bold, italic and underline accessors that the header declares. The
// radio prefix has to match the one used for the font properties in RadioButtonClass.
QZ_CONTROL_FONT_ACCESSORS(radio, offsetof(RadioControl, font), ApplyFontToRadio)

// ---------------------------------------------------------------------------
// The class descriptions.

ObjectHookTemplate RadioButtonHooks[5] = {
    {0, "Action", nullptr, nullptr, nullptr, 0},
    {0, "MouseDown", "X As Integer, Y As Integer", "Boolean", nullptr, 0},
    {0, "MouseUp", "X As Integer, Y As Integer", "Boolean", nullptr, 0},
    {0, "GotFocus", nullptr, nullptr, nullptr, 0},
    {0, "LostFocus", nullptr, nullptr, nullptr, 0},
};

// The description is a function static, so each call works on and returns the same object.
ObjectDefinition* RadioButtonActionClass()
{
    static ObjectDefinition definition;
    return BuildToggleActionClass(definition, "Sys$RadioButtonAction", QZ_ACCESSOR(rbaAddActionNotificationReceiver),
                                  QZ_ACCESSOR(rbaRemoveActionNotificationReceiver), radioButtonActionDestructor);
}

ObjectDefinition* RadioButtonClass()
{
    static ObjectDefinition definition;
    // The class name is assigned last, so a name that is not empty means the whole description has
    // been filled in and can be returned as it is.
    if (!definition.className.IsEmpty()) return &definition;
    // Seven entries: Caption, Value and the five font properties from the macro. The count passed
    // to FillInstances must change along with this table. The tables are static because the
    // description goes on referring to them after the return.
    static ObjectInstanceTemplate properties[7] = {
        {0, "Caption", &stringType, QZ_ACCESSOR(radioTitleGetter), QZ_ACCESSOR(radioTitleSetter), 0, 0},
        {0, "Value", &booleanType, QZ_ACCESSOR(radioValueGetter), QZ_ACCESSOR(radioValueSetter), 0, 0},
        QZ_CONTROL_FONT_PROPERTIES(radio),
    };
    static ObjectParameterTemplate partParameters[1] = {
        {"v", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    static PropertyMethod methods[1];
    SetUpMethod(methods[0], "getBoundPart", partParameters, 1, ObjectClass(), QZ_ACCESSOR(radioGetBoundPart));

    definition.super = RectControlClass();
    definition.objectSize = sizeof(RadioControl);
    definition.destructor = radioDestructor;
    SetCreatePane(&definition, RadioCreatePane);
    FillHooks(&definition, RadioButtonHooks, 5);
    definition.SetPropertyListHead(FillInstances(properties, 7));
    definition.methods = FillMethods(methods, 1);
    definition.staticRecords = 1;
    definition.addInterface(BindingPartInterfaceClass());
    definition.className = string("RadioButton");
    return &definition;
}
