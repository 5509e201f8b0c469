/*
 * Runs a scrolling list of rows and keeps its selection as a linked list of runs, each a first row
 * and a count. Clicks and drags are turned into rows by RowFromPoint, keys work from the present
 * selection, and both change the runs through SetSelection, setSelected and SpreadSelection.
 * Changing and Changed tell the delegate, but stay silent while mChangeDepth is above zero, as it
 * is from mouse press to release. Inserting or removing rows renumbers the runs and queues one
 * update, which DeferredUpdateApply carries out later. Scrolling passes through the vertical
 * scroll bar where there is one and ends in ScrollContentVertically, which sets the first visible
 * row.
 */
#include "Common/controls/NuListbox.h"

#include "Common/Linux/GTKHelper.h"
#include "Common/framework/PaneDelegate.h"
#include "Universal/FailedAssertion.h"
#include "Common/graphics/Graphics.h"
#include "Common/kernel/RuntimeMain.h"
#include "Universal/Toolbox.h"

namespace {

enum : uint8_t { kKeyHome = 1, kKeyEnd = 4, kKeyPageUp = 11, kKeyPageDown = 12, kKeyUp = 30, kKeyDown = 31 };
enum : int { kActionEnable = 5, kActionDisable = 6, kActionActivate = 1000, kActionDeactivate = 1001 };

// The right and bottom edges do not belong to the rectangle: with left 0 and right 10, x = 9 is
// inside and x = 10 is not.
bool Inside(const QZ::Rect& r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

// Minus one in mLastClickedRow and mAnchorRow means no such row yet. The content starts out
// invalid, so row changes before the first drawing skip the measuring of a span. A missing
// provider is reported but does not stop construction, which is why HandleClick tests it again.
NuListbox::NuListbox(NuListboxDelegate* delegate, NuListboxProvider* provider, SubPane* parent, long tabPanelIndex,
                     QZ::Rect bounds, bool uniformRowHeight, bool multipleSelection)
    : ScrollingListbox(parent, tabPanelIndex, bounds),
      mRowCount(0),
      mRuns(nullptr),
      mClickedRowWasSelected(0),
      mPendingUpdate(nullptr),
      mContentInvalid(1),
      mFirstVisibleRow(0),
      mUniformRowHeight(uniformRowHeight ? 1 : 0),
      mOffscreenDepth(0),
      mProvider(provider),
      mFocusRow(0),
      mHasFocus(0),
      mNoDoubleClick(0),
      mMultipleSelection(multipleSelection ? 1 : 0),
      mLastClickTime(0),
      mLastClickedRow(-1),
      mLastClickModifiers(0),
      mAnchorRow(-1),
      mDragEnabled(0),
      mFocusRing(1),
      mDragReorderEnabled(0),
      mChangeDepth(0),
      mSuppressRowInvalidation(0),
      mListDelegate(delegate)
{
    if (!mProvider) DisplayRuntimeError(4, "NuListbox", __LINE__, "mProvider", nullptr);
}

// The list must leave the deferred update queue before it goes, or the queue would later call a
// deleted object.
NuListbox::~NuListbox()
{
    DropPendingUpdate();
    FreeRuns();
}

// Frees the runs without redrawing or telling the delegate, as suits destruction; ClearSelection
// is the one to use on a living list.
void NuListbox::FreeRuns()
{
    while (mRuns) {
        SelectionRun* next = mRuns->next;
        delete mRuns;
        mRuns = next;
    }
}

void NuListbox::DropPendingUpdate()
{
    removeDeferredUpdate(this);
    delete mPendingUpdate;
    mPendingUpdate = nullptr;
}

// Each call is to be paired with a Changed at the same depth. HandleClick calls it once and then
// raises mChangeDepth, so the pairs inside setSelected and SetSelection are swallowed and the
// delegate hears of one change for the whole mouse gesture.
void NuListbox::Changing()
{
    if (mChangeDepth == 0 && mListDelegate) mListDelegate->ListboxSelChanging(this);
}

void NuListbox::Changed()
{
    if (mChangeDepth == 0 && mListDelegate) mListDelegate->ListboxSelChange(this);
}

// With uniform rows the provider of heights is asked for row -1, the common height. The floor of 1
// also keeps the divisions in RowFromPoint and revealRow from dividing by zero.
long NuListbox::RowHeightOf(long row)
{
    const long h = mUniformRowHeight ? GetRowHeight(-1) : GetRowHeight(row);
    // A row of no height would stop every walk over the rows.
    return h > 0 ? h : 1;
}

// ---------------------------------------------------------------------------
// Selection

long NuListbox::Selection()
{
    // The runs stand in no particular order, since setSelected puts a new one at the head, so the
    // whole list is searched. Runs 8-9 and 2-4 give 2 here and 9 in lastSelection; an empty
    // selection gives -1 in both.
    long lowest = -1;
    for (SelectionRun* r = mRuns; r; r = r->next)
        if (lowest < 0 || r->first < lowest) lowest = r->first;
    return lowest;
}

long NuListbox::lastSelection()
{
    long highest = -1;
    for (SelectionRun* r = mRuns; r; r = r->next)
        if (r->first + r->count - 1 > highest) highest = r->first + r->count - 1;
    return highest;
}

// Adding up the counts is right only because runs never overlap; setSelected keeps that true by
// leaving a row alone that is already selected.
long NuListbox::getSelCount()
{
    long n = 0;
    for (SelectionRun* r = mRuns; r; r = r->next) n += r->count;
    return n;
}

bool NuListbox::getSelected(long row)
{
    for (SelectionRun* r = mRuns; r; r = r->next)
        if (row >= r->first && row < r->first + r->count) return true;
    return false;
}

// Finds the lowest selected row above the given one, so a walk starts with -1 and repeats until
// false, which leaves row unchanged. With runs 2-4 and 8-9, row 3 leads to 4, row 4 to 8, and row
// 9 ends the walk.
bool NuListbox::nextSelectedRow(long& row)
{
    long best = -1;
    for (SelectionRun* r = mRuns; r; r = r->next) {
        const long end = r->first + r->count;
        if (end <= row + 1) continue;
        const long candidate = r->first > row ? r->first : row + 1;
        if (best < 0 || candidate < best) best = candidate;
    }
    if (best < 0) return false;
    row = best;
    return true;
}

// Describes the head run alone, not the whole selection; with none it gives first -1 and count 0.
// The link is left out, so the caller holds no pointer into the list.
SelectionRun NuListbox::GetSelectionRange()
{
    if (!mRuns) return SelectionRun{nullptr, -1, 0};
    return SelectionRun{nullptr, mRuns->first, mRuns->count};
}

// Asks for a redraw of each row before its run is freed. It does not tell the delegate; callers
// that want that put Changing and Changed around it.
void NuListbox::ClearSelection()
{
    while (mRuns) {
        SelectionRun* next = mRuns->next;
        if (!mSuppressRowInvalidation)
            for (long row = mRuns->first; row < mRuns->first + mRuns->count; ++row) InvalidateRow(row);
        delete mRuns;
        mRuns = next;
    }
}

// A row outside the list, such as -1, clears the selection. The delegate is told even when the
// same row is chosen again, and reveal counts for nothing while row invalidation is suppressed.
void NuListbox::SetSelection(long row, bool reveal)
{
    if (row < 0 || row >= mRowCount) row = -1;
    Changing();
    ClearSelection();
    if (row >= 0) {
        mRuns = new SelectionRun{nullptr, (int32_t)row, 1};
        if (!mSuppressRowInvalidation) {
            InvalidateRow(row);
            if (reveal) revealRow(row);
        }
    }
    Changed();
}

void NuListbox::setSelected(long row, bool on)
{
    if (row < 0 || row >= mRowCount) return;
    Changing();
    // Nothing to change, but Changing has already been sent, so its partner must follow.
    if (getSelected(row) == on) {
        Changed();
        return;
    }
    if (on) {
        // A neighbouring run is stretched rather than a new one made: run 2-4 takes row 5 by
        // raising its count from 3 to 4. Only the first neighbour found grows and runs are not
        // merged, so with 2-4 and 6-7 the result is 2-5 and 6-7. Code that reads the runs must
        // expect them to touch.
        SelectionRun* grown = nullptr;
        for (SelectionRun* r = mRuns; r && !grown; r = r->next) {
            if (row == r->first - 1) {
                --r->first;
                ++r->count;
                grown = r;
            } else if (row == r->first + r->count) {
                ++r->count;
                grown = r;
            }
        }
        if (!grown) mRuns = new SelectionRun{mRuns, (int32_t)row, 1};
    } else {
        // Walks by the address of the link, so that taking out the head run needs no case of its
        // own.
        SelectionRun** link = &mRuns;
        while (SelectionRun* r = *link) {
            if (row >= r->first && row < r->first + r->count) {
                const int32_t end = r->first + r->count;
                if (row == r->first) {
                    ++r->first;
                    --r->count;
                } else if (row == end - 1) {
                    --r->count;
                } else {
                    // A row inside the run splits it: taking row 4 from 2-6 leaves 2-3 here and
                    // adds 5-6, with first 5 and count 7 - 4 - 1 = 2.
                    r->count = (int32_t)(row - r->first);
                    r->next = new SelectionRun{r->next, (int32_t)(row + 1), (int32_t)(end - row - 1)};
                }
                // Only a run of a single row gets here empty, and it is unlinked before it is
                // freed.
                if (r->count == 0) {
                    *link = r->next;
                    delete r;
                }
                break;
            }
            link = &r->next;
        }
    }
    InvalidateRow(row);
    Changed();
}

// Adds every row between the two ends, in either order, to what is selected. If one end is out of
// range, as an anchor of -1 is, just the other is selected; if both are, setSelected ignores the
// call.
void NuListbox::SpreadSelection(long from, long to)
{
    const bool fromIn = from >= 0 && from < mRowCount, toIn = to >= 0 && to < mRowCount;
    if (fromIn && toIn) {
        const long low = from < to ? from : to, high = from < to ? to : from;
        for (long row = low; row <= high; ++row) setSelected(row, true);
    } else if (fromIn) {
        setSelected(from, true);
    } else {
        setSelected(to, true);
    }
}

void NuListbox::SelectAll()
{
    if (!mMultipleSelection || mRowCount == 0) return;
    // One run over all rows means there is nothing to do, and the delegate is not disturbed.
    // Several touching runs that cover the list do not pass this test and are replaced by one.
    for (SelectionRun* r = mRuns; r; r = r->next)
        if (r->first == 0 && r->count == mRowCount) return;
    Changing();
    ClearSelection();
    mRuns = new SelectionRun{nullptr, 0, mRowCount};
    InvalidateCell(-1, -1);
    Changed();
}

// ---------------------------------------------------------------------------
// Rows

void NuListbox::InsertRows(long at, long n)
{
    if (n <= 0) return;
    mRowCount += (int32_t)n;
    // Runs at or after the insertion move down, and one that straddles it is split so that the new
    // rows come in unselected. Inserting 3 rows at 4 into run 2-5 leaves 2-3 and makes 7-8. The
    // same rows stay selected under new numbers, so the delegate is not told.
    for (SelectionRun* r = mRuns; r; r = r->next) {
        if (r->first >= at) {
            r->first += (int32_t)n;
        } else if (at < r->first + r->count) {
            const int32_t end = r->first + r->count;
            r->count = (int32_t)(at - r->first);
            r->next = new SelectionRun{r->next, (int32_t)(at + n), (int32_t)(end - at)};
            // Steps onto the new second part so that the loop passes over it; it already has its
            // new number and would otherwise be moved a second time, from 7 to 10 in that example.
            r = r->next;
        }
    }
    NoteRowsChanged(at, n, true);
}

// Runs beyond the removed rows move up and runs that overlap them are cut down, split or freed.
// Removing 3 rows at 4 from run 2-9 keeps 2 rows before and 3 after, giving 2-3 and 4-6. The
// delegate hears of it only if a selected row was among those removed.
void NuListbox::RemoveRows(long at, long n)
{
    if (n <= 0) return;
    const long stop = at + n;
    bool changing = false;
    SelectionRun** link = &mRuns;
    while (SelectionRun* r = *link) {
        const long end = r->first + r->count;
        if (r->first >= stop) {
            r->first -= (int32_t)n;
        } else if (end > at) {
            if (!changing) {
                Changing();
                changing = true;
            }
            const long before = at > r->first ? at - r->first : 0;
            const long after = end > stop ? end - stop : 0;
            if (before > 0 && after > 0) {
                r->count = (int32_t)before;
                r->next = new SelectionRun{r->next, (int32_t)at, (int32_t)after};
                // Skips the part just added, which is already in the new numbering; visited again,
                // it would be cut as if its rows were still to go.
                link = &r->next->next;
                continue;
            }
            if (before > 0) {
                r->count = (int32_t)before;
            } else if (after > 0) {
                r->first = (int32_t)at;
                r->count = (int32_t)after;
            } else {
                *link = r->next;
                delete r;
                continue;
            }
        }
        link = &r->next;
    }
    NoteRowsChanged(at, n, false);
    mRowCount -= (int32_t)n;
    if (mRowCount < 0) mRowCount = 0;
    // Rows that went must not be clicked from, extended from or shown.
    if (mAnchorRow >= mRowCount) mAnchorRow = -1;
    if (mLastClickedRow >= mRowCount) mLastClickedRow = -1;
    if (mFocusRow >= mRowCount) mFocusRow = mRowCount > 0 ? mRowCount - 1 : 0;
    if (changing) Changed();
}

// Gathers row changes into one pending update, with a positive height for rows added and a
// negative one for rows taken out. A span outside the visible part adds no height.
void NuListbox::NoteRowsChanged(long at, long n, bool inserted)
{
    mVScrollerStale = 1;
    QZ::Rect span;
    bool visible = false;
    // Content to be drawn whole anyway has no span to redraw.
    if (!mContentInvalid) GetVisibleSpanBounds(at, n, span, visible);
    if (visible) {
        const int32_t height = inserted ? span.bottom - span.top : -(span.bottom - span.top);
        if (!mPendingUpdate) {
            mPendingUpdate = new NuListboxUpdate{span.top, height};
            if (!HasDeferredUpdate(this)) addDeferredUpdate(this);
        } else {
            NuListboxUpdate& u = *mPendingUpdate;
            // An insertion continues the last one if it starts where that ended: 20 pixels added
            // at 100 are followed by a span at 120. A removal continues at the same top, because
            // the rows below have closed up. Anything else sets the height to 0, which no later
            // change can continue, and everything from the row on is redrawn.
            const bool continues = inserted ? u.heightChange > 0 && span.top == u.firstY + u.heightChange
                                            : u.heightChange < 0 && span.top == u.firstY;
            if (continues) {
                u.heightChange += height;
            } else {
                u.heightChange = 0;
                InvalidateRowAndAllAfter(at);
            }
        }
    }
    // The update comes at the end of the turn whatever was in sight: the
    // list then scrolls back to its rows if they no longer reach where it
    // stands.
    if (!mPendingUpdate) {
        mPendingUpdate = new NuListboxUpdate{0, 0};
        if (!HasDeferredUpdate(this)) addDeferredUpdate(this);
    }
}

void NuListbox::DeferredUpdateApply()
{
    if (!mPendingUpdate) return;
    // Before the rows are drawn from where the list stands.
    ScrollBackToRows();
    mVScrollerStale = 1;
    InvalidateCell(-1, -1);
    // ScrollBackToRows may have dropped the update already by way of ScrollContentVertically; the
    // pointer is then null and the delete does nothing.
    delete mPendingUpdate;
    mPendingUpdate = nullptr;
}

// ---------------------------------------------------------------------------
// Geometry

bool NuListbox::RowFromPoint(int x, int y, long& row, int& xInRow, int& yInRow)
{
    // The outputs are written only when a row is found. With content top 20, height 16 and first
    // visible row 5, y = 57 gives (57 - 20) / 16 = 2, so row 7, whose top is 52, and yInRow 5.
    const QZ::Rect content = GetContentRect();
    if (x < mBounds.left || x >= mBounds.right) return false;
    long top = content.top;
    if (mUniformRowHeight) {
        const long h = RowHeightOf(-1);
        // Must come before the division, which rounds toward zero: a point 5 pixels above the
        // content would otherwise count as in the first visible row.
        if (y < top) return false;
        const long r = mFirstVisibleRow + (y - top) / h;
        const long rowTop = top + (r - mFirstVisibleRow) * h;
        if (r >= mRowCount || rowTop >= mBounds.bottom) return false;
        row = r;
        xInRow = x - content.left;
        yInRow = (int)(y - rowTop);
        return true;
    }
    // Rows of differing height can't be computed, so their heights are added up from the first
    // visible row until one holds the point or the pane ends.
    for (long r = mFirstVisibleRow; r < mRowCount && top < mBounds.bottom; ++r) {
        const long h = RowHeightOf(r);
        if (y >= top && y < top + h) {
            row = r;
            xInRow = x - content.left;
            yInRow = (int)(y - top);
            return true;
        }
        top += h;
    }
    return false;
}

// Measures the visible part of n rows starting at row. A span that begins above the first visible
// row is refused even if its end is in sight, and span is left untouched whenever the answer is
// false.
bool NuListbox::GetVisibleSpanBounds(long row, long n, QZ::Rect& span, bool& visible)
{
    visible = false;
    if (!IsShown() || row < mFirstVisibleRow) return false;
    const QZ::Rect content = GetContentRect();
    long top = content.top, spanTop = -1, spanBottom = -1;
    if (mUniformRowHeight) {
        const long h = RowHeightOf(-1);
        spanTop = top + (row - mFirstVisibleRow) * h;
        spanBottom = spanTop + n * h;
    } else {
        for (long r = mFirstVisibleRow; r < row + n && top < content.bottom; ++r) {
            const long h = RowHeightOf(r);
            if (r >= row) {
                if (spanTop < 0) spanTop = top;
                spanBottom = top + h;
            }
            top += h;
        }
        if (spanTop < 0) return false;
    }
    // The span is cut to the content before it is narrowed to 16 bits, since a long stretch of
    // rows can reach far past that range. Rows from 52 to 84 in content ending at 70 give 52 to
    // 70.
    if (spanTop < content.top) spanTop = content.top;
    if (spanBottom > content.bottom) spanBottom = content.bottom;
    if (spanTop >= spanBottom) return false;
    span = QZ::Rect{(int16_t)spanTop, content.left, (int16_t)spanBottom, content.right};
    visible = true;
    return true;
}

// ---------------------------------------------------------------------------
// Scrolling

void NuListbox::ScrollerValueChanged(Scroller* scroller, long oldValue, long newValue)
{
    // The focus row is put back after the scroll, so moving the view does not move the focus.
    if (oldValue == newValue) return;
    const int32_t focus = mFocusRow;
    if (scroller == mVScroller)
        ScrollContentVertically(oldValue, newValue);
    else if (scroller == mHScroller)
        ScrollContentHorizontally(newValue);
    mFocusRow = focus;
}

// The delegate is given the distance in pixels, and only for uniform rows, where it is a simple
// product: going from row 3 to row 5 at height 16 gives -32, as the content moves up. In that case
// any pending update is dropped as well, because the whole content is marked for redrawing.
void NuListbox::ScrollContentVertically(long oldRow, long newRow)
{
    mScrollRow = mFirstVisibleRow = (int32_t)newRow;
    if (!mUniformRowHeight) {
        InvalidateContent();
    } else {
        DropPendingUpdate();
        if (!mContentInvalid) InvalidateContent();
        if (mListDelegate) mListDelegate->ListboxScrolled(this, (oldRow - newRow) * RowHeightOf(-1));
    }
    mVScrollerStale = 1;
}

void NuListbox::ScrollBackToRows()
{
    // A scroll bar brings the list back with its value; without one (or
    // with one that had no room to move) the list goes back itself.
    AdjustVScroller();
    const long last = LastScrollRow();
    if (mScrollRow > last) ScrollContentVertically(mScrollRow, last);
}

// Without a scroll bar the list moves directly and the row is taken as given. With one, the bar is
// adjusted first, so the value is set against the present rows.
void NuListbox::SetScrollRow(long row)
{
    if (!mVScroller) {
        ScrollContentVertically(mScrollRow, row);
        return;
    }
    AdjustVScroller();
    mVScroller->SetValue(row);
}

bool NuListbox::HandleMouseWheel(long, long, long delta)
{
    if (mVScroller && mVScroller->mEnabled) SetScrollRow(mScrollRow + delta);
    return true;
}

// Scrolls no further than needed. A row above the view becomes the first one; a row below it
// becomes the last that fits whole. At content height 100 and row height 16, six rows fit, so row
// 20 puts row 15 on top.
void NuListbox::revealRow(long row)
{
    if (!mVScroller) return;
    AdjustVScroller();
    if (row < mFirstVisibleRow) {
        mVScroller->SetValue(row);
        return;
    }
    const QZ::Rect content = GetContentRect();
    const long height = content.bottom - content.top;
    long top = row, used = RowHeightOf(row);
    if (mUniformRowHeight) {
        const long fit = height / used;
        top = row - (fit > 1 ? fit - 1 : 0);
        if (top < 0) top = 0;
    } else {
        while (top > 0 && used + RowHeightOf(top - 1) <= height) used += RowHeightOf(--top);
    }
    // A top at or before the first visible row means the row is already in view, so the list stays
    // put.
    if (top > mFirstVisibleRow) mVScroller->SetValue(top);
}

// The flag lets NoteRowsChanged skip its measuring and ScrollContentVertically skip a second
// request while a full redraw is already due.
void NuListbox::InvalidateContent()
{
    mContentInvalid = 1;
    const QZ::Rect content = GetContentRect();
    InvalidatePaneRect(&content, false);
}

// ---------------------------------------------------------------------------
// The mouse

bool NuListbox::HandleClick(int x, int y, int modifiers)
{
    // A disabled list still claims the click. The flag reset here belongs to the gesture that
    // begins now and is read by HandleMouseDrag.
    if (!mEnabled) return true;
    mClickedRowWasSelected = 0;
    const QZ::Rect content = GetContentRect();
    if (!Inside(content, x, y)) {
        // A click above the rows goes to the provider and is claimed whatever the provider does
        // with it; one elsewhere outside the content is left for others.
        if (y < content.top && x < content.right) {
            if (mProvider) mProvider->HandleExternalClick(x, y, modifiers);
            return true;
        }
        return false;
    }
    for (long i = 0; i < GetChildCount(); ++i) {
        SubPane* child = GetChild(i);
        if (child->IsShown() && PaneHit(child, x, y) && child->HandleClick(x, y, modifiers)) return true;
    }
    if (AcceptFocus() && FocusOnClick()) SetFocus();
    const uint32_t now = QZ::TickCount();
    long row;
    int xInRow, yInRow;
    if (RowFromPoint(x, y, row, xInRow, yInRow)) {
        // The provider may take the click for itself, and then neither the selection nor the
        // memory of the last click changes.
        if (mProvider && mProvider->HandleRowClick(row, xInRow, yInRow, modifiers)) return true;
        // A double click needs the same row, the same modifiers, the time limit and no drag onto
        // another row before it. It leaves the selection alone and restarts the clock, so a quick
        // third click counts as another double click.
        if (row == mLastClickedRow && (uint32_t)modifiers == mLastClickModifiers &&
            now < mLastClickTime + QZ::GetDblTime() && !mNoDoubleClick) {
            if (mListDelegate) mListDelegate->ListboxDoubleClick(this);
            mLastClickTime = now;
            return true;
        }
        Changing();
        ++mChangeDepth;
        // With nothing selected there is nothing to extend, so Shift and Control are ignored and
        // the click is a plain one.
        const bool extend = mMultipleSelection && getSelCount() > 0;
        const bool shift = extend && (modifiers & kModifierShift);
        const bool control = extend && (modifiers & kModifierControl);
        if (shift && control) {
            SpreadSelection(mLastClickedRow, row);
        } else if (shift) {
            // Shift selects afresh from the anchor, which only a plain click sets: after a click
            // on 3, Shift on 7 gives 3-7, and Shift on 5 then gives 3-5. With Control added, the
            // branch above keeps the selection and spreads from the last clicked row instead.
            ClearSelection();
            SpreadSelection(mAnchorRow, row);
            mFocusRow = (int32_t)row;
        } else if (control) {
            // The state before the click is kept because a drag that follows gives the rows it
            // crosses the same new state as this one.
            mClickedRowWasSelected = getSelected(row) ? 1 : 0;
            setSelected(row, !mClickedRowWasSelected);
            mFocusRow = (int32_t)row;
        } else {
            mAnchorRow = (int32_t)row;
            mLastClickTime = now;
            SetSelection(row, false);
            mFocusRow = (int32_t)row;
        }
        mLastClickedRow = (int32_t)row;
    } else {
        mLastClickedRow = -1;
        Changing();
        ++mChangeDepth;
        SetSelection(-1, true);
    }
    mLastClickModifiers = (uint32_t)modifiers;
    // With the button already up the gesture ends here. Otherwise mChangeDepth stays raised until
    // HandleMouseUp lowers it. Either way it is lowered before Changed, which would be swallowed
    // otherwise.
    if (!StillDown()) {
        mLastClickTime = now;
        if (mChangeDepth > 0) --mChangeDepth;
        Changed();
    } else {
        CaptureMouse(this);
    }
    mNoDoubleClick = 0;
    return true;
}

bool NuListbox::HandleCMMClick(int x, int y, int modifiers)
{
    return SubPane::HandleCMMClick(x, y, modifiers);
}

void NuListbox::HandleMouseUp(int, int)
{
    // The double click time runs from the release, not from the press.
    mLastClickTime = QZ::TickCount();
    if (mChangeDepth > 0) --mChangeDepth;
    Changed();
}

void NuListbox::HandleMouseDrag(int x, int y)
{
    QZ::Rect r = mBounds;
    AdjustListBounds(&r, true, true);
    if (mHScroller) r.bottom -= mScrollerWidth;
    long target = -1;
    bool found = false;
    int xInRow, yInRow;
    if (mVScroller && y < r.top) {
        // Above the rows each call scrolls back by one and aims at the row that has come into
        // view. At the very top a single selection list drops its selection instead.
        const long v = mVScroller->GetValue();
        if (v > 0) {
            mVScroller->SetValue(v - 1);
            target = mFirstVisibleRow;
            found = true;
            if (target == Selection()) return;
        } else {
            if (!mMultipleSelection && !(mFocusRow == 0 && getSelCount() == 0)) {
                ClearSelection();
                mFocusRow = 0;
            }
            return;
        }
    } else {
        // Below the rows the list scrolls on by one before the point is looked up, so the search
        // sees the new position.
        if (mVScroller && y >= r.bottom && mVScroller->GetValue() < mVScroller->GetMaximum())
            mVScroller->SetValue(mVScroller->GetValue() + 1);
        found = RowFromPoint(x, y, target, xInRow, yInRow);
    }
    if (!found) {
        if (!mMultipleSelection && getSelCount() > 0) {
            ClearSelection();
            mFocusRow = mRowCount > 0 ? mRowCount - 1 : 0;
        }
        return;
    }
    // A drag that reached another row must not count as the first half of a double click.
    // HandleClick clears the mark once the next press has been judged.
    if (target != mLastClickedRow) mNoDoubleClick = 1;
    if (!mMultipleSelection) {
        if (target != Selection()) {
            SetSelection(target, false);
            mFocusRow = (int32_t)target;
        }
        return;
    }
    const bool state = !mClickedRowWasSelected;
    if (target == mLastClickedRow && getSelected(target) == state) return;
    // The pointer can jump over rows between two calls, so all rows from the last one to the
    // target are set: from 4 to 8 sets 4 through 8.
    const long from = mLastClickedRow >= 0 ? mLastClickedRow : target;
    const long low = from < target ? from : target, high = from < target ? target : from;
    for (long row = low; row <= high; ++row) setSelected(row, state);
    mLastClickedRow = mFocusRow = (int32_t)target;
}

// ---------------------------------------------------------------------------
// Keys and focus

bool NuListbox::HandleKeyPress(unsigned char key, unsigned char, short modifiers)
{
    // True means the key was used. Home, End and the page keys move only the view and leave
    // selection and focus row as they are.
    if (modifiers & kModifierCommand) return false;
    switch (key) {
    case kKeyHome:
        if (mVScroller) mVScroller->SetValue(0);
        return true;
    case kKeyEnd:
        if (mVScroller) mVScroller->SetValue(mVScroller->GetMaximum());
        return true;
    case kKeyPageUp:
    case kKeyPageDown: {
        if (!mVScroller) return false;
        long v = mVScroller->GetValue() + (key == kKeyPageUp ? -1 : 1) * (long)mVScroller->mKeyboardPageStep;
        // The page step can overshoot either end: value 3 with a step of 10 gives -7, which
        // becomes 0.
        if (v < 0) v = 0;
        if (v > mVScroller->GetMaximum()) v = mVScroller->GetMaximum();
        mVScroller->SetValue(v);
        return true;
    }
    case kKeyUp:
    case kKeyDown: break;
    default: return false;
    }
    const bool up = key == kKeyUp;
    const long count = getSelCount();
    // Shift with an arrow adds the row just above the lowest or just below the highest selected
    // one, and never takes a row out. At the end of the list, or with nothing selected, the key is
    // used up without effect.
    if (mMultipleSelection && (modifiers & kModifierShift)) {
        if (count > 0) {
            const long row = up ? Selection() - 1 : lastSelection() + 1;
            if (row >= 0 && row < mRowCount) {
                revealRow(row);
                setSelected(row, true);
                mFocusRow = (int32_t)row;
            }
        }
        return true;
    }
    // Several selected rows collapse to the one at the arrow's end: with 3-6 selected, down gives
    // 6 and up gives 3. A single row moves by one and stays put at the list's edge, where row
    // remains -1. With nothing selected either arrow picks row 0.
    long row = -1;
    if (count > 1) {
        row = up ? Selection() : lastSelection();
    } else if (count == 1) {
        const long selected = Selection();
        const long next = up ? selected - 1 : selected + 1;
        if (next >= 0 && next < mRowCount) row = next;
    } else if (mRowCount > 0) {
        row = 0;
    }
    if (row >= 0) {
        revealRow(row);
        SetSelection(row, true);
        mFocusRow = (int32_t)row;
    }
    return true;
}

void NuListbox::GainedFocus()
{
    // The flag is set before the focus row is drawn, so the drawing sees the list as focused. The
    // graphics may be null; when it is not, it has to be released here.
    SubPane::GainedFocus();
    mHasFocus = 1;
    if (Graphics* g = getGraphics()) {
        DrawFocusRow(g);
        g->Release();
    }
}

void NuListbox::LostFocus()
{
    SubPane::LostFocus();
    mHasFocus = 0;
}

bool NuListbox::AcceptFocus()
{
    return mEnabled && mVisible && mTabVisible;
}

// These actions change how the rows look without changing the rows, so the whole list is redrawn
// before the base class acts.
void NuListbox::HandleAction(int action)
{
    if (action == kActionEnable || action == kActionDisable || action == kActionActivate ||
        action == kActionDeactivate)
        InvalidateCell(-1, -1);
    SubPane::HandleAction(action);
}

// The list itself moves first because the scroll bars are placed from its new bounds. The stale
// marks leave the bar's range and the headers to be worked out again for the new size.
void NuListbox::MovePane(const QZ::Rect& bounds, unsigned char redraw)
{
    CommonListbox::MovePane(bounds, redraw);
    QZ::Rect r;
    if (mVScroller) {
        PositionVScroller(&r);
        mVScroller->MovePane(r, redraw);
    }
    if (mHScroller) {
        PositionHScroller(&r);
        mHScroller->MovePane(r, redraw);
    }
    mVScrollerStale = 1;
    mHeadersStale = 1;
}

// A negative inset enlarges: the area to update reaches 4 pixels beyond the bounds on each side,
// so 10-50 becomes 6-54.
bool NuListbox::UpdateBounds(QZ::Rect* bounds)
{
    QZ::InsetRect(bounds, -4, -4);
    return true;
}

bool NuListbox::OpaqueBounds(QZ::Rect* bounds)
{
    *bounds = mBounds;
    return true;
}

void NuListbox::DrawIntoOffscreen(Graphics* g)
{
    // Counted rather than flagged, so that a nested offscreen drawing does not end the outer one's
    // state.
    ++mOffscreenDepth;
    SubPane::DrawIntoOffscreen(g);
    --mOffscreenDepth;
}

void NuListbox::EstablishDrawingSurface()
{
    SubPane::EstablishDrawingSurface();
}

void NuListbox::ResetDrawingSurface()
{
    SubPane::ResetDrawingSurface();
}
