// Invalidation and drawing of panes, their native graphics context and
// the copies into off-screen contexts.
//
// Window coordinates start below the menu bar, while a widget that draws
// into the window's own GDK window counts from the window's top: such
// areas move down by the menu bar's height. A widget with a GDK window of
// its own counts from the pane's top-left.
#include "Common/Linux/GTKHelper.h"
#include "Common/framework/PaneDelegate.h"
#include "Common/framework/SubPane.h"
#include "Common/framework/Window.h"
#include "Common/graphics/Graphics.h"

namespace {

// The height of the menu bar the pane's window shows, 0 without one.
int MenuBarOffset(SubPane* pane)
{
    Window* window = pane->GetWindow();
    return window && window->mHasMenuBar ? GTKHelper::GetMenuBarHeight(window) : 0;
}

bool IsEmpty(const QZ::Rect& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

}  // namespace

bool SubPane::NativeArea(const QZ::Rect& rect, GdkWindow** gdkWindow, GdkRectangle* area)
{
    // Fails until GTK has realized the widget, which has no GDK window before then; the outputs
    // stay unset.
    if (!mWidget || !mWidget->window) return false;
    *gdkWindow = mWidget->window;
    area->width = rect.right - rect.left;
    area->height = rect.bottom - rect.top;
    GtkWidget* toplevel = gtk_widget_get_toplevel(mWidget);
    // With pane bounds starting at (10, 20) and a menu bar of 25, the corner (15, 30) becomes (15,
    // 55) in the window's GDK window, but (5, 10) in a widget's own.
    if (mWidget->window == toplevel->window) {
        area->x = rect.left;
        area->y = rect.top + MenuBarOffset(this);
    } else {
        area->x = rect.left - mBounds.left;
        area->y = rect.top - mBounds.top;
    }
    return true;
}

void SubPane::InvalidatePane(unsigned char erase)
{
    QZ::Rect r = mBounds;
    UpdateBounds(&r);
    InvalidatePaneRect(&r, erase);
}

void SubPane::InvalidatePaneRect(const QZ::Rect* rect, unsigned char)
{
    // A copy, because Refresh passes mBounds itself and the delegate's clipping must not change
    // the pane.
    QZ::Rect r = *rect;
    if (mDelegate) mDelegate->PaneClipToBounds(this, &r);
    GdkWindow* gdkWindow;
    GdkRectangle area;
    if (!NativeArea(r, &gdkWindow, &area)) return;
    gdk_window_invalidate_rect(gdkWindow, &area, TRUE);
}

void SubPane::InvalidatePaneRect(int left, int top, int right, int bottom, unsigned char erase)
{
    QZ::Rect r;
    QZ::SetRect(&r, (short)left, (short)top, (short)right, (short)bottom);
    InvalidatePaneRect(&r, erase);
}

void SubPane::DiscardPendingRedraw(const QZ::Rect& rect)
{
    // Panes without GDK windows of their own share their window's: only
    // the given area is dropped, the other panes' redraws stay pending.
    GdkWindow* gdkWindow;
    GdkRectangle area;
    if (!NativeArea(rect, &gdkWindow, &area)) return;
    // GDK hands over the whole pending region and forgets it, so what lies outside the area has to
    // be queued again below. The region now belongs to this method, which destroys it.
    GdkRegion* pending = gdk_window_get_update_area(gdkWindow);
    if (!pending) return;
    GdkRegion* dropped = gdk_region_rectangle(&area);
    gdk_region_subtract(pending, dropped);
    if (!gdk_region_empty(pending)) gdk_window_invalidate_region(gdkWindow, pending, FALSE);
    gdk_region_destroy(dropped);
    gdk_region_destroy(pending);
}

void SubPane::ValidatePane()
{
    ValidatePaneRect(&mBounds);
}

void SubPane::ValidatePaneRect(const QZ::Rect* rect)
{
    DiscardPendingRedraw(*rect);
}

// Queues mBounds as they are, without the UpdateBounds step of InvalidatePane; Repaint draws at
// once instead.
void SubPane::Refresh()
{
    if (!mClosing) InvalidatePaneRect(&mBounds, true);
}

void SubPane::TriggerRefresh()
{
    gdk_window_process_all_updates();
}

void SubPane::Repaint()
{
    if (!mClosing) Update();
}

void SubPane::Update()
{
    Graphics* g = getGraphics();
    if (!g) return;
    RedrawWithContent(g, true);
    g->Release();
}

void SubPane::EstablishDrawingSurface()
{
    // The first delegate that returns true ends the climb; a Window on the way ends it too, as its
    // own version does nothing.
    if (mDelegate && mDelegate->PaneEstablishDrawingSurface()) return;
    if (SubPane* parent = GetParent()) parent->EstablishDrawingSurface();
}

void SubPane::ResetDrawingSurface()
{
    if (mDelegate && mDelegate->PaneResetDrawingSurface()) return;
    if (SubPane* parent = GetParent()) parent->ResetDrawingSurface();
}

// Narrows the pane's update area by the content clip of each ancestor in turn. On false nothing of
// the pane shows, and the rectangle left behind is not meant for drawing.
bool SubPane::GetVisibleUpdateBounds(QZ::Rect* rect)
{
    *rect = mBounds;
    UpdateBounds(rect);
    for (SubPane* ancestor = GetParent(); ancestor; ancestor = ancestor->GetParent()) {
        QZ::Rect clip;
        ancestor->GetContentClipRect(&clip);
        if (!QZ::SectRect(rect, &clip, rect)) return false;
    }
    return !IsEmpty(*rect);
}

void SubPane::DrawIntoOffscreen(Graphics* g)
{
    GraphicsClipSaver clip(g);
    QZ::Rect r;
    if (GetVisibleUpdateBounds(&r)) Redraw(g);
    for (long i = 0; i < GetChildCount(); ++i) {
        SubPane* child = GetChild(i);
        // A child with nothing visible is skipped with all its descendants; later children draw
        // over earlier ones.
        if (!child->IsShown() || !child->GetVisibleUpdateBounds(&r)) continue;
        g->ClipRect(r);
        child->DrawIntoOffscreen(g);
    }
}

namespace {

// Writes mBounds directly: MovePane would also reposition the widgets and call OnSize, for a shift
// that lasts only one drawing.
void OffsetTree(SubPane* pane, short dh, short dv)
{
    QZ::OffsetRect(&pane->mBounds, dh, dv);
    for (long i = 0; i < pane->GetChildCount(); ++i) OffsetTree(pane->GetChild(i), dh, dv);
}

}  // namespace

void SubPane::DrawIntoOffscreen(Graphics* g, long x, long y)
{
    const short dh = (short)(x - mBounds.left);
    const short dv = (short)(y - mBounds.top);
    if (dh == 0 && dv == 0) {
        DrawIntoOffscreen(g);
        return;
    }
    // A pane at left 100 drawn at x 0 shifts by -100, then back by 100. In between, drawing code
    // sees the shifted bounds and must not add or remove children, or the way back would miss
    // their offsets.
    OffsetTree(this, dh, dv);
    DrawIntoOffscreen(g);
    OffsetTree(this, (short)-dh, (short)-dv);
}

void SubPane::ScrollRect(int left, int top, int right, int bottom, int dh, int dv)
{
    if (!mWidget || !mWidget->window) return;
    const int m = MenuBarOffset(this);
    int srcLeft = left, srcTop = top + m, srcRight = right + dh, srcBottom = bottom + dv + m;
    // The source is cut so that the pixels land inside the pane: without a menu bar, with pane and
    // area from 0 to 100 and dv 10, srcBottom drops from 110 to 90, and rows 0 to 90 land on 10 to
    // 100.
    if (srcLeft < mBounds.left - dh) srcLeft = mBounds.left - dh;
    if (srcTop < mBounds.top + m - dv) srcTop = mBounds.top + m - dv;
    if (srcRight > mBounds.right - dh) srcRight = mBounds.right - dh;
    if (srcBottom > mBounds.bottom + m - dv) srcBottom = mBounds.bottom + m - dv;
    GdkWindow* gdkWindow = mWidget->window;
    GdkGC* gc = GetGC();
    if (gc && srcRight > srcLeft && srcBottom > srcTop) {
        gdk_draw_drawable(gdkWindow, gc, gdkWindow, srcLeft, srcTop, srcLeft + dh, srcTop + dv,
                          srcRight - srcLeft, srcBottom - srcTop);
    }
    ReleaseGC();
    // The caller invalidates what it needs; what was pending inside the
    // pane moved with the pixels.
    DiscardPendingRedraw(mBounds);
}

GdkGC* SubPane::GetGC()
{
    // The creating call owns the first reference and later calls add one each, so a GetGC that
    // returned a context needs its own ReleaseGC.
    if (mGC)
        g_object_ref(mGC);
    else if (mWidget && mWidget->window)
        mGC = gdk_gc_new(mWidget->window);
    ++mGCLockCount;
    return mGC;
}

void SubPane::ReleaseGC()
{
    if (!mGC) return;
    if (mGCLockCount == 0) DisplayRuntimeError(4, "../Common/SubPane", 3699, "mGCLockCount", nullptr);
    --mGCLockCount;
    g_object_unref(mGC);
    // The last lock takes the last counted reference with it; a pointer kept here could make the
    // next GetGC reference a freed context.
    if (mGCLockCount == 0) mGC = nullptr;
}

GdkDrawable* SubPane::GetGdkDrawable()
{
    return mWidget ? mWidget->window : nullptr;
}
