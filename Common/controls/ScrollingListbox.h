// The middle layer of the list box panes: the content and header
// rectangles inside the frame, the row height of the pane's font, and the
// vertical and horizontal scrollers (child panes, 16 pixels thick, on the
// frame's right and bottom edges) sized from the rows and the columns.
#pragma once

#include <stdint.h>

#include "Common/controls/CommonListbox.h"
#include "Common/controls/Scroller.h"

class ScrollingListbox : public CommonListbox, public ScrollerDelegate {
public:
    ScrollingListbox(SubPane* parent, long tabPanelIndex, QZ::Rect bounds);
    ~ScrollingListbox() override;

    void SetFontSize(long size) override;
    // Lets the scrollers go with the children.
    void Close() override;
    bool HandleDragOver(int x, int y, DragItemObject* item) override;
    bool HandleMouseWheel(long x, long y, long delta) override;
    QZ::Rect GetContentRect() override;
    QZ::Rect GetHeaderRect() override;
    void AdjustHScroller() override;

    // The widths of the columns in use.
    virtual long GetTotalContentWidth();
    // The font's line height, whatever the row.
    virtual long GetRowHeight(long row);
    // Moves the sides in by the frame insets and, with `header` once the
    // headers are built, the top below the header row.
    virtual void AdjustListBounds(QZ::Rect* rect, bool insets, bool header);
    virtual void InvalidateRowHeight() { mRowHeightKnown = 0; }
    virtual long GetRowCount() = 0;

    // The rows the content shows whole in the font's line height, and the
    // highest first row from which the rows still fill it (0 when they all
    // fit).
    long RowsInSight();
    long LastScrollRow();
    Scroller* AddVScroller();
    Scroller* AddHScroller();
    void RemoveVScroller();
    void RemoveHScroller();
    void AdjustVScroller();
    void PositionVScroller(QZ::Rect* rect);
    void PositionHScroller(QZ::Rect* rect);
    void ClipContentRight(QZ::Rect* rect);
    void ClipContentBottom(QZ::Rect* rect);
    int GetScrollerWidth() { return mScrollerWidth; }

    uint8_t mRowHeightKnown;
    int32_t mRowHeight;
    int32_t mScrollRow;  // the first visible row as last scrolled to
    uint8_t mHScrollerWanted;
    uint8_t mVScrollerWanted;
    Scroller* mVScroller;
    Scroller* mHScroller;
    int32_t mScrollerWidth;
};
