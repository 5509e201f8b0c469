// The row engine of list boxes: the row count, the selection as runs of
// consecutive rows, the anchor, last clicked and focus rows and the scroll
// position. Clicks, drags, double clicks, keys and wheel turns become
// selection changes and scrolling; a provider (the control's pane) draws
// and hit-tests the rows and a delegate hears of changes. Inserted and
// removed rows are redrawn once per main-loop turn.
#pragma once

#include <stdint.h>

#include "Common/controls/ScrollingListbox.h"
#include "Common/framework/DeferredUpdates.h"

class Graphics;
class NuListbox;

// What draws and hit-tests the rows.
class NuListboxProvider {
public:
    virtual ~NuListboxProvider() {}
    virtual void HandleDrawEnvironment(Graphics* g, const QZ::Rect& rect) = 0;
    virtual void HandleDrawRow(Graphics* g, long row, const QZ::Rect& rect, bool selected) = 0;
    virtual void HandleHighlightRow(Graphics* g, long row, const QZ::Rect& rect, bool selected) = 0;
    // A click above the content: the header row.
    virtual void HandleExternalClick(int x, int y, int modifiers) = 0;
    // True when the provider took the click (a check box, an editable cell).
    virtual bool HandleRowClick(long row, int x, int y, int modifiers) = 0;
};

// Told of selection changes, double clicks and scrolling. Every default
// does nothing.
class NuListboxDelegate {
public:
    virtual ~NuListboxDelegate() {}
    virtual void ListboxDoubleClick(NuListbox*) {}
    virtual void ListboxSelChanging(NuListbox*) {}
    virtual void ListboxSelChange(NuListbox*) {}
    virtual void ListboxScrolled(NuListbox*, long) {}
    virtual bool ListboxDragReorderRows(NuListbox*, long) { return false; }
};

// Consecutive selected rows.
struct SelectionRun {
    SelectionRun* next;
    int32_t first;
    int32_t count;  // at least 1
};

// The rows changed since the last redraw: from `firstY` on, grown or
// shrunk by `heightChange` (0 once the changes stopped being contiguous).
struct NuListboxUpdate {
    int32_t firstY;
    int32_t heightChange;
};

class NuListbox : public ScrollingListbox, public DeferredUpdateDelegate {
public:
    NuListbox(NuListboxDelegate* delegate, NuListboxProvider* provider, SubPane* parent, long tabPanelIndex,
              QZ::Rect bounds, bool uniformRowHeight, bool multipleSelection);
    ~NuListbox() override;

    virtual bool FocusOnClick() { return true; }
    void ScrollerValueChanged(Scroller* scroller, long oldValue, long newValue) override;
    void DeferredUpdateApply() override;
    virtual void TriggerRefresh() {}
    virtual void ScrollContentHorizontally(long) {}
    virtual void SetScrollPositionX(long) {}
    virtual void RemoveRows(long row, long count);
    virtual void DrawFocusRow(Graphics*) {}

    long GetRowCount() override { return mRowCount; }
    long GetTotalContentWidth() override { return 0; }
    void EstablishDrawingSurface() override;
    void ResetDrawingSurface() override;
    bool HandleClick(int x, int y, int modifiers) override;
    bool HandleCMMClick(int x, int y, int modifiers) override;
    void HandleMouseDrag(int x, int y) override;
    void HandleMouseUp(int x, int y) override;
    void LostFocus() override;
    void GainedFocus() override;
    bool AcceptFocus() override;
    void MovePane(const QZ::Rect& bounds, unsigned char redraw) override;
    bool HandleKeyPress(unsigned char key, unsigned char keyCode, short modifiers) override;
    bool HandleCmdKeyPress(unsigned char, unsigned char, short) override { return false; }
    void HandleAction(int action) override;
    bool UpdateBounds(QZ::Rect* bounds) override;
    bool OpaqueBounds(QZ::Rect* bounds) override;
    void DrawIntoOffscreen(Graphics* g) override;
    bool HandleMouseWheel(long x, long y, long delta) override;

    // Rows.
    void InsertRows(long row, long count);
    long GetCount() { return mRowCount; }

    // Selection.
    long Selection();
    long lastSelection();
    long getSelCount();
    bool getSelected(long row);
    // The next selected row after `row` (start from -1).
    bool nextSelectedRow(long& row);
    // The first run (none: first -1, count 0).
    SelectionRun GetSelectionRange();
    void SetSelection(long row, bool reveal);
    void setSelected(long row, bool on);
    void SpreadSelection(long from, long to);
    void ClearSelection();
    void SelectAll();

    // Scrolling.
    long GetScrollRow() { return mScrollRow; }
    void SetScrollRow(long row);
    // After the rows or the list's height changed: a list whose rows no
    // longer reach its scroll position scrolls back so that they fill it.
    void ScrollBackToRows();
    void revealRow(long row);
    void ScrollContentVertically(long oldRow, long newRow);

    // Geometry, window coordinates.
    bool RowFromPoint(int x, int y, long& row, int& xInRow, int& yInRow);
    bool GetVisibleSpanBounds(long row, long count, QZ::Rect& span, bool& visible);

    void ShowFocusRow(long row) { mFocusRow = (int32_t)row; }
    void HideFocusRow() { mFocusRow = -1; }
    void InvalidateContent();
    void LockListbox() {}
    void UnlockListbox() {}
    void SelfRefresh() {}

    int32_t mRowCount;
    SelectionRun* mRuns;
    uint8_t mClickedRowWasSelected;
    NuListboxUpdate* mPendingUpdate;
    uint8_t mContentInvalid;
    int32_t mFirstVisibleRow;
    uint8_t mUniformRowHeight;
    uint8_t mOffscreenDepth;
    NuListboxProvider* mProvider;
    int32_t mFocusRow;
    uint8_t mHasFocus;
    uint8_t mNoDoubleClick;
    int32_t mMultipleSelection;
    uint32_t mLastClickTime;
    int32_t mLastClickedRow;
    uint32_t mLastClickModifiers;
    int32_t mAnchorRow;
    uint8_t mDragEnabled;
    uint8_t mFocusRing;
    uint8_t mDragReorderEnabled;
    uint8_t mChangeDepth;
    uint8_t mSuppressRowInvalidation;
    NuListboxDelegate* mListDelegate;

private:
    void Changing();
    void Changed();
    void NoteRowsChanged(long row, long count, bool inserted);
    void FreeRuns();
    void DropPendingUpdate();
    long RowHeightOf(long row);
};
