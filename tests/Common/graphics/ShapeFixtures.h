// Shapes made as compiled code makes them (CreateInstance of their class,
// construct hooks and all) and held by the test.
#pragma once

#include "Common/graphics/Object2D.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "support/HeldObject.h"

// Creates one instance of a shape's class and views that same object as its own record, as a
// runtime object or as a plain 2D shape, so a test can set fields and pass it on without casts.
template <class Record>
struct Held {
    HeldObject held;
    explicit Held(ObjectDefinition* definition) : held(CreateInstance(definition)) {}
    Record* operator->() const { return get(); }
    Record* get() const { return reinterpret_cast<Record*>(held.object); }
    RuntimeObject* object() const { return held.object; }
    Object2DObject* shape() const { return reinterpret_cast<Object2DObject*>(held.object); }
};

typedef Held<RectShapeObject> HeldRect;
typedef Held<RoundRectShapeObject> HeldRoundRect;
typedef Held<OvalShapeObject> HeldOval;
typedef Held<ArcShapeObject> HeldArc;
typedef Held<StringShapeObject> HeldText;
typedef Held<CurveShapeObject> HeldCurve;
typedef Held<Group2DObject> HeldGroup;
typedef Held<PixmapShapeObject> HeldPixmapShape;

// Control points and segments stay as construction left them; a test that wants a bent curve sets
// control itself.
inline void SetCurve(CurveShapeObject* c, int32_t order, double x, double y, double x2, double y2)
{
    c->order = order;
    c->base.x = x;
    c->base.y = y;
    c->x2 = x2;
    c->y2 = y2;
}
