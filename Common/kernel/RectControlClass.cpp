// The RectControl class: a control with a rectangle, help texts, a cursor,
// mouse events, visibility and enablement that reach the controls inside
// it, and a parent among the controls of its window.
#include "Common/kernel/RectControl.h"

#include <new>

#include "Common/framework/FrameworkClasses.h"
#include "Common/framework/RuntimeView.h"
#include "Common/framework/SubPane.h"
#include "Common/graphics/GraphicsClasses.h"
#include "Common/graphics/GraphicsObject.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/RuntimeControl.h"
#include "Universal/FailedAssertion.h"

// Members implemented by other subsystems; declared only to take their
// addresses for the class's tables.
extern "C" {
void controlNewDragItem();
}

namespace {

// The file name that ControlAddMenuHandler passes with each runtime error it reports.
const char kControlFile[] = "../Common/runctl";

// The codes passed to SubPane::HandleAction, which takes a plain number, so the values here must
// stay what the pane expects.
enum PaneAction { kEnablePane = 5, kDisablePane = 6, kShowPane = 7, kHidePane = 8 };

// An unchecked cast that relies on the object header being the start of RuntimeControl. It must be
// given null or a real control: entries of a window's map go through IsControl first, and most
// callers test for null themselves.
RuntimeControl* AsControl(RuntimeObject* object)
{
    return reinterpret_cast<RuntimeControl*>(object);
}

// The conditional takes in the whole `&&`, so a nil object reads as 0 and a non-zero byte of
// whatever value as 1.
int32_t ByteGetter(RuntimeObject* object, uint8_t RuntimeControl::*field)
{
    return object && AsControl(object)->*field ? 1 : 0;
}

// The comparison with 0 comes before the narrowing to a byte: 256 is stored as 1, where a bare
// cast would store 0. A nil object is ignored.
void ByteSetter(RuntimeObject* object, uint8_t RuntimeControl::*field, int32_t value)
{
    if (object) AsControl(object)->*field = (uint8_t)(value != 0);
}

// What a change of Visible or Enabled does to the controls inside: a child
// whose own flag is off gets `off`, the others the action of the change.
struct StateChange {
    // Which of the child's own flags decides, mVisible or mEnabled.
    uint8_t RuntimeControl::*flag;
    // What a child with its flag on gets. When the change is itself a switching off, this equals
    // `off`, so both kinds of child get the same action.
    int action;
    int off;
};

// Tells only the child's pane and leaves the child's flag as it is, so the child's own setting
// outlives a change of its parent. When a parent is shown, a child with mVisible 1 gets 7
// (kShowPane) and one with mVisible 0 gets 8 (kHidePane), so showing the parent does not reveal a
// child the program had hidden.
void ApplyToChild(RuntimeControl* child, void* data)
{
    const StateChange* change = static_cast<const StateChange*>(data);
    if (child->mPane) child->mPane->HandleAction(child->*(change->flag) ? change->action : change->off);
}

// The common body of the Visible and Enabled setters. The flag is stored first, so it is kept even
// when the control has no pane yet. With a pane, the action goes to the control's own pane and
// then, if it has a view, to the controls inside through ApplyToChild. Setting the value it
// already has sends the actions again.
void SetPaneState(RuntimeObject* object, uint8_t RuntimeControl::*flag, int32_t value, int on, int off)
{
    if (!object) return;
    RuntimeControl* control = AsControl(object);
    control->*flag = (uint8_t)(value != 0);
    if (!control->mPane) return;
    StateChange change = {flag, value ? on : off, off};
    control->mPane->HandleAction(change.action);
    if (control->m_view) ForEachControlInside(control, control->mPane, ApplyToChild, &change);
}

// Shifts a child's stored rectangle by {horizontal, vertical}. Both edges of an axis move by the
// same distance, so the size is kept. It changes mBounds alone and does not touch the child's
// pane.
void MoveChildBounds(RuntimeControl* child, void* data)
{
    const int16_t* distance = static_cast<const int16_t*>(data);
    child->mBounds.left = (int16_t)(child->mBounds.left + distance[0]);
    child->mBounds.right = (int16_t)(child->mBounds.right + distance[0]);
    child->mBounds.top = (int16_t)(child->mBounds.top + distance[1]);
    child->mBounds.bottom = (int16_t)(child->mBounds.bottom + distance[1]);
}

// Lets ctlPosSetter skip the pane's move when the assignment changed no edge.
bool SameRect(const QZ::Rect& a, const QZ::Rect& b)
{
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// The help-text setters: the field, then the pane.
void SetHelpText(RuntimeObject* object, stringStorage* RuntimeControl::*field, stringStorage* text,
                 void (SubPane::*show)(const string&))
{
    if (!object) return;
    RuntimeControl* control = AsControl(object);
    // stringSetter finds the field by its byte offset in the object, the same kind of parameter
    // word the property table gives stringGetter, so the member pointer is turned into that offset
    // here.
    stringSetter(object, (int32_t)((char*)&(control->*field) - (char*)control), text);
    if (control->mPane) (control->mPane->*show)(string(text));
}

// The first Control of the window's map (map order) that `accept` takes.
RuntimeControl* FindInWindow(RuntimeControl* control, bool (*accept)(RuntimeControl* candidate, const void* data),
                             const void* data)
{
    StringMap<RuntimeObject*>* map = ControlWindowMap(control);
    if (!map) return nullptr;
    StringMapIterator<RuntimeObject*> it(map);
    RuntimeObject* entry = nullptr;
    while (it.Next(entry)) {
        // The map holds other objects than controls, so IsControl must come first: the cast for
        // `accept` is unchecked.
        if (IsControl(entry) && accept(AsControl(entry), data)) return AsControl(entry);
    }
    return nullptr;
}

// The test ControlParentGetter searches with: `pane` is the pane of the control whose parent is
// wanted. The cast drops the const that the shared `data` parameter added. Candidates without a
// pane are passed over.
bool HoldsPaneDirectly(RuntimeControl* candidate, const void* pane)
{
    return candidate->mPane && candidate->mPane->Contains((SubPane*)pane, false);
}

// The test ControlInitialParentSetter searches with: `name` points to a string object, not to the
// characters.
bool IsNamed(RuntimeControl* candidate, const void* name)
{
    return string(candidate->mName) == *static_cast<const string*>(name);
}

// The type goes straight to the pane and is not kept in the control, so a call made while there is
// no pane has no effect.
void AcceptTypeDrop(RuntimeObject* object, const string& type)
{
    if (object && AsControl(object)->mPane) AsControl(object)->mPane->acceptTypeDrop(type);
}

}  // namespace

extern "C" {

// Gives the control's own setting, not what is on the screen: a control inside a hidden parent
// still reads 1, since hiding the parent leaves its children's flags alone.
int32_t controlVisibleGetter(RuntimeObject* object, int32_t)
{
    return ByteGetter(object, &RuntimeControl::mVisible);
}

void ControlVisibleSetter(RuntimeObject* object, int32_t, int32_t visible)
{
    SetPaneState(object, &RuntimeControl::mVisible, visible, kShowPane, kHidePane);
}

// As with Visible, this is the control's own flag; disabling the parent does not change it.
int32_t controlEnabledGetter(RuntimeObject* object, int32_t)
{
    return ByteGetter(object, &RuntimeControl::mEnabled);
}

void controlEnabledSetter(RuntimeObject* object, int32_t, int32_t enabled)
{
    SetPaneState(object, &RuntimeControl::mEnabled, enabled, kEnablePane, kDisablePane);
}

int32_t controlAutoDeactivateGetter(RuntimeObject* object, int32_t)
{
    return ByteGetter(object, &RuntimeControl::mAutoDeactivate);
}

// The value is held twice, in the control for the getter and in the pane, so both are written
// here.
void controlAutoDeactivateSetter(RuntimeObject* object, int32_t, int32_t value)
{
    ByteSetter(object, &RuntimeControl::mAutoDeactivate, value);
    if (object && AsControl(object)->mPane) AsControl(object)->mPane->mAutoDeactivate = (uint8_t)(value != 0);
}

// Unlike its neighbours this reads the pane, for the control keeps no copy of its own here:
// without a pane the answer is 0.
int32_t controlActiveGetter(RuntimeObject* object, int32_t)
{
    if (!object || !AsControl(object)->mPane) return 0;
    return AsControl(object)->mPane->mActive ? 1 : 0;
}

int32_t controlLockLeftGetter(RuntimeObject* object, int32_t)
{
    return ByteGetter(object, &RuntimeControl::mLockLeft);
}

int32_t controlLockTopGetter(RuntimeObject* object, int32_t)
{
    return ByteGetter(object, &RuntimeControl::mLockTop);
}

int32_t controlLockRightGetter(RuntimeObject* object, int32_t)
{
    return ByteGetter(object, &RuntimeControl::mLockRight);
}

int32_t controlLockBottomGetter(RuntimeObject* object, int32_t)
{
    return ByteGetter(object, &RuntimeControl::mLockBottom);
}

// The window framework reads the locks when it resizes the window.
void controlLockLeftSetter(RuntimeObject* object, int32_t, int32_t value)
{
    // Only the flag changes, here and in the three setters that follow; the control's rectangle
    // stays as it is.
    ByteSetter(object, &RuntimeControl::mLockLeft, value);
}

void controlLockTopSetter(RuntimeObject* object, int32_t, int32_t value)
{
    ByteSetter(object, &RuntimeControl::mLockTop, value);
}

void controlLockRightSetter(RuntimeObject* object, int32_t, int32_t value)
{
    ByteSetter(object, &RuntimeControl::mLockRight, value);
}

void controlLockBottomSetter(RuntimeObject* object, int32_t, int32_t value)
{
    ByteSetter(object, &RuntimeControl::mLockBottom, value);
}

// The parameter word is ignored by this setter and the two after it: each names its field itself,
// while the getter in the property table depends on the offset given there.
void controlHelpTagSetter(RuntimeObject* object, int32_t, stringStorage* text)
{
    SetHelpText(object, &RuntimeControl::mHelpTag, text, &SubPane::SetHelpTag);
}

void controlBalloonHelpSetter(RuntimeObject* object, int32_t, stringStorage* text)
{
    SetHelpText(object, &RuntimeControl::mBalloonHelp, text, &SubPane::setBalloonHelp);
}

void controlDisabledBalloonHelpSetter(RuntimeObject* object, int32_t, stringStorage* text)
{
    SetHelpText(object, &RuntimeControl::mDisabledBalloonHelp, text, &SubPane::setDisabledBalloonHelp);
}

void controlMouseCursorSetter(RuntimeObject* object, int32_t, RuntimeObject* cursor)
{
    if (!object) return;
    RuntimeControl* control = AsControl(object);
    // The call needs the old cursor as well as the new one, so it must come before the field is
    // overwritten.
    RuntimeLockUnlockObjects(cursor, control->mMouseCursor);
    control->mMouseCursor = cursor;
    if (control->mPane)
        control->mPane->setMouseCursor(cursor ? reinterpret_cast<MouseCursorObject*>(cursor)->cursor : nullptr);
}

// Width and height are not stored but computed from the edges: left 10 and right 110 give a width
// of 100. A nil control or an unknown selector gives 0.
int32_t ctlPosGetter(RuntimeObject* object, int32_t selector)
{
    if (!object) return 0;
    const QZ::Rect& r = AsControl(object)->mBounds;
    switch (selector) {
    case kControlLeft: return r.left;
    case kControlTop: return r.top;
    case kControlWidth: return r.right - r.left;
    case kControlHeight: return r.bottom - r.top;
    }
    return 0;
}

// Changes one of the four values in the control's bounds, then moves the bounds of the controls
// inside, then the pane. Left and Top move the whole rectangle: with left 10 and right 110,
// setting Left to 30 gives a distance of 20 and a right edge of 130. Width and Height move only
// the right or bottom edge. The bounds are updated even when there is no pane.
void ctlPosSetter(RuntimeObject* object, int32_t selector, int32_t value)
{
    if (!object) return;
    RuntimeControl* control = AsControl(object);
    QZ::Rect& r = control->mBounds;
    // A copy, since `r` refers to the live bounds: the new edges are computed from it and the
    // final comparison needs it.
    const QZ::Rect old = r;
    // The edges are 16-bit: so is the value, before any arithmetic.
    const int16_t edge = (int16_t)value;
    // Horizontal and vertical distance, in the order MoveChildBounds reads them. Both stay 0 for a
    // change of size, so the controls inside are then left where they are.
    int16_t distance[2] = {0, 0};
    switch (selector) {
    case kControlLeft:
        distance[0] = (int16_t)(edge - old.left);
        r.left = edge;
        r.right = (int16_t)(old.right + distance[0]);
        break;
    case kControlTop:
        distance[1] = (int16_t)(edge - old.top);
        r.top = edge;
        r.bottom = (int16_t)(old.bottom + distance[1]);
        break;
    // A size the program gives owes the window's locking nothing.
    case kControlWidth:
        r.right = (int16_t)(old.left + edge);
        control->mLockedWidthOwed = 0;
        break;
    case kControlHeight:
        r.bottom = (int16_t)(old.top + edge);
        control->mLockedHeightOwed = 0;
        break;
    // An unknown selector leaves before the bounds or the pane are touched.
    default: return;
    }
    if ((distance[0] || distance[1]) && control->m_view)
        ForEachControlInside(control, control->mPane, MoveChildBounds, distance);
    if (control->mPane && !SameRect(old, r)) control->mPane->MovePane(r, true);
}

// No parent pointer is followed: the window's map is searched for the control whose pane holds
// this one's, so the cost grows with the number of controls in the window. Nil comes back when no
// control there holds it, or when this control has no pane or view.
RuntimeObject* ControlParentGetter(RuntimeObject* object, int32_t)
{
    if (!object) return nullptr;
    RuntimeControl* control = AsControl(object);
    if (!control->mPane || !control->m_view) return nullptr;
    RuntimeControl* parent = FindInWindow(control, HoldsPaneDirectly, control->mPane);
    if (!parent) return nullptr;
    // This takes the reference the caller is promised; the paths that return nil take none.
    RuntimeLockObject(&parent->header);
    return &parent->header;
}

// Moves the pane under the new parent's pane and then brings its state in line with that parent. A
// nil parent, or one without a pane, means the window itself. The control's own flags are never
// changed, only what its pane is told.
void ControlParentSetter(RuntimeObject* object, int32_t, RuntimeObject* newParent)
{
    if (!object || !AsControl(object)->mPane) return;
    RuntimeControl* control = AsControl(object);
    SubPane* pane = control->mPane;
    RuntimeControl* parent = newParent ? AsControl(newParent) : nullptr;
    if (parent && parent->mPane) {
        // The check comes before the move, so a parent in another window raises the exception with
        // the control still where it was.
        if (GetSubPaneWindow(parent->mPane) != GetSubPaneWindow(pane)) {
            RaiseExceptionClass(InvalidParentExceptionClass());
            return;
        }
        pane->ReassignParent(parent->mPane);
        // A control whose own flag is off needs no action. One whose flag is on follows the new
        // parent: an enabled control put into a disabled one gets kDisablePane while mEnabled
        // stays 1, so enabling the parent later enables it again through ApplyToChild.
        if (control->mEnabled) pane->HandleAction(parent->mEnabled ? kEnablePane : kDisablePane);
        if (control->mVisible) pane->HandleAction(parent->mVisible ? kShowPane : kHidePane);
        return;
    }
    SubPane* window = GetSubPaneWindow(pane);
    // Nothing to do when the pane already lies directly in the window. The second test keeps a
    // pane that is itself the window from being put inside itself.
    if (pane->GetParent() == window || window == pane) return;
    pane->ReassignParent(window);
    // Directly in the window no parent control holds the pane back, so the control's own flags
    // alone decide. This undoes a disabling or hiding that came from the former parent.
    if (control->mEnabled) pane->HandleAction(kEnablePane);
    if (control->mVisible) pane->HandleAction(kShowPane);
}

// Records the control of that name and moves no pane. When no control in the window has the name,
// the former mInitialParent stays.
void ControlInitialParentSetter(RuntimeObject* object, int32_t, stringStorage* name)
{
    if (!object || !name) return;
    RuntimeControl* control = AsControl(object);
    if (!control->m_view) return;
    const string wanted(name);
    if (RuntimeControl* parent = FindInWindow(control, IsNamed, &wanted)) control->mInitialParent = parent;
}

void RuntimeControlDrawInto(RuntimeObject* object, RuntimeObject* graphics, int32_t left, int32_t top)
{
    if (!object || !graphics) return;
    SubPane* pane = AsControl(object)->mPane;
    const RuntimeGraphics* target = reinterpret_cast<RuntimeGraphics*>(graphics);
    if (!pane || !target->mGraphics) return;
    // The position is in the Graphics object's coordinates.
    int offsetX = 0, offsetY = 0;
    // With an offset of (5, 8), a call for (10, 20) draws at (15, 28) in the underlying context.
    target->GetOffset(offsetX, offsetY);
    // A Paint handler run by the drawing may close the control.
    pane->Protect();
    pane->DrawIntoOffscreen(target->mGraphics, left + offsetX, top + offsetY);
    // Must be the last use of `pane`: once the protection ends, a pane closed during the drawing
    // may be gone.
    pane->UnprotectCausesDeath();
}

void RuntimeControlRefresh(RuntimeObject* object, int32_t eraseBackground)
{
    if (!object) return;
    RuntimeControl* control = AsControl(object);
    SubPane* pane = control->mPane;
    // Both the control's own flag and the pane's state are asked, since a control with mVisible 1
    // may have a pane that is not shown. In either case nothing is invalidated.
    if (!control->mVisible || !pane || !pane->IsShown()) return;
    pane->InvalidatePane((unsigned char)(eraseBackground != 0));
    pane->TriggerRefresh();
}

// x and y count from the control's top-left corner, and the pane wants edges in the coordinates of
// its own bounds: with the pane's left at 100, x 5 and width 20 give the edges 105 and 125.
void RuntimeControlRefreshRect(RuntimeObject* object, int32_t x, int32_t y, int32_t width, int32_t height,
                               int32_t eraseBackground)
{
    if (!object || !AsControl(object)->mPane) return;
    SubPane* pane = AsControl(object)->mPane;
    const int left = pane->mBounds.left + x;
    const int top = pane->mBounds.top + y;
    pane->InvalidatePaneRect(left, top, left + width, top + height, (unsigned char)(eraseBackground != 0));
    pane->TriggerRefresh();
}

void RuntimeSetFocus(RuntimeObject* object)
{
    if (object && AsControl(object)->mPane) AsControl(object)->mPane->SetFocus();
}

// Registers two type codes, so a drag that offers text under either one is accepted.
void controlAcceptTextDrop(RuntimeObject* object)
{
    AcceptTypeDrop(object, string("utxt"));
    AcceptTypeDrop(object, string("TEXT"));
}

void controlAcceptPictureDrop(RuntimeObject* object)
{
    AcceptTypeDrop(object, string("PICT"));
}

// File types go to the pane's acceptFileDrop, apart from the data types that AcceptTypeDrop passes
// on.
void controlAcceptFileDrop(RuntimeObject* object, stringStorage* type)
{
    if (object && AsControl(object)->mPane) AsControl(object)->mPane->acceptFileDrop(string(type));
}

void controlAcceptMacDataDrop(RuntimeObject* object, stringStorage* type)
{
    AcceptTypeDrop(object, string(type));
}

// Adds a handler under a menu name to the control's own map. A nil control or name is reported as
// a runtime error, while a nil handler is ignored without a report and creates no map.
void ControlAddMenuHandler(RuntimeObject* object, stringStorage* name, void* handler)
{
    if (!object) {
        DisplayRuntimeError(4, kControlFile, 1360, "self", nullptr);
        return;
    }
    if (!name) {
        DisplayRuntimeError(4, kControlFile, 1361, "name", nullptr);
        return;
    }
    if (!handler) return;
    RuntimeControl* control = AsControl(object);
    // The map is made at the first handler, so a control without handlers has a null
    // mMenuHandlers, which other readers of the field must allow for.
    if (!control->mMenuHandlers) {
        // With std::nothrow a failed allocation gives null, which is reported below, and no C++
        // exception passes through this extern "C" function.
        control->mMenuHandlers = new (std::nothrow) StringMap<void*>(256);
        if (!control->mMenuHandlers) {
            DisplayRuntimeError(4, kControlFile, 1366, "self->mMenuHandlers", nullptr);
            return;
        }
    }
    control->mMenuHandlers->AddEntry(string(name), handler);
}

// Sets no field of the control; it is the function behind the method "RectControl" in the class's
// table.
void RectControlDefaultConstructor(RuntimeObject*)
{
    QZ_ENTRY_FRAME();
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The class description.

ObjectHookTemplate ComponentHooks[4] = {
    {0, "MouseMove", "X As Integer, Y As Integer", nullptr, nullptr, 0},
    {0, "MouseEnter", nullptr, nullptr, nullptr, 0},
    {0, "MouseExit", nullptr, nullptr, nullptr, 0},
    {0, "DropObject", "obj As DragItem", nullptr, nullptr, 0},
};

// Expands to two values, the address and the name as text, and so fills two columns of a table row
// or two arguments of SetUpMethod. A row without an accessor must write nullptr twice in its
// place.
#define QZ_ACCESSOR(function) (void*)function, #function

// Builds the class description on the first call and returns the same one afterwards. The tables
// are static because the description keeps using them after the function returns. A className that
// is not empty marks the description as built, which is why it is set last.
ObjectDefinition* RectControlClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    // The number after the accessors is the parameter word they receive: a byte offset for
    // stringGetter and objGetter, a selector for ctlPosGetter and ctlPosSetter, and 0 where the
    // accessor ignores it. Active has no setter and InitialParent no getter.
    static ObjectInstanceTemplate properties[18] = {
        {0, "HelpTag", &stringType, QZ_ACCESSOR(stringGetter), QZ_ACCESSOR(controlHelpTagSetter),
         offsetof(RuntimeControl, mHelpTag), 0},
        {0, "BalloonHelp", &stringType, QZ_ACCESSOR(stringGetter), QZ_ACCESSOR(controlBalloonHelpSetter),
         offsetof(RuntimeControl, mBalloonHelp), 0},
        {0, "DisabledBalloonHelp", &stringType, QZ_ACCESSOR(stringGetter),
         QZ_ACCESSOR(controlDisabledBalloonHelpSetter), offsetof(RuntimeControl, mDisabledBalloonHelp), 0},
        {0x01, "MouseCursor", nullptr, QZ_ACCESSOR(objGetter), QZ_ACCESSOR(controlMouseCursorSetter),
         offsetof(RuntimeControl, mMouseCursor), 0},
        {0, "Visible", &booleanType, QZ_ACCESSOR(controlVisibleGetter), QZ_ACCESSOR(ControlVisibleSetter), 0, 0},
        {0, "Left", &integerType, QZ_ACCESSOR(ctlPosGetter), QZ_ACCESSOR(ctlPosSetter), kControlLeft, 0},
        {0, "Top", &integerType, QZ_ACCESSOR(ctlPosGetter), QZ_ACCESSOR(ctlPosSetter), kControlTop, 0},
        {0, "Width", &integerType, QZ_ACCESSOR(ctlPosGetter), QZ_ACCESSOR(ctlPosSetter), kControlWidth, 0},
        {0, "Height", &integerType, QZ_ACCESSOR(ctlPosGetter), QZ_ACCESSOR(ctlPosSetter), kControlHeight, 0},
        {0, "Enabled", &booleanType, QZ_ACCESSOR(controlEnabledGetter), QZ_ACCESSOR(controlEnabledSetter), 0, 0},
        {0, "Active", &booleanType, QZ_ACCESSOR(controlActiveGetter), nullptr, nullptr, 0, 0},
        {0, "AutoDeactivate", &booleanType, QZ_ACCESSOR(controlAutoDeactivateGetter),
         QZ_ACCESSOR(controlAutoDeactivateSetter), 0, 0},
        {0, "LockLeft", &booleanType, QZ_ACCESSOR(controlLockLeftGetter), QZ_ACCESSOR(controlLockLeftSetter), 0, 0},
        {0, "LockTop", &booleanType, QZ_ACCESSOR(controlLockTopGetter), QZ_ACCESSOR(controlLockTopSetter), 0, 0},
        {0, "LockRight", &booleanType, QZ_ACCESSOR(controlLockRightGetter), QZ_ACCESSOR(controlLockRightSetter), 0,
         0},
        {0, "LockBottom", &booleanType, QZ_ACCESSOR(controlLockBottomGetter), QZ_ACCESSOR(controlLockBottomSetter),
         0, 0},
        {0x01, "Parent", nullptr, QZ_ACCESSOR(ControlParentGetter), QZ_ACCESSOR(ControlParentSetter), 0, 0},
        {0x40, "InitialParent", &stringType, nullptr, nullptr, QZ_ACCESSOR(ControlInitialParentSetter), 0, 0},
    };
    // The types of MouseCursor and Parent come from function calls and are filled in by row
    // number. A row inserted above either one shifts it, and 3 and 16 must then change too.
    properties[3].type = MouseCursorClass();
    properties[16].type = ControlClass();

    static ObjectParameterTemplate drawIntoParameters[3] = {
        {"graphics", nullptr, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"left", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"top", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    drawIntoParameters[0].parameterType = GraphicsClass();
    static ObjectParameterTemplate refreshParameters[1] = {
        {"eraseBackground", &booleanType, 0, 1, {0, 0}, 1, {0, 0, 0, 0}},
    };
    // NewDragItem uses the first four rows as well, so a change to them changes both methods.
    static ObjectParameterTemplate refreshRectParameters[5] = {
        {"x", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"y", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"width", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"height", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"eraseBackground", &booleanType, 0, 1, {0, 0}, 1, {0, 0, 0, 0}},
    };
    static ObjectParameterTemplate typeParameters[1] = {
        {"type", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    static ObjectParameterTemplate menuHandlerParameters[2] = {
        {"name", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"handler", &externalPtrType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    static PropertyMethod methods[11];
    // Each parameter list must agree in order and count with its C function, not counting the
    // control, which comes first: DrawInto lists 3 parameters for a function of 4.
    SetUpMethod(methods[0], "DrawInto", drawIntoParameters, 3, nullptr, QZ_ACCESSOR(RuntimeControlDrawInto));
    SetUpMethod(methods[1], "Refresh", refreshParameters, 1, nullptr, QZ_ACCESSOR(RuntimeControlRefresh));
    SetUpMethod(methods[2], "RefreshRect", refreshRectParameters, 5, nullptr,
                QZ_ACCESSOR(RuntimeControlRefreshRect));
    SetUpMethod(methods[3], "SetFocus", nullptr, 0, nullptr, QZ_ACCESSOR(RuntimeSetFocus));
    SetUpMethod(methods[4], "AcceptTextDrop", nullptr, 0, nullptr, QZ_ACCESSOR(controlAcceptTextDrop));
    SetUpMethod(methods[5], "AcceptPictureDrop", nullptr, 0, nullptr, QZ_ACCESSOR(controlAcceptPictureDrop));
    SetUpMethod(methods[6], "AcceptFileDrop", typeParameters, 1, nullptr, QZ_ACCESSOR(controlAcceptFileDrop));
    SetUpMethod(methods[7], "AcceptMacDataDrop", typeParameters, 1, nullptr,
                QZ_ACCESSOR(controlAcceptMacDataDrop));
    // x, y, width and height, as RefreshRect's first four.
    SetUpMethod(methods[8], "NewDragItem", refreshRectParameters, 4, DragItemClass(),
                QZ_ACCESSOR(controlNewDragItem));
    SetUpMethod(methods[9], "_AddMenuHandler", menuHandlerParameters, 2, nullptr,
                QZ_ACCESSOR(ControlAddMenuHandler));
    SetUpMethod(methods[10], "RectControl", nullptr, 0, nullptr, QZ_ACCESSOR(RectControlDefaultConstructor));

    definition.super = ControlClass();
    definition.staticRecords = 1;
    definition.objectSize = sizeof(RuntimeControl);
    // The counts here and in the next two calls must match the array sizes: 18 properties, 11
    // methods and 4 events.
    definition.SetPropertyListHead(FillInstances(properties, 18));
    definition.methods = FillMethods(methods, 11);
    FillHooks(&definition, ComponentHooks, 4);
    // Set after everything else, for from here on the test at the top returns the description as
    // finished.
    definition.className = string("RectControl");
    return &definition;
}
