// Moving, scaling and rotating shapes, and their hit tests.
//
// A group passes a change on to its members, which pass it on to theirs.
// The change is carried out with a stack of pending operations of its own
// rather than by recursion, so that no depth of nesting can exhaust the
// thread's stack; the members see the same operations in the same order as
// a recursive walk would give them.
#include "Common/graphics/Object2D.h"

#include <math.h>

#include "Universal/FailedAssertion.h"
#include "Universal/IntMap.h"

namespace {

enum ChangeKind {
    // Absolute: to (a, b), to scale a, to rotation a.
    kMove,
    kScale,
    kRotate,
    // Relative, as a group hands them to its members, each worked out when
    // the member's turn comes: moved by (a, b); moved as scaled by a about
    // (b, c); scale times a; moved as turned by a about (b, c); turned by a.
    kMoveBy,
    kScaleAbout,
    kScaleBy,
    kTurnAbout,
    kTurnBy,
};

struct Change {
    Object2DObject* shape;
    ChangeKind kind;
    double a, b, c;
};

void RotateAbout(double cx, double cy, double d, double* px, double* py)
{
    const double cs = cos(d), sn = sin(d);
    const double dx = *px - cx, dy = *py - cy;
    *px = cx + dx * cs - dy * sn;
    *py = cy + dx * sn + dy * cs;
}

// A relative change made absolute against the shape as it is now.
Change Resolve(const Change& change)
{
    const Object2DObject* s = change.shape;
    switch (change.kind) {
    case kMoveBy: return Change{change.shape, kMove, s->x + change.a, s->y + change.b, 0};
    case kScaleAbout:
        return Change{change.shape, kMove, change.b + change.a * (s->x - change.b),
                      change.c + change.a * (s->y - change.c), 0};
    case kScaleBy: return Change{change.shape, kScale, change.a * s->scale, 0, 0};
    case kTurnAbout: {
        double x = s->x, y = s->y;
        RotateAbout(change.b, change.c, change.a, &x, &y);
        return Change{change.shape, kMove, x, y, 0};
    }
    case kTurnBy: return Change{change.shape, kRotate, s->rotation + change.a, 0, 0};
    default: return change;
    }
}

// The change of a curve: its start is the shape's position, its other
// points go along.
void ChangeCurve(CurveShapeObject* curve, const Change& change)
{
    Object2DObject& b = curve->base;
    double* points[3][2] = {{&curve->x2, &curve->y2},
                            {&curve->control[0][0], &curve->control[0][1]},
                            {&curve->control[1][0], &curve->control[1][1]}};
    switch (change.kind) {
    case kMove: {
        const double dx = change.a - b.x, dy = change.b - b.y;
        b.x = change.a;
        b.y = change.b;
        for (auto& p : points) {
            *p[0] += dx;
            *p[1] += dy;
        }
        break;
    }
    case kScale: {
        if (!(change.a > 0)) return;
        const double k = change.a / b.scale;
        for (auto& p : points) {
            *p[0] = b.x + k * (*p[0] - b.x);
            *p[1] = b.y + k * (*p[1] - b.y);
        }
        b.scale = change.a;
        break;
    }
    case kRotate: {
        const double d = change.a - b.rotation;
        for (auto& p : points) RotateAbout(b.x, b.y, d, p[0], p[1]);
        b.rotation = change.a;
        break;
    }
    default: break;
    }
}

// The change of a group: hands its members their changes, the first
// member's on top, and each member's move before its scale or rotation.
void ChangeGroup(Group2DObject* group, const Change& change, SimpleVector<Change>& pending)
{
    Object2DObject& g = group->base;
    const unsigned long n = group->members.count;
    switch (change.kind) {
    case kMove: {
        const double dx = change.a - g.x, dy = change.b - g.y;
        for (unsigned long i = n; i-- > 0;) pending.push_back(Change{group->members.items[i], kMoveBy, dx, dy, 0});
        g.x = change.a;
        g.y = change.b;
        break;
    }
    case kScale: {
        if (!(change.a > 0)) return;
        const double k = change.a / g.scale;
        for (unsigned long i = n; i-- > 0;) {
            pending.push_back(Change{group->members.items[i], kScaleBy, k, 0, 0});
            pending.push_back(Change{group->members.items[i], kScaleAbout, k, g.x, g.y});
        }
        g.scale = change.a;
        break;
    }
    case kRotate: {
        const double d = change.a - g.rotation;
        for (unsigned long i = n; i-- > 0;) {
            pending.push_back(Change{group->members.items[i], kTurnBy, d, 0, 0});
            pending.push_back(Change{group->members.items[i], kTurnAbout, d, g.x, g.y});
        }
        g.rotation = change.a;
        break;
    }
    default: break;
    }
}

// A change of a shape of any other kind is stored.
void ChangeStored(Object2DObject* shape, const Change& change)
{
    switch (change.kind) {
    case kMove:
        shape->x = change.a;
        shape->y = change.b;
        break;
    case kScale: shape->scale = change.a; break;
    case kRotate: shape->rotation = change.a; break;
    default: break;
    }
}

void ApplyChange(Object2DObject* shape, ChangeKind kind, double a, double b)
{
    if (!shape) return;
    SimpleVector<Change> pending;
    pending.push_back(Change{shape, kind, a, b, 0});
    while (pending.count) {
        const Change change = Resolve(pending.pop_back());
        Object2DObject* s = change.shape;
        if (!s) continue;
        if (s->code == kCurveShapeCode)
            ChangeCurve(reinterpret_cast<CurveShapeObject*>(s), change);
        else if (IsGroupCode(s->code))
            ChangeGroup(reinterpret_cast<Group2DObject*>(s), change, pending);
        else
            ChangeStored(s, change);
    }
}

// The oval test in the shape's frame, the rectangle's test included.
bool InsideOval(double x, double y, double w, double h)
{
    if (!(fabs(x) < w / 2 && fabs(y) < h / 2)) return false;
    const double yy = y * w / h;
    return (w / 2) * (w / 2) > x * x + yy * yy;
}

// Moves v toward 0 by `by`.
double TowardZero(double v, double by)
{
    return v > 0 ? v - by : v + by;
}

}  // namespace

void Object2DSetXY(Object2DObject* shape, double x, double y)
{
    ApplyChange(shape, kMove, x, y);
}

void Object2DSetScale(Object2DObject* shape, double scale)
{
    ApplyChange(shape, kScale, scale, 0);
}

void Object2DSetRotation(Object2DObject* shape, double rotation)
{
    ApplyChange(shape, kRotate, rotation, 0);
}

bool TransformWorldToObject(const Object2DObject* shape, PointXY* pt)
{
    if (!pt) {
        DisplayRuntimeError(4, "../Common/Object2D", 96, "pt", nullptr);
        return false;
    }
    double x = pt->x - shape->x, y = pt->y - shape->y;
    if (fabs(shape->rotation) > 0.00001) {
        const double r = -shape->rotation, c = cos(r), s = sin(r);
        const double rx = x * c - y * s, ry = y * c + x * s;
        x = rx;
        y = ry;
    }
    pt->x = x / shape->scale;
    pt->y = y / shape->scale;
    return true;
}

bool ShapeContains(const RectShapeObject* shape, double wx, double wy)
{
    PointXY p = {wx, wy};
    if (!TransformWorldToObject(&shape->base, &p)) return false;
    const double x = p.x, y = p.y, w = shape->width, h = shape->height;
    switch (shape->base.code) {
    case kOvalShapeCode: return InsideOval(x, y, w, h);
    case kArcShapeCode: {
        if (!InsideOval(x, y, w, h)) return false;
        const ArcShapeObject* arc = reinterpret_cast<const ArcShapeObject*>(shape);
        double a = atan2(y * w / h, x);
        if (a < 0) a += 2 * M_PI;
        double d = a - arc->startAngle;
        if (arc->arcAngle >= 0) {
            if (d < 0) d += 2 * M_PI;
            return d < arc->arcAngle;
        }
        if (d > 0) d -= 2 * M_PI;
        return d > arc->arcAngle;
    }
    case kRoundRectShapeCode: {
        const RoundRectShapeObject* round = reinterpret_cast<const RoundRectShapeObject*>(shape);
        if (!(fabs(x) < w / 2 && fabs(y) < h / 2)) return false;
        if (!(round->cornerWidth > 0) || !(round->cornerHeight > 0)) return true;
        const double cw = round->cornerWidth < w ? round->cornerWidth : w;
        const double ch = round->cornerHeight < h ? round->cornerHeight : h;
        const double sx = w / 2 - cw / 2, sy = h / 2 - ch / 2;
        if (fabs(x) < sx || fabs(y) < sy) return true;
        const double cx = TowardZero(x, sx), cy = TowardZero(y, sy) * cw / ch;
        return (cw / 2) * (cw / 2) > cx * cx + cy * cy;
    }
    default: return fabs(x) < w / 2 && fabs(y) < h / 2;
    }
}

bool WouldMakeGroupCycle(const Group2DObject* group, const Object2DObject* member)
{
    if (!group || !member) return false;
    if (&group->base == member) return true;
    if (!IsGroupCode(member->code)) return false;
    // A member may sit in several groups: each group is looked into once.
    IntMap<int32_t>* seen = new IntMap<int32_t>;
    SimpleVector<const Group2DObject*> toVisit;
    toVisit.push_back(reinterpret_cast<const Group2DObject*>(member));
    bool found = false;
    while (toVisit.count && !found) {
        const Group2DObject* g = toVisit.pop_back();
        const int key = (int)(intptr_t)g;
        int32_t unused;
        if (seen->GetEntry(key, unused)) continue;
        seen->AddEntry(key, 1);
        for (unsigned long i = 0; i < g->members.count && !found; ++i) {
            const Object2DObject* m = g->members.items[i];
            if (!m) continue;
            if (m == &group->base)
                found = true;
            else if (IsGroupCode(m->code))
                toVisit.push_back(reinterpret_cast<const Group2DObject*>(m));
        }
    }
    delete seen;
    return found;
}
