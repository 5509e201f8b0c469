// The outlines shapes are drawn from: lists of points with double
// coordinates relative to the target pane. Angles are radians; with y
// growing downward, a growing angle turns clockwise on the screen.
//
// Each function sets the vector's count to the number of points it makes
// and writes every one. Point counts are bounded: at most 1024 for ovals,
// for the corners of a rounded rectangle together and for the edge of an
// arc (which adds its centre), 512 steps for a curve (which adds the middle
// of its chord), and 1024 curve steps for a whole figure.
#pragma once

#include <stdint.h>
#include <string.h>

#include "Common/graphics/Object2D.h"
#include "Universal/SimpleVector.h"

// The four corners (W/2, H/2), (-W/2, H/2), (-W/2, -H/2), (W/2, -H/2),
// placed.
void GetRectPolyPoints(const RectShapeObject* shape, SimpleVector<PointXY>& points);
// Places points given in the shape's own frame: rotated, scaled, then moved
// to the shape's position.
void TransformPoints(const Object2DObject* shape, SimpleVector<PointXY>& points);
void GetRoundRectPolyPoints(const RoundRectShapeObject* shape, SimpleVector<PointXY>& points);
void GetOvalPolyPoints(const OvalShapeObject* shape, SimpleVector<PointXY>& points);
// The pie wedge: the edge points, then the centre.
void GetArcPolyPoints(const ArcShapeObject* shape, SimpleVector<PointXY>& points);
// A line or Bezier curve, then the middle of its chord; already absolute.
void GetCurvePolyPoints(const CurveShapeObject* shape, SimpleVector<PointXY>& points);
// The joined points of the figure's curves; already absolute.
void GetFigurePolyPoints(const Group2DObject* figure, SimpleVector<PointXY>& points);

// A double cut toward zero to 32 bits, saturating at the ends of the range;
// not-a-number gives 0.
int32_t CutToIntSaturated(double value);
inline int32_t CutToInt32(double value)
{
    // Below 2^31 in magnitude (an exponent below 31) the value fits: a test
    // of its bits, cheaper than comparing doubles where floating point is
    // emulated.
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    const uint32_t exponent = (uint32_t)(bits >> 52) & 0x7FF;
    if (exponent < 1023) return 0;  // below 1 in magnitude
    if (exponent >= 1023 + 31) return CutToIntSaturated(value);
    // The whole part from the bits alone, without the floating-point
    // unit's conversion.
    const uint64_t mantissa = (bits & 0xFFFFFFFFFFFFFull) | 0x10000000000000ull;
    const int32_t whole = (int32_t)(mantissa >> (1075 - exponent));
    return (bits >> 63) ? -whole : whole;
}
// The same to 16 bits.
inline int16_t CutToInt16(double value)
{
    const int32_t v = CutToInt32(value);
    return v > INT16_MAX ? INT16_MAX : v < INT16_MIN ? INT16_MIN : (int16_t)v;
}
