/*
 * Draws the shape panes with GDK and turns mouse events on them into language events. Each
 * constructor gives its pane a GTK widget whose expose signal goes to a shared paint callback, and
 * Redraw paints from the pane's own copies of the colours, widths and bounds. Ovals and round
 * rectangles share one drawing path, while lines and bevelled rectangles have their own. The
 * Redraw methods put the context's foreground colour back, since the context is passed in from
 * outside. Mouse input runs through ShapePane, which asks the subclass for its control and hooks
 * and passes on coordinates relative to the pane.
 */
#include "Common/controls/ShapePanes.h"

#include <math.h>
#include <stdlib.h>

#include "Common/Linux/GTKHelper.h"
#include "Common/controls/PaneMouseEvents.h"
#include "Common/framework/Window.h"
#include "Common/graphics/Graphics.h"

namespace {

// Widens each 8-bit channel to 16 bits by repeating the byte: 0x80 * 257 = 0x8080 and 0xFF * 257 =
// 0xFFFF, so full intensity stays full. The top byte is ignored.
QZ::RGBColor Colour(int32_t packed)
{
    return QZ::RGBColor{(uint16_t)(((packed >> 16) & 0xFF) * 257), (uint16_t)(((packed >> 8) & 0xFF) * 257),
                        (uint16_t)((packed & 0xFF) * 257)};
}

// Takes the sides as left, top, right, bottom and reorders them, because the Rect stores top
// first. Values are cut to 16 bits.
QZ::Rect MakeRect(int left, int top, int right, int bottom)
{
    return QZ::Rect{(int16_t)top, (int16_t)left, (int16_t)bottom, (int16_t)right};
}

// An outline `width` pixels wide, inside the rectangle: the context keeps
// its pen size without applying it, so the line width goes straight to the
// native context. Ovals when the corner sizes are 0 and `oval` is set;
// rounded rectangles otherwise.
void DrawOutline(Graphics* g, const QZ::Rect& r, int width, bool oval, int cornerWidth, int cornerHeight,
                 bool fill)
{
    GdkDrawable* drawable = g->GetGdkDrawable();
    GdkGC* gc = g->GetGC();
    if (!drawable || !gc) return;
    QZ::Rect m = GTKHelper::TranslateRect(g, r, false);
    // A stroke is centred on its path, so the path moves in by half the width. For a rectangle 100
    // wide and a width of 4, x is 2 in and w is 100 - 1 - 4 = 95; the 1 comes off because a GDK
    // outline of size w spans w + 1 pixels.
    const int inset = fill ? 0 : width / 2;
    int x = m.left + inset, y = m.top + inset;
    int w = m.right - m.left - 1 - 2 * inset, h = m.bottom - m.top - 1 - 2 * inset;
    // The rectangle is too small to hold a border of this width, so nothing is drawn.
    if (w < 0 || h < 0) return;
    if (!fill) gdk_gc_set_line_attributes(gc, width, GDK_LINE_SOLID, GDK_CAP_BUTT, GDK_JOIN_MITER);
    if (oval) {
        // A filled arc covers slightly less than the outline of the same box, so the outline is
        // drawn as well, in the same colour, to complete the edge.
        if (fill) gdk_draw_arc(drawable, gc, TRUE, x, y, w, h, 0, 360 * 64);
        gdk_draw_arc(drawable, gc, FALSE, x, y, w, h, 0, 360 * 64);
    } else {
        // The corners are held between 0 and the shape's size. A corner width of 40 on a w of 19
        // becomes 19, which makes the radius 9.
        int cw = cornerWidth < w ? cornerWidth : w;
        int ch = cornerHeight < h ? cornerHeight : h;
        if (cw < 0) cw = 0;
        if (ch < 0) ch = 0;
        const int rx = cw / 2, ry = ch / 2;
        if (fill) {
            // Two overlapping bars form a cross that leaves just the four corners to the arcs.
            // Filled rectangles cover exactly their size, unlike outlines, hence the + 1.
            gdk_draw_rectangle(drawable, gc, TRUE, x + rx, y, w - 2 * rx + 1, h + 1);
            gdk_draw_rectangle(drawable, gc, TRUE, x, y + ry, w + 1, h - 2 * ry + 1);
        } else {
            gdk_draw_line(drawable, gc, x + rx, y, x + w - rx, y);
            gdk_draw_line(drawable, gc, x + rx, y + h, x + w - rx, y + h);
            gdk_draw_line(drawable, gc, x, y + ry, x, y + h - ry);
            gdk_draw_line(drawable, gc, x + w, y + ry, x + w, y + h - ry);
        }
        const gboolean filled = fill ? TRUE : FALSE;
        // GDK angles are in 64ths of a degree, counterclockwise from three o'clock, so the quarter
        // starting at 90 is the top left corner. Each arc is given the box of a whole ellipse, cw
        // by ch, placed in its corner.
        gdk_draw_arc(drawable, gc, filled, x, y, cw, ch, 90 * 64, 90 * 64);
        gdk_draw_arc(drawable, gc, filled, x + w - cw, y, cw, ch, 0, 90 * 64);
        gdk_draw_arc(drawable, gc, filled, x, y + h - ch, cw, ch, 180 * 64, 90 * 64);
        gdk_draw_arc(drawable, gc, filled, x + w - cw, y + h - ch, cw, ch, 270 * 64, 90 * 64);
    }
    // Puts the line width back to 0 so that later drawing with the same GC doesn't inherit the
    // border's.
    if (!fill) gdk_gc_set_line_attributes(gc, 0, GDK_LINE_SOLID, GDK_CAP_BUTT, GDK_JOIN_MITER);
}

// Oval and round rectangle alike: the fill, then a border when it has a
// width (its absolute value).
void DrawRoundShape(Graphics* g, const QZ::Rect& bounds, int32_t fill, int32_t border, int borderWidth, bool oval,
                    int cornerWidth, int cornerHeight)
{
    const QZ::RGBColor kept = g->mForeColor;
    g->RGBForeColor(Colour(fill));
    // The fill takes the whole bounds, without an inset, and the border is then painted over its
    // edge.
    DrawOutline(g, bounds, 0, oval, cornerWidth, cornerHeight, true);
    if (borderWidth != 0) {
        const int width = abs(borderWidth);
        g->RGBForeColor(Colour(border));
        g->PenSize(width, width);
        DrawOutline(g, bounds, width, oval, cornerWidth, cornerHeight, false);
        g->PenNormal();
    }
    g->RGBForeColor(kept);
}

}  // namespace

// ---------------------------------------------------------------------------
// The mouse

bool ShapePane::TakesClickAt(int, int)
{
    return mEnabled != 0;
}

bool ShapePane::HandleClick(int x, int y, int)
{
    if (!TakesClickAt(x, y)) return false;
    // The handler gets coordinates relative to the pane: a click at x 45 on a pane whose left is
    // 30 arrives as 15. A pane that died in its handler counts as having taken the click, and no
    // member is touched after the call.
    const MouseDownResult result = FirePaneMouseDown(this, Control(), Hooks()[0], x - mBounds.left, y - mBounds.top);
    return result == kMouseDownPaneDied || result == kMouseDownTaken;
}

void ShapePane::HandleMouseDrag(int x, int y)
{
    // TakesClickAt isn't asked again here, so the relative coordinates may be negative or beyond
    // the pane's size.
    FirePaneMouseEvent(this, Control(), Hooks()[1], x - mBounds.left, y - mBounds.top);
}

void ShapePane::HandleMouseUp(int x, int y)
{
    FirePaneMouseEvent(this, Control(), Hooks()[2], x - mBounds.left, y - mBounds.top);
}

// ---------------------------------------------------------------------------
// Line

EditLine::EditLine(SubPane* parent, int id, QZ::Rect bounds)
    : ShapePane(parent, id, bounds), mControl(nullptr), mX1(0), mY1(0), mX2(0), mY2(0), mLineColor(0),
      mBorderWidth(0)
{
    SetWidget(gtk_fixed_new());
    GTKHelper::SetupWidget(this, true);
    // The signal's user data is an untyped pointer, so the cast to SubPane has to happen before it
    // is passed.
    g_signal_connect(mWidget, "expose-event", G_CALLBACK(GTKHelper::GenericPaintCallBack),
                     static_cast<SubPane*>(this));
}

const ObjectHookTemplate* EditLine::Hooks()
{
    return LineHooks;
}

bool EditLine::TakesClickAt(int x, int y)
{
    // Long double keeps the differences and their products from overflowing 32-bit integers.
    const long double dx = (long double)mX2 - mX1, dy = (long double)mY2 - mY1;
    const long double lengthSquared = dy * dy + dx * dx;
    // Both ends coincide: there is no direction to measure from, and the division below would be
    // by zero.
    if (lengthSquared == 0) return true;
    // The cross product squared over the length squared is the squared distance to the line,
    // compared with 6 * 6. For a line from (0, 0) to (100, 0), a click at (50, 5) gives 500 * 500
    // / 10000 = 25 and is taken; at (50, 6) it gives 36 and is not.
    const long double cross = ((long double)y - mY1) * dx - ((long double)x - mX1) * dy;
    return (long long)(cross * cross / lengthSquared) < 36;
}

void EditLine::InvalidatePane(unsigned char erase)
{
    // Works from the end points, in whichever order they stand, and not from mBounds.
    const int w = mBorderWidth;
    InvalidatePaneRect((mX1 < mX2 ? mX1 : mX2) - w, (mY1 < mY2 ? mY1 : mY2) - w, (mX1 > mX2 ? mX1 : mX2) + w,
                       (mY1 > mY2 ? mY1 : mY2) + w, erase);
}

void EditLine::Redraw(Graphics* g)
{
    if (!IsShown()) return;
    const int w = mBorderWidth;
    g->PenSize(w, w);
    const QZ::RGBColor kept = g->mForeColor;
    if (mLineColor != 0) g->RGBForeColor(Colour(mLineColor));

    // The widget covers the line with its width.
    const QZ::Rect area = MakeRect(mBounds.left - w / 2, mBounds.top - w / 2, mBounds.right + w, mBounds.bottom + w);
    const int width = area.right - area.left, height = area.bottom - area.top;
    // The size request is made just when the size differs, so an ordinary repaint doesn't set off
    // a new layout. The move applies only to a widget lying directly in the window's own
    // container, where window coordinates hold.
    if (mWidget->allocation.width != width || mWidget->allocation.height != height) {
        Window* window = GetWindow();
        if (window && window->mWidget && gtk_widget_get_parent(mWidget) == window->mWidget)
            gtk_fixed_move(GTK_FIXED(window->mWidget), mWidget, area.left, area.top);
        gtk_widget_set_size_request(mWidget, width, height);
    }

    // Orders the ends from left to right, as the loops below need. Only the pane's copy is
    // swapped; the object keeps X1 and X2 as they were set.
    if (mX2 < mX1) {
        const int32_t x = mX1, y = mY1;
        mX1 = mX2;
        mY1 = mY2;
        mX2 = x;
        mY2 = y;
    }
    const int32_t top = mY1 < mY2 ? mY1 : mY2, bottom = mY1 > mY2 ? mY1 : mY2;
    if (w < 2) {
        if (mX1 == mX2) {
            g->MoveTo(mX1, top);
            g->LineTo(mX2, bottom + 1);
        } else {
            // Aims one pixel past the end in the line's own direction: from (10, 10) to (20, 5)
            // the target is (21, 4).
            const int32_t y2 = mY2 == mY1 ? mY2 : (mY2 < mY1 ? mY2 - 1 : mY2 + 1);
            g->MoveTo(mX1, mY1);
            g->LineTo(mX2 + 1, y2);
        }
    } else if (mX1 == mX2) {
        for (int32_t y = top; y <= bottom; ++y) g->FillRect(MakeRect(mX1, y, mX1 + w, y + w));
    } else if (mY1 == mY2) {
        for (int32_t x = mX1; x <= mX2; ++x) g->FillRect(MakeRect(x, mY1, x + w, mY1 + w));
    } else if (mX2 - mX1 <= abs(mY2 - mY1)) {
        // Squares along the line, one per row, stepping across by the
        // run per row.
        const double step = (double)(mX2 - mX1) / abs(mY2 - mY1);
        // Vertical and horizontal lines were handled above, so neither difference is zero here:
        // the division is defined and the step is positive, which lets the loop end. From (0, 0)
        // to (10, 20) the step is 0.5, giving 21 squares.
        const int direction = mY2 > mY1 ? 1 : -1;
        double x = mX1, y = mY1;
        while (x <= mX2) {
            g->FillRect(MakeRect((int)lround(x), (int)lround(y), (int)lround(x + w), (int)lround(y + w)));
            x += step;
            y += direction;
        }
    } else {
        // A line wider than tall, one square per column: stepping by rows
        // would leave gaps between the squares.
        const double step = (double)(mY2 - mY1) / (mX2 - mX1);
        // The mirror case: from (0, 0) to (20, 10) y grows by 0.5 per column and is rounded for
        // each square, while x stays whole.
        double y = mY1;
        for (int32_t x = mX1; x <= mX2; ++x, y += step)
            g->FillRect(MakeRect(x, (int)lround(y), x + w, (int)lround(y + w)));
    }
    g->RGBForeColor(kept);
    g->PenNormal();
}

// ---------------------------------------------------------------------------
// Oval, rectangle, round rectangle

namespace {

// Shared by the oval and both rectangles. It already receives a SubPane pointer, so the signal's
// user data needs no cast.
GtkWidget* DrawingArea(SubPane* pane)
{
    pane->SetWidget(gtk_drawing_area_new());
    GTKHelper::SetupWidget(pane, true);
    g_signal_connect(pane->mWidget, "expose-event", G_CALLBACK(GTKHelper::GenericPaintCallBack), pane);
    return pane->mWidget;
}

}  // namespace

EditOval::EditOval(SubPane* parent, int id, QZ::Rect bounds)
    : ShapePane(parent, id, bounds), mFillColor(0), mBorderColor(0), mBorderWidth(0), mControl(nullptr)
{
    DrawingArea(this);
}

const ObjectHookTemplate* EditOval::Hooks()
{
    return OvalHooks;
}

void EditOval::Redraw(Graphics* g)
{
    if (!IsShown()) return;
    // An oval has no corners, so both corner sizes are 0.
    DrawRoundShape(g, mBounds, mFillColor, mBorderColor, mBorderWidth, true, 0, 0);
}

EditRoundRect::EditRoundRect(SubPane* parent, int id, QZ::Rect bounds)
    : ShapePane(parent, id, bounds), mFillColor(0), mBorderColor(0), mBorderWidth(0), mOvalWidth(0), mOvalHeight(0),
      mControl(nullptr)
{
    DrawingArea(this);
}

const ObjectHookTemplate* EditRoundRect::Hooks()
{
    return RoundRectHooks;
}

void EditRoundRect::Redraw(Graphics* g)
{
    if (!IsShown()) return;
    DrawRoundShape(g, mBounds, mFillColor, mBorderColor, mBorderWidth, false, mOvalWidth, mOvalHeight);
}

EditRect::EditRect(SubPane* parent, int id, QZ::Rect bounds)
    : ShapePane(parent, id, bounds), mFillColor(0), mTopLeftColor(0), mBottomRightColor(0), mBorderWidth(0),
      mControl(nullptr)
{
    DrawingArea(this);
}

const ObjectHookTemplate* EditRect::Hooks()
{
    return RectangleHooks;
}

bool EditRect::HasSpecialBackground()
{
    return true;
}

void EditRect::Redraw(Graphics* g)
{
    if (!IsShown()) return;
    // A negative border width draws like its positive counterpart.
    const int n = abs(mBorderWidth);
    const QZ::RGBColor kept = g->mForeColor;
    const int left = mBounds.left, top = mBounds.top, right = mBounds.right, bottom = mBounds.bottom;
    g->RGBForeColor(Colour(mFillColor));
    // Only the area inside the border is filled; the bevel's rings cover the rest.
    g->FillRect(MakeRect(left + n, top + n, right - n, bottom - n));
    if (n > 0) {
        g->RGBForeColor(Colour(mTopLeftColor));
        // One ring per pixel of width, moving inwards: up the left edge, then along the top. For
        // bounds 20 wide and 10 high at the origin, the first ring runs (0, 9), (0, 0), (19, 0)
        // and the second (1, 8), (1, 1), (18, 1).
        for (int i = 0; i < n; ++i) {
            g->MoveTo(left + i, bottom - i - 1);
            g->LineTo(left + i, top + i);
            g->LineTo(right - i - 1, top + i);
        }
        g->RGBForeColor(Colour(mBottomRightColor));
        for (int i = 0; i < n; ++i) {
            // Starts one pixel right of the left edge and aims one below the top edge, leaving the
            // two shared corners to the top left colour: the first ring of the same example runs
            // (1, 9), (19, 9), (19, 1).
            g->MoveTo(left + i + 1, bottom - i - 1);
            g->LineTo(right - i - 1, bottom - i - 1);
            g->LineTo(right - i - 1, top + i + 1);
        }
    }
    g->RGBForeColor(kept);
}
