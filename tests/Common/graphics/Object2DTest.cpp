// The shape classes without a display, through the entry points compiled
// code calls: initial values, the specific accessors, moving, scaling and
// rotating shapes and groups, hit tests, and group and figure membership.
#include "Common/graphics/GraphicsClasses.h"
#include "Common/graphics/PictureObject.h"
#include "Common/kernel/FieldAccessors.h"
#include "ShapeFixtures.h"
#include "support/RaiseRecorder.h"

#include <gtest/gtest.h>

#include <math.h>

namespace {

// Drives shape objects through the accessor and group functions and reads the results from their
// fields. Setting x, scale or rotation through Object2DDoubleSetter carries the change on to a
// curve's other points or a group's members, while assigning a field directly changes that field
// alone. The Held wrappers keep a test's own reference and a group adds one for each place a
// member fills, so refCount shows who still holds a shape. RaiseRecorder collects raised
// exceptions, which lets calls with bad arguments be counted and the state after them be checked.
const double kPi = M_PI;

// Reads a double field by its byte offset, as the accessors do. The cast is needed because the
// getter takes a non-const object; the shape is only read.
double Get(const Object2DObject* s, size_t offset)
{
    return doubleGetter(const_cast<RuntimeObject*>(&s->header), (int32_t)offset);
}

TEST(Object2D, NewShapesHaveTheirKindsInitialValues)
{
    HeldRect rect(RectShapeClass());
    EXPECT_EQ(rect->base.code, kRectShapeCode);
    EXPECT_EQ(rect->width, 100);
    EXPECT_EQ(rect->height, 100);
    EXPECT_EQ(rect->base.x, 0);
    // The field itself holds a fraction: setting 50 percent in the next test stores 0.5, so 100
    // here stands for a stored 1.
    EXPECT_EQ(doublePercentGetter(rect.object(), offsetof(Object2DObject, fill)), 100) << "Fill reads in percent";
    EXPECT_EQ(doublePercentGetter(rect.object(), offsetof(Object2DObject, border)), 0);
    EXPECT_EQ(rect->base.borderWidth, 1);
    EXPECT_EQ(rect->base.scale, 1);

    HeldCurve curve(CurveShapeClass());
    EXPECT_EQ(doublePercentGetter(curve.object(), offsetof(Object2DObject, fill)), 0);
    EXPECT_EQ(doublePercentGetter(curve.object(), offsetof(Object2DObject, border)), 100);
    EXPECT_EQ(curve->x2, 100);
    EXPECT_EQ(curve->order, 0);

    HeldArc arc(ArcShapeClass());
    EXPECT_EQ(arc->oval.rect.base.code, kArcShapeCode);
    EXPECT_EQ(arc->arcAngle, kPi / 2);
    EXPECT_EQ(arc->oval.rect.width, 100) << "the construct hooks run from the base down";

    HeldText text(StringShapeClass());
    EXPECT_STREQ(string(text->text).CString(), "-");
    EXPECT_STREQ(string(text->textFont).CString(), "System");
    EXPECT_EQ(string(text->text).GetEncoding(), kEncodingASCII);
    EXPECT_EQ(text->textSize, 12);

    HeldPixmapShape pixmap(PixmapShapeClass());
    EXPECT_EQ(pixmap->rect.width, 0);
    EXPECT_EQ(pixmap->image, nullptr);

    // The code tells shapes apart at run time; the hit tests below choose by it which struct to
    // cast to. A kind built on another, as an oval is on a rectangle, must therefore store its own
    // code over the base's.
    const struct {
        ObjectDefinition* kind;
        int32_t code;
    } codes[] = {{Object2DClass(), kObject2DCode},         {RoundRectShapeClass(), kRoundRectShapeCode},
                 {OvalShapeClass(), kOvalShapeCode},       {PixmapShapeClass(), kPixmapShapeCode},
                 {StringShapeClass(), kStringShapeCode},   {Group2DClass(), kGroup2DCode},
                 {FigureShapeClass(), kFigureShapeCode}};
    for (const auto& c : codes) {
        Held<Object2DObject> s(c.kind);
        EXPECT_EQ(s->code, c.code) << c.kind->className.CString();
    }
}

TEST(Object2D, SpecificAccessors)
{
    RaiseRecorder raises;
    HeldArc arc(ArcShapeClass());
    const int32_t start = offsetof(ArcShapeObject, startAngle);
    // Start angles are brought into one turn by adding or taking away 2 pi: -pi/2 becomes 3 pi/2,
    // and 7 becomes about 0.717.
    ArcStartAngleSetter(arc.object(), start, -kPi / 2);
    EXPECT_NEAR(arc->startAngle, 3 * kPi / 2, 1e-12);
    ArcStartAngleSetter(arc.object(), start, 7);
    EXPECT_NEAR(arc->startAngle, 7 - 2 * kPi, 1e-12);

    doublePercentSetter(arc.object(), offsetof(Object2DObject, fill), 50);
    EXPECT_EQ(arc->oval.rect.base.fill, 0.5);

    HeldCurve curve(CurveShapeClass());
    const int32_t order = offsetof(CurveShapeObject, order);
    CurveOrderSetter(curve.object(), order, 2);
    EXPECT_EQ(curve->order, 2);
    // A refused order raises and leaves the 2 set before.
    for (int32_t bad : {3, -1}) {
        CurveOrderSetter(curve.object(), order, bad);
        EXPECT_EQ(curve->order, 2) << bad;
    }
    CurveSetControlX(curve.object(), 1, 7.5);
    CurveSetControlY(curve.object(), 0, -3);
    EXPECT_EQ(CurveGetControlX(curve.object(), 1), 7.5);
    EXPECT_EQ(CurveGetControlY(curve.object(), 0), -3);
    // A curve has control points 0 and 1. Reading any other index raises and gives 0.
    EXPECT_EQ(CurveGetControlX(curve.object(), 2), 0);
    CurveSetControlY(curve.object(), -1, 9);
    // Two refused orders, the read of control point 2 and the write of control point -1.
    EXPECT_EQ(raises.count("OutOfBoundsException"), 4);

    // X and Y of a curve carry its other points along.
    Object2DDoubleSetter(curve.object(), offsetof(Object2DObject, x), 10);
    EXPECT_EQ(curve->x2, 110);
    EXPECT_EQ(curve->control[1][0], 17.5);
    EXPECT_EQ(curve->y2, 100);
    // Other fields are stored as they are.
    Object2DDoubleSetter(curve.object(), offsetof(Object2DObject, borderWidth), 3);
    EXPECT_EQ(curve->base.borderWidth, 3);
    Object2DDoubleSetter(curve.object(), offsetof(Object2DObject, scale), 0);
    EXPECT_EQ(curve->base.scale, 1) << "a curve ignores a scale of 0";
    HeldRect rect(RectShapeClass());
    Object2DDoubleSetter(rect.object(), offsetof(Object2DObject, scale), -2);
    EXPECT_EQ(rect->base.scale, -2) << "other shapes store it";
}

TEST(Object2D, GroupsMoveScaleAndRotateTheirMembersToAnyDepth)
{
    HeldGroup outer(Group2DClass());
    HeldGroup inner(Group2DClass());
    HeldRect rect(RectShapeClass());
    HeldCurve curve(CurveShapeClass());
    // The curve runs from (20, 0) to (30, 0) with its control point at (25, 5). Start, end and
    // control point all differ, so each can be followed through the three changes below.
    SetCurve(curve.get(), 1, 20, 0, 30, 0);
    curve->control[0][0] = 25;
    curve->control[0][1] = 5;
    rect->base.x = 10;
    // The tree is outer holding rect and inner, and inner holding curve, so the curve is reached
    // only through two groups.
    Group2DAppend(outer.object(), rect.object());
    Group2DAppend(outer.object(), inner.object());
    Group2DAppend(inner.object(), curve.object());

    const size_t x = offsetof(Object2DObject, x);
    // The group moves from 0 to 10, and that difference is added once to every x below it, the
    // nested group's own included.
    Object2DDoubleSetter(outer.object(), (int32_t)x, 10);
    EXPECT_EQ(Get(outer.shape(), x), 10);
    EXPECT_EQ(rect->base.x, 20);
    EXPECT_EQ(inner->base.x, 10);
    EXPECT_EQ(curve->base.x, 30);
    EXPECT_EQ(curve->x2, 40);
    EXPECT_EQ(curve->control[0][0], 35);

    // Scale 1 to 2: each member twice as far from the group's position,
    // and twice as large.
    Object2DDoubleSetter(outer.object(), offsetof(Object2DObject, scale), 2);
    // Distances from the group's x of 10 double: the rectangle goes from 20 to 30 and the curve's
    // start from 30 to 50, while inner, at 10 itself, stays. The curve's end was 10 from its start
    // and is now 20 from it, at 70.
    EXPECT_EQ(rect->base.x, 30);
    EXPECT_EQ(rect->base.scale, 2);
    EXPECT_EQ(inner->base.x, 10);
    EXPECT_EQ(inner->base.scale, 2);
    EXPECT_EQ(curve->base.x, 50);
    EXPECT_EQ(curve->x2, 70) << "the curve scales about its own start";
    EXPECT_EQ(curve->base.scale, 2);

    // A quarter turn about the group's position (10, 0).
    Object2DDoubleSetter(outer.object(), offsetof(Object2DObject, rotation), kPi / 2);
    // The turn takes an offset (dx, dy) to (-dy, dx). The rectangle at (30, 0) is 20 to the right
    // and ends 20 below, at (10, 20); the control point's offset (50, 10) becomes (-10, 50), which
    // gives (0, 50). The results are compared with a tolerance because the sine and cosine of pi/2
    // are not exact in floating point.
    EXPECT_NEAR(rect->base.x, 10, 1e-9);
    EXPECT_NEAR(rect->base.y, 20, 1e-9);
    EXPECT_NEAR(rect->base.rotation, kPi / 2, 1e-12);
    EXPECT_NEAR(curve->base.x, 10, 1e-9);
    EXPECT_NEAR(curve->base.y, 40, 1e-9);
    EXPECT_NEAR(curve->x2, 10, 1e-9);
    EXPECT_NEAR(curve->y2, 60, 1e-9);
    EXPECT_NEAR(curve->control[0][0], 0, 1e-9) << "the control point (60, 10) turned about (10, 0)";
    EXPECT_NEAR(curve->control[0][1], 50, 1e-9);
}

TEST(Object2D, DeeplyNestedGroupsMoveAndGoWithoutExhaustingTheStack)
{
    // Far deeper than a recursive walk could go on a thread's stack.
    const int kDepth = 200000;
    HeldRect leaf(RectShapeClass());
    {
        HeldGroup top(Group2DClass());
        RuntimeObject* group = top.object();
        for (int i = 0; i < kDepth; ++i) {
            RuntimeObject* next = CreateInstance(Group2DClass());
            Group2DAppend(group, next);
            // Gives up the creating reference, so the parent is the group's only holder. The
            // pointer stays usable as the next parent for as long as the chain above it lives, and
            // releasing the top sets off the release of the whole chain.
            RuntimeUnlockObject(next);
            group = next;
        }
        Group2DAppend(group, leaf.object());
        Object2DDoubleSetter(top.object(), offsetof(Object2DObject, x), 5);
        EXPECT_EQ(leaf->base.x, 5);
        // One reference is this test's own, the other the innermost group's. The leaf is declared
        // outside the block so that its count can be read after the groups are gone.
        EXPECT_EQ(leaf.object()->refCount, 2);
    }
    EXPECT_EQ(leaf.object()->refCount, 1) << "every group went, the innermost too";
}

TEST(Object2D, HitTestsAreStrictAndInTheShapesFrame)
{
    struct Case {
        ObjectDefinition* kind;
        double width, height, rotation, arcAngle, corner;
        double x, y;
        bool inside;
        const char* why;
    };
    // Shapes are centred on their position, here (0, 0), so 100 x 50 reaches 50 to each side and
    // 25 up and down. Turning (20, 40) back by a quarter gives (40, -20), inside; (40, 20) gives
    // (20, -40), outside. For the ellipse, (45, 20) gives 0.81 + 0.64, more than 1, and (30, 15)
    // gives 0.36 + 0.36. A corner size of 40 is the full width, a radius of 20 about (30, 30):
    // (40, 40) lies within it, (48, 48) does not. With a radius of 40, (40, 40) would be cut away
    // too.
    const Case cases[] = {
        {RectShapeClass(), 100, 50, kPi / 2, 0, 0, 20, 40, true, "turned: tall and narrow"},
        {RectShapeClass(), 100, 50, kPi / 2, 0, 0, 40, 20, false, "turned: tall and narrow"},
        {RectShapeClass(), 100, 50, 0, 0, 0, 50, 0, false, "on the edge is outside"},
        {RectShapeClass(), 100, 50, 0, 0, 0, 49.9, 24.9, true, "just inside"},
        {OvalShapeClass(), 100, 50, 0, 0, 0, 45, 20, false, "inside the box, outside the ellipse"},
        {OvalShapeClass(), 100, 50, 0, 0, 0, 30, 15, true, "inside the ellipse"},
        {ArcShapeClass(), 100, 100, 0, kPi / 2, 0, 10, 10, true, "a quarter below and right"},
        {ArcShapeClass(), 100, 100, 0, kPi / 2, 0, 10, -10, false, "not above"},
        {ArcShapeClass(), 100, 100, 0, -kPi / 2, 0, 10, -10, true, "a negative quarter turns up"},
        {ArcShapeClass(), 100, 100, 0, -kPi / 2, 0, 10, 10, false, "and not down"},
        {RoundRectShapeClass(), 100, 100, 0, 0, 40, 48, 48, false, "the rounded corner is cut away"},
        {RoundRectShapeClass(), 100, 100, 0, 0, 40, 48, 0, true, "beside the corners"},
        {RoundRectShapeClass(), 100, 100, 0, 0, 40, 40, 40, true, "within the corner's round"},
        {RoundRectShapeClass(), 100, 100, 0, 0, 0, 49, 49, true, "no corners: the rectangle"},
    };
    for (const Case& c : cases) {
        // Every kind in the table begins with the rectangle's fields, so one type can hold them
        // all.
        Held<RectShapeObject> s(c.kind);
        s->width = c.width;
        s->height = c.height;
        s->base.rotation = c.rotation;
        // Only these kinds have the extra fields; writing them through the cast on a plain
        // rectangle would go past the end of its struct.
        if (s->base.code == kArcShapeCode) reinterpret_cast<ArcShapeObject*>(s.get())->arcAngle = c.arcAngle;
        if (s->base.code == kRoundRectShapeCode) {
            reinterpret_cast<RoundRectShapeObject*>(s.get())->cornerWidth = c.corner;
            reinterpret_cast<RoundRectShapeObject*>(s.get())->cornerHeight = c.corner;
        }
        EXPECT_EQ(RectShapeContains(s.object(), c.x, c.y) != 0, c.inside) << c.why;
    }
    // Position and scale: a 10 x 10 rectangle doubled at (100, 100).
    HeldRect rect(RectShapeClass());
    // Doubled, the square measures 20 and covers 90 to 110 both ways, so (109, 91) is inside and
    // 111 is past the right edge.
    rect->width = rect->height = 10;
    rect->base.x = rect->base.y = 100;
    rect->base.scale = 2;
    EXPECT_TRUE(RectShapeContains(rect.object(), 109, 91));
    EXPECT_FALSE(RectShapeContains(rect.object(), 111, 100));
}

TEST(Object2D, GroupMembership)
{
    RaiseRecorder raises;
    HeldGroup group(Group2DClass());
    HeldRect a(RectShapeClass()), b(RectShapeClass()), c(RectShapeClass());
    Group2DAppend(group.object(), a.object());
    Group2DInsert(group.object(), 0, b.object());
    // An index equal to the count is allowed and appends; the order is now b, a, c.
    Group2DInsert(group.object(), 2, c.object());
    EXPECT_EQ(Group2DCount(group.object(), 0), 3);
    EXPECT_EQ(a.object()->refCount, 2) << "the group holds one reference";
    // The caller receives a reference of its own and must unlock it, or the counts checked below
    // would be one too high.
    RuntimeObject* first = Group2DGetItem(group.object(), 0);
    EXPECT_EQ(first, b.object());
    RuntimeUnlockObject(first);
    EXPECT_TRUE(raises.raised().empty());

    // Bad indexes raise and change nothing.
    Group2DInsert(group.object(), -1, a.object());
    // With three members, insertion takes 0 to 3, while reading, replacing and removing take 0 to
    // 2. That is why 4 is the bad index here and 3 in the next two calls.
    Group2DInsert(group.object(), 4, a.object());
    EXPECT_EQ(Group2DGetItem(group.object(), 3), nullptr);
    Group2DSetItem(group.object(), 3, a.object());
    Group2DRemoveByIndex(group.object(), -1);
    EXPECT_EQ(raises.count("OutOfBoundsException"), 5);
    EXPECT_EQ(Group2DCount(group.object(), 0), 3);

    // Replacing releases the old member; removing an object that is no
    // member does nothing.
    Group2DSetItem(group.object(), 2, a.object());
    EXPECT_EQ(c.object()->refCount, 1);
    EXPECT_EQ(a.object()->refCount, 3) << "a member may appear twice";
    Group2DRemoveByObject(group.object(), c.object());
    EXPECT_EQ(Group2DCount(group.object(), 0), 3);
    Group2DRemoveByObject(group.object(), a.object());
    EXPECT_EQ(Group2DCount(group.object(), 0), 2) << "the first occurrence only";
    Group2DRemoveByIndex(group.object(), 0);
    EXPECT_EQ(b.object()->refCount, 1);

    // Figures: AddLine makes one straight curve.
    HeldGroup figure(FigureShapeClass());
    FigureShapeAddLine(figure.object(), 0, 0, 10, 0);
    EXPECT_EQ(Group2DCount(figure.object(), 0), 1);
    RuntimeObject* item = Group2DGetItem(figure.object(), 0);
    const CurveShapeObject* line = reinterpret_cast<CurveShapeObject*>(item);
    EXPECT_EQ(line->base.code, kCurveShapeCode);
    EXPECT_EQ(line->order, 0);
    EXPECT_EQ(line->x2, 10);
    EXPECT_EQ(item->refCount, 2) << "the figure's and this one";
    RuntimeUnlockObject(item);
    // Becomes member 1, after the line. The last argument ends up as the y of the second control
    // point.
    FigureShapeAddCubic(figure.object(), 1, 2, 3, 4, 5, 6, 7, 8);
    item = Group2DGetItem(figure.object(), 1);
    EXPECT_EQ(reinterpret_cast<CurveShapeObject*>(item)->order, 2);
    EXPECT_EQ(reinterpret_cast<CurveShapeObject*>(item)->control[1][1], 8);
    RuntimeUnlockObject(item);
}

TEST(Object2D, GroupsNeverContainThemselves)
{
    RaiseRecorder raises;
    HeldGroup outer(Group2DClass()), middle(Group2DClass()), inner(Group2DClass());
    Group2DAppend(outer.object(), middle.object());
    Group2DAppend(middle.object(), inner.object());
    // inner now has two parents, middle and outer. This is allowed because neither can be reached
    // from inner.
    Group2DAppend(outer.object(), inner.object());  // shared: no cycle

    // Four ways to close a loop, each refused before anything is stored: a group in itself, a
    // group in one two levels below it, a parent inserted into its child, and a group put in place
    // of its own member.
    Group2DAppend(outer.object(), outer.object());
    Group2DAppend(inner.object(), outer.object());
    Group2DInsert(inner.object(), 0, middle.object());
    Group2DSetItem(middle.object(), 0, middle.object());
    EXPECT_EQ(raises.count("InvalidParentException"), 4);
    EXPECT_EQ(raises.messages().back(), "A group cannot contain itself.");
    EXPECT_EQ(Group2DCount(inner.object(), 0), 0);
    EXPECT_EQ(Group2DCount(outer.object(), 0), 2);
    EXPECT_EQ(outer.object()->refCount, 1) << "no reference taken";

    // Moving a shape shared by two branches moves it once per branch, and
    // ends.
    HeldRect leaf(RectShapeClass());
    Group2DAppend(inner.object(), leaf.object());
    Object2DDoubleSetter(outer.object(), offsetof(Object2DObject, x), 1);
    // The leaf is reached through middle and inner, and again through inner directly, so a move by
    // 1 adds 2.
    EXPECT_EQ(leaf->base.x, 2);

    // A null member is refused with an exception of its own, and the count stays at 2.
    Group2DAppend(outer.object(), nullptr);
    EXPECT_EQ(raises.count("NilObjectException"), 1);
    EXPECT_EQ(Group2DCount(outer.object(), 0), 2);
}

TEST(Object2D, PixmapShapeOfAVectorPictureHasNoImage)
{
    RuntimeObject* vector = newPicture(10, 20, 0);
    ASSERT_NE(vector, nullptr);
    HeldPixmapShape shape(PixmapShapeClass());
    // The shape stays as newly made, with no image and a width of 0, and takes no reference to the
    // picture, so the unlock below gives up the only one.
    PixmapShapeImageCtor(shape.object(), vector);
    EXPECT_EQ(shape->image, nullptr);
    EXPECT_EQ(shape->rect.width, 0);
    EXPECT_EQ(vector->refCount, 1);
    RuntimeUnlockObject(vector);
}

}  // namespace
