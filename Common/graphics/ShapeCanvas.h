// What the shape plotter draws on: the few drawing operations it needs, so
// that what it draws can be recorded exactly as well as drawn.
// GraphicsShapeCanvas draws through a Graphics.
#pragma once

#include <stdint.h>

#include "Common/graphics/Graphics.h"
#include "Universal/QZString.h"
#include "Universal/Rectangles.h"

class Drawable;

class ShapeCanvas {
public:
    virtual ~ShapeCanvas() {}
    // The target pane's left and top in its window.
    virtual int PaneLeft() = 0;
    virtual int PaneTop() = 0;
    // The colour, opacity, font, pen and origin kept and given back.
    virtual void StoreState() = 0;
    virtual void RestoreState() = 0;
    virtual void SetOpacity(float opacity) = 0;
    virtual void ForeColor(const QZ::RGBColor& colour) = 0;
    // A filled polygon with its outline, relative to the pane: point i at
    // elements 2i + 1 and 2i + 2, `upperBound` being 2 x the point count.
    virtual void FillPolygon(const int32_t* elements, long upperBound) = 0;
    // Window coordinates from here on.
    virtual void MoveTo(int h, int v) = 0;
    virtual void LineTo(int h, int v) = 0;
    virtual void FillOval(const QZ::Rect& box) = 0;
    virtual void FrameOval(const QZ::Rect& box) = 0;
    virtual void PenSize(int width, int height) = 0;
    virtual void PenNormal() = 0;
    virtual void TextStyle(const string& font, int size, unsigned char face) = 0;
    virtual long StringWidth(const string& text) = 0;
    // The baseline at y.
    virtual void DrawString(const string& text, int x, int y) = 0;
    // Turned by `rotation` radians about the middle of its baseline, which
    // lies at (x, y).
    virtual void DrawTurnedString(const string& text, double x, double y, double rotation) = 0;
    virtual void StretchPicture(int x, int y, int width, int height, Drawable* source, const QZ::Rect& from,
                                unsigned char transparent) = 0;
    // The part `from` of the picture drawn into `place` of an upright square
    // of `side` pixels, the square turned by `rotation` radians about its
    // centre and drawn with its top left at (left, top); only the picture
    // shows (through its mask, or its white pixels left out when
    // `whiteIsClear`). False when no surface could be had for it.
    virtual bool DrawTurnedPicture(Drawable* source, const QZ::Rect& from, const QZ::Rect& place, int side, int left,
                                   int top, double rotation, bool whiteIsClear) = 0;
};

class GraphicsShapeCanvas : public ShapeCanvas {
public:
    explicit GraphicsShapeCanvas(Graphics* g) : mGraphics(g), mSaver(g) {}

    int PaneLeft() override;
    int PaneTop() override;
    void StoreState() override;
    void RestoreState() override;
    void SetOpacity(float opacity) override;
    void ForeColor(const QZ::RGBColor& colour) override;
    void FillPolygon(const int32_t* elements, long upperBound) override;
    void MoveTo(int h, int v) override;
    void LineTo(int h, int v) override;
    void FillOval(const QZ::Rect& box) override;
    void FrameOval(const QZ::Rect& box) override;
    void PenSize(int width, int height) override;
    void PenNormal() override;
    void TextStyle(const string& font, int size, unsigned char face) override;
    long StringWidth(const string& text) override;
    void DrawString(const string& text, int x, int y) override;
    void DrawTurnedString(const string& text, double x, double y, double rotation) override;
    void StretchPicture(int x, int y, int width, int height, Drawable* source, const QZ::Rect& from,
                        unsigned char transparent) override;
    bool DrawTurnedPicture(Drawable* source, const QZ::Rect& from, const QZ::Rect& place, int side, int left, int top,
                           double rotation, bool whiteIsClear) override;

private:
    Graphics* mGraphics;
    GraphicsStateSaver mSaver;
};
