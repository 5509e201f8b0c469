/*
 * Turns shape records into lists of points that trace their outlines. The rectangle, oval, rounded
 * rectangle and arc are laid out about their own centre at (0, 0) and then go through
 * TransformPoints, which turns, scales and moves them into place. Curves and figures are built
 * straight from the coordinates in their records and skip that step. The number of points comes
 * from the shape's segments or, when that is too small, from its size, and is capped in either
 * case. The caller's vector is overwritten, and nothing is kept between calls.
 */
#include "Common/graphics/ShapeOutlines.h"

#include <math.h>

namespace {

const double kTwoPi = 2 * M_PI;

// The vector holds n points (their values to be written).
void SetPointCount(SimpleVector<PointXY>& points, unsigned long n)
{
    // Grows the vector only when it is too small, so one used again keeps its room. Old values may
    // remain, hence callers must write all n points.
    if (points.capacity < n) points.resize(n);
    points.count = n;
}

// A point count grown from a size: cut toward zero, then at least `least`
// and at most `most`.
long CountFromSize(double size, long least, long most)
{
    // For an oval of 100 x 100 at scale 1 the size passed is 200 * 0.2 = 40, giving 40 points; one
    // of 10 x 10 gives 4, raised to the least of 8.
    const int32_t n = CutToInt32(size);
    if (n < least) return least;
    return n > most ? most : n;
}

PointXY Bezier(const CurveShapeObject* c, double t)
{
    const double x0 = c->base.x, y0 = c->base.y, x1 = c->x2, y1 = c->y2;
    const double u = 1 - t;
    // The weights add up to 1: at t = 0.5 they are 0.25, 0.5, 0.25 with one control point and
    // 0.125, 0.375, 0.375, 0.125 with two. Orders of 0 and below are handled by the callers.
    if (c->order == 1) {
        const double a = u * u, b = 2 * u * t, d = t * t;
        return PointXY{a * x0 + b * c->control[0][0] + d * x1, a * y0 + b * c->control[0][1] + d * y1};
    }
    const double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
    return PointXY{a * x0 + b * c->control[0][0] + d * c->control[1][0] + e * x1,
                   a * y0 + b * c->control[0][1] + d * c->control[1][1] + e * y1};
}

}  // namespace

int32_t CutToIntSaturated(double value)
{
    // The limits lie one beyond the int32 range because the cast cuts toward zero: -2147483648.5
    // still becomes INT32_MIN. NaN fails both comparisons and gives 0 on the next line.
    if (value > -2147483649.0 && value < 2147483648.0) return (int32_t)value;
    if (!(value == value)) return 0;
    return value > 0 ? INT32_MAX : INT32_MIN;
}

void TransformPoints(const Object2DObject* shape, SimpleVector<PointXY>& points)
{
    const double r = shape->rotation, s = shape->scale;
    const bool rotate = fabs(r) > 0.00001;
    if (!rotate && s == 1) {
        // Most shapes: only moved (x times 1 is x).
        for (unsigned long i = 0; i < points.count; ++i) {
            points.items[i].x += shape->x;
            points.items[i].y += shape->y;
        }
        return;
    }
    const double c = rotate ? cos(r) : 1, n = rotate ? sin(r) : 0;
    for (unsigned long i = 0; i < points.count; ++i) {
        PointXY& p = points.items[i];
        if (rotate) {
            // Both results are worked out before p changes, as each needs the old x and y. Moving
            // comes last, so turning and scaling stay about the shape's centre: (1, 0) turned by a
            // quarter, scaled by 2 and moved by (10, 20) ends at (10, 22).
            const double x = p.x * c - p.y * n, y = p.x * n + p.y * c;
            p.x = x;
            p.y = y;
        }
        p.x = p.x * s + shape->x;
        p.y = p.y * s + shape->y;
    }
}

void GetRectPolyPoints(const RectShapeObject* shape, SimpleVector<PointXY>& points)
{
    // Half sizes, since the shape's x and y are its centre: 10 x 4 gives corners at plus or minus
    // 5 and 2.
    const double w = shape->width * 0.5, h = shape->height * 0.5;
    SetPointCount(points, 4);
    points.items[0] = PointXY{w, h};
    points.items[1] = PointXY{-w, h};
    points.items[2] = PointXY{-w, -h};
    points.items[3] = PointXY{w, -h};
    TransformPoints(&shape->base, points);
}

void GetOvalPolyPoints(const OvalShapeObject* shape, SimpleVector<PointXY>& points)
{
    const double w = shape->rect.width, h = shape->rect.height;
    long n = shape->segments;
    // Two segments or fewer cannot enclose an area, so the size decides instead.
    if (n <= 2) n = CountFromSize((fabs(w) + fabs(h)) * shape->rect.base.scale * 0.2, 8, 1024);
    if (n > 1024) n = 1024;
    SetPointCount(points, (unsigned long)n);
    const double step = kTwoPi / n;
    double a = 0;
    // The n steps make a full turn and the start point is not repeated at the end.
    for (long i = 0; i < n; ++i, a += step) points.items[i] = PointXY{w / 2 * cos(a), h / 2 * sin(a)};
    TransformPoints(&shape->rect.base, points);
}

void GetRoundRectPolyPoints(const RoundRectShapeObject* shape, SimpleVector<PointXY>& points)
{
    // Written as a negated test so that NaN, like zero or a negative size, gives plain corners.
    if (!(shape->cornerWidth > 0) || !(shape->cornerHeight > 0)) {
        GetRectPolyPoints(&shape->rect, points);
        return;
    }
    const double w = shape->rect.width, h = shape->rect.height;
    const double cw = shape->cornerWidth > w ? w : shape->cornerWidth;
    const double ch = shape->cornerHeight > h ? h : shape->cornerHeight;
    long n = shape->segments;
    if (n <= 3) {
        n = CountFromSize((cw + ch) * shape->rect.base.scale * 0.2, 0, 1024);
        if (n <= 3) n = 4;
    }
    if (n > 1024) n = 1024;
    // Rounded up to a multiple of 4 so that the corners get equal shares: n = 10 gives m = 12, q =
    // 3 and 16 points in all.
    const long m = (n + 3) / 4 * 4, q = m / 4;
    const double step = kTwoPi / m, rx = cw / 2, ry = ch / 2;
    const double cx = (w - cw) / 2, cy = (h - ch) / 2;
    const double centres[4][2] = {{cx, cy}, {-cx, cy}, {-cx, -cy}, {cx, -cy}};
    SetPointCount(points, (unsigned long)(m + 4));
    double a = 0;
    unsigned long at = 0;
    for (int k = 0; k < 4; ++k) {
        for (long j = 0; j <= q; ++j) {
            points.items[at++] = PointXY{rx * cos(a) + centres[k][0], ry * sin(a) + centres[k][1]};
            // The angle does not advance after a corner's last point, so the next corner starts at
            // the same angle about its own centre. That gives the straight side between them and
            // the 4 extra points.
            if (j < q) a += step;
        }
    }
    TransformPoints(&shape->rect.base, points);
}

void GetArcPolyPoints(const ArcShapeObject* shape, SimpleVector<PointXY>& points)
{
    const RectShapeObject& rect = shape->oval.rect;
    const double w = rect.width, h = rect.height;
    // fmod keeps the sign, so a negative angle sweeps the other way; its n falls below 1 and the
    // count then comes from the size.
    const double s = fmod(shape->arcAngle, kTwoPi);
    // The segments are those of the whole oval, and the arc takes its share: 32 segments over a
    // quarter turn give 8.
    long n = CutToInt32(shape->oval.segments * s / kTwoPi);
    if (n < 1) n = CountFromSize((fabs(w) + fabs(h)) * rect.base.scale * 0.2, 8, 1024);
    if (n > 1024) n = 1024;
    SetPointCount(points, (unsigned long)(n + 2));
    const double step = s / n;
    double a = shape->startAngle;
    for (long i = 0; i <= n; ++i, a += step) {
        // The height as a share of the width, which a width of 0 has none of.
        const double y = w != 0 ? w / 2 * sin(a) * (h / w) : h / 2 * sin(a);
        points.items[i] = PointXY{w / 2 * cos(a), y};
    }
    // The oval's centre closes the arc into a wedge.
    points.items[n + 1] = PointXY{0, 0};
    TransformPoints(&rect.base, points);
}

void GetCurvePolyPoints(const CurveShapeObject* c, SimpleVector<PointXY>& points)
{
    const double x = c->base.x, y = c->base.y;
    const PointXY middle = {(x + c->x2) / 2, (y + c->y2) / 2};
    if (c->order <= 0) {
        SetPointCount(points, 3);
        points.items[0] = PointXY{x, y};
        points.items[1] = PointXY{c->x2, c->y2};
        points.items[2] = middle;
        return;
    }
    long n = c->segments;
    if (n <= 2) {
        // These are squared lengths of the chord and the control legs. From (0, 0) to (200, 0)
        // with one control point at (0, 100) the root of 40000 + 10000 + 10000 is about 245,
        // giving 24 segments at scale 1.
        const double l1 = (c->x2 - x) * (c->x2 - x) + (c->y2 - y) * (c->y2 - y);
        const double l2 = (c->control[0][0] - x) * (c->control[0][0] - x) +
                          (c->control[0][1] - y) * (c->control[0][1] - y);
        const double l3 = c->order == 1 ? l2
                                        : (c->control[1][0] - c->x2) * (c->control[1][0] - c->x2) +
                                              (c->control[1][1] - c->y2) * (c->control[1][1] - c->y2);
        n = CountFromSize(sqrt(l1 + l2 + l3) * c->base.scale * 0.1, 3, 512);
    }
    if (n > 512) n = 512;
    SetPointCount(points, (unsigned long)(n + 2));
    const double step = 1.0 / n;
    for (long i = 0; i <= n; ++i) points.items[i] = Bezier(c, i * step);
    // The list ends at the middle of the chord, so the closed outline returns along the chord.
    points.items[n + 1] = middle;
}

void GetFigurePolyPoints(const Group2DObject* figure, SimpleVector<PointXY>& points)
{
    const unsigned long members = figure->members.count;
    long curved = 0;
    for (unsigned long i = 0; i < members; ++i) {
        const Object2DObject* m = figure->members.items[i];
        if (m && m->code == kCurveShapeCode && reinterpret_cast<const CurveShapeObject*>(m)->order > 0) ++curved;
    }
    // The curved members share about 1024 segments: 4 of them may have 256 each, and beyond 512
    // members each still gets 2.
    long limit = curved ? 1024 / curved : 2;
    if (limit < 2) limit = 2;

    points.resize(0);
    points.count = 0;
    points.step = 64;
    bool any = false;
    PointXY end = {0, 0};
    for (unsigned long i = 0; i < members; ++i) {
        const Object2DObject* m = figure->members.items[i];
        if (!m || m->code != kCurveShapeCode) continue;
        const CurveShapeObject* c = reinterpret_cast<const CurveShapeObject*>(m);
        // The start is added only where it does not meet the previous end, so joined curves share
        // one point and a gap becomes a straight edge.
        if (!any || fabs(c->base.x - end.x) >= 1e-12 || fabs(c->base.y - end.y) >= 1e-12)
            points.push_back(PointXY{c->base.x, c->base.y});
        if (c->order <= 0) {
            points.push_back(PointXY{c->x2, c->y2});
        } else {
            long n = c->segments;
            // A count out of range takes the whole limit, not the nearest bound.
            if (n < 2 || n > limit) n = limit;
            const double step = 1.0 / n;
            for (long k = 1; k <= n; ++k) points.push_back(Bezier(c, k * step));
        }
        // Taken from the record, not from the last Bezier point, which rounding in k * step may
        // leave slightly off.
        end = PointXY{c->x2, c->y2};
        any = true;
    }
    // A closed figure would repeat its first point at the end, so the last one is dropped.
    if (points.count >= 2 && fabs(points.items[0].x - end.x) < 1e-12 && fabs(points.items[0].y - end.y) < 1e-12)
        points.deleteIdx(points.count - 1);
}
