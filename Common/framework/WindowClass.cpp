// The language Window class: its instance record's accessors and methods,
// building the native window when an instance is made (Layout, placement,
// the native window with its controls, SetupBindings), the controls map
// (_AddControl, control arrays and clones), the implicit instance of each
// window class, and the class description.
#include <stdio.h>

#include "Common/Linux/GTKHelper.h"
#include "Common/framework/FrameworkClasses.h"
#include "Common/framework/MenuItemClass.h"
#include "Common/framework/MouseCursor.h"
#include "Common/framework/RuntimeView.h"
#include "Common/framework/RuntimeViewWindow.h"
#include "Common/framework/Screen.h"
#include "Common/framework/WindowClass.h"
#include "Common/graphics/Graphics.h"
#include "Common/graphics/GraphicsClasses.h"
#include "Common/graphics/GraphicsObject.h"
#include "Common/kernel/Application.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/CompiledCalls.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/Pending.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/RuntimeMain.h"
#include "Universal/FailedAssertion.h"

// Members implemented by parts not built yet; declared only to take their
// addresses for the class's tables.
extern "C" void formNewDragItem();
// The kernel's services behind the SetFocus method and the WindowPtr
// conversion: one focus entry serves controls and windows.
extern "C" void formSetFocus(RuntimeObject* object);
extern "C" void* WindowToWindowPtr(RuntimeObject* object);

namespace {

// Check hands this name to DisplayRuntimeError together with a number written out at the call.
// Those numbers are plain literals, so moving code about in this file does not change what gets
// reported.
const char kWindowFile[] = "../Common/ClassLib/RuntimeWindow";

// The cast relies on the object header standing at the start of RuntimeView, and `&view->header`
// is the same road back. Nothing is tested here: a caller rules out a null object before it reads
// a field through the result.
RuntimeView* AsView(RuntimeObject* object)
{
    return reinterpret_cast<RuntimeView*>(object);
}

// Null for a null object and also for a window object with no native window, so one test covers
// both. BuildWindow makes the native window after the Layout event, which is why property setters
// have to work on the bare record too.
RuntimeViewWindow* NativeOf(RuntimeObject* object)
{
    return object ? AsView(object)->nativeWindow : nullptr;
}

// Reports a failed condition and hands the condition back, so a guard can report and leave in one
// expression. Joined with ||, as in WindowMenuBarSetter, the first failing check ends the chain
// and the later ones are not evaluated.
bool Check(bool holds, long line, const char* condition, const char* message = nullptr)
{
    if (!holds) DisplayRuntimeError(4, kWindowFile, line, condition, message);
    return holds;
}

// The implicit instance of each window class, by class name.
StringMap<RuntimeView*>* sImplicitWindows;

string ClassNameOf(RuntimeObject* object)
{
    return string(object->objectClass->name);
}

// A Frame's native window type and default placement.
struct FrameKind {
    Window::WindowType type;
    int placement;
};

// The Frame value is the index into the table, so the rows must stay in the order of the FrameType
// constants in WindowBaseClass. Frame 1 (FrameTypeMovableModal) gives kMovableModalDialog with
// placement 2, the main screen; -1 or 11 gives kNoFrameType with placement 0.
FrameKind KindOfFrame(int32_t frame)
{
    static const FrameKind kinds[11] = {
        {Window::kDocumentWindow, 4}, {Window::kMovableModalDialog, 2}, {Window::kModalDialog, 2},
        {Window::kFloatingWindow, 0}, {Window::kPlainBox, 2},           {Window::kShadowedBox, 2},
        {Window::kRoundedWindow, 4},  {Window::kGlobalFloatingWindow, 0}, {Window::kSheetWindow, 0},
        {Window::kMetalWindow, 4},    {Window::kDrawerWindow, 0},
    };
    if (frame < 0 || frame > 10) return {Window::kNoFrameType, 0};
    return kinds[frame];
}

// Stores `value` in an object field, with one reference of its own.
void StoreObject(RuntimeObject*& field, RuntimeObject* value)
{
    // The new value is locked before the old one is released. When both are the same object and
    // the field holds its last reference, the other order would destroy it before it is stored
    // again.
    RuntimeLockObject(value);
    RuntimeUnlockObject(field);
    field = value;
}

// Clearing the field after the release keeps the string from being released a second time through
// it.
void ReleaseString(stringStorage*& field)
{
    stringStorage::RemoveReference(field);
    field = nullptr;
}

// Runs the handler the instance has for the event, or does nothing when it has none. `index` is a
// position in WindowBaseHooks, so the kWindow... indices and the rows of that table must keep the
// same order.
void FireViewEvent(RuntimeObject* view, int index)
{
    if (void* handler = FindObjectCode(view, WindowBaseHooks[index].hook)) CallEventHandler<void>(handler, view);
}

// The construct hook: builds the native window of a new instance.
void BuildWindow(RuntimeObject* object)
{
    RuntimeView* view = AsView(object);
    if (!sImplicitWindows) sImplicitWindows = new StringMap<RuntimeView*>(256);
    // The class name is the key of the implicit instance map, so the instances of one window class
    // compete for one entry.
    const string className = ClassNameOf(object);
    RuntimeView* implicit = nullptr;
    // The entry has to be there and still be null, which is the mark RuntimeGetImplicitWindow
    // leaves when it was asked for a class that has no instance. Asking for "Window1" stores null,
    // and the next Window1 built takes the place; a second one finds it filled and stays an
    // ordinary instance.
    if (sImplicitWindows->GetEntry(className, implicit) && !implicit) {
        // This reference belongs to the map. It keeps the implicit window alive until
        // RemoveFromImplicitWindowList gives it back.
        RuntimeLockObject(object);
        sImplicitWindows->AddEntry(className, view);
    }

    // Layout comes before the reads below because its handler may set Frame, Placement and the
    // bounds. Without a native window those setters just fill the record, and the window is then
    // built from what they left there.
    FireViewEvent(object, kWindowLayout);

    const FrameKind kind = KindOfFrame(view->frame);
    // A Placement of 0 leaves the choice to the frame. A document window (Frame 0) with Placement
    // 0 is staggered by the 4 in its table row, while the same window with Placement 2 goes to the
    // main screen.
    WindowPlacement(&view->bounds, view->placement ? view->placement : kind.placement, kind.type);
    // Both copies are taken after WindowPlacement has moved the bounds, so they start from where
    // the window really goes and not from the place the layout asked for.
    view->lockingBounds = view->bounds;
    view->savedBounds = view->bounds;
    // WindowAddControl and WindowAddMenuHandler make these maps themselves when they run first. A
    // map that is already there holds entries and must be kept.
    if (!view->controls) view->controls = new StringMap<RuntimeObject*>(256);
    if (!view->menuHandlers) view->menuHandlers = new StringMap<void*>(256);
    (new RuntimeViewWindow(view, kind.type))->Populate();
}

// The destroy hook.
void DestroyWindow(RuntimeObject* object)
{
    RuntimeView* view = AsView(object);
    RuntimeUnlockObject(view->graphics);
    view->graphics = nullptr;
    // A control that something else still holds outlives the window. Its m_view would then point
    // at a dead record, so it is set to null here.
    if (StringMap<RuntimeObject*>* controls = view->controls) {
        StringMapIterator<RuntimeObject*> it(controls);
        for (RuntimeObject* entry = nullptr; it.Next(entry);) {
            // The back pointer is cleared only where it names this window; a control whose m_view
            // points elsewhere keeps it.
            if (IsControl(entry) && reinterpret_cast<RuntimeControl*>(entry)->m_view == object)
                reinterpret_cast<RuntimeControl*>(entry)->m_view = nullptr;
        }
    }
    delete view->controls;
    view->controls = nullptr;
    delete view->menuHandlers;
    view->menuHandlers = nullptr;
    ReleaseString(view->title);
    RuntimeUnlockObject(view->backdrop);
    view->backdrop = nullptr;
    RuntimeUnlockObject(view->mouseCursor);
    view->mouseCursor = nullptr;
    ReleaseString(view->balloonHelp);
    ReleaseString(view->floaterProcess);
    // The bar is released only when the view holds a reference of its own, which
    // WindowMenuBarSetter records by setting ownMenuBar. Otherwise the pointer is just dropped.
    if (view->ownMenuBar) RuntimeUnlockObject(view->menuBar);
    view->menuBar = nullptr;
}

// The PaneChild interface's method of that name for the object, or none.
void* PaneChildMethod(RuntimeObject* object, const char* name)
{
    return interfaceMethodProc(object, PaneChildInterface(), string(name));
}

// Builds the map key of a control array element: IndexedKey("Button", 2) is "Button$2".
// WindowAddControl uses the same form to store an element and to look for a free index, so the two
// must not drift apart.
string IndexedKey(const string& name, long index)
{
    // The callers pass a 32-bit index of 0 or more. The longest result, "$2147483647", takes 12
    // bytes with its terminator, so 16 are enough.
    char digits[16];
    snprintf(digits, sizeof digits, "$%ld", index);
    return name + string(digits);
}

// The Controls of the map, each held, in map order: handlers that run
// while a caller walks them may change the map.
struct ControlSnapshot {
    explicit ControlSnapshot(StringMap<RuntimeObject*>* map)
    {
        if (!map) return;
        StringMapIterator<RuntimeObject*> it(map);
        for (RuntimeObject* entry = nullptr; it.Next(entry);) {
            // The map may also hold objects that are not controls, such as PaneChild objects added
            // by WindowAddControl. They are left out because the users of the snapshot read
            // RuntimeControl fields.
            if (!IsControl(entry)) continue;
            // The reference keeps the control's memory valid even when a handler closes it during
            // the walk. It does not keep the control in the window, so a caller that cares asks
            // again, as WindowDefaultConstructor does with IsInWindowMap.
            RuntimeLockObject(entry);
            controls.push_back(reinterpret_cast<RuntimeControl*>(entry));
        }
    }
    // Releases the references the constructor took, one for each entry. A control that was closed
    // during the walk may go away here.
    ~ControlSnapshot()
    {
        for (unsigned long i = 0; i < controls.count; ++i) RuntimeUnlockObject(&controls.items[i]->header);
    }
    // A copy would release the same references a second time in its destructor, so copying is
    // ruled out.
    ControlSnapshot(const ControlSnapshot&) = delete;
    ControlSnapshot& operator=(const ControlSnapshot&) = delete;
    SimpleVector<RuntimeControl*> controls;
};

// Finds a control by its position among the controls of the map, in map order. A negative index, a
// missing map or an index past the last control gives null.
RuntimeControl* NthControl(RuntimeView* view, int32_t index)
{
    if (!view->controls || index < 0) return nullptr;
    StringMapIterator<RuntimeObject*> it(view->controls);
    for (RuntimeObject* entry = nullptr; it.Next(entry);) {
        // The index counts down only on controls, because && skips the decrement for other
        // entries. With index 1 and the entries control A, a PaneChild, control B, A takes it from
        // 1 to 0, the PaneChild leaves it alone, and B matches.
        if (IsControl(entry) && index-- == 0) return reinterpret_cast<RuntimeControl*>(entry);
    }
    return nullptr;
}

}  // namespace

// The events of the Window class, in hook order; fired by their index.
ObjectHookTemplate WindowBaseHooks[24] = {
    {0, "Layout", nullptr, nullptr, nullptr, 0},
    {0, "CreateControls", nullptr, nullptr, nullptr, 0},
    {0, "SetupBindings", nullptr, nullptr, nullptr, 0},
    {0, "Open", nullptr, nullptr, nullptr, 0},
    {0, "Close", nullptr, nullptr, nullptr, 0},
    {0, "CancelClose", "appQuitting As Boolean", "Boolean", nullptr, 0},
    {0, "KeyDown", "Key As String", "Boolean", nullptr, 0},
    {0, "MouseMove", "X As Integer, Y As Integer", nullptr, nullptr, 0},
    {0, "MouseEnter", nullptr, nullptr, nullptr, 0},
    {0, "MouseExit", nullptr, nullptr, nullptr, 0},
    {0, "Paint", "g As Graphics", nullptr, nullptr, 0},
    {0, "MouseDown", "X As Integer, Y As Integer", "Boolean", nullptr, 0},
    {0, "MouseDrag", "X As Integer, Y As Integer", nullptr, nullptr, 0},
    {0, "MouseUp", "X As Integer, Y As Integer", nullptr, nullptr, 0},
    {0, "EnableMenuItems", nullptr, nullptr, nullptr, 0},
    {0, "Resized", nullptr, nullptr, nullptr, 0},
    {0, "Resizing", nullptr, nullptr, nullptr, 0},
    {0, "Moved", nullptr, nullptr, nullptr, 0},
    {0, "DropObject", "obj As DragItem", nullptr, nullptr, 0},
    {0, "Activate", nullptr, nullptr, nullptr, 0},
    {0, "Deactivate", nullptr, nullptr, nullptr, 0},
    {0, "Minimize", nullptr, nullptr, nullptr, 0},
    {0, "Maximize", nullptr, nullptr, nullptr, 0},
    {0, "Restore", nullptr, nullptr, nullptr, 0},
};

// Takes the view out of the implicit instance map and gives back the map's reference. A caller
// that goes on using the view needs a reference of its own, since this one may be the last.
void RemoveFromImplicitWindowList(RuntimeView* view)
{
    if (!sImplicitWindows || !view) return;
    const string className = ClassNameOf(&view->header);
    RuntimeView* implicit = nullptr;
    // Another instance of the same class may be the implicit one. Its entry has to stay, so the
    // view itself is compared and not just the class name.
    if (!sImplicitWindows->GetEntry(className, implicit) || implicit != view) return;
    // The whole entry goes, not just its value, so the class starts over: a later instance becomes
    // implicit only after RuntimeGetImplicitWindow has been asked for the name again. The entry is
    // removed before the unlock so that the map does not point at a window that may be gone.
    sImplicitWindows->DeleteEntry(className);
    RuntimeUnlockObject(&view->header);
}

// True means that the handler wants the window kept open. With no view or no CancelClose handler
// the answer is false, so nothing stands in the way of closing.
bool FireCancelCloseEvent(RuntimeObject* view, bool appQuitting)
{
    if (!Check(view != nullptr, 1907, "form")) return false;
    void* handler = FindObjectCode(view, WindowBaseHooks[kWindowCancelClose].hook);
    if (!handler) return false;
    return CallEventHandler<int32_t>(handler, view, (int32_t)(appQuitting ? 1 : 0)) != 0;
}

// Builds the control's pane through its class and then brings the pane to the state the record
// describes. WindowAddControl uses it for controls added after the window was built. A control
// whose class makes no pane is left as it is.
void CreateNewControlPane(RuntimeControl* control)
{
    if (!Check(control != nullptr, 1711, "n", "We weren't passed in a control, we got nil.")) return;
    // The control's class builds its pane (or none) in its CreatePane hook.
    RuntimeObject* object = &control->header;
    if (void* hook = FindObjectCode(object, ControlHooks[kControlCreatePane].hook))
        CallEventHandler<void>(hook, object);
    // The hook reports its result through mPane and returns nothing. The field is therefore read
    // after the call, and null means that the control has no pane.
    SubPane* pane = control->mPane;
    if (!pane) return;
    pane->SetTabPanelIndex(control->mTabPanelIndex);
    // Only the off states are sent: action 8 for a control that is not visible, action 6 for one
    // that is not enabled. A control with both flags set gets neither.
    if (!control->mVisible) pane->HandleAction(8);
    if (!control->mEnabled) pane->HandleAction(6);
    if (control->m_view) {
        // A pane inside another control's pane takes over that control's hidden or disabled state.
        // All the controls of the window are searched for those that contain it, from a snapshot
        // so that the map may change meanwhile.
        ControlSnapshot others(AsView(control->m_view)->controls);
        for (unsigned long i = 0; i < others.controls.count; ++i) {
            RuntimeControl* other = others.controls.items[i];
            if (other == control || !other->mPane || !other->mPane->Contains(pane, true)) continue;
            // The control's own flag is tested as well because a disabled control was already sent
            // action 6 above. An enabled button in a disabled group gets the action here, while
            // its mEnabled stays set; the visible state below works the same way.
            if (!other->mEnabled && control->mEnabled) pane->HandleAction(6);
            if (!other->mVisible && control->mVisible) pane->HandleAction(8);
        }
    }
    pane->setBalloonHelp(string(control->mBalloonHelp));
    pane->setDisabledBalloonHelp(string(control->mDisabledBalloonHelp));
    pane->SetHelpTag(string(control->mHelpTag));
    // The delegate goes on last, so the actions and help texts set above reach the pane before it
    // has this delegate.
    pane->addDelegate(new RuntimePaneDelegate(control));
}

extern "C" {

// ---------------------------------------------------------------------------
// Properties

int32_t WindowVisibleGetter(RuntimeObject* object, int32_t)
{
    if (!object) return 0;
    if (RuntimeViewWindow* window = NativeOf(object)) return window->IsVisible() ? 1 : 0;
    return AsView(object)->visible;
}

void WindowVisibleSetter(RuntimeObject* object, int32_t, int32_t visible)
{
    if (!object) return;
    // The flag is stored whether or not there is a native window, so a value set during layout is
    // not lost.
    AsView(object)->visible = visible ? 1 : 0;
    RuntimeViewWindow* window = NativeOf(object);
    if (!window) return;
    if (visible)
        window->ShowWindow();
    else
        window->HideWindow();
}

// One getter serves four properties. `which` is the parameter of the property's row in
// WindowBaseClass: 0 Left, 1 Top, 2 Width, 3 Height. The record keeps edges, so a size is a
// difference: left 100 and right 740 give a width of 640.
int32_t windowPosGetter(RuntimeObject* object, int32_t which)
{
    if (!object) return 0;
    const QZ::Rect& b = AsView(object)->bounds;
    switch (which) {
    case 0: return b.left;
    case 1: return b.top;
    case 2: return b.right - b.left;
    case 3: return b.bottom - b.top;
    default: return 0;
    }
}

void windowPosSetter(RuntimeObject* object, int32_t which, int32_t value)
{
    if (!object) return;
    RuntimeView* view = AsView(object);
    // A full-screen window ignores Left, Top, Width and Height. The bounds to return to were put
    // aside in savedBounds when it went full screen.
    if (view->fullScreen) return;
    QZ::Rect& b = view->bounds;
    RuntimeViewWindow* window = view->nativeWindow;
    switch (which) {
    // A move shifts both opposite edges, so the size stays. With left 100 and right 740, setting
    // Left to 150 offsets by 50 and gives 150 to 790. MoveWindow takes both coordinates, so the
    // one that did not change is passed along.
    case 0:
    case 1:
        if (which == 0)
            QZ::OffsetRect(&b, (short)(value - b.left), 0);
        else
            QZ::OffsetRect(&b, 0, (short)(value - b.top));
        if (window) window->MoveWindow(b.left, b.top, true);
        break;
    // A size change keeps the top-left corner and moves the far edge. With left 100, setting Width
    // to 300 puts right at 400. The record is updated before the native window is asked to follow.
    case 2:
    case 3:
        if (which == 2)
            b.right = (int16_t)(b.left + value);
        else
            b.bottom = (int16_t)(b.top + value);
        if (window) window->SizeWindow(b.right - b.left, b.bottom - b.top, true);
        break;
    default: break;
    }
}

int32_t windowPlacementGetter(RuntimeObject* object, int32_t)
{
    return object ? AsView(object)->placement : 0;
}

// Stored only. BuildWindow reads the value after Layout, and setting it on a window that is
// already built does not move it from here.
void windowPlacementSetter(RuntimeObject* object, int32_t, int32_t value)
{
    if (object) AsView(object)->placement = value;
}

stringStorage* windowTitleGetter(RuntimeObject* object, int32_t)
{
    if (!object) return nullptr;
    // The added reference belongs to the caller; the record keeps its own.
    stringStorage::AddReference(AsView(object)->title);
    return AsView(object)->title;
}

void windowTitleSetter(RuntimeObject* object, int32_t, stringStorage* title)
{
    if (!Check(object != nullptr, 927, "view", "Trying to set the window's title, but there was no window")) return;
    RuntimeView* view = AsView(object);
    // The new title gets its reference before the old one loses its own, so assigning a window its
    // present title does not free the string in between.
    stringStorage::AddReference(title);
    stringStorage::RemoveReference(view->title);
    view->title = title;
    if (view->nativeWindow) view->nativeWindow->SetTitle(string(title));
}

int32_t windowFullScreenGetter(RuntimeObject* object, int32_t)
{
    return object ? AsView(object)->fullScreen : 0;
}

void windowFullScreenSetter(RuntimeObject* object, int32_t, int32_t value)
{
    if (!Check(object != nullptr, 1130, "view")) return;
    RuntimeView* view = AsView(object);
    const uint8_t full = value ? 1 : 0;
    RuntimeViewWindow* window = view->nativeWindow;
    // With no native window there is nothing to move or size. The wish is kept in
    // fullScreenPending as well as in fullScreen, and the getter answers with it from now on.
    if (!window) {
        view->fullScreenPending = full;
        view->fullScreen = full;
        return;
    }
    // Setting the same value again must do nothing. A second True would otherwise put the
    // full-screen bounds into savedBounds, and the place to go back to would be lost.
    if (full == view->fullScreen) return;
    view->fullScreen = full;
    if (full) {
        // The bounds are saved before the window is moved and sized, because they are what False
        // goes back to.
        view->savedBounds = view->bounds;
        QZ::Rect screen, available;
        // The whole screen rectangle is used and not the available area, on the screen that
        // GetBestScreenNumForRect picks for the window's present bounds.
        GetScreenRects(GetBestScreenNumForRect(view->bounds), &screen, &available);
        window->MoveWindow(screen.left, screen.top, true);
        window->SizeWindow(screen.right - screen.left, screen.bottom - screen.top, true);
    } else {
        const QZ::Rect& b = view->savedBounds;
        window->SizeWindow(b.right - b.left, b.bottom - b.top, true);
        window->MoveWindow(b.left, b.top, true);
    }
}

int32_t windowMenusVisibleGetter(RuntimeObject* object, int32_t)
{
    return object ? AsView(object)->menuBarVisible : 0;
}

void windowMenusVisibleSetter(RuntimeObject* object, int32_t, int32_t value)
{
    if (!object) return;
    RuntimeView* view = AsView(object);
    view->menuBarVisible = value ? 1 : 0;
    // The wish is stored for each window, but the bar is shown or hidden only when this window is
    // the current menu window of GTKHelper. For any other window this call changes just the
    // record.
    if (!view->nativeWindow || view->nativeWindow != GTKHelper::GetMenuWindow()) return;
    if (value)
        rmbShowMenuBar();
    else
        rmbHideMenuBar();
}

// Defines the getter and setter of a flag that lives in the record alone. A null object reads as 0
// and ignores the setter, any nonzero value is stored as 1, and a native window that already
// exists is not told.
#define QZ_VIEW_FLAG_ACCESSORS(getterName, setterName, field)            \
    int32_t getterName(RuntimeObject* object, int32_t)                   \
    {                                                                    \
        return object ? AsView(object)->field : 0;                       \
    }                                                                    \
    void setterName(RuntimeObject* object, int32_t, int32_t value)       \
    {                                                                    \
        if (object) AsView(object)->field = value ? 1 : 0;               \
    }

QZ_VIEW_FLAG_ACCESSORS(windowCloseBoxGetter, windowCloseBoxSetter, closeBox)
QZ_VIEW_FLAG_ACCESSORS(windowGrowIconGetter, windowGrowIconSetter, growIcon)
QZ_VIEW_FLAG_ACCESSORS(windowZoomIconGetter, windowZoomIconSetter, zoomIcon)

int32_t windowFrameGetter(RuntimeObject* object, int32_t)
{
    return object ? AsView(object)->frame : 0;
}

void windowFrameSetter(RuntimeObject* object, int32_t, int32_t value)
{
    if (object) AsView(object)->frame = value;
}

// Asks the native window once there is one, since from then on the setter no longer changes the
// record.
int32_t windowLiveResizeGetter(RuntimeObject* object, int32_t)
{
    if (!object) return 0;
    if (RuntimeViewWindow* window = NativeOf(object)) return window->GetLiveResize() ? 1 : 0;
    return AsView(object)->liveResize;
}

// The flag can be set only while there is no native window; afterwards the assignment is ignored
// without an error.
void windowLiveResizeSetter(RuntimeObject* object, int32_t, int32_t value)
{
    if (object && !NativeOf(object)) AsView(object)->liveResize = value ? 1 : 0;
}

RuntimeObject* windowBackdropGetter(RuntimeObject* object, int32_t)
{
    if (!object) return nullptr;
    RuntimeLockObject(AsView(object)->backdrop);
    return AsView(object)->backdrop;
}

void windowBackdropSetter(RuntimeObject* object, int32_t, RuntimeObject* picture)
{
    if (!object) return;
    RuntimeView* view = AsView(object);
    StoreObject(view->backdrop, picture);
    // The true argument asks for the background to be erased too, so that nothing of the previous
    // picture stays where the new one is smaller or null.
    if (view->nativeWindow) view->nativeWindow->InvalidatePane(true);
}

RuntimeObject* windowGraphicsGetter(RuntimeObject* object, int32_t)
{
    RuntimeViewWindow* window = NativeOf(object);
    if (!window) return nullptr;
    RuntimeView* view = AsView(object);
    // The graphics object is made on first use and kept, so each read of the property gives the
    // same object. The view holds one reference until DestroyWindow, and the lock below adds one
    // for the caller.
    if (!view->graphics) view->graphics = NewGraphicsObject(window->getGraphics());
    RuntimeLockObject(view->graphics);
    return view->graphics;
}

int32_t windowHasBackColorGetter(RuntimeObject* object, int32_t)
{
    return object ? AsView(object)->hasBackColor : 0;
}

// Switching the colour off leaves backColor in the record. Switching it on again brings back the
// last colour set, including one that was set in between.
void windowHasBackColorSetter(RuntimeObject* object, int32_t, int32_t value)
{
    if (!object) return;
    RuntimeView* view = AsView(object);
    view->hasBackColor = value ? 1 : 0;
    RuntimeViewWindow* window = view->nativeWindow;
    if (!window) return;
    if (value)
        window->SetBackgroundColour(view->backColor);
    else
        window->UnsetBackgroundColour();
}

int32_t windowBackColorGetter(RuntimeObject* object, int32_t)
{
    return object ? (int32_t)AsView(object)->backColor : 0;
}

void windowBackColorSetter(RuntimeObject* object, int32_t, int32_t colour)
{
    if (!object) return;
    RuntimeView* view = AsView(object);
    view->backColor = (uint32_t)colour;
    // While HasBackColor is off a new colour is only remembered; windowHasBackColorSetter passes
    // it on when the flag is set.
    if (view->hasBackColor && view->nativeWindow) view->nativeWindow->SetBackgroundColour(view->backColor);
}

void windowBalloonHelpSetter(RuntimeObject* object, int32_t, stringStorage* text)
{
    // Stored only: balloon help shows nothing on this platform.
    if (object) stringSetter(object, offsetof(RuntimeView, balloonHelp), text);
}

int32_t windowMinMaxWidthHeightGetter(RuntimeObject* object, int32_t which)
{
    if (!object || which < 0 || which > 3) return 0;
    // The four limits are read as an array that starts at minWidth. RuntimeView must therefore
    // keep minWidth, minHeight, maxWidth and maxHeight next to each other, in this order and of
    // one type, to match the parameters 0 to 3 in the property table.
    return (&AsView(object)->minWidth)[which];
}

void windowMinMaxWidthHeightSetter(RuntimeObject* object, int32_t which, int32_t value)
{
    // The range test protects the fields next to the four limits, because the store below indexes
    // from minWidth just as the getter does.
    if (!object || which < 0 || which > 3) return;
    RuntimeView* view = AsView(object);
    (&view->minWidth)[which] = (int16_t)value;
    // At once, not at the next configure: a size asked before that would
    // be held to the limits as they were.
    if (view->nativeWindow) view->nativeWindow->SizeLimitsChanged();
}

void formMouseCursorSetter(RuntimeObject* object, int32_t, RuntimeObject* cursor)
{
    if (!object) return;
    RuntimeView* view = AsView(object);
    // The record takes its reference first, so the cursor object stays alive while the native
    // window uses what CursorOfObject gives. A null cursor passes null on and takes the window's
    // own cursor away.
    StoreObject(view->mouseCursor, cursor);
    if (view->nativeWindow) view->nativeWindow->setMouseCursor(cursor ? CursorOfObject(cursor) : nullptr);
}

// Counts the entries that windowControl can return: its valid indices run from 0 to this count
// less one. Other objects in the map are not counted.
int32_t windowControlCountGetter(RuntimeObject* object, int32_t)
{
    if (!object || !AsView(object)->controls) return 0;
    int32_t count = 0;
    StringMapIterator<RuntimeObject*> it(AsView(object)->controls);
    for (RuntimeObject* entry = nullptr; it.Next(entry);) {
        if (IsControl(entry)) ++count;
    }
    return count;
}

int32_t windowMouseXGetter(RuntimeObject* object, int32_t)
{
    // The point starts at (0, 0), which is what MouseX and MouseY report for a window object
    // without a native window.
    QZ::Point point = {0, 0};
    if (RuntimeViewWindow* window = NativeOf(object)) window->GetMouse(&point);
    return point.h;
}

int32_t windowMouseYGetter(RuntimeObject* object, int32_t)
{
    QZ::Point point = {0, 0};
    if (RuntimeViewWindow* window = NativeOf(object)) window->GetMouse(&point);
    return point.v;
}

int32_t windowWindowPtrGetter(RuntimeObject*, int32_t)
{
    QZ_ENTRY_FRAME();
    return 0;
}

// A window has no system handle on this platform: WinHWND is 0.
int32_t windowHWNDGetter(RuntimeObject*, int32_t)
{
    QZ_ENTRY_FRAME();
    return 0;
}

// Compiled code also binds the same getter under this entry name.
int32_t getterWinHWND(RuntimeObject*, int32_t) __attribute__((alias("windowHWNDGetter")));

int32_t WindowHandleGetter(RuntimeObject* object, int32_t)
{
    RuntimeViewWindow* window = NativeOf(object);
    return window ? (int32_t)(intptr_t)window->mGtkWindow : 0;
}

RuntimeObject* WindowDockItemGetter(RuntimeObject*, int32_t)
{
    QZ_ENTRY_FRAME();
    return nullptr;
}

// After WindowMenuBarSetter has installed a copy, this returns the copy that belongs to the window
// and not the bar that was assigned. The caller gets a reference of its own.
RuntimeObject* WindowMenuBarGetter(RuntimeObject* object, int32_t)
{
    if (!object) return nullptr;
    RuntimeLockObject(AsView(object)->menuBar);
    return AsView(object)->menuBar;
}

// A window shows a copy of the bar it is given, so one bar can serve several windows. The record
// first takes the bar itself and changes to the copy once that is installed; with no native window
// it simply keeps the bar.
void WindowMenuBarSetter(RuntimeObject* object, int32_t, RuntimeObject* menuBar)
{
    if (!Check(object != nullptr, 831, "window") || !Check(menuBar != nullptr, 832, "newMenuBar") ||
        !Check(gApplicationObject != nullptr, 833, "gApplicationObject",
               "You don't have an application object and we're expecting one"))
        return;
    RuntimeView* view = AsView(object);
    RuntimeViewWindow* window = view->nativeWindow;
    // The window already shows that copy.
    if (window && IsMenuItem(menuBar) && IsMenuBarCopyOf(static_cast<RunMenuItem*>(menuBar), window)) return;
    // The copy shown so far leaves the window.
    if (window && view->menuBar != menuBar && IsMenuItem(view->menuBar))
        UninstallMenuBarCopy(static_cast<RunMenuItem*>(view->menuBar));
    // From here the record holds the bar that was passed in. That is the final state when there is
    // no native window, when the object is no menu item, or when installing the copy fails.
    StoreObject(view->menuBar, menuBar);
    view->ownMenuBar = 1;  // the view holds the reference it just took
    if (!window || !IsMenuItem(menuBar)) return;
    // Asked before the installation, because afterwards the window has a bar in either case and
    // the height correction below could not tell a first bar from a replaced one.
    const bool hadBar = GTKHelper::GetMenuBar(window) != nullptr;
    // The window shows a copy of its own, which follows the bar given.
    RunMenuItem* copy = InstallMenuBarCopy(static_cast<RunMenuItem*>(menuBar), window);
    if (!copy) return;
    // The reference StoreObject took on the given bar is returned, and the copy's creation
    // reference takes its place. The record holds exactly one reference before and after, so
    // ownMenuBar stays right.
    RuntimeUnlockObject(view->menuBar);
    view->menuBar = copy;  // with its creation reference
    // The content keeps its size below the new bar.
    if (!hadBar && gtk_widget_get_visible(GTK_WIDGET(window->mGtkWindow))) {
        // The window size includes the bar, so the window grows by 26 to leave the content its
        // height: 640 by 480 becomes 640 by 506. Replacing an existing bar skips this, or the
        // window would grow with each assignment.
        gint width = 0, height = 0;
        gtk_window_get_size(window->mGtkWindow, &width, &height);
        gtk_window_resize(window->mGtkWindow, width, height + 26);
    }
    window->mHasMenuBar = 1;
}

// ---------------------------------------------------------------------------
// Methods

void RuntimeShowWindow(RuntimeObject* object)
{
    if (!object) return;
    AsView(object)->visible = 1;
    if (RuntimeViewWindow* window = NativeOf(object)) {
        window->ShowWindow();
        // ShowWindow alone leaves the window to the next yield of the main loop. SelectWindow puts
        // it on screen now, so the code after Show finds it there.
        window->SelectWindow();
    }
}

void RuntimeHideWindow(RuntimeObject* object)
{
    if (!object) return;
    AsView(object)->visible = 0;
    if (RuntimeViewWindow* window = NativeOf(object)) window->HideWindow();
}

void RuntimeCloseWindow(RuntimeObject* object)
{
    if (RuntimeViewWindow* window = NativeOf(object)) window->Close();
}

void RuntimeShowWithinWindow(RuntimeObject* object, RuntimeObject* parent, int32_t facing)
{
    (void)facing;  // sheets and drawers open as ordinary windows here
    // The window is shown first and tied to its parent afterwards. A null object or one without a
    // native window does nothing in either step.
    RuntimeShowWindow(object);
    if (RuntimeViewWindow* window = NativeOf(object)) {
        RuntimeViewWindow* parentWindow = NativeOf(parent);
        // Both sides need a GtkWindow. Without a usable parent the window still opens, just not
        // attached to one.
        if (parentWindow && parentWindow->mGtkWindow && window->mGtkWindow)
            gtk_window_set_transient_for(window->mGtkWindow, parentWindow->mGtkWindow);
        window->SelectWindow();
    }
}

void RuntimeShowModalWithinWindow(RuntimeObject* object, RuntimeObject* parent)
{
    // The -1 is the value of ShowWithinDefault. ShowModalWithin has no facing parameter of its
    // own.
    RuntimeShowWithinWindow(object, parent, -1);
    // The native window is looked up after showing, so no modal loop starts when there is none by
    // then. DoModal returns once the window is no longer visible or the application ends, and the
    // calling code waits until that happens.
    if (RuntimeViewWindow* window = NativeOf(object)) window->DoModal();
}

void RuntimeShowModal(RuntimeObject* object)
{
    RuntimeShowWindow(object);
    if (RuntimeViewWindow* window = NativeOf(object)) window->DoModal();
}

void formRefresh(RuntimeObject* object, int32_t eraseBackground)
{
    if (RuntimeViewWindow* window = NativeOf(object)) {
        window->InvalidatePane(eraseBackground != 0);
        window->TriggerRefresh();
    }
}

void formRefreshRect(RuntimeObject* object, int32_t x, int32_t y, int32_t width, int32_t height,
                     int32_t eraseBackground)
{
    if (RuntimeViewWindow* window = NativeOf(object)) {
        // The pane wants edges where the language gives a size: x 10 with width 100 becomes left
        // 10, right 110.
        window->InvalidatePaneRect(x, y, x + width, y + height, eraseBackground != 0);
        window->TriggerRefresh();
    }
}

void formAcceptTextDrop(RuntimeObject* object)
{
    if (RuntimeViewWindow* window = NativeOf(object)) {
        // Text is registered under both type names, so a drag that offers either one is accepted.
        window->acceptTypeDrop(string("utxt"));
        window->acceptTypeDrop(string("TEXT"));
    }
}

void formAcceptPictureDrop(RuntimeObject* object)
{
    if (RuntimeViewWindow* window = NativeOf(object)) window->acceptTypeDrop(string("PICT"));
}

void formAcceptFileDrop(RuntimeObject* object, stringStorage* type)
{
    if (RuntimeViewWindow* window = NativeOf(object)) window->acceptFileDrop(string(type));
}

void formAcceptMacDataDrop(RuntimeObject* object, stringStorage* type)
{
    if (RuntimeViewWindow* window = NativeOf(object)) window->acceptTypeDrop(string(type));
}

RuntimeObject* windowControl(RuntimeObject* object, int32_t index)
{
    RuntimeControl* control = object ? NthControl(AsView(object), index) : nullptr;
    // A null window, a negative index and an index past the last control all end here and raise
    // the same exception; the null result goes with it.
    if (!control) {
        RaiseOutOfBoundsException();
        return nullptr;
    }
    RuntimeLockObject(&control->header);
    return &control->header;
}


void formDrawInto(RuntimeObject* object, RuntimeObject* graphics, int32_t x, int32_t y, int32_t)
{
    RuntimeViewWindow* window = NativeOf(object);
    Graphics* g = graphics ? reinterpret_cast<RuntimeGraphics*>(graphics)->mGraphics : nullptr;
    if (!window || !g) return;
    // The caller goes on drawing with this graphics object, so its origin is remembered and put
    // back after the window has drawn.
    const int32_t h = g->mOriginH, v = g->mOriginV;
    // Shifts the origin for the length of the drawing. With the origin at (0, 0), x 20 and y 10 it
    // becomes (-20, -10), and (0, 0) again at the end. Subtracting from the present origin keeps
    // an offset the caller had already set.
    g->SetOrigin(h - x, v - y);
    window->DrawIntoOffscreen(g);
    g->SetOrigin(h, v);
}

void WindowForceUpdateFrontBuffer(RuntimeObject*)
{
    QZ_ENTRY_FRAME();
}

// Enters an object in the window's map under its name. During layout the object brings its own
// index and its pane is made elsewhere. Once controlsCreated is set, an addition counts as a
// clone: it gets a free index and, if it is a control and the native window exists, its pane and
// its Open event here.
void WindowAddControl(RuntimeObject* object, stringStorage* nameStorage, RuntimeObject* child)
{
    if (!Check(object != nullptr, 429, "self") || !child) return;
    RuntimeView* view = AsView(object);
    if (!view->controls) view->controls = new StringMap<RuntimeObject*>(256);
    const string name(nameStorage);
    const bool isControl = IsControl(child);
    RuntimeControl* control = isControl ? reinterpret_cast<RuntimeControl*>(child) : nullptr;
    const bool clone = view->controlsCreated != 0;

    int32_t index = kNotInControlArray;
    if (clone) {
        // The search takes the lowest free index. With "Button$0" and "Button$1" in the map the
        // clone becomes 2; if "Button$0" has been removed, it becomes 0. A plain "Button" without
        // an index does not count.
        index = 0;
        while (view->controls->HasEntry(IndexedKey(name, index))) ++index;
        if (control) {
            // The object has to know the index it is stored under, so it is written back: directly
            // for a control, through _SetIndex for a PaneChild.
            control->mIndex = index;
        } else if (void* setIndex = PaneChildMethod(child, "_SetIndex")) {
            CallEventHandler<void>(setIndex, child, index);
        }
    } else if (control) {
        // During layout the index comes from the object. One that is neither a control nor able to
        // answer _Index stays at kNotInControlArray and is stored under its plain name.
        index = control->mIndex;
    } else if (void* getIndex = PaneChildMethod(child, "_Index")) {
        index = CallEventHandler<int32_t>(getIndex, child);
    }

    if (control) {
        control->m_view = object;
        // This may be null here, because objects can be added before the native window exists.
        control->mWindowPane = view->nativeWindow;
        // A control that already has a name keeps it; the map key is built from the name passed in
        // all the same.
        if (!control->mName) control->mName = name.ExtractStringStorage();
    }

    const string key = index >= 0 ? IndexedKey(name, index) : name;
    // The map's reference is taken before a previous entry is released. Adding the same object
    // under the same key again would otherwise let it be destroyed in between.
    RuntimeLockObject(child);
    RuntimeObject* previous = nullptr;
    // A key holds one object. A later object with the same name and index pushes out the earlier
    // one, which loses the map's reference.
    if (view->controls->GetEntry(key, previous)) {
        view->controls->DeleteEntry(key);
        RuntimeUnlockObject(previous);
    }
    view->controls->AddEntry(key, child);

    if (clone && control && view->nativeWindow) {
        RuntimeLockObject(child);  // the handlers below may close it
        // The flag is up just while the CreatePane hook and the pane set-up run. It is down again
        // before the Open handler, which may itself add controls.
        gCloningControl = 1;
        CreateNewControlPane(control);
        gCloningControl = 0;
        if (SubPane* pane = control->mPane) {
            // A clone is made at the place of the control it was cloned
            // from, so it may have landed inside that control's pane: it
            // belongs beside it.
            SubPane* parent = pane->GetParent();
            ControlSnapshot others(view->controls);
            for (unsigned long i = 0; i < others.controls.count; ++i) {
                RuntimeControl* other = others.controls.items[i];
                // Looks for the control whose pane the clone landed in. The test for a null parent
                // matters because controls without a pane have a null mPane too and would match
                // it.
                if (other == control || other->mPane != parent || !parent) continue;
                // Only a parent of the clone's own class is taken for its original. A button that
                // landed inside a button is moved out, while a button inside a group box of
                // another class belongs there and stays.
                if (other->header.objectClass != control->header.objectClass) continue;
                // The clone moves one level up, beside its original. If the original's pane has no
                // parent, the clone stays where it is.
                if (SubPane* outer = parent->GetParent()) {
                    parent->RemoveChild(pane);
                    outer->AddChild(pane);
                }
                break;
            }
            // Whether the tab is visible depends on the parent the pane ends up with, so this
            // follows the move above.
            if (SubPane* newParent = pane->GetParent()) pane->SetTabPanelVisible(newParent->mTabVisible);
        }
        // Open fires once the pane is built, placed and has its tab state, so the handler finds a
        // finished control.
        if (void* open = FindObjectCode(child, ControlHooks[kControlOpen].hook)) CallEventHandler<void>(open, child);
        // mPane is read again because the Open handler may have closed the control. The extra
        // reference keeps the record itself valid for this test.
        if (control->mPane) control->mPane->InvalidatePane(true);
        RuntimeUnlockObject(child);
    }
    // The native window is read from the record again, since the handlers above may have closed
    // it.
    if (RuntimeViewWindow* window = view->nativeWindow) window->Refresh();
}

void WindowAddMenuHandler(RuntimeObject* object, stringStorage* name, void* handler)
{
    if (!Check(object != nullptr, 582, "self") || !Check(name != nullptr, 583, "name")) return;
    RuntimeView* view = AsView(object);
    // The map may still be missing when a handler is added during Layout, because BuildWindow
    // makes it after that event.
    if (!view->menuHandlers) view->menuHandlers = new StringMap<void*>(256);
    view->menuHandlers->AddEntry(string(name), handler);
}

// Makes an object for the window's layout and tells it where it belongs, according to its kind. It
// does not enter the object in the map; WindowAddControl does that. The new object's creation
// reference goes to the caller, and null means that none could be made.
RuntimeObject* WindowAllocateObject(RuntimeObject* object, RuntimeClass* objectClass)
{
    RuntimeObject* child = RuntimeNewObject(objectClass);
    if (!child) return nullptr;
    if (IsControl(child)) {
        RuntimeControl* control = reinterpret_cast<RuntimeControl*>(child);
        // The control learns its window right away, so it can reach it before WindowAddControl
        // gives it a name and a place in the map.
        control->m_view = object;
        control->mWindowFrameworkFlags[0] = 1;  // made as part of a window's layout
        return child;
    }
    if (RuntimeObjectIsa(child, LookupObjectDefinition(PaneChildInterface()))) {
        void* setWindow = PaneChildMethod(child, "_SetWindow");
        void* setIndex = PaneChildMethod(child, "_SetIndex");
        // A PaneChild class that lacks one of the two methods is reported and that call is left
        // out; the object is still returned.
        if (Check(setWindow != nullptr, 634, "fp")) CallEventHandler<void>(setWindow, child, object);
        if (Check(setIndex != nullptr, 645, "fp2")) CallEventHandler<void>(setIndex, child, kNotInControlArray);
    }
    // Tested apart from PaneChild and not as an alternative to it, because a class may implement
    // both interfaces. The installer gets the bar the record holds at this moment.
    if (RuntimeObjectIsa(child, LookupObjectDefinition(MenubarInstallerInterface()))) {
        void* install = interfaceMethodProc(child, MenubarInstallerInterface(), string("_Install"));
        if (Check(install != nullptr, 651, "fp")) CallEventHandler<void>(install, child, AsView(object)->menuBar);
    }
    return child;
}

// Fires the Open events: first those of the controls, in map order, then the window's own, so the
// window's handler can count on its controls being open.
void WindowDefaultConstructor(RuntimeObject* object)
{
    if (!object) return;
    RuntimeView* view = AsView(object);
    // Handlers may close the window, and with it empty the map.
    RuntimeLockObject(object);
    {
        // The inner block ends the snapshot before the window's Open event. Controls closed by a
        // handler are let go there and not held through that event as well.
        ControlSnapshot controls(view->controls);
        for (unsigned long i = 0; i < controls.controls.count; ++i) {
            // A control that an earlier handler closed is left out.
            if (!IsInWindowMap(controls.controls.items[i])) continue;
            RuntimeObject* control = &controls.controls.items[i]->header;
            if (void* open = FindObjectCode(control, ControlHooks[kControlOpen].hook))
                CallEventHandler<void>(open, control);
        }
    }
    // Fired even when a control's handler has closed the window; the lock above keeps the record
    // valid for it.
    FireViewEvent(object, kWindowOpen);
    RuntimeUnlockObject(object);
}

// Finds the implicit instance of a window class. The first request returns null but leaves a null
// entry, which BuildWindow fills with the next instance of that class; requests after that return
// the instance. An instance built before anyone asked is not taken up.
RuntimeObject* RuntimeGetImplicitWindow(stringStorage* className)
{
    if (!sImplicitWindows) sImplicitWindows = new StringMap<RuntimeView*>(256);
    const string name(className);
    RuntimeView* view = nullptr;
    if (!sImplicitWindows->GetEntry(name, view)) {
        sImplicitWindows->AddEntry(name, nullptr);
        return nullptr;
    }
    // The name has been asked for but no instance has been built since, so the entry is still the
    // null placeholder.
    if (!view) return nullptr;
    // This reference is the caller's and comes on top of the one the map holds.
    RuntimeLockObject(&view->header);
    return &view->header;
}

}  // extern "C"

void WindowSetFocus(RuntimeObject* view)
{
    if (RuntimeViewWindow* window = NativeOf(view)) window->SetFocus();
}

// ---------------------------------------------------------------------------
// The class description.

ObjectDefinition* WindowBaseClass()
{
    static ObjectDefinition definition;
    // Control names Window as the type of its Window property: while this
    // description is being built, its address is all that is needed.
    static bool building;
    // A class name that is set marks the description as complete, and `building` catches the calls
    // that come back here through the classes below. In both cases the same static address is
    // returned, so a pointer taken early stays right.
    if (!definition.className.IsEmpty() || building) return &definition;
    building = true;
    // The classes its members name come first.
    PictureClass();
    GraphicsClass();
    MouseCursorClass();
    DockItemClass();
    MenuBarClass();
    DragItemClass();
    ControlClass();

// The accessor is written both as a pointer and, through #getter and #setter, as its name, so the
// two cannot differ. The parameter reaches the accessor as its second argument and lets one
// function serve several rows; elsewhere it is a field offset.
#define QZ_WINDOW_PROPERTY(name, type, getter, setter, parameter)                                            \
    {0, name, type, (void*)getter, #getter, (void*)setter, #setter, parameter, 0}
#define QZ_WINDOW_READONLY(name, type, getter)                                                               \
    {0, name, type, (void*)getter, #getter, nullptr, nullptr, 0, 0}
    static ObjectInstanceTemplate properties[35] = {
        QZ_WINDOW_PROPERTY("Visible", &booleanType, WindowVisibleGetter, WindowVisibleSetter, 0),
        QZ_WINDOW_PROPERTY("Left", &integerType, windowPosGetter, windowPosSetter, 0),
        QZ_WINDOW_PROPERTY("Top", &integerType, windowPosGetter, windowPosSetter, 1),
        QZ_WINDOW_PROPERTY("Width", &integerType, windowPosGetter, windowPosSetter, 2),
        QZ_WINDOW_PROPERTY("Height", &integerType, windowPosGetter, windowPosSetter, 3),
        QZ_WINDOW_PROPERTY("Placement", &integerType, windowPlacementGetter, windowPlacementSetter, 0),
        QZ_WINDOW_PROPERTY("Title", &stringType, windowTitleGetter, windowTitleSetter, 0),
        QZ_WINDOW_PROPERTY("FullScreen", &booleanType, windowFullScreenGetter, windowFullScreenSetter, 0),
        QZ_WINDOW_PROPERTY("MenuBarVisible", &booleanType, windowMenusVisibleGetter, windowMenusVisibleSetter, 0),
        QZ_WINDOW_PROPERTY("CloseBox", &booleanType, windowCloseBoxGetter, windowCloseBoxSetter, 0),
        QZ_WINDOW_PROPERTY("GrowIcon", &booleanType, windowGrowIconGetter, windowGrowIconSetter, 0),
        QZ_WINDOW_PROPERTY("ZoomIcon", &booleanType, windowZoomIconGetter, windowZoomIconSetter, 0),
        QZ_WINDOW_PROPERTY("Frame", &integerType, windowFrameGetter, windowFrameSetter, 0),
        QZ_WINDOW_PROPERTY("Composite", &booleanType, boolGetter, boolSetter, offsetof(RuntimeView, composite)),
        QZ_WINDOW_PROPERTY("LiveResize", &booleanType, windowLiveResizeGetter, windowLiveResizeSetter, 0),
        QZ_WINDOW_PROPERTY("Backdrop", nullptr, windowBackdropGetter, windowBackdropSetter, 0),
        QZ_WINDOW_READONLY("Graphics", nullptr, windowGraphicsGetter),
        QZ_WINDOW_PROPERTY("HasBackColor", &booleanType, windowHasBackColorGetter, windowHasBackColorSetter, 0),
        QZ_WINDOW_PROPERTY("BackColor", &colourType, windowBackColorGetter, windowBackColorSetter, 0),
        QZ_WINDOW_PROPERTY("BalloonHelp", &stringType, stringGetter, windowBalloonHelpSetter,
                           offsetof(RuntimeView, balloonHelp)),
        QZ_WINDOW_PROPERTY("MinWidth", &integerType, windowMinMaxWidthHeightGetter, windowMinMaxWidthHeightSetter,
                           0),
        QZ_WINDOW_PROPERTY("MinHeight", &integerType, windowMinMaxWidthHeightGetter,
                           windowMinMaxWidthHeightSetter, 1),
        QZ_WINDOW_PROPERTY("MaxWidth", &integerType, windowMinMaxWidthHeightGetter, windowMinMaxWidthHeightSetter,
                           2),
        QZ_WINDOW_PROPERTY("MaxHeight", &integerType, windowMinMaxWidthHeightGetter,
                           windowMinMaxWidthHeightSetter, 3),
        QZ_WINDOW_PROPERTY("MacProcId", &integerType, intGetter, intSetter, offsetof(RuntimeView, procID)),
        QZ_WINDOW_PROPERTY("MouseCursor", nullptr, objGetter, formMouseCursorSetter,
                           offsetof(RuntimeView, mouseCursor)),
        QZ_WINDOW_READONLY("ControlCount", &integerType, windowControlCountGetter),
        QZ_WINDOW_PROPERTY("FloaterProcess", &stringType, stringGetter, stringSetter,
                           offsetof(RuntimeView, floaterProcess)),
        QZ_WINDOW_READONLY("MouseX", &integerType, windowMouseXGetter),
        QZ_WINDOW_READONLY("MouseY", &integerType, windowMouseYGetter),
        QZ_WINDOW_READONLY("MacWindowPtr", &integerType, windowWindowPtrGetter),
        QZ_WINDOW_READONLY("WinHWND", &integerType, windowHWNDGetter),
        QZ_WINDOW_READONLY("Handle", &integerType, WindowHandleGetter),
        QZ_WINDOW_READONLY("DockItem", nullptr, WindowDockItemGetter),
        QZ_WINDOW_PROPERTY("MenuBar", nullptr, WindowMenuBarGetter, WindowMenuBarSetter, 0),
    };
#undef QZ_WINDOW_PROPERTY
#undef QZ_WINDOW_READONLY
    // Object types cannot stand in the table above and are filled in by position: 15 Backdrop, 16
    // Graphics, 25 MouseCursor, 33 DockItem, 34 MenuBar. A row added or moved before one of them
    // means changing these numbers and the count of 35.
    properties[15].type = PictureClass();
    properties[16].type = GraphicsClass();
    properties[25].type = MouseCursorClass();
    properties[33].type = DockItemClass();
    properties[34].type = MenuItemClass();

    static ObjectParameterTemplate showWithin[2] = {
        {"parentWindow", nullptr, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"facing", &integerType, 0, 1, {0, 0}, -1, {0, 0, 0, 0}},
    };
    // The parent is itself a Window, so the parameter points at the description still being built.
    // Only its address is stored here.
    showWithin[0].parameterType = &definition;
    static ObjectParameterTemplate modalWithin[1] = {
        {"parentWindow", nullptr, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    modalWithin[0].parameterType = &definition;
    static ObjectParameterTemplate erase[1] = {
        {"eraseBackground", &booleanType, 0, 1, {0, 0}, 1, {0, 0, 0, 0}},
    };
    static ObjectParameterTemplate refreshRect[5] = {
        {"x", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"y", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"width", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"height", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"eraseBackground", &booleanType, 0, 1, {0, 0}, 1, {0, 0, 0, 0}},
    };
    static ObjectParameterTemplate box[4] = {
        {"x", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"y", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"width", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"height", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    static ObjectParameterTemplate type[1] = {
        {"type", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    static ObjectParameterTemplate index[1] = {
        {"Index", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    static ObjectParameterTemplate drawInto[4] = {
        {"g", nullptr, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"x", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"y", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"_asActive", &booleanType, 0, 1, {0, 0}, 0, {0, 0, 0, 0}},
    };
    drawInto[0].parameterType = GraphicsClass();
    static ObjectParameterTemplate addControl[2] = {
        {"name", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"obj", nullptr, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    addControl[1].parameterType = ObjectClass();
    static ObjectParameterTemplate addMenuHandler[2] = {
        {"name", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"handler", &externalPtrType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };

    // Each method names its parameter array and the length of that array, which must agree, as
    // must the 21 here and in FillMethods. The order of a parameter array follows the arguments
    // after the object itself.
    static PropertyMethod methods[21];
    SetUpMethod(methods[0], "Show", nullptr, 0, nullptr, (void*)RuntimeShowWindow, "RuntimeShowWindow");
    SetUpMethod(methods[1], "ShowWithin", showWithin, 2, nullptr, (void*)RuntimeShowWithinWindow,
                "RuntimeShowWithinWindow");
    SetUpMethod(methods[2], "ShowModalWithin", modalWithin, 1, nullptr, (void*)RuntimeShowModalWithinWindow,
                "RuntimeShowModalWithinWindow");
    SetUpMethod(methods[3], "Hide", nullptr, 0, nullptr, (void*)RuntimeHideWindow, "RuntimeHideWindow");
    SetUpMethod(methods[4], "Close", nullptr, 0, nullptr, (void*)RuntimeCloseWindow, "RuntimeCloseWindow");
    SetUpMethod(methods[5], "Refresh", erase, 1, nullptr, (void*)formRefresh, "formRefresh");
    SetUpMethod(methods[6], "RefreshRect", refreshRect, 5, nullptr, (void*)formRefreshRect, "formRefreshRect");
    SetUpMethod(methods[7], "ShowModal", nullptr, 0, nullptr, (void*)RuntimeShowModal, "RuntimeShowModal");
    SetUpMethod(methods[8], "NewDragItem", box, 4, DragItemClass(), (void*)formNewDragItem, "formNewDragItem");
    SetUpMethod(methods[9], "AcceptTextDrop", nullptr, 0, nullptr, (void*)formAcceptTextDrop,
                "formAcceptTextDrop");
    SetUpMethod(methods[10], "AcceptPictureDrop", nullptr, 0, nullptr, (void*)formAcceptPictureDrop,
                "formAcceptPictureDrop");
    SetUpMethod(methods[11], "AcceptFileDrop", type, 1, nullptr, (void*)formAcceptFileDrop, "formAcceptFileDrop");
    SetUpMethod(methods[12], "AcceptMacDataDrop", type, 1, nullptr, (void*)formAcceptMacDataDrop,
                "formAcceptMacDataDrop");
    SetUpMethod(methods[13], "Control", index, 1, ControlClass(), (void*)windowControl, "windowControl");
    SetUpMethod(methods[14], "SetFocus", nullptr, 0, nullptr, (void*)formSetFocus, "formSetFocus");
    SetUpMethod(methods[15], "DrawInto", drawInto, 4, nullptr, (void*)formDrawInto, "formDrawInto");
    SetUpMethod(methods[16], "UpdateNow", nullptr, 0, nullptr, (void*)WindowForceUpdateFrontBuffer,
                "WindowForceUpdateFrontBuffer");
    SetUpMethod(methods[17], "_AddControl", addControl, 2, nullptr, (void*)WindowAddControl, "WindowAddControl");
    SetUpMethod(methods[18], "_AddMenuHandler", addMenuHandler, 2, nullptr, (void*)WindowAddMenuHandler,
                "WindowAddMenuHandler");
    SetUpMethod(methods[19], "Window", nullptr, 0, nullptr, (void*)WindowDefaultConstructor,
                "WindowDefaultConstructor");
    SetUpMethod(methods[20], "Operator_Convert", nullptr, 0, &externalWindowPtrType, (void*)WindowToWindowPtr,
                "WindowToWindowPtr");

    // The values are tied to code above: a FrameType value is the row KindOfFrame picks, and the
    // Placement values 0 to 4 are the ones WindowPlacement takes. PlacementDrawer and ShowWithin
    // constants are separate sets that reuse the same small numbers.
    static ObjectConstantTemplate constants[24] = {
        {0, "FrameTypeDocument", 1, "0"},        {0, "FrameTypeMovableModal", 1, "1"},
        {0, "FrameTypeModal", 1, "2"},           {0, "FrameTypeFloating", 1, "3"},
        {0, "FrameTypePlain", 1, "4"},           {0, "FrameTypeShadowed", 1, "5"},
        {0, "FrameTypeRounded", 1, "6"},         {0, "FrameTypeGlobalFloating", 1, "7"},
        {0, "FrameTypeSheet", 1, "8"},           {0, "FrameTypeMetal", 1, "9"},
        {0, "FrameTypeDrawer", 1, "10"},         {0, "PlacementDefault", 1, "0"},
        {0, "PlacementParent", 1, "1"},          {0, "PlacementMainScreen", 1, "2"},
        {0, "PlacementParentScreen", 1, "3"},    {0, "PlacementStagger", 1, "4"},
        {0, "PlacementDrawerTopLeft", 1, "0"},   {0, "PlacementDrawerCenter", 1, "1"},
        {0, "PlacementDrawerBottomRight", 1, "2"}, {0, "ShowWithinDefault", 1, "-1"},
        {0, "ShowWithinTop", 1, "0"},            {0, "ShowWithinBottom", 1, "1"},
        {0, "ShowWithinRight", 1, "2"},          {0, "ShowWithinLeft", 1, "3"},
    };

    definition.staticRecords = 1;
    // Instances must have the size of a full RuntimeView, because AsView treats each object of
    // this class as one.
    definition.objectSize = sizeof(RuntimeView);
    definition.constructor = BuildWindow;
    definition.destructor = DestroyWindow;
    definition.SetPropertyListHead(FillInstances(properties, 35));
    definition.methods = FillMethods(methods, 21);
    FillHooks(&definition, WindowBaseHooks, 24);
    FillConstants(&definition, constants, 24);
    // Set last, because a name that is not empty tells later calls that the description is
    // complete.
    definition.className = string("Window");
    building = false;
    return &definition;
}
