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
int32_t CutToInt32(double value);
// The same to 16 bits.
int16_t CutToInt16(double value);
