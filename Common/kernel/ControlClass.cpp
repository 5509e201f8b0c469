// The Control class, base of every language control, and the _PaneChild
// interface of the objects that live in a window without being controls.
#include "Common/framework/FrameworkClasses.h"
#include "Common/framework/SubPane.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/RuntimeControl.h"

namespace {

// A plain cast without a check of class or null, so callers test the object first wherever it may
// be null.
RuntimeControl* AsControl(RuntimeObject* object)
{
    return reinterpret_cast<RuntimeControl*>(object);
}

// The Index property reads this same field, so a control outside any array reports
// kNotInControlArray until something assigns an index.
void ConstructControl(RuntimeObject* object)
{
    AsControl(object)->mIndex = kNotInControlArray;
}

void FinalizeControl(RuntimeObject* object)
{
    AsControl(object)->ReleaseData();
}

// The point starts at 0, 0 and stays there for a null object or a control without a pane, so
// callers cannot tell that case from a mouse at the origin. MouseX and MouseY each ask anew, so a
// pair read one after the other may come from two different positions.
QZ::Point MouseOf(RuntimeObject* object)
{
    QZ::Point point = {0, 0};
    if (object && AsControl(object)->mPane) AsControl(object)->mPane->GetMouse(&point);
    return point;
}

}  // namespace

extern "C" {

void NilCreatePane(RuntimeObject*)
{
    QZ_ENTRY_FRAME();
}

// The control is told first and even when it has no pane, because the property is read back from
// the control's own field and not from the pane. The unused argument is the property's parameter,
// which accessors receive ahead of the new value.
void ControlTabPanelIndexSetter(RuntimeObject* object, int32_t, int32_t index)
{
    if (!object) return;
    RuntimeControl* control = AsControl(object);
    control->SetTabPanelIndex(index);
    if (control->mPane) control->mPane->SetTabPanelIndex(index);
}

int32_t controlMouseXGetter(RuntimeObject* object, int32_t)
{
    return MouseOf(object).h;
}

int32_t controlMouseYGetter(RuntimeObject* object, int32_t)
{
    return MouseOf(object).v;
}

// The window is locked before it is handed out, so the caller gets a reference of its own besides
// the control's m_view.
RuntimeObject* controlWindowGetter(RuntimeObject* object, int32_t)
{
    if (!object) return nullptr;
    RuntimeObject* window = AsControl(object)->m_view;
    RuntimeLockObject(window);
    return window;
}

// Gives 0 without an object or a pane. The cast to 32 bits keeps the whole handle because pointers
// are four bytes wide here, as the CriticalSectionObject offsets also require.
int32_t controlMacControlHandleGetter(RuntimeObject* object, int32_t)
{
    if (!object || !AsControl(object)->mPane) return 0;
    return (int32_t)(intptr_t)AsControl(object)->mPane->getControlHandle();
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The class descriptions.

ObjectHookTemplate ControlHooks[3] = {
    {0, "CreatePane", nullptr, nullptr, nullptr, 0},
    {0, "Open", nullptr, nullptr, nullptr, 0},
    {0, "Close", nullptr, nullptr, nullptr, 0},
};

ObjectDefinition* ControlClass()
{
    static ObjectDefinition definition;
    // A non-empty class name marks the description as built, so later calls return the same record
    // at once.
    if (!definition.className.IsEmpty()) return &definition;
    // The generic getters and setters find their field by the offset in the parameter column. The
    // rows with a getter of their own pass 0 there, since those getters ignore it.
    static ObjectInstanceTemplate properties[7] = {
        {0x84, "Name", &stringType, (void*)stringGetter, "stringGetter", (void*)stringSetter, "stringSetter",
         offsetof(RuntimeControl, mName), 0},
        {0x84, "Index", &integerType, (void*)intGetter, "intGetter", (void*)intSetter, "intSetter",
         offsetof(RuntimeControl, mIndex), 0},
        {0x41, "TabPanelIndex", &integerType, (void*)intGetter, "intGetter", (void*)ControlTabPanelIndexSetter,
         "ControlTabPanelIndexSetter", offsetof(RuntimeControl, mTabPanelIndex), 0},
        {0x01, "MouseX", &integerType, (void*)controlMouseXGetter, "controlMouseXGetter", nullptr, nullptr, 0, 0},
        {0x01, "MouseY", &integerType, (void*)controlMouseYGetter, "controlMouseYGetter", nullptr, nullptr, 0, 0},
        {0x01, "Window", nullptr, (void*)controlWindowGetter, "controlWindowGetter", nullptr, nullptr, 0, 0},
        {0x01, "Handle", &integerType, (void*)controlMacControlHandleGetter, "controlMacControlHandleGetter",
         nullptr, nullptr, 0, 0},
    };
    // Row 5 is Window, whose type was left null in the table. This must happen before
    // FillInstances copies the types, and the subscript must move along if a row is inserted above
    // it.
    properties[5].type = WindowBaseClass();
    static PropertyMethod methods[1];
    SetUpMethod(methods[0], "Close", nullptr, 0, nullptr, (void*)ControlClose, "ControlClose");

    definition.staticRecords = 1;
    definition.objectSize = sizeof(RuntimeControl);
    definition.constructor = ConstructControl;
    definition.destructor = FinalizeControl;
    definition.SetPropertyListHead(FillInstances(properties, 7));
    definition.methods = FillMethods(methods, 1);
    // Writes the new records back into ControlHooks, through which the events are fired later. The
    // Close event is separate from the Close method above; they sit in different lists.
    FillHooks(&definition, ControlHooks, 3);
    // Comes last because the name is the built mark: a nested call made before this line would
    // find it empty and start building again.
    definition.className = string("Control");
    return &definition;
}

ObjectDefinition* PaneChildInterface()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectParameterTemplate setWindowParameters[1] = {
        {"owner", nullptr, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    // Filled in here because the table leaves the type null. The method template points at this
    // array, so it has to be static.
    setWindowParameters[0].parameterType = WindowBaseClass();
    static ObjectParameterTemplate setIndexParameters[1] = {
        {"index", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    // The order is part of the contract: an implementing class's interface
    // table has Window as its second entry.
    static PropertyMethod methods[4];
    // The four methods have neither function nor entry name: an interface only states their
    // signatures, and the implementing class supplies the code.
    SetUpMethod(methods[0], "_SetWindow", setWindowParameters, 1, nullptr, nullptr, nullptr);
    SetUpMethod(methods[1], "Window", nullptr, 0, WindowBaseClass(), nullptr, nullptr);
    SetUpMethod(methods[2], "_Index", nullptr, 0, &integerType, nullptr, nullptr);
    SetUpMethod(methods[3], "_SetIndex", setIndexParameters, 1, nullptr, nullptr, nullptr);
    definition.isInterface = 1;
    definition.staticRecords = 1;
    definition.objectSize = sizeof(RuntimeObject);
    definition.methods = FillMethods(methods, 4);
    definition.className = string("_PaneChild");
    return &definition;
}
