// The shape plotter's canvas on a Graphics. Turned pictures and texts are
// drawn upright into a surface of their own with a mask that keeps only
// them, turned into a second surface, and that drawn through its mask.
#include <math.h>

#include "Common/framework/Pane.h"
#include "Common/graphics/Drawable.h"
#include "Common/graphics/PixmapRotation.h"
#include "Common/graphics/ShapeOutlines.h"
#include "Common/graphics/ShapeCanvas.h"

namespace {

// A white surface side x side with pixels, or none.
DrawablePane* Square(int64_t side)
{
    if (side <= 0 || side > INT16_MAX) return nullptr;
    DrawablePane* pane = new DrawablePane(QZ::Rect{0, 0, (int16_t)side, (int16_t)side}, 32, 0);
    if (pane->IsValid()) return pane;
    pane->removeReference();
    return nullptr;
}

void Release(DrawablePane* pane)
{
    if (pane) pane->removeReference();
}

// The upright surface turned into a new one of its size, drawn at (left,
// top) of the context; transparent white is used where the upright
// surface has no mask.
void DrawTurned(Graphics* g, DrawablePane* upright, int side, int left, int top, double rotation)
{
    DrawablePane* turned = Square(side);
    if (!turned) return;
    RotateDrawablePane(upright, turned, rotation, 0);
    g->CopyFromOffscreen(left, top, turned, 0, 0, side, side, upright->GetMask() ? 0 : 1);
    Release(turned);
}

}  // namespace

int GraphicsShapeCanvas::PaneLeft()
{
    return mGraphics->mPane ? mGraphics->mPane->mBounds.left : 0;
}

int GraphicsShapeCanvas::PaneTop()
{
    return mGraphics->mPane ? mGraphics->mPane->mBounds.top : 0;
}

void GraphicsShapeCanvas::StoreState()
{
    mSaver.StoreState();
}

void GraphicsShapeCanvas::RestoreState()
{
    mSaver.RestoreState();
}

void GraphicsShapeCanvas::SetOpacity(float opacity)
{
    mGraphics->mOpacity = opacity;
}

void GraphicsShapeCanvas::ForeColor(const QZ::RGBColor& colour)
{
    mGraphics->RGBForeColor(colour);
}

void GraphicsShapeCanvas::FillPolygon(const int32_t* elements, long upperBound)
{
    mGraphics->DrawPolygon(elements, upperBound, 1);
}

void GraphicsShapeCanvas::MoveTo(int h, int v)
{
    mGraphics->MoveTo(h, v);
}

void GraphicsShapeCanvas::LineTo(int h, int v)
{
    mGraphics->LineTo(h, v);
}

void GraphicsShapeCanvas::FillOval(const QZ::Rect& box)
{
    mGraphics->FillOval(box);
}

void GraphicsShapeCanvas::FrameOval(const QZ::Rect& box)
{
    mGraphics->FrameOval(box);
}

void GraphicsShapeCanvas::PenSize(int width, int height)
{
    mGraphics->PenSize(width, height);
}

void GraphicsShapeCanvas::PenNormal()
{
    mGraphics->PenNormal();
}

void GraphicsShapeCanvas::TextStyle(const string& font, int size, unsigned char face)
{
    mGraphics->TextFont(font);
    mGraphics->TextSize(size);
    mGraphics->TextFace(face);
}

long GraphicsShapeCanvas::StringWidth(const string& text)
{
    return mGraphics->StringWidth(text);
}

void GraphicsShapeCanvas::DrawString(const string& text, int x, int y)
{
    mGraphics->DrawString(text, x, y, nullptr);
}

void GraphicsShapeCanvas::StretchPicture(int x, int y, int width, int height, Drawable* source, const QZ::Rect& from,
                                         unsigned char transparent)
{
    mGraphics->StretchFromOffscreen(x, y, width, height, source, from.left, from.top, from.right - from.left,
                                    from.bottom - from.top, transparent);
}

bool GraphicsShapeCanvas::DrawTurnedPicture(Drawable* source, const QZ::Rect& from, const QZ::Rect& place, int side,
                                            int left, int top, double rotation, bool whiteIsClear)
{
    DrawablePane* upright = Square(side);
    if (!upright) return false;
    const int width = place.right - place.left, height = place.bottom - place.top;
    const int sw = from.right - from.left, sh = from.bottom - from.top;
    Graphics* g = upright->getGraphics();
    g->StretchFromOffscreen(place.left, place.top, width, height, source, from.left, from.top, sw, sh, 0);
    g->Release();
    if (!whiteIsClear) {
        // Black where the picture shows: its own mask, or the whole place.
        upright->CreateMask(0);
        Graphics* m = upright->GetMask()->getGraphics();
        if (Drawable* mask = source->GetMask())
            m->StretchFromOffscreen(place.left, place.top, width, height, mask, from.left, from.top, sw, sh, 0);
        else
            m->FillRect(place);
        m->Release();
    }
    DrawTurned(mGraphics, upright, side, left, top, rotation);
    Release(upright);
    return true;
}

void GraphicsShapeCanvas::DrawTurnedString(const string& text, double x, double y, double rotation)
{
    Graphics* g = mGraphics;
    const long width = g->StringWidth(text);
    const int ascent = g->FontAscent(), descent = g->FontDescent();
    const double reach = ascent > descent ? ascent : descent;
    // Room for the text turned any way about the middle of its baseline.
    int64_t side = 2 * (int64_t)ceil(sqrt((width / 2.0) * (width / 2.0) + reach * reach)) + 4;
    if (side & 1) ++side;
    DrawablePane* upright = Square(side);
    if (!upright) return;
    // The text in its colour, and in black on the mask, so that its edges
    // blend as the text's own do.
    upright->CreateMask(0);
    Graphics* surfaces[2] = {upright->getGraphics(), upright->GetMask()->getGraphics()};
    for (int i = 0; i < 2; ++i) {
        Graphics* s = surfaces[i];
        s->TextFont(g->mTextFont);
        s->TextSize(g->mTextSize);
        s->TextFace((unsigned char)g->mTextFace);
        if (i == 0) s->RGBForeColor(g->mForeColor);
        s->DrawString(text, (int)(side / 2 - width / 2), (int)(side / 2), nullptr);
        s->Release();
    }
    const double half = (double)(side / 2);
    DrawTurned(g, upright, (int)side, CutToInt32(floor(x - half + 0.5)), CutToInt32(floor(y - half + 0.5)), rotation);
    Release(upright);
}
