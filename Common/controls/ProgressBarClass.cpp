// The ProgressBar class: Value shown against Maximum (a moving bar while
// Maximum is below 1), and the mouse events its pane fires itself.
#include "Common/controls/CaptionAndFont.h"
#include "Common/controls/ControlClasses.h"
#include "Common/controls/ControlRouter.h"
#include "Common/controls/PaneMouseEvents.h"
#include "Common/controls/ProgressBarControl.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/RelocEntry.h"

// ProgressBar's mouse methods pick these entries by index, so their order is fixed. MouseDown
// alone declares a result, the Boolean that decides whether the pane holds the mouse.
ObjectHookTemplate ProgressBarHooks[3] = {
    {0, "MouseDown", "X As Integer, Y As Integer", "Boolean", nullptr, 0},
    {0, "MouseDrag", "X As Integer, Y As Integer", nullptr, nullptr, 0},
    {0, "MouseUp", "X As Integer, Y As Integer", nullptr, nullptr, 0},
};

namespace {

ProgressBarControl* AsBar(RuntimeObject* object)
{
    // Valid because the record begins with its RuntimeControl: one address serves as object,
    // control and bar. Nothing checks the class.
    return reinterpret_cast<ProgressBarControl*>(object);
}

ProgressBar* BarPane(RuntimeObject* object)
{
    // Null until ProgressBarCreatePane has run, so callers test the result. The object itself must
    // not be null.
    return static_cast<ProgressBar*>(AsBar(object)->control.mPane);
}

}  // namespace

ProgressBar::ProgressBar(SubPane* parent, int id, QZ::Rect bounds, int value, int maximum)
    : SubPane(parent, id, bounds, 0), mValue(value), mMaximum(maximum), mControl(nullptr)
{
}

bool ProgressBar::HandleClick(int x, int y, int)
{
    // The handler may destroy this pane, so after the call only the local result is read. A dead
    // pane answers True as well. The coordinates go in as received, without the subtraction the
    // drag and release make.
    const MouseDownResult result = FirePaneMouseDown(this, mControl, ProgressBarHooks[0], x, y);
    return result == kMouseDownPaneDied || result == kMouseDownTaken;
}

void ProgressBar::HandleMouseDrag(int x, int y)
{
    // Window to bar coordinates: with the bar at left 20, top 50, a drag at (35, 58) arrives as
    // (15, 8). Positions left of or above the bar come out negative.
    FirePaneMouseEvent(this, mControl, ProgressBarHooks[1], x - mBounds.left, y - mBounds.top);
}

void ProgressBar::HandleMouseUp(int x, int y)
{
    FirePaneMouseEvent(this, mControl, ProgressBarHooks[2], x - mBounds.left, y - mBounds.top);
}

extern "C" {

void ProgressBarCreatePane(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    ProgressBarControl* bar = AsBar(object);
    RuntimeControl& control = bar->control;
    // Value and Maximum set before the pane existed were kept in the record and reach it here.
    ProgressBar* pane = newProgressBar(static_cast<ContainerPane*>(control.mWindowPane), control.mTabPanelIndex,
                                       control.mBounds, bar->value, bar->maximum);
    control.mPane = pane;
    MoveIntoInitialParent(&control);
    // The constructor leaves this link null, so the pane has no control to fire for until this
    // line.
    pane->mControl = &control;
}

// The pane may outlive the control (it belongs to the window's tree): it
// fires nothing afterwards.
void ProgressBarDestructor(RuntimeObject* object)
{
    if (ProgressBar* pane = BarPane(object)) pane->mControl = nullptr;
}

int32_t progressValueGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    // Read from the record, not the pane, so the answer is the same before the pane exists.
    return object ? AsBar(object)->value : 0;
}

void progressValueSetter(RuntimeObject* object, int32_t, int32_t value)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    // Without a pane only the record changes. The value is stored as given, with no clamping to
    // Maximum.
    if (ProgressBar* pane = BarPane(object)) pane->SetValue(value);
    AsBar(object)->value = value;
}

int32_t progressMaximumGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    return object ? AsBar(object)->maximum : 0;
}

void progressMaximumSetter(RuntimeObject* object, int32_t, int32_t maximum)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    if (ProgressBar* pane = BarPane(object)) pane->SetMaximum(maximum);
    AsBar(object)->maximum = maximum;
}

}  // extern "C"

ObjectDefinition* ProgressBarClass()
{
    static ObjectDefinition definition;
    // The class name doubles as the "already built" mark, which is why it is assigned last.
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[2] = {
        {0, "Value", &integerType, QZ_ACCESSOR(progressValueGetter), QZ_ACCESSOR(progressValueSetter), 0, 0},
        {0, "Maximum", &integerType, QZ_ACCESSOR(progressMaximumGetter), QZ_ACCESSOR(progressMaximumSetter), 0, 0},
    };
    definition.super = RectControlClass();
    definition.objectSize = sizeof(ProgressBarControl);
    definition.destructor = ProgressBarDestructor;
    SetCreatePane(&definition, ProgressBarCreatePane);
    FillHooks(&definition, ProgressBarHooks, 3);
    definition.SetPropertyListHead(FillInstances(properties, 2));
    definition.staticRecords = 1;
    definition.className = string("ProgressBar");
    return &definition;
}
