// The CheckBox class: a captioned toggle whose Value fires Action on every
// change of state (once: a change made from inside the report is silent),
// with receivers of data changes and of each state, and a binding by name
// to a DataControl of its window.
#include "Common/controls/CaptionAndFont.h"
#include "Common/controls/CheckBoxControl.h"
#include "Common/controls/ControlClasses.h"
#include "Common/controls/ToggleActions.h"
#include "Common/database/DataBindClasses.h"
#include "Common/framework/SubPaneWatcher.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/RelocEntry.h"

namespace {

// A bare cast without a check for null or class, so entry points that may receive null test the
// object before using the result.
CheckBoxControl* AsBox(RuntimeObject* object)
{
    return reinterpret_cast<CheckBoxControl*>(object);
}

// The object must not be null. The result is null until CheckBoxCreatePane has stored the pane.
CheckBox* BoxPane(RuntimeObject* object)
{
    return static_cast<CheckBox*>(AsBox(object)->control.mPane);
}

// The downcast holds because the pane of this control class comes from newCheckBox.
// SetControlCaption calls this only when there is a pane.
void ApplyTitle(SubPane* pane, const string& caption)
{
    static_cast<CheckBox*>(pane)->setTitle(caption);
}

void ApplyFontToBox(SubPane* pane, const FontStructure& font)
{
    static_cast<CheckBox*>(pane)->setFont(font);
}

// Tells the shared toggle action code at which offsets this record keeps its two receiver lists,
// the same lists that CheckBoxChanged runs.
const ToggleLists kCheckBoxLists = {offsetof(CheckBoxControl, checkedReceivers),
                                    offsetof(CheckBoxControl, uncheckedReceivers)};

// A report goes on while the control has its window and the window pane is
// not closing.
bool StillOnItsWindow(RuntimeControl* control, const SubPaneWatcher& windowPane)
{
    // The pane is tested before mClosing is read through it, since event code may have taken the
    // window away in the meantime.
    return control->m_view && windowPane.GetPane() && !windowPane.GetPane()->mClosing;
}

}  // namespace

// ---------------------------------------------------------------------------
// The router.

void RuntimeCheckBoxRouter::CheckBoxChanged(CheckBox* pane)
{
    CheckBoxControl* box = reinterpret_cast<CheckBoxControl*>(mControl);
    // Stored ahead of the guard test, so a change made from inside a report still reaches Value
    // even though it fires nothing.
    box->value = (uint8_t)pane->getValue();
    // The watcher is set up before any receiver runs, because the window pane has to be checked
    // again after each of them.
    SubPaneWatcher windowPane(mControl->mWindowPane);
    // If Action sets Value, the pane changes and this method is entered a second time with the
    // guard at 1; it records the new value and leaves here.
    if (box->changeGuard || !StillOnItsWindow(mControl, windowPane)) return;
    // The receivers and the handler may drop every other reference to the
    // control, and with the last one this router goes.
    RuntimeObject* object = &mControl->header;
    RuntimeLockObject(object);
    box->changeGuard = 1;
    // The order is data receivers, then Action, then the receivers of the state. Each step may run
    // code that closes the window, so the window is tested again before the next.
    box->dataReceivers.DataChanged();
    if (StillOnItsWindow(&box->control, windowPane)) {
        Fire(CheckBoxHooks[0]);
        if (StillOnItsWindow(&box->control, windowPane)) {
            // The value is read only now, after Action. If the user checks the box and Action sets
            // it back to False, the unchecked receivers run and the checked ones do not.
            if (box->value)
                box->checkedReceivers.PerformAction();
            else
                box->uncheckedReceivers.PerformAction();
            // The guard is lifted only for a control that is still on its window; otherwise it
            // stays at 1 and further reports end at the test above.
            if (StillOnItsWindow(&box->control, windowPane)) box->changeGuard = 0;
        }
    }
    // This may release the last reference and with it the control and this router, so no member
    // may be touched afterwards.
    RuntimeUnlockObject(object);
}

// The handler's Boolean goes back to the pane, where True means that the box does not toggle. The
// number is the position of the event in CheckBoxHooks, so the table's order matters to all these
// methods.
bool RuntimeCheckBoxRouter::CheckBoxMouseDown(CheckBox*, int x, int y)
{
    return FireMouse(CheckBoxHooks[1], x, y);
}

bool RuntimeCheckBoxRouter::CheckBoxMouseUp(CheckBox*, int x, int y)
{
    return FireMouse(CheckBoxHooks[2], x, y);
}

void RuntimeCheckBoxRouter::CheckBoxGotFocus(CheckBox* pane)
{
    FireFocus(CheckBoxHooks[3], pane);
}

void RuntimeCheckBoxRouter::CheckBoxLostFocus(CheckBox* pane)
{
    FireFocus(CheckBoxHooks[4], pane);
}

// ---------------------------------------------------------------------------
// Entry points.

extern "C" {

void CheckBoxCreatePane(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    CheckBoxControl* box = AsBox(object);
    RuntimeControl& control = box->control;
    // The router is made once and kept until the destructor, so creating a pane again reuses it.
    if (!box->router) box->router = new RuntimeCheckBoxRouter(box);
    // Font, caption and value may have been set while there was no pane; the setters then only
    // stored them, and the new pane receives them here.
    CheckBox* pane = newCheckBox(box->router, box->font.getFont(), static_cast<ContainerPane*>(control.mWindowPane),
                                 control.mTabPanelIndex, control.mBounds, string(box->caption), box->value);
    control.mPane = pane;
    // The destructor finds the pane through this watch and not through mPane.
    box->router->Watch(pane);
    // The pane starts as a child of the window pane and moves only if its intended parent already
    // has a pane of its own.
    if (control.mInitialParent && control.mInitialParent->mPane) pane->ReassignParent(control.mInitialParent->mPane);
    // The owner and the data control's name have to be in place before InitializeBinding, which
    // reads both. An empty DataSource makes it remove the binding instead.
    pane->mOwner = object;
    pane->mDataControlName = string(box->dataSource);
    pane->mBoundDataControl = nullptr;
    pane->InitializeBinding();
}

void checkBoxDestructor(RuntimeObject* object)
{
    CheckBoxControl* box = AsBox(object);
    // The lists are emptied first, while the rest of the record is still whole.
    box->dataReceivers.Clear();
    box->checkedReceivers.Clear();
    box->uncheckedReceivers.Clear();
    // The record holds one reference to each of these strings. The fields are set to null
    // afterwards so that no released string stays reachable through them.
    stringStorage* strings[] = {box->font.textFont, box->caption, box->dataSource, box->dataField};
    for (stringStorage* s : strings) stringStorage::RemoveReference(s);
    box->font.textFont = box->caption = box->dataSource = box->dataField = nullptr;
    // The pane uses the router as its delegate, so it has to forget it before the router is
    // deleted.
    if (RuntimeCheckBoxRouter* router = box->router) {
        // A pane that outlives its control reports to nobody.
        if (SubPane* pane = router->WatchedPane()) static_cast<CheckBox*>(pane)->ForgetDelegate();
        delete router;
        box->router = nullptr;
    }
}

stringStorage* checkBoxTitleGetter(RuntimeObject* object, int32_t)
{
    return stringGetter(object, offsetof(CheckBoxControl, caption));
}

void checkBoxTitleSetter(RuntimeObject* object, int32_t, stringStorage* caption)
{
    SetControlCaption(object, offsetof(CheckBoxControl, caption), caption, ApplyTitle);
}

// Answers from the record and not from the pane, so it works without a pane and is already current
// when Action runs, because CheckBoxChanged stores the value first. A null object reads as 0.
int32_t checkBoxValueGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    return object ? AsBox(object)->value : 0;
}

void checkBoxValueSetter(RuntimeObject* object, int32_t, int32_t value)
{
    if (!object) return;
    // Stored before the pane changes: the change reports at once, and a
    // Value set from inside that report (from Action) is the one that stays.
    AsBox(object)->value = (uint8_t)value;
    // A real change of state comes back through CheckBoxChanged, so setting Value in code fires
    // Action just as a click does. Without a pane nothing fires, and CheckBoxCreatePane passes the
    // stored value on later.
    if (CheckBox* pane = BoxPane(object)) pane->setValue(value);
}

int32_t checkBoxGetBoolean(RuntimeObject* object)
{
    return checkBoxValueGetter(object, 0);
}

// Goes through the Value setter, so it has the same effects, Action included.
void checkBoxSetBoolean(RuntimeObject* object, int32_t value)
{
    checkBoxValueSetter(object, 0, value);
}

stringStorage* CheckBoxDataSourceGetter(RuntimeObject* object, int32_t)
{
    return stringGetter(object, offsetof(CheckBoxControl, dataSource));
}

// The object is tested here because BoxPane reads through it. With no pane the name waits in the
// record until CheckBoxCreatePane copies it to the pane and binds.
void CheckBoxDataSourceSetter(RuntimeObject* object, int32_t, stringStorage* name)
{
    DataAwareClass::SetDataSource(object, offsetof(CheckBoxControl, dataSource), name,
                                  object ? BoxPane(object) : nullptr);
}

void CheckBoxDataFieldSetter(RuntimeObject* object, int32_t, stringStorage* name)
{
    DataAwareClass::SetDataField(object, offsetof(CheckBoxControl, dataField), name,
                                 object ? BoxPane(object) : nullptr);
}

// Receivers added here are told of a change before Action fires.
void checkBoxAddDataNotificationReceiver(RuntimeObject* object, RuntimeObject* receiver)
{
    QZ_ENTRY_FRAME();
    if (object) AsBox(object)->dataReceivers.AddHandler(receiver);
}

void checkBoxRemoveDataNotificationReceiver(RuntimeObject* object, RuntimeObject* receiver)
{
    QZ_ENTRY_FRAME();
    if (object) AsBox(object)->dataReceivers.RemoveHandler(receiver);
}

RuntimeObject* checkBoxGetBoundPart(RuntimeObject* object, stringStorage* name)
{
    return GetToggleBoundPart(CheckBoxActionClass(), object, name);
}

// The receiver belongs to one of the two state lists of the check box, which kCheckBoxLists
// locates.
void cbaAddActionNotificationReceiver(RuntimeObject* action, RuntimeObject* receiver)
{
    AddToggleActionReceiver(action, kCheckBoxLists, receiver);
}

void cbaRemoveActionNotificationReceiver(RuntimeObject* action, RuntimeObject* receiver)
{
    RemoveToggleActionReceiver(action, kCheckBoxLists, receiver);
}

void checkBoxActionDestructor(RuntimeObject* action)
{
    ReleaseToggleAction(action);
}

}  // extern "C"

// Defines the ten functions that QZ_CONTROL_FONT_PROPERTIES(checkBox) names in the property table
// below, so both macros need the same prefix.
QZ_CONTROL_FONT_ACCESSORS(checkBox, offsetof(CheckBoxControl, font), ApplyFontToBox)

// ---------------------------------------------------------------------------
// The class descriptions.

ObjectHookTemplate CheckBoxHooks[5] = {
    {0, "Action", nullptr, nullptr, nullptr, 0},
    {0, "MouseDown", "X As Integer, Y As Integer", "Boolean", nullptr, 0},
    {0, "MouseUp", "X As Integer, Y As Integer", "Boolean", nullptr, 0},
    {0, "GotFocus", nullptr, nullptr, nullptr, 0},
    {0, "LostFocus", nullptr, nullptr, nullptr, 0},
};

ObjectDefinition* CheckBoxActionClass()
{
    static ObjectDefinition definition;
    // QZ_ACCESSOR expands to two arguments, the function's address and its name as text, so this
    // call passes seven arguments and not five.
    return BuildToggleActionClass(definition, "Sys$CheckBoxAction", QZ_ACCESSOR(cbaAddActionNotificationReceiver),
                                  QZ_ACCESSOR(cbaRemoveActionNotificationReceiver), checkBoxActionDestructor);
}

ObjectDefinition* CheckBoxClass()
{
    static ObjectDefinition definition;
    // The class name is set at the very end, so a name that is not empty means that the whole
    // definition has been filled.
    if (!definition.className.IsEmpty()) return &definition;
    // Ten entries: three written out, five from the font macro and two for data. Value and State
    // share their accessors and are one property under two names. DataField carries an offset
    // because its getter is the general stringGetter; the other accessors know their own field.
    static ObjectInstanceTemplate properties[10] = {
        {0, "Caption", &stringType, QZ_ACCESSOR(checkBoxTitleGetter), QZ_ACCESSOR(checkBoxTitleSetter), 0, 0},
        {0, "Value", &booleanType, QZ_ACCESSOR(checkBoxValueGetter), QZ_ACCESSOR(checkBoxValueSetter), 0, 0},
        {0, "State", &booleanType, QZ_ACCESSOR(checkBoxValueGetter), QZ_ACCESSOR(checkBoxValueSetter), 0, 0},
        QZ_CONTROL_FONT_PROPERTIES(checkBox),
        {0, "DataSource", &stringType, QZ_ACCESSOR(CheckBoxDataSourceGetter), QZ_ACCESSOR(CheckBoxDataSourceSetter),
         0, 0},
        {0, "DataField", &stringType, QZ_ACCESSOR(stringGetter), QZ_ACCESSOR(CheckBoxDataFieldSetter),
         offsetof(CheckBoxControl, dataField), 0},
    };
    static ObjectParameterTemplate valueParameters[1] = {
        {"value", &booleanType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    static ObjectParameterTemplate receiverParameters[1] = {
        {"receiver", nullptr, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    // The type comes from another class builder, so the table starts with null and gets it here,
    // before the two methods that share this parameter are set up.
    receiverParameters[0].parameterType = DataNotificationReceiverClass();
    static ObjectParameterTemplate partParameters[1] = {
        {"v", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    static PropertyMethod methods[5];
    SetUpMethod(methods[0], "getBoolean", nullptr, 0, &booleanType, QZ_ACCESSOR(checkBoxGetBoolean));
    SetUpMethod(methods[1], "setBoolean", valueParameters, 1, nullptr, QZ_ACCESSOR(checkBoxSetBoolean));
    SetUpMethod(methods[2], "addDataNotificationReceiver", receiverParameters, 1, nullptr,
                QZ_ACCESSOR(checkBoxAddDataNotificationReceiver));
    SetUpMethod(methods[3], "removeDataNotificationReceiver", receiverParameters, 1, nullptr,
                QZ_ACCESSOR(checkBoxRemoveDataNotificationReceiver));
    SetUpMethod(methods[4], "getBoundPart", partParameters, 1, ObjectClass(), QZ_ACCESSOR(checkBoxGetBoundPart));

    definition.super = RectControlClass();
    definition.objectSize = sizeof(CheckBoxControl);
    definition.destructor = checkBoxDestructor;
    SetCreatePane(&definition, CheckBoxCreatePane);
    // The counts given here and below have to match the sizes of their tables.
    FillHooks(&definition, CheckBoxHooks, 5);
    definition.SetPropertyListHead(FillInstances(properties, 10));
    definition.methods = FillMethods(methods, 5);
    definition.staticRecords = 1;
    definition.addInterface(BooleanProviderClass());
    definition.addInterface(DataNotifierClass());
    definition.addInterface(BindingPartInterfaceClass());
    definition.className = string("CheckBox");
    return &definition;
}
