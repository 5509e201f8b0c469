// The Canvas class: a drawing surface with a Backdrop picture, a Paint
// event and a Graphics property, that scrolls its pixels and its child
// controls, and passes mouse, keys and focus to the application.
#include "Common/controls/CanvasControl.h"
#include "Common/controls/CaptionAndFont.h"
#include "Common/controls/ControlClasses.h"
#include "Common/controls/ControlRouter.h"
#include "Common/graphics/Drawable.h"
#include "Common/graphics/Graphics.h"
#include "Common/graphics/GraphicsClasses.h"
#include "Common/graphics/GraphicsObject.h"
#include "Common/graphics/PictureObject.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/RelocEntry.h"

// The order is that of CanvasEvent in CanvasControl.h, whose values serve as indexes here:
// kCanvasMouseDown is 4 and entry 4 is "MouseDown". An event added or moved in one place has to be
// added or moved in the other, and the count given to FillHooks has to follow.
ObjectHookTemplate CanvasHooks[8] = {
    {0, "Paint", "g As Graphics", nullptr, nullptr, 0},
    {0, "GotFocus", nullptr, nullptr, nullptr, 0},
    {0, "LostFocus", nullptr, nullptr, nullptr, 0},
    {0, "KeyDown", "Key As String", "Boolean", nullptr, 0},
    {0, "MouseDown", "X As Integer, Y As Integer", "Boolean", nullptr, 0},
    {0, "MouseDrag", "X As Integer, Y As Integer", nullptr, nullptr, 0},
    {0, "MouseUp", "X As Integer, Y As Integer", nullptr, nullptr, 0},
    {0, "EnableMenuItems", nullptr, nullptr, nullptr, 0},
};

namespace {

// A bare cast, which works because the RuntimeControl is the first member of CanvasControl.
// Neither null nor the object's class is checked.
CanvasControl* AsCanvas(RuntimeObject* object)
{
    return reinterpret_cast<CanvasControl*>(object);
}

// Reads through the object, so the object must not be null. The result is null while the control
// has no pane, and callers test for that.
RuntimeCanvas* CanvasPane(RuntimeObject* object)
{
    return static_cast<RuntimeCanvas*>(AsCanvas(object)->control.mPane);
}

// The argument that canvasScroll hands to OffsetControl through the void pointer of
// ForEachControlInside; it lives on the caller's stack for the length of that call.
struct Offset {
    short dh, dv;
};

// The language bounds of a control inside the canvas follow its pane.
void OffsetControl(RuntimeControl* child, void* data)
{
    const Offset* offset = static_cast<const Offset*>(data);
    QZ::OffsetRect(&child->mBounds, offset->dh, offset->dv);
}

}  // namespace

extern "C" {

void CanvasCreatePane(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    CanvasControl* canvas = AsCanvas(object);
    RuntimeControl& control = canvas->control;
    // Backdrop can be set before there is a pane, and the setter then only stores it. The picture
    // may also have no drawable, hence the second test.
    if (canvas->backdrop) {
        if (Drawable* surface = reinterpret_cast<PictureObject*>(canvas->backdrop)->drawable) surface->Preload();
    }
    // The pane is first made as a child of the window pane and keeps a pointer back to this
    // record, which CanvasDestructor clears. The move to the initial parent comes after mPane is
    // set.
    control.mPane = new RuntimeCanvas(static_cast<ContainerPane*>(control.mWindowPane), control.mTabPanelIndex,
                                      control.mBounds, canvas);
    MoveIntoInitialParent(&control);
}

void CanvasDestructor(RuntimeObject* object)
{
    CanvasControl* canvas = AsCanvas(object);
    // A pane that outlives its control fires nothing.
    if (RuntimeCanvas* pane = CanvasPane(object)) pane->mControl = nullptr;
    // The canvas holds one reference of its own to each of these two objects; the one that
    // canvasGraphicsGetter gave to a caller is separate.
    RuntimeUnlockObject(canvas->graphics);
    canvas->graphics = nullptr;
    RuntimeUnlockObject(canvas->backdrop);
    canvas->backdrop = nullptr;
}

RuntimeObject* canvasGraphicsGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    RuntimeCanvas* pane = object ? CanvasPane(object) : nullptr;
    if (!pane) return nullptr;
    CanvasControl* canvas = AsCanvas(object);
    // Made once and then reused, so repeated reads of Graphics give the same object. Without a
    // pane the getter has already returned null and nothing is cached.
    if (!canvas->graphics) canvas->graphics = NewGraphicsObject(pane->getGraphics());
    if (!canvas->graphics) return nullptr;
    // The clip is set on every read, not only when the object is made, so it follows a canvas that
    // has moved or changed size since the last read.
    if (Graphics* g = reinterpret_cast<RuntimeGraphics*>(canvas->graphics)->mGraphics) g->ClipRect(pane->mBounds);
    // This reference belongs to the caller; the one held in canvas->graphics stays with the canvas
    // until its destructor.
    RuntimeLockObject(canvas->graphics);
    return canvas->graphics;
}

void canvasBackdropSetter(RuntimeObject* object, int32_t, RuntimeObject* picture)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    CanvasControl* canvas = AsCanvas(object);
    // The new picture is locked before the old one is released. When the same picture is set again
    // and the canvas holds its last reference, the other order would destroy it before it is
    // stored.
    RuntimeLockObject(picture);
    RuntimeUnlockObject(canvas->backdrop);
    canvas->backdrop = picture;
    if (RuntimeCanvas* pane = CanvasPane(object)) pane->InvalidatePane(true);
}

void canvasScroll(RuntimeObject* object, int32_t dx, int32_t dy, int32_t x, int32_t y, int32_t width,
                  int32_t height, int32_t moveControls)
{
    QZ_ENTRY_FRAME();
    if (!object || (dx == 0 && dy == 0)) return;
    RuntimeControl& control = AsCanvas(object)->control;
    // -10000 is the default that scrollParameters gives for width and height, so an omitted size
    // means the full size of the canvas.
    if (width == -10000) width = control.mBounds.right - control.mBounds.left;
    if (height == -10000) height = control.mBounds.bottom - control.mBounds.top;
    RuntimeCanvas* pane = CanvasPane(object);
    if (!pane) return;
    // x and y count from the canvas's top-left corner, while the pane calls take the coordinate
    // system of mBounds.
    const int left = control.mBounds.left + x, top = control.mBounds.top + y;
    // With left 20, width 100 and dx 10, the strip from 20 to 30 is invalidated below; with dx -10
    // it is the strip from 110 to 120. A diagonal scroll invalidates one vertical and one
    // horizontal strip.
    pane->ScrollRect(left, top, left + width, top + height, dx, dy);
    // What the pixels left behind is drawn again.
    if (dx > 0) pane->InvalidatePaneRect(left, top, left + dx, top + height, true);
    if (dx < 0) pane->InvalidatePaneRect(left + width + dx, top, left + width, top + height, true);
    if (dy > 0) pane->InvalidatePaneRect(left, top, left + width, top + dy, true);
    if (dy < 0) pane->InvalidatePaneRect(left, top + height + dy, left + width, top + height, true);
    // Only the low byte of the Boolean counts.
    if (!(moveControls & 0xff)) return;
    Offset offset = {(short)dx, (short)dy};
    // A control's position is kept twice, in the language record and in its pane, and both have to
    // move by the same offset. This call shifts the records, the loop below the panes. The loop
    // takes every direct child, whether or not it lies in the scrolled rectangle.
    ForEachControlInside(&control, pane, OffsetControl, &offset);
    for (long i = 0; i < pane->GetChildCount(); ++i) {
        SubPane* child = pane->GetChild(i);
        // Works on a copy, so that MovePane still finds the old bounds in the child when it is
        // given the new ones.
        QZ::Rect bounds = child->mBounds;
        QZ::OffsetRect(&bounds, offset.dh, offset.dv);
        child->MovePane(bounds, false);
    }
}

}  // extern "C"

ObjectDefinition* CanvasClass()
{
    static ObjectDefinition definition;
    // The class name is assigned last and doubles as the mark that the definition is complete;
    // later calls return the same record.
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[5] = {
        {0, "Graphics", nullptr, QZ_ACCESSOR(canvasGraphicsGetter), nullptr, nullptr, 0, 0},
        {0, "Backdrop", nullptr, QZ_ACCESSOR(objGetter), QZ_ACCESSOR(canvasBackdropSetter),
         offsetof(CanvasControl, backdrop), 0},
        {0, "AcceptFocus", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(boolSetter),
         offsetof(CanvasControl, acceptFocus), 0},
        {0, "AcceptTabs", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(boolSetter),
         offsetof(CanvasControl, acceptTabs), 0},
        {0, "UseFocusRing", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(boolSetter),
         offsetof(CanvasControl, useFocusRing), 0},
    };
    // The table leaves these two types null because other class builders supply them. They are put
    // in before FillInstances receives the table.
    properties[0].type = GraphicsClass();
    properties[1].type = PictureClass();
    static ObjectParameterTemplate scrollParameters[7] = {
        {"dx", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"dy", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"x", &integerType, 0, 1, {0, 0}, 0, {0, 0, 0, 0}},
        {"y", &integerType, 0, 1, {0, 0}, 0, {0, 0, 0, 0}},
        {"width", &integerType, 0, 1, {0, 0}, -10000, {0, 0, 0, 0}},
        {"height", &integerType, 0, 1, {0, 0}, -10000, {0, 0, 0, 0}},
        {"moveControls", &booleanType, 0, 1, {0, 0}, 1, {0, 0, 0, 0}},
    };
    static PropertyMethod methods[1];
    SetUpMethod(methods[0], "Scroll", scrollParameters, 7, nullptr, QZ_ACCESSOR(canvasScroll));
    definition.super = RectControlClass();
    definition.objectSize = sizeof(CanvasControl);
    definition.destructor = CanvasDestructor;
    SetCreatePane(&definition, CanvasCreatePane);
    FillHooks(&definition, CanvasHooks, 8);
    definition.SetPropertyListHead(FillInstances(properties, 5));
    definition.methods = FillMethods(methods, 1);
    definition.staticRecords = 1;
    definition.className = string("Canvas");
    return &definition;
}
