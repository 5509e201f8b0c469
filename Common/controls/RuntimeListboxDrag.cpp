// Rows dragged out of the list box pane (EnableDrag, the DragRow event
// filling the drag item) and rows reordered by dragging them inside the list
// (EnableDragReorder: an insertion marker, then DragReorderRows).
#include "Common/Linux/GTKHelper.h"
#include "Common/controls/ListboxControl.h"
#include "Common/controls/RuntimeListbox.h"
#include "Common/framework/DragItem.h"
#include "Common/graphics/Graphics.h"
#include "Universal/Toolbox.h"

namespace {

// A nonzero result means the handler filled the drag item and the drag may start.
typedef uint8_t (*DragRowHandler)(RuntimeObject* owner, RuntimeObject* drag, int32_t row);

}  // namespace

// Selects the pressed row first if it is not selected, so the drag carries the row under the
// mouse. Answers whether a drag took place.
bool RuntimeListbox::HandleRowDrag(long row)
{
    HideFocusRow();
    if (!getSelected(row)) {
        ++mChangeDepth;
        SetSelection(row, true);
        --mChangeDepth;
    }
    const bool dragged = PerformDragOperation(row);
    if (dragged) {
        // The next click is not the second of a double click.
        mLastClickTime = QZ::TickCount();
        // Reports the selection once the drag is over, even if the row was selected before it.
        ListboxSelChange(this);
    } else if (getSelected(row)) {
        ShowFocusRow(row);
    }
    Pane::AboutToYield();
    return dragged;
}

bool RuntimeListbox::PerformDragOperation(long row)
{
    Window* window = GetWindow();
    // Taken before the drag is detected, because the mouse moves meanwhile. The item is shifted by
    // that movement: with the span's left at 10, a start at 50 and the mouse now at 56, it begins
    // at 16.
    const QZ::Point start = window ? GTKHelper::GetCursorPos(window) : QZ::Point{0, 0};
    if (!IsDragDetected()) return false;
    mDragReorder = mDragReorderEnabled;
    if (mDragReorder) {
        mDropRow = -1;
        mDraggedRows = new SimpleVector<long>;
        // Flattens the selection runs into single rows: a run of 2 from row 2 and a run of 1 from
        // row 7 give 2, 3, 7.
        for (SelectionRun* run = mRuns; run; run = run->next)
            for (long r = run->first; r < run->first + run->count; ++r) mDraggedRows->push_back(r);
    }
    DragItemObject* item = nullptr;
    QZ::Rect span;
    bool visible = false;
    if (mDragEnabled && GetVisibleSpanBounds(row, 1, span, visible) && visible) {
        const QZ::Point now = window ? GTKHelper::GetCursorPos(window) : start;
        item = CreateNewDragItem(span.left + now.h - start.h, span.top + now.v - start.v, span.right - span.left,
                                 span.bottom - span.top);
    }
    // A reorder without EnableDrag, or a row out of view, still needs an item to drag, so it gets
    // one without size.
    if (!item) item = CreateNewDragItem(0, 0, 0, 0);
    if (item) {
        item->mReorderRows = mDragReorder;
        // The DragRow handler is asked in either case; its refusal stops the drag only when
        // reordering is off.
        if (BuildDragEntry(item, row) || mDragReorderEnabled) DragItemDrag(&item->header);
    }
    // The rows are freed only after the drag has returned, since CompleteDragReorder reads them
    // during the drop.
    delete mDraggedRows;
    mDraggedRows = nullptr;
    mDragReorder = 0;
    if (item) RuntimeUnlockObject(&item->header);
    InvalidateCell(-1, -1);
    mNoDoubleClick = 1;
    return true;
}

bool RuntimeListbox::BuildDragEntry(DragItemObject* item, long row)
{
    auto handler = reinterpret_cast<DragRowHandler>(mHandlers[kListDragRow]);
    return handler && (handler(&mOwner->control.header, &item->header, (int32_t)row) & 0xFF) != 0;
}

// The point is the pane's own, as every drag step gives it; rows are found
// at points of the window.
bool RuntimeListbox::HandleDragOver(int x, int y, DragItemObject* item)
{
    if (mDragReorder) {
        const long topZone = mOwner && mOwner->hasHeading ? HeadingHeight() : 5;
        const long bottomZone = mHScroller ? mScrollerWidth : 5;
        if (mVScroller) {
            // Each call near the top or bottom edge scrolls by one step, within the scroller's
            // range.
            const long value = mVScroller->GetValue();
            if (y < topZone && value > 0)
                mVScroller->SetValue(value - 1);
            else if (y >= mHeight - bottomZone && value < mVScroller->GetMaximum())
                mVScroller->SetValue(value + 1);
        }
        long row;
        int xInRow, yInRow;
        if (RowFromPoint(x + mBounds.left, y + mBounds.top, row, xInRow, yInRow)) {
            const long height = GetRowHeight(row);
            // The lower half of a row means insert after it: in row 4 with height 18, an offset of
            // 8 gives 4 and 9 gives 5. Where no row is hit, the last drop row stays.
            const long drop = yInRow >= height / 2 ? row + 1 : row;
            if (drop != mDropRow) {
                mDropRow = (int32_t)drop;
                InvalidatePane(false);
            }
        }
        Graphics* g = getGraphics();
        if (g) {
            g->ClipRect(GetContentRect());
            DrawDragReorderWidget(g);
            delete g;
        }
    }
    return ScrollingListbox::HandleDragOver(x, y, item);
}

void RuntimeListbox::HandleDragLeave(DragItemObject* item)
{
    // Repaints the pane so that the insertion marker does not stay behind.
    if (mDragReorder) InvalidatePane(false);
    NuListbox::HandleDragLeave(item);
}

SubPane* RuntimeListbox::FindDropRecipient(int x, int y, DragItemObject* item)
{
    // During a reorder the list takes the drop itself, ahead of its child panes.
    if (mDragReorder) return this;
    return SubPane::FindDropRecipient(x, y, item);
}

// Works from the current mouse position in window coordinates and splits rows at the same half
// height as HandleDragOver, so the marker shows where the rows will go.
void RuntimeListbox::DrawDragReorderWidget(Graphics* g)
{
    if (!mDragReorder) return;
    QZ::Point mouse;
    GetMouse(&mouse);
    long row;
    int xInRow, yInRow;
    if (!RowFromPoint(mouse.h, mouse.v, row, xInRow, yInRow)) return;
    const long height = GetRowHeight(row);
    const long top = mouse.v - yInRow;
    const long y = yInRow < height / 2 ? top : top + height;
    const long x0 = mBounds.left + 1;
    const long right = mVScroller ? mBounds.right - mScrollerWidth - 2 : mBounds.right;
    g->MoveTo(x0, y - 2);
    g->LineTo(x0, y + 3);
    g->MoveTo(x0 + 1, y - 1);
    g->LineTo(x0 + 1, y + 2);
    g->MoveTo(x0, y);
    g->LineTo(x0 + 3, y);
    g->MoveTo(x0 + 4, y);
    g->LineTo(right, y);
}

void RuntimeListbox::DropObject(int x, int y)
{
    if (mDragReorder && mListDelegate) {
        // A drop inside the dragged block ends here and does not reach the base class.
        if (!CompleteDragReorder()) return;
    }
    SubPane::DropObject(x, y);
}

bool RuntimeListbox::CompleteDragReorder()
{
    if (!mDraggedRows) return true;
    SimpleVector<long>& dragged = *mDraggedRows;
    const long n = (long)dragged.count;
    auto isDragged = [&](long row) {
        for (long i = 0; i < n; ++i)
            if (dragged[i] == row) return true;
        return false;
    };
    // A drop inside the dragged block itself does nothing at all.
    if (isDragged(mDropRow) && isDragged(mDropRow - 1)) return false;
    long above = 0;
    for (long i = 0; i < n; ++i)
        if (dragged[i] < mDropRow) ++above;
    // The position counted without the dragged rows: rows 1 and 2 dropped at 5 give 3.
    const long newPosition = mDropRow - above;
    if (ListboxDragReorderRows(this, newPosition) || mHierarchical || mDropRow < 0 || IsBound()) return true;
    SetSelection(-1, true);
    long drop = mDropRow;
    SimpleVector<RowEntry*> taken;
    for (long k = 0; k < n; ++k) {
        // Each row already taken moves the later ones up by one, which works only because the
        // dragged rows are ascending.
        const long index = dragged[k] - k;
        if (index < 0 || index >= mStore.Count()) continue;
        taken.push_back(mStore.Take(index));
        // Only rows really taken from above the drop point lower it.
        if (dragged[k] < mDropRow) --drop;
    }
    // The handler has run since the drop row was found, so the row count may no longer reach that
    // far.
    if (drop > mStore.Count()) drop = mStore.Count();
    for (long k = 0; k < (long)taken.count; ++k) {
        // Inserting at successive positions keeps the dragged rows in their order, and each is
        // selected again at its new place.
        mStore.Insert(drop + k, taken[k]);
        setSelected(drop + k, true);
    }
    if (taken.count) ShowFocusRow(drop);
    InvalidateCell(-1, -1);
    return true;
}
