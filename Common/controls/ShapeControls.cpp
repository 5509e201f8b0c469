// The shape controls: drawn shapes that behave as controls. Their colours
// and widths are pane-mirrored properties (written to the object and the
// pane alike); a Line's end points move its bounds.
#include "Common/controls/ShapeControls.h"

#include "Common/controls/CaptionAndFont.h"
#include "Common/controls/ControlClasses.h"
#include "Common/controls/ControlRouter.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/FailedAssertion.h"

// The order is a contract: ShapePane fires entry 0 for a press, 1 for a drag and 2 for a release.
// Only MouseDown has a return type, the Boolean by which its handler takes the mouse.
#define QZ_SHAPE_HOOKS                                                       \
    {                                                                        \
        {0, "MouseDown", "X As Integer, Y As Integer", "Boolean", nullptr, 0}, \
        {0, "MouseDrag", "X As Integer, Y As Integer", nullptr, nullptr, 0},   \
        {0, "MouseUp", "X As Integer, Y As Integer", nullptr, nullptr, 0},     \
    }

// Each class needs an array of its own: BuildShapeClass fills it for that class, and the class's
// pane hands the same array back through Hooks().
ObjectHookTemplate LineHooks[3] = QZ_SHAPE_HOOKS;
ObjectHookTemplate OvalHooks[3] = QZ_SHAPE_HOOKS;
ObjectHookTemplate RectangleHooks[3] = QZ_SHAPE_HOOKS;
ObjectHookTemplate RoundRectHooks[3] = QZ_SHAPE_HOOKS;

namespace {

// The selector of a pane-mirrored property: the object's field, and the
// pane's (twice: with and without the three-dimensional look).
constexpr int32_t Mirrored(int32_t objectOffset, int32_t paneOffset)
{
    // Packs three offsets into one 32-bit selector, ten bits apart, so the object and pane offsets
    // must stay below 1024 or they spill into the next field. LineColor, at 120 in the object and
    // 136 in the pane, gives 120 + 139264 + 142606336 = 142745720.
    return objectOffset + 1024 * paneOffset + 1048576 * paneOffset;
}

// Links the object and its new pane in both directions. The control gets its pane before the move,
// which is handed nothing but the control; the pane's own mControl is still null during the move,
// as its constructor left it.
template <class Pane>
Pane* Place(RuntimeControl& control, Pane* pane)
{
    control.mPane = pane;
    MoveIntoInitialParent(&control);
    pane->mControl = &control;
    return pane;
}

// An unchecked downcast: the control's window pane must really be a ContainerPane.
ContainerPane* WindowPane(RuntimeControl& control)
{
    return static_cast<ContainerPane*>(control.mWindowPane);
}

int Min(int a, int b)
{
    return a < b ? a : b;
}

int Max(int a, int b)
{
    return a > b ? a : b;
}

// Fills in what the four shape classes have in common and returns the same definition. The class
// name goes in last because LineClass() and its siblings take a non-empty name as the sign that
// the definition is complete. The fixed 3 matches the length of the hook arrays, while `count`
// must match the length of `properties`.
ObjectDefinition* BuildShapeClass(ObjectDefinition& definition, const char* name, int32_t size,
                                  void (*createPane)(RuntimeObject*), ObjectHookTemplate* hooks,
                                  ObjectInstanceTemplate* properties, long count)
{
    definition.super = RectControlClass();
    definition.objectSize = size;
    SetCreatePane(&definition, createPane);
    FillHooks(&definition, hooks, 3);
    definition.SetPropertyListHead(FillInstances(properties, count));
    definition.staticRecords = 1;
    definition.className = string(name);
    return &definition;
}

// KIND picks the accessor pair and has to fit the field's width in both the object and the pane:
// Short for an int16_t such as a border width, Int for an int32_t such as a colour.
#define QZ_MIRRORED(NAME, TYPE, KIND, OBJECT, PANE)                                                   \
    {0, NAME, TYPE, QZ_ACCESSOR(pane##KIND##Getter), QZ_ACCESSOR(pane##KIND##Setter), Mirrored(OBJECT, PANE), 0}

}  // namespace

extern "C" {

void LineCreatePane(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    LineControl* line = reinterpret_cast<LineControl*>(object);
    // The end points may come in either order, so the bounds take the smaller and larger of each
    // coordinate. They list top, left, bottom, right, the last two exclusive, hence the + 1: a
    // line from (10, 20) to (50, 20) gives 20, 10, 21, 51.
    const QZ::Rect bounds = {(int16_t)Min(line->y1, line->y2), (int16_t)Min(line->x1, line->x2),
                             (int16_t)(Max(line->y1, line->y2) + 1), (int16_t)(Max(line->x1, line->x2) + 1)};
    EditLine* pane = Place(line->control, new EditLine(WindowPane(line->control), line->control.mTabPanelIndex, bounds));
    // Copied field by field because the two layouts differ: the object holds X1, X2, Y1, Y2 and
    // the pane X1, Y1, X2, Y2.
    pane->mX1 = line->x1;
    pane->mY1 = line->y1;
    pane->mX2 = line->x2;
    pane->mY2 = line->y2;
    pane->mBorderWidth = line->borderWidth;
    pane->mLineColor = line->lineColor;
}

void OvalCreatePane(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    OvalControl* oval = reinterpret_cast<OvalControl*>(object);
    RuntimeControl& control = oval->control;
    // The constructor zeroes the pane's colours and width, so the object's values are carried over
    // once here.
    EditOval* pane = Place(control, new EditOval(WindowPane(control), control.mTabPanelIndex, control.mBounds));
    pane->mFillColor = oval->fillColor;
    pane->mBorderColor = oval->borderColor;
    pane->mBorderWidth = oval->borderWidth;
}

void RectangleCreatePane(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    RectangleControl* rect = reinterpret_cast<RectangleControl*>(object);
    RuntimeControl& control = rect->control;
    EditRect* pane = Place(control, new EditRect(WindowPane(control), control.mTabPanelIndex, control.mBounds));
    pane->mFillColor = rect->fillColor;
    pane->mTopLeftColor = rect->topLeftColor;
    pane->mBottomRightColor = rect->bottomRightColor;
    pane->mBorderWidth = rect->borderWidth;
}

void RoundRectCreatePane(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    RoundRectControl* round = reinterpret_cast<RoundRectControl*>(object);
    RuntimeControl& control = round->control;
    // The corner sizes are mirrored like the colours, so they too must be copied before the first
    // drawing.
    EditRoundRect* pane =
        Place(control, new EditRoundRect(WindowPane(control), control.mTabPanelIndex, control.mBounds));
    pane->mFillColor = round->fillColor;
    pane->mBorderColor = round->borderColor;
    pane->mBorderWidth = round->borderWidth;
    pane->mOvalWidth = round->ovalWidth;
    pane->mOvalHeight = round->ovalHeight;
}

void linePosSetter(RuntimeObject* object, int32_t selector, int32_t value)
{
    QZ_ENTRY_FRAME();
    if (!object) {
        DisplayRuntimeError(4, "Common/LineControl", 414, "obj", nullptr);
        return;
    }
    // The selector is a byte offset into the object, so one outside X1 to Y2 (100 to 112) is
    // turned away before anything is stored.
    if (selector < (int32_t)offsetof(LineControl, x1) || selector > (int32_t)offsetof(LineControl, y2)) return;
    intSetter(object, selector, value);
    LineControl* line = reinterpret_cast<LineControl*>(object);
    EditLine* pane = static_cast<EditLine*>(line->control.mPane);
    if (pane) {
        // All four are copied although one changed: EditLine::Redraw may have swapped the pane's
        // ends, and replacing a single value would then pair an X with the wrong Y.
        pane->mX1 = line->x1;
        pane->mY1 = line->y1;
        pane->mX2 = line->x2;
        pane->mY2 = line->y2;
    }
    // The width is split around the line, with the odd pixel on the right and bottom: X from 10 to
    // 50 at width 5 gives left 10 - 2 = 8 and right 50 + 3 = 53, which is the length 40 plus 5.
    const int w = line->borderWidth;
    const QZ::Rect bounds = {(int16_t)(Min(line->y1, line->y2) - w / 2), (int16_t)(Min(line->x1, line->x2) - w / 2),
                             (int16_t)(Max(line->y1, line->y2) + w - w / 2),
                             (int16_t)(Max(line->x1, line->x2) + w - w / 2)};
    if (pane) pane->InvalidatePane(true);
    // The object's bounds follow even while there is no pane.
    line->control.mBounds = bounds;
    if (pane) pane->MovePane(bounds, true);
}

}  // extern "C"

ObjectDefinition* LineClass()
{
    static ObjectDefinition definition;
    // Built on the first call; later calls return the same definition.
    if (!definition.className.IsEmpty()) return &definition;
    // The end points use their plain object offset as selector because linePosSetter updates the
    // pane itself. The last two carry packed selectors, whose offsets must agree with the layouts
    // asserted for LineControl and EditLine.
    static ObjectInstanceTemplate properties[6] = {
        {0, "X1", &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(linePosSetter), offsetof(LineControl, x1), 0},
        {0, "X2", &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(linePosSetter), offsetof(LineControl, x2), 0},
        {0, "Y1", &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(linePosSetter), offsetof(LineControl, y1), 0},
        {0, "Y2", &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(linePosSetter), offsetof(LineControl, y2), 0},
        QZ_MIRRORED("BorderWidth", &integerType, Short, 116, 140),
        QZ_MIRRORED("LineColor", &colourType, Int, 120, 136),
    };
    return BuildShapeClass(definition, "Line", sizeof(LineControl), LineCreatePane, LineHooks, properties, 6);
}

ObjectDefinition* OvalClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    // Each pair is the field's offset in OvalControl and then in EditOval; moving a field in
    // either means changing it here.
    static ObjectInstanceTemplate properties[3] = {
        QZ_MIRRORED("FillColor", &colourType, Int, 100, 116),
        QZ_MIRRORED("BorderWidth", &integerType, Short, 108, 124),
        QZ_MIRRORED("BorderColor", &colourType, Int, 104, 120),
    };
    return BuildShapeClass(definition, "Oval", sizeof(OvalControl), OvalCreatePane, OvalHooks, properties, 3);
}

ObjectDefinition* RectangleClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    // BorderWidth is listed second but stored after the three colours: the offsets tie a property
    // to its field, not its place in this list.
    static ObjectInstanceTemplate properties[4] = {
        QZ_MIRRORED("FillColor", &colourType, Int, 100, 116),
        QZ_MIRRORED("BorderWidth", &integerType, Short, 112, 128),
        QZ_MIRRORED("TopLeftColor", &colourType, Int, 104, 120),
        QZ_MIRRORED("BottomRightColor", &colourType, Int, 108, 124),
    };
    return BuildShapeClass(definition, "Rectangle", sizeof(RectangleControl), RectangleCreatePane, RectangleHooks,
                           properties, 4);
}

ObjectDefinition* RoundRectClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    // The three sizes are neighbouring 16-bit fields, 108, 110 and 112 in the object, so they need
    // the Short accessors.
    static ObjectInstanceTemplate properties[5] = {
        QZ_MIRRORED("FillColor", &colourType, Int, 100, 116),
        QZ_MIRRORED("BorderWidth", &integerType, Short, 108, 124),
        QZ_MIRRORED("BorderColor", &colourType, Int, 104, 120),
        QZ_MIRRORED("OvalWidth", &integerType, Short, 110, 126),
        QZ_MIRRORED("OvalHeight", &integerType, Short, 112, 128),
    };
    return BuildShapeClass(definition, "RoundRectangle", sizeof(RoundRectControl), RoundRectCreatePane,
                           RoundRectHooks, properties, 5);
}
