// Window coordinates start below the menu bar, while a widget drawing into
// its window's own GDK window counts from the window's top; a widget with a
// GDK window of its own counts from the pane's top left; an off-screen
// surface counts from its own top left.
#include "Common/Linux/GTKHelper.h"
#include "Common/framework/SubPane.h"
#include "Common/framework/Window.h"
#include "Common/graphics/Graphics.h"

namespace {

int MenuBarHeight(SubPane* pane)
{
    Window* window = pane->GetWindow();
    return window && window->mHasMenuBar ? GTKHelper::GetMenuBarHeight(window) : 0;
}

}  // namespace

QZ::Rect GTKHelper::TranslateRect(Graphics* g, const QZ::Rect& rect, bool clip)
{
    QZ::Rect r = rect;
    QZ::OffsetRect(&r, (short)-g->mOriginH, (short)-g->mOriginV);
    Pane* target = g->mPane;
    if (!target) return r;
    if (target->isSubPane()) {
        SubPane* pane = static_cast<SubPane*>(target);
        const int m = MenuBarHeight(pane);
        if (GetSubPaneWindow(pane) == pane) {
            QZ::OffsetRect(&r, 0, (short)m);
            return r;
        }
        GtkWidget* widget = pane->mWidget;
        if (widget && widget->window && widget->window != gtk_widget_get_toplevel(widget)->window) {
            QZ::OffsetRect(&r, (short)-pane->mBounds.left, (short)-pane->mBounds.top);
            return r;
        }
        QZ::OffsetRect(&r, 0, (short)m);
        if (clip) {
            if (r.right > pane->mBounds.right) r.right = pane->mBounds.right;
            if (r.bottom > pane->mBounds.bottom + m) r.bottom = (int16_t)(pane->mBounds.bottom + m);
        }
        return r;
    }
    // The clip rectangle is kept relative to the origin already, as the
    // rectangle is now.
    if (clip && g->mClipRect) {
        if (r.right > g->mClipRect->right) r.right = g->mClipRect->right;
        if (r.bottom > g->mClipRect->bottom) r.bottom = g->mClipRect->bottom;
    }
    return r;
}
