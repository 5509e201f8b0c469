/*
 * Adds scrolling to CommonListbox with up to two child scrollers, the vertical one counting rows
 * and the horizontal one counting units of width. The visible area is worked out from the bounds,
 * insets, heading, row height and scroller thickness, and the Adjust methods turn it into ranges
 * and page steps. The Wanted flags reserve room while the pointers tell whether a scroller exists,
 * so a flag must change before any geometry is computed. The list is its scrollers' delegate, and
 * each must forget it before either side goes.
 */
#include "Common/controls/ScrollingListbox.h"

#include "Common/graphics/Graphics.h"

namespace {

// What a scroller takes beside the content: its thickness and a gap.
const int kScrollerGap = 2;

}  // namespace

ScrollingListbox::ScrollingListbox(SubPane* parent, long tabPanelIndex, QZ::Rect bounds)
    : CommonListbox(parent, tabPanelIndex, bounds),
      mRowHeightKnown(0),
      mRowHeight(0),
      mScrollRow(0),
      mHScrollerWanted(0),
      mVScrollerWanted(0),
      mVScroller(nullptr),
      mHScroller(nullptr),
      mScrollerWidth(16)
{
    UpdateColumnPositions();
}

// After Close both pointers are null and this does nothing; the tests matter for a list destroyed
// without being closed.
ScrollingListbox::~ScrollingListbox()
{
    // The scrollers are children and go with the tree; they must not call
    // back into a list that is going.
    if (mVScroller) mVScroller->ForgetDelegate();
    if (mHScroller) mHScroller->ForgetDelegate();
}

void ScrollingListbox::Close()
{
    // The scrollers are children: closing tears them down before this
    // pane's destructor runs, which must not reach them then.
    if (mVScroller) mVScroller->ForgetDelegate();
    if (mHScroller) mHScroller->ForgetDelegate();
    mVScroller = nullptr;
    mHScroller = nullptr;
    CommonListbox::Close();
}

void ScrollingListbox::SetFontSize(long size)
{
    CommonListbox::SetFontSize(size);
    // Drops the cached height so that the next GetRowHeight measures with the new font size.
    InvalidateRowHeight();
}

void ScrollingListbox::AdjustListBounds(QZ::Rect* r, bool insets, bool header)
{
    if (insets) {
        r->top += mInsetTop;
        r->left += mInsetLeft;
        r->bottom -= mInsetBottom;
        r->right -= mInsetRight;
    }
    // The heading takes one unit less than its height. With mInsetTop 1 the content then starts at
    // mBounds.top + kListHeadingHeight, exactly the bottom that GetHeaderRect gives.
    if (header && mHeadersBuilt) r->top += kListHeadingHeight - 1;
}

QZ::Rect ScrollingListbox::GetContentRect()
{
    QZ::Rect r = mBounds;
    AdjustListBounds(&r, true, true);
    // Each wanted scroller costs its thickness plus the gap, 16 + 2 = 18 units. The horizontal one
    // takes height and the vertical one takes width.
    if (mHScrollerWanted) r.bottom -= mScrollerWidth + kScrollerGap;
    if (mVScrollerWanted) r.right -= mScrollerWidth + kScrollerGap;
    return r;
}

QZ::Rect ScrollingListbox::GetHeaderRect()
{
    QZ::Rect r = {0, 0, 0, 0};
    if (!mHeadersBuilt) return r;
    r.top = mBounds.top + 1;
    r.left = mBounds.left + 1;
    r.right = mBounds.right - 2;
    if (mVScrollerWanted) r.right -= mScrollerWidth + kScrollerGap;
    r.bottom = r.top + kListHeadingHeight - 1;
    return r;
}

long ScrollingListbox::GetTotalContentWidth()
{
    long total = 0;
    for (long i = 0; i < mColumnCount && i < kListMaxColumns; ++i) total += mColumns[i].width;
    return total;
}

// The row number is ignored, as all rows share one height. It is measured once and kept; without a
// Graphics the answer is 0 and the flag stays clear, so the next call tries again.
long ScrollingListbox::GetRowHeight(long)
{
    if (!mRowHeightKnown) {
        Graphics* g = getGraphics();
        if (!g) return 0;
        g->TextSize(mFontSize);
        mRowHeight = g->FontHeight();
        mRowHeightKnown = 1;
        g->Release();
    }
    return mRowHeight;
}

// ---------------------------------------------------------------------------
// Scrollers

void ScrollingListbox::PositionVScroller(QZ::Rect* r)
{
    *r = mBounds;
    r->left = r->right - mScrollerWidth;
    // Ends above the horizontal scroller so that the two do not overlap in the corner.
    if (mHScrollerWanted) r->bottom -= mScrollerWidth + kScrollerGap;
}

void ScrollingListbox::PositionHScroller(QZ::Rect* r)
{
    *r = mBounds;
    r->top = r->bottom - mScrollerWidth;
    if (mVScrollerWanted) r->right -= mScrollerWidth + kScrollerGap;
}

Scroller* ScrollingListbox::AddVScroller()
{
    // Set before PositionVScroller and the Adjust calls, and even when the scroller already
    // exists, because they read the flag.
    mVScrollerWanted = 1;
    if (mVScroller) return mVScroller;
    QZ::Rect r;
    PositionVScroller(&r);
    mVScroller = NewVerticalScroller(this, this, mTabPanelIndex, r, true, false);
    mVScroller->EnablePane(mEnabled, false);
    // The vertical scroller narrows the visible width, so the horizontal range is computed again.
    // AdjustVScroller then replaces the native starting range of 0 to 100.
    AdjustHScroller();
    AdjustVScroller();
    return mVScroller;
}

Scroller* ScrollingListbox::AddHScroller()
{
    mHScrollerWanted = 1;
    if (mHScroller) return mHScroller;
    QZ::Rect r;
    PositionHScroller(&r);
    mHScroller = NewHorizontalScroller(this, this, mTabPanelIndex, r, true, false);
    mHScroller->EnablePane(mEnabled, false);
    // This scroller counts units of width, not rows, so the native line step of 1 would barely
    // move the content.
    mHScroller->SetLineStep(16);
    AdjustHScroller();
    AdjustVScroller();
    return mHScroller;
}

namespace {

// Takes the pointer by reference so that the member itself becomes null. Forgetting the delegate
// first keeps the list from getting reports while the scroller closes.
void DropScroller(Scroller*& scroller)
{
    if (!scroller) return;
    scroller->ForgetDelegate();
    scroller->Close();
    scroller = nullptr;
}

}  // namespace

void ScrollingListbox::RemoveVScroller()
{
    mVScrollerWanted = 0;
    DropScroller(mVScroller);
    // The width the vertical scroller took is free again, which lowers the horizontal maximum.
    AdjustHScroller();
}

void ScrollingListbox::RemoveHScroller()
{
    mHScrollerWanted = 0;
    DropScroller(mHScroller);
}

void ScrollingListbox::AdjustHScroller()
{
    if (mHScroller) {
        mHScroller->SetMinimum(0);
        long visible = (mBounds.right - mBounds.left) - mInsetLeft - mInsetRight;
        if (mVScrollerWanted) visible -= mScrollerWidth;
        mHScroller->SetPageStep(visible - 20);
        const long maximum = GetTotalContentWidth() - visible;
        // A list 200 wide with insets of 1 and a vertical scroller shows 200 - 1 - 1 - 16 = 182;
        // content 300 wide gives a maximum of 118. Content that fits gives 0, an empty range, for
        // which the scroller disables itself.
        mHScroller->SetMaximum(maximum > 0 ? maximum : 0);
    }
    mHeadersStale = 0;
}

long ScrollingListbox::RowsInSight()
{
    QZ::Rect r = mBounds;
    AdjustListBounds(&r, true, true);
    long rowHeight = GetRowHeight(-1);
    // Stands in when no height could be measured, and keeps the division below from dividing by
    // zero.
    if (rowHeight <= 0) rowHeight = 12;
    if (mHScrollerWanted) r.bottom -= mScrollerWidth;
    // Only whole rows count: 100 units at 15 a row give 6.
    return (r.bottom - r.top) / rowHeight;
}

long ScrollingListbox::LastScrollRow()
{
    // With 50 rows and 6 in sight the last position is 44, which puts the final row at the bottom.
    // A list that fits answers 0.
    const long last = GetRowCount() - RowsInSight();
    return last > 0 ? last : 0;
}

void ScrollingListbox::AdjustVScroller()
{
    if (mVScroller) {
        const long visibleRows = RowsInSight();
        const long maximum = LastScrollRow();
        // A list whose rows no longer reach its scroll position scrolls
        // back so that its rows fill it; the value comes back before the
        // range shrinks, as a scroll bar with no room keeps its value.
        if (mVScroller->GetValue() > maximum) mVScroller->SetValue(maximum);
        mVScroller->SetMaximum(maximum);
        if (visibleRows > 1) {
            // One row less than a page, so that a row of the old page stays in view: 10 visible
            // rows step by 9. With one row or none the widget keeps its page step, and the
            // keyboard step becomes 1 so that it still moves.
            mVScroller->SetPageStep(visibleRows - 1);
            mVScroller->mKeyboardPageStep = (int32_t)(visibleRows - 1);
        } else {
            mVScroller->mKeyboardPageStep = 1;
        }
    }
    mVScrollerStale = 0;
}

void ScrollingListbox::ClipContentRight(QZ::Rect* r)
{
    // Goes by the scroller that exists, not by the Wanted flag as GetContentRect does.
    const int limit = mBounds.right - (mVScroller ? mScrollerWidth : 0);
    if (r->right > limit) r->right = (int16_t)limit;
}

void ScrollingListbox::ClipContentBottom(QZ::Rect* r)
{
    const long byRow = r->top + GetRowHeight(-1);
    const long limit = mBounds.bottom - (mHScroller ? mScrollerWidth : 0);
    // The bottom is that of a single row, cut off at the scroller. A top of 190 and a height of 15
    // give 205, but with mBounds.bottom 210 and a horizontal scroller the limit is 194.
    r->bottom = (int16_t)(byRow < limit ? byRow : limit);
}

bool ScrollingListbox::HandleMouseWheel(long x, long y, long delta)
{
    // The wheel only scrolls rows; without a vertical scroller it is reported as not handled.
    if (!mVScroller) return false;
    return mVScroller->HandleMouseWheel(x, y, delta);
}

bool ScrollingListbox::HandleDragOver(int x, int y, DragItemObject* item)
{
    // Dragging near an edge scrolls one line step per call. In a list 100 high, y below 4 scrolls
    // up and y from 97 scrolls down; SetValue stops it at the ends. The base class still decides
    // whether the drag is accepted.
    if (mVScroller) {
        if (y < 4)
            mVScroller->SetValue(mVScroller->GetValue() - mVScroller->GetLineStep());
        else if (y >= mHeight - 3)
            mVScroller->SetValue(mVScroller->GetValue() + mVScroller->GetLineStep());
    }
    return SubPane::HandleDragOver(x, y, item);
}
