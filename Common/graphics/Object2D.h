// The language's vector shapes: Object2D and its nine shape classes. A
// shape is a record of numbers (position, rotation, scale, colours and
// opacities, and the dimensions of its kind); its kind is the four-character
// code in the record, not its class, and everything that draws or outlines
// shapes branches on the code. Groups and figures hold their members with
// one reference each.
//
// The records are read through the generic field accessors at the offsets
// below (and by plug-ins), so their layouts are fixed.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/SimpleVector.h"
#include "Universal/StringStorage.h"

class ObjectDefinition;

// Four-character codes, the first character in the most significant byte.
enum Object2DCode : int32_t {
    kObject2DCode = 0x6F623244,       // 'ob2D'
    kRectShapeCode = 0x72656374,      // 'rect'
    kRoundRectShapeCode = 0x726F756E, // 'roun'
    kOvalShapeCode = 0x6F76616C,      // 'oval'
    kArcShapeCode = 0x61726320,       // 'arc '
    kPixmapShapeCode = 0x70697820,    // 'pix '
    kStringShapeCode = 0x7374726E,    // 'strn'
    kCurveShapeCode = 0x63757276,     // 'curv'
    kGroup2DCode = 0x67727570,        // 'grup'
    kFigureShapeCode = 0x66696772,    // 'figr'
};

struct Object2DObject {
    RuntimeObject header;
    int32_t code;
    int32_t fillColor;    // 0x00RRGGBB
    int32_t borderColor;  // 0x00RRGGBB
    double x, y;          // for most kinds the centre
    double rotation;      // radians
    double scale;
    double fill;          // fill opacity 0..1: filled from 0.5
    double border;        // border opacity 0..1: drawn from 0.5 (and a width above 0)
    double borderWidth;   // pixels before scaling
};
static_assert(sizeof(Object2DObject) == 92, "an Object2D is 92 bytes");
static_assert(offsetof(Object2DObject, code) == 24 && offsetof(Object2DObject, fillColor) == 28 &&
                  offsetof(Object2DObject, borderColor) == 32 && offsetof(Object2DObject, x) == 36 &&
                  offsetof(Object2DObject, y) == 44 && offsetof(Object2DObject, rotation) == 52 &&
                  offsetof(Object2DObject, scale) == 60 && offsetof(Object2DObject, fill) == 68 &&
                  offsetof(Object2DObject, border) == 76 && offsetof(Object2DObject, borderWidth) == 84,
              "Object2D field offsets");

struct RectShapeObject {
    Object2DObject base;
    double width, height;
};
static_assert(sizeof(RectShapeObject) == 108 && offsetof(RectShapeObject, width) == 92 &&
                  offsetof(RectShapeObject, height) == 100,
              "RectShape: width, height");

struct RoundRectShapeObject {
    RectShapeObject rect;
    double cornerWidth, cornerHeight;
    int32_t segments;
};
static_assert(sizeof(RoundRectShapeObject) == 128 && offsetof(RoundRectShapeObject, cornerWidth) == 108 &&
                  offsetof(RoundRectShapeObject, cornerHeight) == 116 &&
                  offsetof(RoundRectShapeObject, segments) == 124,
              "RoundRectShape: corners, segments");

struct OvalShapeObject {
    RectShapeObject rect;
    int32_t segments;
};
static_assert(sizeof(OvalShapeObject) == 112 && offsetof(OvalShapeObject, segments) == 108, "OvalShape: segments");

struct ArcShapeObject {
    OvalShapeObject oval;
    double startAngle, arcAngle;  // radians; StartAngle kept in [0, 2 pi)
};
static_assert(sizeof(ArcShapeObject) == 128 && offsetof(ArcShapeObject, startAngle) == 112 &&
                  offsetof(ArcShapeObject, arcAngle) == 120,
              "ArcShape: start and arc angles");

struct PixmapShapeObject {
    RectShapeObject rect;
    RuntimeObject* image;  // a Picture, one reference
    int32_t sourceLeft, sourceTop, sourceWidth, sourceHeight;
};
static_assert(sizeof(PixmapShapeObject) == 128 && offsetof(PixmapShapeObject, image) == 108 &&
                  offsetof(PixmapShapeObject, sourceLeft) == 112 &&
                  offsetof(PixmapShapeObject, sourceHeight) == 124,
              "PixmapShape: image, source rectangle");

struct StringShapeObject {
    Object2DObject base;
    double textSize;
    stringStorage* text;
    stringStorage* textFont;
    uint8_t bold, italic, underline;
};
static_assert(sizeof(StringShapeObject) == 112 && offsetof(StringShapeObject, textSize) == 92 &&
                  offsetof(StringShapeObject, text) == 100 && offsetof(StringShapeObject, textFont) == 104 &&
                  offsetof(StringShapeObject, bold) == 108 && offsetof(StringShapeObject, italic) == 109 &&
                  offsetof(StringShapeObject, underline) == 110,
              "StringShape: size, text, font, styles");

// A straight line or a Bezier curve between (X, Y) and (X2, Y2). Its points
// are absolute: moving, scaling and rotating it move them.
struct CurveShapeObject {
    Object2DObject base;
    double x2, y2;
    double control[2][2];  // control point 0 and 1, x then y
    int32_t order;         // 0 straight, 1 quadratic, 2 cubic
    int32_t segments;
};
static_assert(sizeof(CurveShapeObject) == 148 && offsetof(CurveShapeObject, x2) == 92 &&
                  offsetof(CurveShapeObject, y2) == 100 && offsetof(CurveShapeObject, control) == 108 &&
                  offsetof(CurveShapeObject, order) == 140 && offsetof(CurveShapeObject, segments) == 144,
              "CurveShape: end point, control points, order, segments");

// Group2D and FigureShape: the members, one reference each.
struct Group2DObject {
    Object2DObject base;
    SimpleVector<Object2DObject*> members;
};
static_assert(sizeof(Group2DObject) == 108 && offsetof(Group2DObject, members) == 92, "Group2D: the members");

inline bool IsGroupCode(int32_t code)
{
    return code == kGroup2DCode || code == kFigureShapeCode;
}

// A point of an outline or of a shape's own frame.
struct PointXY {
    double x, y;
};

// Moving, scaling and rotating. Curves move their end and control points,
// groups and figures their members (to any depth); every other kind stores
// the value. A scale of 0 or below is ignored by curves, groups and figures.
void Object2DSetXY(Object2DObject* shape, double x, double y);
void Object2DSetScale(Object2DObject* shape, double scale);
void Object2DSetRotation(Object2DObject* shape, double rotation);

// Brings a point of the world into the shape's own frame (centre at 0,0,
// unrotated, unscaled); false (and the alert "pt") without a point.
bool TransformWorldToObject(const Object2DObject* shape, PointXY* pt);
// The hit test of RectShape and its subclasses, by code; every comparison
// is strict, so a point on the edge is outside.
bool ShapeContains(const RectShapeObject* shape, double x, double y);

// Whether making `member` a member of `group` would make the group contain
// itself (the member is the group, or the group is among its members at any
// depth).
bool WouldMakeGroupCycle(const Group2DObject* group, const Object2DObject* member);

ObjectDefinition* Object2DClass();
ObjectDefinition* RectShapeClass();
ObjectDefinition* RoundRectShapeClass();
ObjectDefinition* OvalShapeClass();
ObjectDefinition* ArcShapeClass();
ObjectDefinition* PixmapShapeClass();
ObjectDefinition* StringShapeClass();
ObjectDefinition* CurveShapeClass();
ObjectDefinition* Group2DClass();
ObjectDefinition* FigureShapeClass();

extern "C" {
int32_t RectShapeContains(RuntimeObject* shape, double x, double y);
void Object2DDoubleSetter(RuntimeObject* shape, int32_t offset, double value);
double doublePercentGetter(RuntimeObject* shape, int32_t offset);
void doublePercentSetter(RuntimeObject* shape, int32_t offset, double value);
void ArcStartAngleSetter(RuntimeObject* shape, int32_t offset, double value);
void CurveOrderSetter(RuntimeObject* shape, int32_t offset, int32_t value);
double CurveGetControlX(RuntimeObject* curve, int32_t index);
double CurveGetControlY(RuntimeObject* curve, int32_t index);
void CurveSetControlX(RuntimeObject* curve, int32_t index, double value);
void CurveSetControlY(RuntimeObject* curve, int32_t index, double value);
void PixmapShapeConstructor(RuntimeObject* shape);
void PixmapShapeImageCtor(RuntimeObject* shape, RuntimeObject* image);
int32_t Group2DCount(RuntimeObject* group, int32_t parameter);
void Group2DAppend(RuntimeObject* group, RuntimeObject* member);
void Group2DInsert(RuntimeObject* group, int32_t index, RuntimeObject* member);
RuntimeObject* Group2DGetItem(RuntimeObject* group, int32_t index);
void Group2DSetItem(RuntimeObject* group, int32_t index, RuntimeObject* member);
void Group2DRemoveByObject(RuntimeObject* group, RuntimeObject* member);
void Group2DRemoveByIndex(RuntimeObject* group, int32_t index);
void FigureShapeAddLine(RuntimeObject* figure, float x1, float y1, float x2, float y2);
void FigureShapeAddQuad(RuntimeObject* figure, float x1, float y1, float x2, float y2, float cx1, float cy1);
void FigureShapeAddCubic(RuntimeObject* figure, float x1, float y1, float x2, float y2, float cx1, float cy1,
                         float cx2, float cy2);
}
