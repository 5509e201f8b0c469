// Draws vector shapes: each shape's outline is filled as a polygon in the
// fill colour and its border drawn in the border colour, as a one-pixel
// line when thin and as a filled band when thick. Texts and pictures go
// through the text and off-screen operations.
//
// Shape coordinates are relative to the target pane. Polygons take
// pane-relative points; lines, ovals, texts and pictures take window
// coordinates, so the pane's left and top are added to those.
//
// A shape is filled when its Fill is at least 0.5 (the opacity is then set
// to Fill), and its border drawn when its Border is at least 0.5 and its
// BorderWidth above 0 (opacity Border), w = Scale x BorderWidth pixels
// wide. Opacity is kept by the context, not applied.
#pragma once

#include "Common/graphics/Object2D.h"
#include "Common/graphics/ShapeCanvas.h"
#include "Universal/SimpleVector.h"

class Graphics;

class ShapePlotter {
public:
    // Draws through the Graphics.
    explicit ShapePlotter(Graphics* g);
    // Draws on the canvas, which the caller keeps.
    explicit ShapePlotter(ShapeCanvas* canvas);
    virtual ~ShapePlotter();
    ShapePlotter(const ShapePlotter&) = delete;
    ShapePlotter& operator=(const ShapePlotter&) = delete;

    // Groups nested deeper than `depth` are not drawn. Leaves the last
    // colour, pen and font the shapes set.
    virtual void Plot(Object2DObject* shape, long depth);
    // One shape with its members, (dx, dy) further right and down, with
    // the depth limit 128; the drawing state is kept and given back, and
    // the shape is not changed.
    virtual void Plot(Object2DObject* shape, double dx, double dy);
    virtual void PlotArcOrCurve(Object2DObject* shape);
    virtual void PlotOval(OvalShapeObject* oval);
    virtual void PlotRect(RectShapeObject* shape);
    virtual void PlotString(StringShapeObject* text);
    virtual void PlotPixmap(PixmapShapeObject* picture);
    virtual void PlotFigure(Group2DObject* figure);
    // Fill and border of a closed outline.
    virtual void PlotPolyPoints(Object2DObject* shape, SimpleVector<PointXY>& points);

private:
    // The outline moved by the offset of the drawing call.
    void Outline(SimpleVector<PointXY>& points);
    void ApplyFillColor(const Object2DObject* shape);
    void ApplyBorderColor(const Object2DObject* shape);
    // The filled polygon of the points, each coordinate cut toward zero
    // after adding `half`.
    void FillPolygon(const SimpleVector<PointXY>& points, double half);
    // The open or closed line through the points, as whole pixels.
    void Lines(const SimpleVector<PointXY>& points, unsigned long from, unsigned long to, bool closed);
    // False when the picture could not be drawn turned (then nothing of the
    // shape is drawn).
    bool PlotImage(PixmapShapeObject* picture, int32_t w, int32_t h);

    ShapeCanvas* mCanvas;
    bool mOwnsCanvas;
    // Added to every shape coordinate: the offset of Plot(shape, dx, dy).
    double mDX, mDY;
    bool mMoved;  // the offset is not 0
    SimpleVector<PointXY> mPoints;
    SimpleVector<int32_t> mPolygon;
};
