// The GroupBox class: a captioned frame around other controls, with the
// mouse events its pane fires itself.
#include "Common/controls/CaptionAndFont.h"
#include "Common/controls/ControlClasses.h"
#include "Common/controls/ControlRouter.h"
#include "Common/controls/GroupBoxControl.h"
#include "Common/controls/PaneMouseEvents.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/FailedAssertion.h"

// The pane's methods pick their hook by position (0 down, 1 drag, 2 up), so the order here must
// match them.
ObjectHookTemplate GroupBoxHooks[3] = {
    {0, "MouseDown", "X As Integer, Y As Integer", "Boolean", nullptr, 0},
    {0, "MouseDrag", "X As Integer, Y As Integer", nullptr, nullptr, 0},
    {0, "MouseUp", "X As Integer, Y As Integer", nullptr, nullptr, 0},
};

namespace {

GroupBoxControl* AsGroup(RuntimeObject* object)
{
    return reinterpret_cast<GroupBoxControl*>(object);
}

// SetControlCaption is given this to pass a new caption on to the pane. The cast holds because
// GroupBoxCreatePane puts a GroupBox in mPane.
void ApplyGroupCaption(SubPane* pane, const string& caption)
{
    static_cast<GroupBox*>(pane)->setCaption(caption);
}

void ApplyFontToGroup(SubPane* pane, const FontStructure& font)
{
    static_cast<GroupBox*>(pane)->setFont(font);
}

}  // namespace

bool GroupBox::HandleClick(int x, int y, int)
{
    // The handler may destroy this pane, so the outcome is kept in a local and no member is read
    // after the call. A pane that died answers True, like a click the handler took.
    const MouseDownResult result = FirePaneMouseDown(this, mControl, GroupBoxHooks[0], x, y);
    return result == kMouseDownPaneDied || result == kMouseDownTaken;
}

void GroupBox::HandleMouseDrag(int x, int y)
{
    // The box's origin is taken off the point: with mBounds.left at 20, an x of 35 reaches the
    // handler as 15.
    FirePaneMouseEvent(this, mControl, GroupBoxHooks[1], x - mBounds.left, y - mBounds.top);
}

void GroupBox::HandleMouseUp(int x, int y)
{
    FirePaneMouseEvent(this, mControl, GroupBoxHooks[2], x - mBounds.left, y - mBounds.top);
}

extern "C" {

// The pane is stored in the control before it is moved into its parent, and it learns of its
// control after the move, so until then it has no control to fire events for. The caption and font
// come from what the object kept while it had no pane.
void GroupBoxCreatePane(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    GroupBoxControl* group = AsGroup(object);
    RuntimeControl& control = group->control;
    const FontStructure font = group->font.getFont();
    GroupBox* pane = newGroupBox(static_cast<ContainerPane*>(control.mWindowPane), control.mTabPanelIndex,
                                 control.mBounds, string(group->caption), font);
    control.mPane = pane;
    MoveIntoInitialParent(&control);
    pane->mControl = &control;
    pane->setFont(font);
    pane->mEnabled = control.mEnabled;
}

void GroupBoxDestructor(RuntimeObject* object)
{
    GroupBoxControl* group = AsGroup(object);
    // The pane may outlive the control: it fires nothing afterwards.
    if (group->control.mPane) static_cast<GroupBox*>(group->control.mPane)->mControl = nullptr;
    // The record owns one reference to its font name and one to its caption; the fields are
    // cleared so that neither can be released twice.
    stringStorage::RemoveReference(group->font.textFont);
    group->font.textFont = nullptr;
    stringStorage::RemoveReference(group->caption);
    group->caption = nullptr;
}

// A nil object is reported as a runtime error and reads as nil; otherwise the caption comes from
// the object, not from the pane.
stringStorage* groupCaptionGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    if (!object) {
        DisplayRuntimeError(4, "Common/GroupBox", 325, "ctl", nullptr);
        return nullptr;
    }
    return stringGetter(object, offsetof(GroupBoxControl, caption));
}

void groupCaptionSetter(RuntimeObject* object, int32_t, stringStorage* caption)
{
    QZ_ENTRY_FRAME();
    if (!object) {
        DisplayRuntimeError(4, "Common/GroupBox", 335, "ctl", nullptr);
        return;
    }
    // The offset tells the shared setter which field to replace, and ApplyGroupCaption is how the
    // change reaches the pane.
    SetControlCaption(object, offsetof(GroupBoxControl, caption), caption, ApplyGroupCaption);
}

}  // extern "C"

// Supplies the font getters and setters declared in GroupBoxControl.h; changes reach the pane
// through ApplyFontToGroup.
QZ_CONTROL_FONT_ACCESSORS(group, offsetof(GroupBoxControl, font), ApplyFontToGroup)

ObjectDefinition* GroupBoxClass()
{
    static ObjectDefinition definition;
    // The class name is filled in last and so marks the definition as complete: later calls return
    // the same record untouched.
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[6] = {
        {0, "Caption", &stringType, QZ_ACCESSOR(groupCaptionGetter), QZ_ACCESSOR(groupCaptionSetter), 0, 0},
        QZ_CONTROL_FONT_PROPERTIES(group),
    };
    definition.super = RectControlClass();
    definition.objectSize = sizeof(GroupBoxControl);
    definition.destructor = GroupBoxDestructor;
    SetCreatePane(&definition, GroupBoxCreatePane);
    FillHooks(&definition, GroupBoxHooks, 3);
    // The 6 properties are Caption and the five of the font: name, size, bold, italic and
    // underline.
    definition.SetPropertyListHead(FillInstances(properties, 6));
    definition.staticRecords = 1;
    definition.className = string("GroupBox");
    return &definition;
}
