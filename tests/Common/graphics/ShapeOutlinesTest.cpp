// The outlines shapes are drawn from, without a display: how many points
// each kind makes, where they lie, and how position, rotation and scale
// place them.
#include "Common/graphics/ShapeOutlines.h"
#include "ShapeFixtures.h"

#include <gtest/gtest.h>

#include <math.h>

namespace {

// Builds shapes with chosen fields, passes each to the outline function of its kind and checks the
// points left in a SimpleVector. Counts and positions are checked separately: the step count comes
// from segments or the scaled size, the positions from an angle or a curve parameter. A vector is
// often handed in again after a field changes, so the later checks rely on a call replacing the
// earlier points. Rectangles, ovals and arcs lie about their base point, with y growing downward.
// The last test needs no shape and covers the cut from double to integer.
const double kPi = M_PI;

// An empty vector passes, so this says nothing about how many points were made.
bool AllFinite(const SimpleVector<PointXY>& v)
{
    for (unsigned long i = 0; i < v.count; ++i)
        if (!isfinite(v.items[i].x) || !isfinite(v.items[i].y)) return false;
    return true;
}

TEST(ShapeOutlines, OvalPointCountsFollowSegmentsOrSize)
{
    struct Case {
        double width, height, scale;
        int32_t segments;
        unsigned long points;
        const char* why;
    } cases[] = {
        {100, 100, 1, 0, 40, "0.2 points per pixel of width plus height"},
        {100, 100, 1, 2, 40, "2 segments or fewer count as none"},
        {100, 100, 1, 3, 3, "3 and more are taken"},
        {10, 10, 1, 0, 8, "at least 8"},
        {100, 100, 2, 0, 80, "the scaled size"},
        {100, 100, 1, 5000, 1024, "at most 1024"},
        {1e300, 1e300, 1e300, 0, 1024, "a size beyond any count"},
        {100, 100, NAN, 0, 8, "a scale that is no number"},
    };
    // A new oval for each case keeps a size or scale from reaching the next one. The doubled oval
    // shows the size rule: (100 + 100) x 2 x 0.2 = 80 points.
    for (const Case& c : cases) {
        HeldOval oval(OvalShapeClass());
        oval->rect.width = c.width;
        oval->rect.height = c.height;
        oval->rect.base.scale = c.scale;
        oval->segments = c.segments;
        SimpleVector<PointXY> v;
        GetOvalPolyPoints(oval.get(), v);
        EXPECT_EQ(v.count, c.points) << c.why;
    }

    // The points run round from angle 0, here about (10, 20).
    HeldOval oval(OvalShapeClass());
    oval->rect.width = 100;
    oval->rect.height = 50;
    oval->rect.base.x = 10;
    oval->rect.base.y = 20;
    oval->segments = 4;
    SimpleVector<PointXY> v;
    GetOvalPolyPoints(oval.get(), v);
    ASSERT_EQ(v.count, 4u);
    // Four segments put a point at every quarter turn: 10 + 50, 20 first, then 10, 20 + 25, which
    // is below the centre.
    const double expected[4][2] = {{60, 20}, {10, 45}, {-40, 20}, {10, -5}};
    for (int i = 0; i < 4; ++i) {
        // The sine and cosine of these angles are not exact zeros in floating point, hence the
        // tolerance.
        EXPECT_NEAR(v.items[i].x, expected[i][0], 1e-9) << i;
        EXPECT_NEAR(v.items[i].y, expected[i][1], 1e-9) << i;
    }
}

TEST(ShapeOutlines, RectanglesAreRotatedThenScaledThenMoved)
{
    HeldRect rect(RectShapeClass());
    rect->width = 100;
    rect->height = 50;
    SimpleVector<PointXY> v;
    GetRectPolyPoints(rect.get(), v);
    const double corners[4][2] = {{50, 25}, {-50, 25}, {-50, -25}, {50, -25}};
    ASSERT_EQ(v.count, 4u);
    for (int i = 0; i < 4; ++i) {
        // Exact comparison works here because no rotation is applied, the scale is 1 and the
        // position is 0, so the halves 50 and 25 come through unchanged.
        EXPECT_EQ(v.items[i].x, corners[i][0]);
        EXPECT_EQ(v.items[i].y, corners[i][1]);
    }
    // Turned a quarter (clockwise on the screen), doubled, moved to 50,50:
    // the frame's corner (W/2, H/2) lands at (50 - H, 50 + W).
    rect->base.rotation = kPi / 2;
    rect->base.scale = 2;
    rect->base.x = rect->base.y = 50;
    GetRectPolyPoints(rect.get(), v);
    // The corner 50, 25 doubles to 100, 50, turns to -50, 100 and moves to 0, 150. Moving before
    // turning would swing the corner about the origin instead.
    EXPECT_NEAR(v.items[0].x, 50 - 50, 1e-9);
    EXPECT_NEAR(v.items[0].y, 50 + 100, 1e-9);
    // A rotation within 0.00001 is no rotation.
    rect->base.rotation = 0.000009;
    rect->base.scale = 1;
    GetRectPolyPoints(rect.get(), v);
    // Exact on purpose: really turning by 0.000009 would shift x by about 25 x 0.000009 = 0.0002.
    EXPECT_EQ(v.items[0].x, 100);
    EXPECT_EQ(v.items[0].y, 75);
}

TEST(ShapeOutlines, RoundedRectanglesHaveFourRunsOfCornerPoints)
{
    struct Case {
        double cornerWidth, cornerHeight;
        int32_t segments;
        unsigned long points;
    } cases[] = {
        {20, 20, 5, 12},     // 5 + 3 rounded down to 8: 8 + 4 points
        {20, 20, 0, 12},     // (20 + 20) x 0.2 = 8
        {4, 4, 0, 8},        // 1.6: at least 4
        {20, 20, 2000, 1028},// at most 1024 + 4
        {0, 20, 8, 4},       // no corners: the rectangle
        {20, -1, 8, 4},
    };
    // Each corner's run has a quarter of the steps plus one point, so 8 steps give 4 x 3 = 12
    // points and the least, 4 steps, gives 4 x 2 = 8.
    for (const Case& c : cases) {
        HeldRoundRect round(RoundRectShapeClass());
        round->cornerWidth = c.cornerWidth;
        round->cornerHeight = c.cornerHeight;
        round->segments = c.segments;
        SimpleVector<PointXY> v;
        GetRoundRectPolyPoints(round.get(), v);
        EXPECT_EQ(v.count, c.points) << c.cornerWidth << " " << c.segments;
    }

    // Corners wider than the rectangle are cut to it; each run's ends share
    // their angle: the last point of a run and the first of the next differ
    // only by the corner's centre.
    HeldRoundRect round(RoundRectShapeClass());
    round->rect.width = 40;
    round->rect.height = 100;
    // Cut to 40, this gives a radius of 20 about x 20 - 20 = 0. The corner height of 20 gives a
    // radius of 10 about y 50 - 10 = 40, so angle 0 lands at 20, 40.
    round->cornerWidth = 400;
    round->cornerHeight = 20;
    round->segments = 8;
    SimpleVector<PointXY> v;
    GetRoundRectPolyPoints(round.get(), v);
    ASSERT_EQ(v.count, 12u);
    EXPECT_NEAR(v.items[0].x, 20, 1e-9) << "radius 20 about x 0: the corner is the whole width";
    EXPECT_NEAR(v.items[0].y, 40, 1e-9);
    EXPECT_NEAR(v.items[2].x, 0, 1e-9);
    EXPECT_NEAR(v.items[2].y, 50, 1e-9) << "the bottom of the lower corners";
    // With 3 points to a run, index 2 ends the first corner and index 3 begins the second, both at
    // a quarter turn.
    EXPECT_NEAR(v.items[3].y, v.items[2].y, 1e-9);
    for (unsigned long i = 0; i < v.count; ++i) {
        EXPECT_LE(fabs(v.items[i].x), 20 + 1e-9);
        EXPECT_LE(fabs(v.items[i].y), 50 + 1e-9);
    }
}

TEST(ShapeOutlines, ArcsAreWedgesEndingWithTheirCentre)
{
    HeldArc arc(ArcShapeClass());
    arc->oval.rect.base.x = 5;
    arc->oval.rect.base.y = 7;
    arc->oval.segments = 8;
    SimpleVector<PointXY> v;
    GetArcPolyPoints(arc.get(), v);
    // A quarter of 8 segments: 2 steps, 3 points on the edge, then the
    // centre.
    ASSERT_EQ(v.count, 4u);
    EXPECT_NEAR(v.items[0].x, 55, 1e-9);
    EXPECT_NEAR(v.items[0].y, 7, 1e-9);
    EXPECT_NEAR(v.items[2].x, 5, 1e-9);
    EXPECT_NEAR(v.items[2].y, 57, 1e-9) << "a growing angle turns down the screen";
    EXPECT_EQ(v.items[3].x, 5);
    EXPECT_EQ(v.items[3].y, 7);

    // A whole turn is no turn: every edge point at StartAngle.
    arc->arcAngle = 2 * kPi;
    arc->oval.segments = 0;
    GetArcPolyPoints(arc.get(), v);
    // (100 + 100) x 0.2 = 40 steps make 41 edge points, and the centre is one more. The count
    // follows the full turn although the points stay in one place.
    ASSERT_EQ(v.count, 42u);
    // The bound stops before the last point, which is the centre at x 5.
    for (unsigned long i = 0; i + 1 < v.count; ++i) EXPECT_NEAR(v.items[i].x, 55, 1e-9) << i;

    // An arc without width has no share of height per width to take.
    arc->oval.rect.width = 0;
    arc->arcAngle = kPi;
    GetArcPolyPoints(arc.get(), v);
    EXPECT_TRUE(AllFinite(v));
    // The expected height is worked out from whatever count was made: without the centre and the
    // starting point, count - 2 steps remain. With 12 points, for example, index 6 would lie at
    // 6/10 of the half turn.
    EXPECT_NEAR(v.items[v.count / 2].y, 7 + 50 * sin(kPi * (v.count / 2) / (v.count - 2)), 1e-6);
}

TEST(ShapeOutlines, CurvesEndWithTheMiddleOfTheirChord)
{
    HeldCurve line(CurveShapeClass());
    SetCurve(line.get(), 0, 0, 0, 10, 20);
    SimpleVector<PointXY> v;
    GetCurvePolyPoints(line.get(), v);
    // A straight line needs no points between its ends: start, end, then the middle of the chord.
    ASSERT_EQ(v.count, 3u);
    EXPECT_EQ(v.items[1].x, 10);
    EXPECT_EQ(v.items[2].x, 5);
    EXPECT_EQ(v.items[2].y, 10);

    // sqrt(10000 + 2500 + 2500) x 0.1 = 12 steps: 13 points and the middle.
    HeldCurve quad(CurveShapeClass());
    SetCurve(quad.get(), 1, 0, 0, 100, 0);
    // The control point's y stays 0, so the curve lies flat. Point 6 of 12 is the parameter 0.5:
    // 0.5 x 50 + 0.25 x 100 = 50.
    quad->control[0][0] = 50;
    GetCurvePolyPoints(quad.get(), v);
    ASSERT_EQ(v.count, 14u);
    EXPECT_NEAR(v.items[6].x, 50, 1e-9);
    EXPECT_NEAR(v.items[12].x, 100, 1e-9);

    // A cubic's middle point, and the step limits.
    HeldCurve cubic(CurveShapeClass());
    SetCurve(cubic.get(), 2, 0, 0, 30, 0);
    cubic->control[0][1] = 40;
    cubic->control[1][0] = 30;
    cubic->control[1][1] = 40;
    cubic->segments = 4;
    GetCurvePolyPoints(cubic.get(), v);
    ASSERT_EQ(v.count, 6u);
    // Point 2 of 4 steps is the parameter 0.5, where the weights are 1, 3, 3 and 1 eighths: x = (3
    // x 30 + 30) / 8 = 15 and y = (3 x 40 + 3 x 40) / 8 = 30.
    EXPECT_NEAR(v.items[2].x, 15, 1e-9);
    EXPECT_NEAR(v.items[2].y, 30, 1e-9);
    cubic->segments = 9999;
    GetCurvePolyPoints(cubic.get(), v);
    // The steps stop at 512, which makes 513 points and the middle.
    EXPECT_EQ(v.count, 514u);
    cubic->segments = 0;
    // Without segments the steps come from the scaled length, here 0, so the lower limit decides:
    // 4 points and the middle.
    cubic->base.scale = 0;
    GetCurvePolyPoints(cubic.get(), v);
    EXPECT_EQ(v.count, 5u) << "at least 3 steps";
}

TEST(ShapeOutlines, FiguresJoinTheirCurves)
{
    struct Case {
        const char* name;
        double lines[3][4];
        int count;
        unsigned long points;
    } cases[] = {
        {"two joined lines", {{0, 0, 10, 0}, {10, 0, 10, 10}}, 2, 3},
        {"a closed triangle", {{0, 0, 10, 0}, {10, 0, 0, 10}, {0, 10, 0, 0}}, 3, 3},
        {"two lines apart", {{0, 0, 10, 0}, {20, 0, 30, 0}}, 2, 4},
        {"nothing", {}, 0, 0},
    };
    // A point shared by neighbouring lines counts once, and a last point equal to the first is
    // dropped: the triangle's 6 line ends become 3 points. The chord middles of single curves do
    // not appear.
    for (const Case& c : cases) {
        HeldGroup figure(FigureShapeClass());
        for (int i = 0; i < c.count; ++i)
            FigureShapeAddLine(figure.object(), (float)c.lines[i][0], (float)c.lines[i][1], (float)c.lines[i][2],
                               (float)c.lines[i][3]);
        SimpleVector<PointXY> v;
        GetFigurePolyPoints(figure.get(), v);
        EXPECT_EQ(v.count, c.points) << c.name;
    }

    // Curved members share 1024 steps; a member that is no curve is left
    // out.
    HeldGroup figure(FigureShapeClass());
    FigureShapeAddQuad(figure.object(), 0, 0, 100, 0, 50, 50);
    FigureShapeAddQuad(figure.object(), 100, 0, 0, 0, 50, -50);
    HeldRect stray(RectShapeClass());
    // The stray member must not take a share of the steps either: 1024 / 3 would leave each curve
    // 341 instead of 512.
    Group2DAppend(figure.object(), stray.object());
    SimpleVector<PointXY> v;
    GetFigurePolyPoints(figure.get(), v);
    EXPECT_EQ(v.count, 1 + 512 + 512 - 1u) << "512 steps each, the closing point left out";
}

TEST(ShapeOutlines, DoublesBecomeIntegersWithinTheirRange)
{
    struct Case {
        double value;
        int32_t to32;
        int16_t to16;
    } cases[] = {
        {12.9, 12, 12}, {-12.9, -12, -12}, {1e10, INT32_MAX, INT16_MAX}, {-1e10, INT32_MIN, INT16_MIN},
        {40000, 40000, INT16_MAX}, {NAN, 0, 0}, {INFINITY, INT32_MAX, INT16_MAX}, {-INFINITY, INT32_MIN, INT16_MIN},
        {0.7, 0, 0}, {-0.7, 0, 0}, {1, 1, 1}, {-32768.9, -32768, INT16_MIN}, {2147483647.9, INT32_MAX, INT16_MAX},
        {-2147483648.5, INT32_MIN, INT16_MIN}, {2147483648.0, INT32_MAX, INT16_MAX}, {123456.75, 123456, INT16_MAX},
    };
    // Fractions are cut toward zero, values out of range stop at the nearest limit and NaN gives
    // 0. A plain C++ conversion is undefined out of range, and wrapping 40000 to 16 bits would
    // give -25536.
    for (const Case& c : cases) {
        EXPECT_EQ(CutToInt32(c.value), c.to32) << c.value;
        EXPECT_EQ(CutToInt16(c.value), c.to16) << c.value;
    }
}

}  // namespace
