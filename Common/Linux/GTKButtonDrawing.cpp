/*
 * Prepares a button pane's area and draws its caption, working from the pane's bounds and leaving
 * the context's fore colour as it was found.
 */
#include "Common/Linux/GTKButtonDrawing.h"

#include "Common/Linux/GTKHelper.h"
#include "Common/builtins/StripAmpersand.h"
#include "Common/framework/SubPane.h"
#include "Common/graphics/Graphics.h"

GdkRectangle PrepareButtonDrawing(Graphics* g, SubPane* pane)
{
    if (pane->mWidget && !GTK_WIDGET_REALIZED(pane->mWidget)) gtk_widget_realize(pane->mWidget);
    const QZ::Rect r = GTKHelper::TranslateRect(g, pane->mBounds, false);
    GdkRectangle area = {r.left, r.top, r.right - r.left, r.bottom - r.top};
    return area;
}

void DrawButtonCaption(Graphics* g, SubPane* pane, const string& caption, const FontStructure& font, int indent,
                       bool centred)
{
    const string text = StripAmpersand(caption, nullptr);
    const QZ::RGBColor kept = g->mForeColor;
    const QZ::RGBColor black = {0, 0, 0};
    g->TextFont(font);
    g->RGBForeColor(black);
    const int width = pane->mBounds.right - pane->mBounds.left;
    const int height = pane->mBounds.bottom - pane->mBounds.top;
    int x = pane->mBounds.left + indent;
    if (centred) {
        // A caption wider than the pane starts at the left edge, so its beginning stays readable:
        // width 80 with text 100 gives -10, taken as 0.
        const int free = (width - (int)g->StringWidth(text)) / 2;
        x = pane->mBounds.left + (free > 0 ? free : 0);
    }
    // With height 24, font height 14 and ascent 11 the baseline lies 5 + 11 = 16 below the top.
    const int baseline = pane->mBounds.top + (height - g->FontHeight()) / 2 + g->FontAscent();
    g->DrawString(text, x, baseline, nullptr);
    g->RGBForeColor(kept);
}
