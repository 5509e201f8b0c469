/*
 * Turns shape records into canvas calls: outlines become filled polygons, one-pixel lines or
 * border bands, while ovals parallel to the axes, pictures and texts have canvas calls of their
 * own. Plot chooses the drawing method by the shape's code; for an outlined shape that method has
 * the points built in mPoints, shifts them by the current offset, then draws the fill before the
 * border so that the border lies on top. mPoints and mPolygon are scratch buffers shared by the
 * methods, and the next outline overwrites them. Opacity and colour stay set in the canvas, so a
 * fill or border sets what it needs just before drawing.
 */
#include "Common/graphics/ShapePlotter.h"

#include <math.h>

#include "Common/graphics/Drawable.h"
#include "Common/graphics/PictureObject.h"
#include "Common/graphics/ShapeOutlines.h"
#include "Universal/FailedAssertion.h"

namespace {

const char kPlotterFile[] = "../Common/ShapePlotter";

// Two edges whose cross product is this small are taken as parallel.
const double kParallel = 1e-10;

// An edge moved sideways by d along (dy, -dx) / length: its moved start and
// its direction. An edge without length is not moved.
struct MovedEdge {
    double x, y, dx, dy;
};

// The sign of d chooses the side: an edge from (0, 0) to (10, 0) moved by 1 starts at (0, -1),
// which is up on the screen. Along the corner order of GetRectPolyPoints a positive d therefore
// moves outward and a negative one inward.
MovedEdge Move(const PointXY& from, const PointXY& to, double d)
{
    const double dx = to.x - from.x, dy = to.y - from.y;
    const double length = sqrt(dx * dx + dy * dy);
    // The direction keeps the edge's full length, so the start plus (dx, dy) is the moved end;
    // OffsetOpen relies on this for its last point.
    MovedEdge e = {from.x, from.y, dx, dy};
    if (length > 0) {
        e.x += d * dy / length;
        e.y -= d * dx / length;
    }
    return e;
}

// Where the lines of two edges meet; the second edge's start when they are
// parallel.
PointXY Meet(const MovedEdge& a, const MovedEdge& b)
{
    const double cross = a.dx * b.dy - a.dy * b.dx;
    // Consecutive edges on one straight line, moved by the same d, share the moved vertex, and
    // that is the second edge's start. The test also keeps the division below from dividing by 0
    // when an edge has no length.
    if (fabs(cross) <= kParallel) return PointXY{b.x, b.y};
    // Solves for the point a + t * (a.dx, a.dy) that lies on b's line; t may be below 0 or above
    // 1, since the lines are taken as endless.
    const double t = ((b.x - a.x) * b.dy - (b.y - a.y) * b.dx) / cross;
    return PointXY{a.x + t * a.dx, a.y + t * a.dy};
}

// The closed outline of n points moved sideways by d: vertex i where the
// moved edges ending and starting at point i meet.
void OffsetClosed(const SimpleVector<PointXY>& points, double d, SimpleVector<PointXY>& out)
{
    // For the corners (5, 3), (-5, 3), (-5, -3), (5, -3) and d = 1, the closing edge moves to x =
    // 6 and the first edge to y = 4, so vertex 0 becomes (6, 4). The vector out must not be points
    // itself: the last round reads point 0 again after vertex 0 has been written.
    const unsigned long n = points.count;
    out.count = 0;
    if (out.capacity < n) out.resize(n);
    if (n == 0) return;
    MovedEdge previous = Move(points.items[n - 1], points.items[0], d);
    for (unsigned long i = 0; i < n; ++i) {
        const MovedEdge next = Move(points.items[i], points.items[(i + 1) % n], d);
        out.items[out.count++] = Meet(previous, next);
        previous = next;
    }
}

// The open outline P0..Pm (the last point being an arc's centre or a
// curve's chord middle) moved sideways by d, without its last point: the
// edges to the last point are not moved. An arc's offset line ends on its
// unmoved radii, a curve's at the ends of its first and last moved edges.
void OffsetOpen(const SimpleVector<PointXY>& points, double d, bool arc, SimpleVector<PointXY>& out)
{
    // The result has exactly m points whatever d is: one for the start, m - 2 inside the loop and
    // one for the end, or the m points unmoved when there is no edge. The band in PlotArcOrCurve
    // needs this to pair the inner and outer outlines.
    const unsigned long m = points.count ? points.count - 1 : 0;
    out.count = 0;
    if (out.capacity < m) out.resize(m);
    if (m < 2) {
        for (unsigned long i = 0; i < m; ++i) out.items[out.count++] = points.items[i];
        return;
    }
    const PointXY& centre = points.items[m];
    const MovedEdge first = Move(points.items[0], points.items[1], d);
    if (arc) {
        // The line from the centre through the first point. Meeting it with the moved first edge
        // makes the arc's border end flush with the wedge's straight side.
        const MovedEdge radius = {centre.x, centre.y, points.items[0].x - centre.x, points.items[0].y - centre.y};
        const PointXY p = Meet(radius, first);
        out.items[out.count++] = p;
    } else {
        out.items[out.count++] = PointXY{first.x, first.y};
    }
    MovedEdge previous = first;
    for (unsigned long i = 1; i + 1 < m; ++i) {
        const MovedEdge next = Move(points.items[i], points.items[i + 1], d);
        out.items[out.count++] = Meet(previous, next);
        previous = next;
    }
    const PointXY& last = points.items[m - 1];
    if (arc) {
        const MovedEdge radius = {last.x, last.y, centre.x - last.x, centre.y - last.y};
        // Tested here rather than left to Meet, which would return the start of the last edge for
        // parallel lines; the outline has to finish at that edge's end.
        const double cross = previous.dx * radius.dy - previous.dy * radius.dx;
        out.items[out.count++] = fabs(cross) <= kParallel ? PointXY{previous.x + previous.dx, previous.y + previous.dy}
                                                          : Meet(radius, previous);
    } else {
        out.items[out.count++] = PointXY{previous.x + previous.dx, previous.y + previous.dy};
    }
}

QZ::RGBColor Colour(int32_t colour)
{
    // Multiplying by 257 repeats the byte in both halves of the 16-bit channel, so 0xFF becomes
    // 0xFFFF and 0x80 becomes 0x8080.
    return QZ::RGBColor{(uint16_t)(((colour >> 16) & 0xFF) * 257), (uint16_t)(((colour >> 8) & 0xFF) * 257),
                        (uint16_t)((colour & 0xFF) * 257)};
}

bool Filled(const Object2DObject* shape)
{
    return shape->fill >= 0.5;
}

bool Bordered(const Object2DObject* shape)
{
    return shape->border >= 0.5 && shape->borderWidth > 0;
}

}  // namespace

// A null g leaves no canvas, and both Plot calls then return without drawing.
ShapePlotter::ShapePlotter(Graphics* g)
    : mCanvas(g ? new GraphicsShapeCanvas(g) : nullptr), mOwnsCanvas(true), mDX(0), mDY(0), mMoved(false)
{
}

ShapePlotter::ShapePlotter(ShapeCanvas* canvas)
    : mCanvas(canvas), mOwnsCanvas(false), mDX(0), mDY(0), mMoved(false)
{
}

ShapePlotter::~ShapePlotter()
{
    if (mOwnsCanvas) delete mCanvas;
}

void ShapePlotter::ApplyFillColor(const Object2DObject* shape)
{
    mCanvas->ForeColor(Colour(shape->fillColor));
}

void ShapePlotter::ApplyBorderColor(const Object2DObject* shape)
{
    mCanvas->ForeColor(Colour(shape->borderColor));
}

// Changes the points in place, so it must run exactly once on a freshly built outline and before
// any drawing from it.
void ShapePlotter::Outline(SimpleVector<PointXY>& points)
{
    if (!mMoved) return;
    for (unsigned long i = 0; i < points.count; ++i) {
        points.items[i].x += mDX;
        points.items[i].y += mDY;
    }
}

// With half = 0.5 the cut rounds coordinates from 0 upward to the nearest pixel: 2.5 becomes 3 and
// 2.4 becomes 2. Below 0 it leans toward zero, -2.6 becoming -2. The length handed over counts
// coordinates without the unused element 0, so 3 points pass 6.
void ShapePlotter::FillPolygon(const SimpleVector<PointXY>& points, double half)
{
    // Element 0 is not used; then x and y of each point.
    const unsigned long n = points.count;
    if (mPolygon.capacity < 2 * n + 1) mPolygon.resize(2 * n + 1);
    mPolygon.count = 2 * n + 1;
    mPolygon.items[0] = 0;
    for (unsigned long i = 0; i < n; ++i) {
        mPolygon.items[2 * i + 1] = CutToInt32(points.items[i].x + half);
        mPolygon.items[2 * i + 2] = CutToInt32(points.items[i].y + half);
    }
    mCanvas->FillPolygon(mPolygon.items, (long)(2 * n));
}

void ShapePlotter::Lines(const SimpleVector<PointXY>& points, unsigned long from, unsigned long to, bool closed)
{
    const int left = mCanvas->PaneLeft(), top = mCanvas->PaneTop();
    auto h = [&](unsigned long i) { return CutToInt32(left + points.items[i].x + 0.5); };
    auto v = [&](unsigned long i) { return CutToInt32(top + points.items[i].y + 0.5); };
    // A closed line starts at the last point and runs through them all back to it; an open one
    // starts at the first. The closed form reads point to - 1, so it needs at least one point.
    const unsigned long start = closed ? to - 1 : from;
    mCanvas->MoveTo(h(start), v(start));
    for (unsigned long i = closed ? from : from + 1; i < to; ++i) mCanvas->LineTo(h(i), v(i));
}

void ShapePlotter::Plot(Object2DObject* shape, double dx, double dy)
{
    if (!shape || !mCanvas) return;
    mCanvas->StoreState();
    // The offset adds to one already in force, and the former values come back at the end. The
    // null test stands before StoreState so that each store has its restore.
    const double keptX = mDX, keptY = mDY;
    const bool keptMoved = mMoved;
    mDX += dx;
    mDY += dy;
    mMoved = mDX != 0 || mDY != 0;
    Plot(shape, 128L);
    mDX = keptX;
    mDY = keptY;
    mMoved = keptMoved;
    mCanvas->RestoreState();
}

void ShapePlotter::Plot(Object2DObject* shape, long depth)
{
    // The casts below trust the code to name the real type of the record. Null members of a group
    // end here, and a shape with another code draws nothing.
    if (!shape || !mCanvas) return;
    if (shape->code == kStringShapeCode) {
        PlotString(reinterpret_cast<StringShapeObject*>(shape));
    } else if (shape->code == kFigureShapeCode) {
        PlotFigure(reinterpret_cast<Group2DObject*>(shape));
    } else if (shape->code == kOvalShapeCode) {
        PlotOval(reinterpret_cast<OvalShapeObject*>(shape));
    } else if (shape->code == kArcShapeCode || shape->code == kCurveShapeCode) {
        PlotArcOrCurve(shape);
    } else if (shape->code == kPixmapShapeCode) {
        PlotPixmap(reinterpret_cast<PixmapShapeObject*>(shape));
    } else if (shape->code == kRoundRectShapeCode || shape->code == kRectShapeCode) {
        PlotRect(reinterpret_cast<RectShapeObject*>(shape));
    } else if (shape->code == kGroup2DCode && depth > 0) {
        Group2DObject* group = reinterpret_cast<Group2DObject*>(shape);
        // Members are drawn in index order, later ones over earlier ones. With depth 1 a group's
        // plain members are drawn but not the members of a group inside it; the limit also ends
        // the recursion if a group contains itself.
        for (unsigned long i = 0; i < group->members.count; ++i) Plot(group->members.items[i], depth - 1);
    }
}

void ShapePlotter::PlotRect(RectShapeObject* shape)
{
    if (!shape) {
        DisplayRuntimeError(4, kPlotterFile, 210, "obj", nullptr);
        return;
    }
    // The code is tested again because other methods come here too: PlotOval for an oval it cannot
    // draw natively, and PlotPixmap for a picture's border, which takes the plain rectangle.
    if (shape->base.code == kOvalShapeCode)
        GetOvalPolyPoints(reinterpret_cast<OvalShapeObject*>(shape), mPoints);
    else if (shape->base.code == kRoundRectShapeCode)
        GetRoundRectPolyPoints(reinterpret_cast<RoundRectShapeObject*>(shape), mPoints);
    else
        GetRectPolyPoints(shape, mPoints);
    Outline(mPoints);
    PlotPolyPoints(&shape->base, mPoints);
}

void ShapePlotter::PlotFigure(Group2DObject* figure)
{
    if (!figure) {
        DisplayRuntimeError(4, kPlotterFile, 250, "obj", nullptr);
        return;
    }
    GetFigurePolyPoints(figure, mPoints);
    Outline(mPoints);
    PlotPolyPoints(&figure->base, mPoints);
}

void ShapePlotter::PlotPolyPoints(Object2DObject* shape, SimpleVector<PointXY>& points)
{
    const unsigned long n = points.count;
    if (Filled(shape)) {
        mCanvas->SetOpacity((float)shape->fill);
        ApplyFillColor(shape);
        FillPolygon(points, 0.5);
    }
    // Without points there is no border: the closed line and the band both read a first or last
    // point.
    if (!Bordered(shape) || n == 0) return;
    mCanvas->SetOpacity((float)shape->border);
    ApplyBorderColor(shape);
    const double w = shape->scale * shape->borderWidth;
    // Covers a scale of 0 or below as well: w is then not positive, and the border is still drawn
    // as a thin line.
    if (w < 1.5) {
        Lines(points, 0, n, true);
        return;
    }
    // The band: the inner outline round and back to its start, then the
    // outer one from its start backward, so that the even-odd fill leaves
    // the inside open.
    SimpleVector<PointXY> inner, outer, band;
    OffsetClosed(points, -w / 2, inner);
    OffsetClosed(points, w / 2, outer);
    // For 3 points the band runs i0 i1 i2 i0 o0 o2 o1 o0. The step from i0 to o0 and the polygon's
    // closing step from o0 to i0 follow the same seam, so they enclose nothing.
    band.resize(2 * n + 2);
    for (unsigned long i = 0; i < n; ++i) band[i] = inner.items[i];
    band[n] = inner.items[0];
    band[n + 1] = outer.items[0];
    for (unsigned long i = 0; i < n; ++i) band[n + 2 + i] = outer.items[n - 1 - i];
    FillPolygon(band, 0);
}

void ShapePlotter::PlotOval(OvalShapeObject* oval)
{
    RectShapeObject& rect = oval->rect;
    Object2DObject& base = rect.base;
    GetRectPolyPoints(&rect, mPoints);
    Outline(mPoints);
    // Only an oval whose rectangle stays parallel to the axes is drawn as a
    // native oval; an unturned one does (its sides are exactly so) unless
    // its tolerance is below 0.
    const double tolerance = (rect.width + rect.height) * base.scale * 0.01;
    // The tolerance is 1% of the scaled width plus height: 1.6 pixels for 100 by 60 at scale 1.
    // Each side may miss the horizontal or the vertical by that much, so a quarter turn still
    // passes. A negative or not-a-number tolerance fails at the first side and leads to the
    // polygon.
    if (fabs(base.rotation) > 0.00001 || !(tolerance >= 0)) {
        for (int i = 0; i < 4; ++i) {
            const PointXY& a = mPoints.items[i];
            const PointXY& b = mPoints.items[(i + 1) % 4];
            if (!(fabs(b.x - a.x) <= tolerance || fabs(b.y - a.y) <= tolerance)) {
                // PlotRect builds the oval's own outline into mPoints, replacing the corners, and
                // applies the offset anew.
                PlotRect(&rect);
                return;
            }
        }
    }
    // Opposite corners. A turn can swap which is left or upper, hence the comparisons: a 40 by 20
    // oval at (100, 50) gives 80 to 120 across and 40 to 60 down.
    const PointXY c0 = mPoints.items[0], c2 = mPoints.items[2];
    QZ::Rect box;
    box.left = CutToInt16(c0.x < c2.x ? c0.x : c2.x);
    box.right = CutToInt16(c0.x < c2.x ? c2.x : c0.x);
    box.top = CutToInt16(c0.y < c2.y ? c0.y : c2.y);
    box.bottom = CutToInt16(c0.y < c2.y ? c2.y : c0.y);
    QZ::OffsetRect(&box, (short)mCanvas->PaneLeft(), (short)mCanvas->PaneTop());
    if (Filled(&base)) {
        mCanvas->SetOpacity((float)base.fill);
        ApplyFillColor(&base);
        mCanvas->FillOval(box);
    }
    if (!Bordered(&base)) return;
    mCanvas->SetOpacity((float)base.border);
    ApplyBorderColor(&base);
    const int32_t k = CutToInt32(base.scale * base.borderWidth);
    if (k > 1) {
        // The negative inset grows the box by half the pen on each side, 2 pixels for k = 5.
        QZ::InsetRect(&box, (short)-(k / 2), (short)-(k / 2));
        mCanvas->PenSize(k, k);
    } else {
        mCanvas->PenSize(1, 1);
    }
    mCanvas->FrameOval(box);
    // Lines sets no pen size, so a wide pen left here would thicken the thin borders drawn later.
    mCanvas->PenNormal();
}

void ShapePlotter::PlotArcOrCurve(Object2DObject* shape)
{
    if (!shape) {
        DisplayRuntimeError(4, kPlotterFile, 150, "obj", nullptr);
        return;
    }
    const bool arc = shape->code == kArcShapeCode;
    if (arc) {
        GetArcPolyPoints(reinterpret_cast<ArcShapeObject*>(shape), mPoints);
    } else if (shape->code == kCurveShapeCode) {
        GetCurvePolyPoints(reinterpret_cast<CurveShapeObject*>(shape), mPoints);
    } else {
        DisplayRuntimeError(4, kPlotterFile, 160, "0", nullptr);
        return;
    }
    Outline(mPoints);
    const unsigned long count = mPoints.count;
    if (Filled(shape)) {
        mCanvas->SetOpacity((float)shape->fill);
        ApplyFillColor(shape);
        FillPolygon(mPoints, 0.5);
    }
    // The last point is the centre or chord middle, so at least one point must remain besides it.
    if (!Bordered(shape) || count < 2) return;
    mCanvas->SetOpacity((float)shape->border);
    ApplyBorderColor(shape);
    const double w = shape->scale * shape->borderWidth;
    if (w < 1.5) {
        // The open arc or curve, without its radii or chord.
        Lines(mPoints, 0, count - 1, false);
        return;
    }
    SimpleVector<PointXY> inner, outer, band;
    OffsetOpen(mPoints, -w / 2, arc, inner);
    OffsetOpen(mPoints, w / 2, arc, outer);
    const unsigned long m = inner.count;
    band.resize(2 * m);
    for (unsigned long i = 0; i < m; ++i) band[i] = inner.items[i];
    // For m = 3 the band runs i0 i1 i2 o2 o1 o0. Unlike the closed band it needs no seam: the
    // steps i2 to o2 and o0 to i0 are the border's two ends.
    for (unsigned long i = 0; i < m; ++i) band[m + i] = outer.items[m - 1 - i];
    FillPolygon(band, 0);
}

void ShapePlotter::PlotPixmap(PixmapShapeObject* picture)
{
    if (!picture) {
        DisplayRuntimeError(4, kPlotterFile, 300, "pic", nullptr);
        return;
    }
    RectShapeObject& rect = picture->rect;
    Object2DObject& base = rect.base;
    if (Filled(&base) && picture->image) {
        mCanvas->SetOpacity((float)base.fill);
        const int32_t w = CutToInt32(base.scale * rect.width), h = CutToInt32(base.scale * rect.height);
        // A failed turned drawing ends the whole shape here, border included.
        if (!PlotImage(picture, w, h)) return;
    }
    if (Bordered(&base)) {
        const double fill = base.fill;
        // PlotRect would otherwise paint the rectangle in the fill colour over the picture. The
        // shape's own value is put back right after.
        base.fill = 0;
        PlotRect(&rect);
        base.fill = fill;
    }
}

bool ShapePlotter::PlotImage(PixmapShapeObject* picture, int32_t w, int32_t h)
{
    const PictureObject* image = reinterpret_cast<const PictureObject*>(picture->image);
    Drawable* bitmap = image->drawable;
    // True means the border may still follow, so a picture without a bitmap or without a visible
    // part keeps its border.
    if (!bitmap) return true;
    int pw = 0, ph = 0;
    bitmap->getSize(pw, ph);
    const Object2DObject& base = picture->rect.base;
    const bool upright = fabs(base.rotation) < 0.001;
    // Upright, the picture's top left is (X - w/2, Y - h/2); turned, it is
    // drawn into the middle of a square of side w + h (made even) centred
    // on (X, Y).
    int64_t side = (int64_t)w + h;
    // A side of w + h is never shorter than the picture's diagonal, so the picture fits in the
    // square at any angle. Being even, the square has a whole half: 30 by 15 gives 46, with the
    // picture placed at (8, 15).
    if (side & 1) ++side;
    int64_t x = upright ? CutToInt32(base.x + mDX - w / 2) : (side - w) / 2;
    int64_t y = upright ? CutToInt32(base.y + mDY - h / 2) : (side - h) / 2;
    int64_t dw = w, dh = h;
    int64_t sx = picture->sourceLeft, sy = picture->sourceTop, sw = picture->sourceWidth, sh = picture->sourceHeight;
    // A size of 0 or below takes or fills nothing: nothing is divided by it.
    if (!ClipPictureSource(&x, &dw, &sx, &sw, pw) || !ClipPictureSource(&y, &dh, &sy, &sh, ph)) return true;
    const QZ::Rect from = {(int16_t)sy, (int16_t)sx, (int16_t)(sy + sh), (int16_t)(sx + sw)};
    if (upright) {
        mCanvas->StretchPicture(CutToInt32((double)(mCanvas->PaneLeft() + x)),
                                CutToInt32((double)(mCanvas->PaneTop() + y)), (int)dw, (int)dh, bitmap, from,
                                image->transparent != 0);
        return true;
    }
    // The square's coordinates go into 16-bit rectangle fields. The upright path has no such limit
    // on its target, which it passes as int.
    if (side > INT16_MAX) return false;
    const QZ::Rect place = {(int16_t)y, (int16_t)x, (int16_t)(y + dh), (int16_t)(x + dw)};
    const int left = CutToInt32(mCanvas->PaneLeft() + base.x + mDX - (double)(side / 2));
    const int top = CutToInt32(mCanvas->PaneTop() + base.y + mDY - (double)(side / 2));
    return mCanvas->DrawTurnedPicture(bitmap, from, place, (int)side, left, top, base.rotation,
                                      image->transparent != 0 && !bitmap->GetMask());
}

void ShapePlotter::PlotString(StringShapeObject* text)
{
    if (!text) {
        DisplayRuntimeError(4, kPlotterFile, 330, "str", nullptr);
        return;
    }
    Object2DObject& base = text->base;
    // Text has no border, so without a fill nothing is drawn.
    if (!Filled(&base)) return;
    mCanvas->SetOpacity((float)base.fill);
    // The style bits add up: bold and underlined gives 5. The font is set before StringWidth
    // measures the text below.
    mCanvas->TextStyle(string(text->textFont), CutToInt32(base.scale * text->textSize),
                       (unsigned char)((text->bold ? 1 : 0) | (text->italic ? 2 : 0) | (text->underline ? 4 : 0)));
    ApplyFillColor(&base);
    const string s(text->text);
    // Whole turns drop out, so a rotation of exactly 2 pi is drawn as upright text.
    const double r = fmod(base.rotation, 2 * M_PI);
    const double x = mCanvas->PaneLeft() + base.x + mDX, y = mCanvas->PaneTop() + base.y + mDY;
    if (fabs(r) < 0.001) {
        const long width = mCanvas->StringWidth(s);
        // Centres the text on x; the half is a whole number, 50 for a width of 101.
        mCanvas->DrawString(s, CutToInt32(x - width / 2), CutToInt32(y));
        return;
    }
    mCanvas->DrawTurnedString(s, x, y, r);
}
