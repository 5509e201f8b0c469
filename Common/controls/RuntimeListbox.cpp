/*
 * Connects the scrolling list pane to its language control: list reports become calls to the
 * application's handlers and to registered listeners, and row and cell data live in a store
 * reached through the owner. Handlers are looked up once at construction and the owner stays
 * locked until destruction, so a handler that was found can be called with the owner at hand. Rows
 * change in the store and in the base class's row count together, and an open cell edit is settled
 * first. A bound list gives no access to stored rows or cells. Close drops receivers, listeners
 * and editor before the base class closes.
 */
#include "Common/controls/RuntimeListbox.h"

#include <stdio.h>

#include "Common/Linux/GTKHelper.h"
#include "Common/controls/ListboxClasses.h"
#include "Common/controls/ListboxControl.h"
#include "Common/database/DataBindClasses.h"
#include "Common/graphics/PictureObject.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"

// Entries are looked up by the kList event constants, so the order here has to match theirs.
ObjectHookTemplate ListboxHooks[kListEventCount] = {
    {0, "Change", nullptr, nullptr, nullptr, 0},
    {0, "DoubleClick", nullptr, nullptr, nullptr, 0},
    {0, "KeyDown", "key As String", "Boolean", nullptr, 0},
    {0x20, "EnableMenuItems", nullptr, nullptr, nullptr, 0},
    {0, "ExpandRow", "row As Integer", nullptr, nullptr, 0},
    {0, "CollapseRow", "row As Integer", nullptr, nullptr, 0},
    {0, "DragRow", "drag As DragItem, row As Integer", "Boolean", nullptr, 0},
    {0, "SortColumn", "column As Integer", "Boolean", nullptr, 0},
    {0, "CellAction", "row As Integer, column As Integer", nullptr, nullptr, 0},
    {0, "GotFocus", nullptr, nullptr, nullptr, 0},
    {0, "LostFocus", nullptr, nullptr, nullptr, 0},
    {0, "CellBackgroundPaint", "g As Graphics, row As Integer, column As Integer", "Boolean", nullptr, 0},
    {0, "CellTextPaint", "g As Graphics, row As Integer, column As Integer, x as Integer, y as Integer", "Boolean",
     nullptr, 0},
    {0, "CellClick", "row as Integer, column as Integer, x as Integer, y as Integer", "Boolean", nullptr, 0},
    {0, "CellKeyDown", "row as Integer, column as Integer, key as String", "Boolean", nullptr, 0},
    {0, "CellTextChange", "row as Integer, column as Integer", nullptr, nullptr, 0},
    {0, "CellGotFocus", "row as Integer, column as Integer", nullptr, nullptr, 0},
    {0, "CellLostFocus", "row as Integer, column as Integer", nullptr, nullptr, 0},
    {0, "MouseDown", "x As Integer, y As Integer", "Boolean", nullptr, 0},
    {0, "MouseDrag", "x As Integer, y As Integer", nullptr, nullptr, 0},
    {0, "MouseUp", "x As Integer, y As Integer", nullptr, nullptr, 0},
    {0, "CompareRows", "row1 as Integer, row2 as Integer, column as Integer, ByRef result as Integer", "Boolean",
     nullptr, 0},
    {0, "DragReorderRows", "newPosition as Integer", "Boolean", nullptr, 0},
    {0, "HeaderPressed", "column as Integer", "Boolean", nullptr, 0},
};

namespace {

typedef void (*OwnerHandler)(RuntimeObject* owner);
// Boolean handlers answer in one byte, and callers look at that byte only.
typedef uint8_t (*OwnerKeyHandler)(RuntimeObject* owner, stringStorage* key);
typedef uint8_t (*OwnerIntHandler)(RuntimeObject* owner, int32_t value);
typedef void (*ListenerMethod)(RuntimeObject* listener);

// The buffer has room for 15 characters and the terminator; snprintf would cut a longer number
// short rather than overrun it. The constructor passes only small column numbers.
string Decimal(long value)
{
    char digits[16];
    snprintf(digits, sizeof digits, "%ld", value);
    return string(digits);
}

}  // namespace

RuntimeListbox::RuntimeListbox(ListboxControl* owner, SubPane* parent, int id, QZ::Rect bounds,
                               const ObjectHookTemplate* hooks)
    : NuListbox(this, this, parent, id, bounds, true, owner && owner->selectionType != 0),
      mOwner(owner),
      mStore(owner),
      mHierarchical(0),
      mCachedRowHeight(0),
      mRowHeightCached(0),
      mExpandDepth(0),
      mExpandingRow(0),
      mEditRow(-1),
      mEditColumn(-1),
      mSavedCellType(0),
      mEditGuard(0),
      mEditor(nullptr),
      mMouseDown(0),
      mMouseDownKept(0),
      mHeaderDrag(0),
      mDragReorder(0),
      mDropRow(-1),
      mDraggedRows(nullptr),
      mPaintContext(nullptr),
      mWholeRedrawDue(0)
{
    // Keeps the control alive as long as this pane, whose handlers are called with it; the
    // destructor lets it go.
    if (mOwner) RuntimeLockObject(&mOwner->control.header);
    mSortColumn = -1;
    mColumnCount = 1;
    // Headings default to the column's number, counted from 0, for all columns the list can have
    // and not just the one it starts with.
    for (int i = 0; i < kListMaxColumns; ++i) mHeadings[i] = Decimal(i);
    MakeEditor();
    for (int i = 0; i < kListEventCount; ++i) {
        const ObjectHookTemplate& event = hooks[i];
        // Stays null without an owner or an implementation. The event methods rely on this: a
        // handler that is not null implies mOwner, so they use it untested.
        mHandlers[i] = mOwner && event.hook ? FindObjectCode(&mOwner->control.header, event.hook) : nullptr;
    }
    SetWidget(gtk_fixed_new());
    GTKHelper::SetupWidget(this, true);
    gtk_widget_add_events(mWidget, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
    // The callbacks receive an untyped pointer, so the conversion to SubPane has to happen before
    // it is handed over.
    SubPane* self = this;
    g_signal_connect(mWidget, "expose-event", G_CALLBACK(GTKHelper::GenericPaintCallBack), self);
    g_signal_connect(mWidget, "button-press-event", G_CALLBACK(GTKHelper::GenericButtonPressedCallBack), self);
}

RuntimeListbox::~RuntimeListbox()
{
    // Covers a pane destroyed without Close. After Close the count is 0 and the loop does nothing.
    for (long i = 0; i < mListeners.GetCount(); ++i)
        if (auto* listener = static_cast<RuntimeObject*>(mListeners.GetElement(i))) RuntimeUnlockObject(listener);
    delete mDraggedRows;
    if (mOwner) RuntimeUnlockObject(&mOwner->control.header);
}

void RuntimeListbox::Close()
{
    // A second call must not unbind or release anything twice.
    if (mClosing) return;
    if (mOwner) {
        mOwner->gotFocusReceivers.Clear();
        mOwner->lostFocusReceivers.Clear();
    }
    // A bound provider holds the control as its receiver while the control
    // holds it: letting go here breaks that cycle.
    if (IsBound())
        listUnbind(&mOwner->control.header);
    else
        mStore.Clear();
    for (long i = 0; i < mListeners.GetCount(); ++i) {
        auto* listener = static_cast<RuntimeObject*>(mListeners.GetElement(i));
        // The slot is emptied before the unlock, since releasing a listener may run code that
        // walks this list; NotifyListeners skips empty slots. The count is reset only after the
        // loop.
        mListeners.SetElement(i, nullptr);
        if (listener) RuntimeUnlockObject(listener);
    }
    mListeners.SetCount(0);
    ReleaseEditor();
    NuListbox::Close();
}

bool RuntimeListbox::IsBound()
{
    return mOwner && mOwner->boundList;
}

// ---------------------------------------------------------------------------
// Events

void RuntimeListbox::ListboxDoubleClick(NuListbox*)
{
    if (auto handler = reinterpret_cast<OwnerHandler>(mHandlers[kListDoubleClick])) handler(&mOwner->control.header);
}

// Looks the method up by name on each listener's interface, and passes over a listener that does
// not supply it.
void RuntimeListbox::NotifyListeners(const char* method)
{
    // The count is read again on every step: a listener may add others.
    for (long i = 0; i < mListeners.GetCount(); ++i) {
        auto* listener = static_cast<RuntimeObject*>(mListeners.GetElement(i));
        if (!listener) continue;
        auto proc = reinterpret_cast<ListenerMethod>(
            interfaceMethodProc(listener, ListSelectionNotificationReceiverClass(), string(method)));
        if (proc) proc(listener);
    }
}

// Only listeners hear that a change is coming; there is no event for the application and no guard.
void RuntimeListbox::ListboxSelChanging(NuListbox*)
{
    NotifyListeners("selectionChanging");
}

void RuntimeListbox::ListboxSelChange(NuListbox*)
{
    // A Change handler that changes the selection fires no nested Change.
    if (mOwner) {
        // A nested change returns before the listeners too. They are told once, when the outer
        // Change handler has finished, and then see the final selection.
        if (mOwner->changeGuard) return;
        mOwner->changeGuard = 1;
        if (auto handler = reinterpret_cast<OwnerHandler>(mHandlers[kListChange])) handler(&mOwner->control.header);
        mOwner->changeGuard = 0;
    }
    NotifyListeners("selectionChanged");
}

bool RuntimeListbox::ListboxDragReorderRows(NuListbox*, long newPosition)
{
    auto handler = reinterpret_cast<OwnerIntHandler>(mHandlers[kListDragReorderRows]);
    return handler && (handler(&mOwner->control.header, (int32_t)newPosition) & 0xFF) != 0;
}

bool RuntimeListbox::HandleKeyPress(unsigned char key, unsigned char keyCode, short modifiers)
{
    if (auto handler = reinterpret_cast<OwnerKeyHandler>(mHandlers[kListKeyDown])) {
        const char text[2] = {(char)key, 0};
        string keyText;
        // The length is given as 1, so key code 0 still makes a text of one character.
        keyText.ConstructFromBuffer(text, 1);
        keyText.SetEncoding(kEncodingASCII);
        // True from KeyDown ends the matter; otherwise the key goes on to the list's own handling.
        if (handler(&mOwner->control.header, keyText.GetStringStorage()) & 0xFF) return true;
    }
    return NuListbox::HandleKeyPress(key, keyCode, modifiers);
}

void RuntimeListbox::EnableMenuOptions()
{
    SubPane::EnableMenuOptions();
    if (auto handler = reinterpret_cast<OwnerHandler>(mHandlers[kListEnableMenuItems]))
        handler(&mOwner->control.header);
}

void RuntimeListbox::GainedFocus()
{
    // The base class settles the focus first, then the event runs, then the receivers; LostFocus
    // keeps the same order.
    NuListbox::GainedFocus();
    if (auto handler = reinterpret_cast<OwnerHandler>(mHandlers[kListGotFocus])) handler(&mOwner->control.header);
    if (mOwner) mOwner->gotFocusReceivers.PerformAction();
}

void RuntimeListbox::LostFocus()
{
    NuListbox::LostFocus();
    if (auto handler = reinterpret_cast<OwnerHandler>(mHandlers[kListLostFocus])) handler(&mOwner->control.header);
    if (mOwner) mOwner->lostFocusReceivers.PerformAction();
}

void RuntimeListbox::Activate()
{
    SubPane::Activate();
    // The flag is set directly on the header buttons, so that they follow the list's own active
    // state.
    for (CommonListboxHeader* node = mHeaders; node; node = node->mNext) node->mButton->mActive = 1;
    mActive = 1;
}

void RuntimeListbox::Deactivate()
{
    SubPane::Deactivate();
    for (CommonListboxHeader* node = mHeaders; node; node = node->mNext) node->mButton->mActive = 0;
    mActive = 0;
}

void RuntimeListbox::MovePane(const QZ::Rect& bounds, unsigned char redraw)
{
    NuListbox::MovePane(bounds, redraw);
    // Column widths are worked out anew for the new bounds, and the headers are updated after that
    // because they follow the columns.
    ReCalculateColumnWidths();
    if (mOwner && mOwner->hasHeading) UpdateHeaders();
}

void RuntimeListbox::OrphanChildren()
{
    // Only panes dropped onto the list from outside move; the list's own
    // parts (worker, scrollers, editor, header buttons) stay.
    OrphanChildrenExcept(this, [](SubPane* pane, SubPane* child) {
        auto* list = static_cast<RuntimeListbox*>(pane);
        // True keeps a child where it is. A new internal part of the list has to be added to this
        // test, or it would be orphaned along with the foreign panes.
        if (child == list->GetWorkerPane() || child == list->mVScroller || child == list->mHScroller ||
            child == list->mEditor)
            return true;
        for (CommonListboxHeader* node = list->mHeaders; node; node = node->mNext)
            if (child == node->mButton) return true;
        return false;
    });
}

// ---------------------------------------------------------------------------
// Invalidation, row height, horizontal scrolling

void RuntimeListbox::InvalidateCell(long row, long column)
{
    // Row and column are only checked, with -1 allowed; whichever cell is named, the whole list is
    // redrawn.
    if (row < -1 || column < -1) RaiseOutOfBoundsException();
    // Set even while the list is hidden, so the need for a full redraw is not lost when no
    // invalidation is sent.
    mWholeRedrawDue = 1;
    if (IsShown()) InvalidatePane(false);
}

void RuntimeListbox::InvalidateRowAndAllAfter(long)
{
    mWholeRedrawDue = 1;
    if (IsShown()) InvalidatePane(false);
}

void RuntimeListbox::InvalidateColumnAndAllAfter(long)
{
    mWholeRedrawDue = 1;
    if (IsShown()) InvalidatePane(false);
}

long RuntimeListbox::GetRowHeight(long)
{
    // An explicit height wins over the cache, and 0 counts as explicit. The row argument is
    // ignored: all rows share one height.
    if (mOwner && mOwner->defaultRowHeight >= 0) return mOwner->defaultRowHeight;
    if (mRowHeightCached) return mCachedRowHeight;
    long height = ScrollingListbox::GetRowHeight(-1);
    // Hierarchical rows are at least 18 high: a natural height of 14 becomes 18, while 22 stays.
    if (mHierarchical && height < 18) height = 18;
    mCachedRowHeight = (int32_t)height;
    mRowHeightCached = 1;
    return height;
}

void RuntimeListbox::InvalidateRowHeight()
{
    // The cached height includes the hierarchical minimum, so it goes stale when mHierarchical
    // changes as well as when the font does.
    mRowHeightCached = 0;
    ScrollingListbox::InvalidateRowHeight();
}

void RuntimeListbox::ScrollContentHorizontally(long x)
{
    // The offset has to be stored first: column positions are derived from it, and the headers are
    // then updated from the columns.
    mHScrollOffset = (int32_t)x;
    UpdateColumnPositions();
    if (mOwner && mOwner->hasHeading) UpdateHeaders();
    const QZ::Rect content = GetContentRect();
    InvalidatePaneRect(&content, false);
}

void RuntimeListbox::SetScrollPositionX(long x)
{
    // With a scroller the position is set through it, so its value stays in step; without one the
    // content is moved directly.
    if (mHScroller)
        mHScroller->SetValue(x);
    else
        ScrollContentHorizontally(x);
}

// ---------------------------------------------------------------------------
// Rows

long RuntimeListbox::AddItem(CellEntry* firstCell, int indent, int state)
{
    // An edit remembers its cell by row number, so it is committed before the rows change.
    CommitEdit();
    const long index = mStore.Count();
    mStore.Insert(index, new RowEntry(firstCell, (int16_t)indent, (int16_t)state));
    // The store already holds the row when the base class learns of it, so a query made during
    // InsertRows finds its data. RemoveItem goes the other way round for the same reason.
    InsertRows(index, 1);
    return index;
}

void RuntimeListbox::InsertItem(long index, CellEntry* firstCell, int indent, int state)
{
    CommitEdit();
    mStore.Insert(index, new RowEntry(firstCell, (int16_t)indent, (int16_t)state));
    InsertRows(index, 1);
}

void RuntimeListbox::RemoveItem(long row)
{
    // Rows of a bound list are not removed here, and a row number the store does not know is
    // ignored.
    if (IsBound()) return;
    if (!mStore.Row(row)) return;
    RemoveRows(row, 1);
    // The store gives the row up, and it is deleted only after the base class has stopped counting
    // it.
    delete mStore.Take(row);
}

void RuntimeListbox::RemoveRows(long first, long count)
{
    // An edit inside the removed range is dropped, as its cell is going; one elsewhere is kept by
    // committing it. Removing 3 rows from row 3 covers rows 3 to 5: an edit in row 5 is cancelled,
    // one in row 6 is committed.
    if (mEditRow >= first && mEditRow < first + count)
        CancelEdit();
    else
        CommitEdit();
    NuListbox::RemoveRows(first, count);
}

void RuntimeListbox::ResetContent()
{
    // Goes first, while the stored rows still exist, so that an open edit is settled before they
    // are cleared.
    RemoveRows(0, mRowCount);
    if (!IsBound()) mStore.Clear();
}

RowEntry* RuntimeListbox::GetItemRow(long row)
{
    // Null stands for a bound list as well as for a missing row; GetItemData and GetItemIndent
    // turn it into null and 0.
    return IsBound() ? nullptr : mStore.Row(row);
}

CellEntry* RuntimeListbox::GetItemData(long row)
{
    RowEntry* entry = GetItemRow(row);
    return entry ? entry->firstCell : nullptr;
}

long RuntimeListbox::GetItemIndent(long row)
{
    RowEntry* entry = GetItemRow(row);
    return entry ? entry->indent : 0;
}

long RuntimeListbox::ParentInsertRow(long row)
{
    return mStore.ParentInsertRow(row);
}

bool RuntimeListbox::GetItemExpanded(long row)
{
    return !IsBound() && mStore.Expanded(row);
}

// ---------------------------------------------------------------------------
// Cells

CellEntry* RuntimeListbox::GetItemCell(long row, long column, bool create)
{
    return IsBound() ? nullptr : mStore.Cell(row, column, create);
}

PictureObject* RuntimeListbox::GetCellImage(long row, long column)
{
    CellEntry* cell = GetItemCell(row, column, false);
    return cell ? cell->picture : nullptr;
}

void RuntimeListbox::SetCellImage(long row, long column, PictureObject* picture)
{
    if (IsBound()) return;
    CellEntry* cell = GetItemCell(row, column, true);
    // Setting the picture a cell already has causes no redraw.
    if (!cell || cell->picture == picture) return;
    cell->SetPicture(picture);
    InvalidateCell(row, column);
}

void RuntimeListbox::SetCellBorderStyle(ListBorderLocation side, long row, long column, int32_t style)
{
    if (IsBound() || row < 0 || column < 0) return;
    CellEntry* cell = GetItemCell(row, column, true);
    if (!cell) return;
    cell->border[side] = style;
    // Neighbouring cells share an edge, so the cell across it is invalidated too: a new top border
    // on row 4 also concerns row 3. Row 0 and column 0 have no neighbour on that side.
    switch (side) {
    case kBorderTop:
        if (row - 1 >= 0) InvalidateCell(row - 1, column);
        break;
    case kBorderLeft:
        if (column - 1 >= 0) InvalidateCell(row, column - 1);
        break;
    case kBorderBottom: InvalidateCell(row + 1, column); break;
    case kBorderRight: InvalidateCell(row, column + 1); break;
    }
    InvalidateCell(row, column);
}

// ---------------------------------------------------------------------------
// Scrolling as little as needed

void RuntimeListbox::MakeSureRowVisible(long row)
{
    // A row above the view becomes the first visible one.
    if (row < mFirstVisibleRow) {
        SetScrollRow(row);
        return;
    }
    const QZ::Rect content = GetContentRect();
    const long height = GetRowHeight(-1);
    // Rows of no height all fit: nothing to scroll.
    if (height <= 0) return;
    // The count of whole rows, less one for the target row itself. With a content height of 200
    // and rows of 20, n is 9; if row 0 is on top, row 15 scrolls to 15 - 9 = 6, which shows rows 6
    // to 15.
    const long n = (content.bottom - content.top) / height - 1;
    if (row >= mFirstVisibleRow + n) SetScrollRow(row - n);
}

void RuntimeListbox::MakeSureColumnVisible(long column)
{
    if (column < 0 || column >= kListMaxColumns) return;
    long left = 0;
    for (long i = 0; i < column; ++i) left += mColumns[i].width;
    long right = left + mColumns[column].width - 1;
    // From here on both edges are relative to the visible area, so a negative value lies to its
    // left.
    left -= mHScrollOffset;
    right -= mHScrollOffset;
    const QZ::Rect content = GetContentRect();
    const long visible = content.right - content.left + 1;
    // A column wider than the view cannot fit, so it is left alone while part of it shows and
    // brought to its left edge only when it is wholly outside.
    if (right - left > visible) {
        if ((left < 0 && right < 0) || (left > visible && right > visible))
            SetScrollPositionX(mHScrollOffset + left);
    } else if (left < 0 || right < 0) {
        SetScrollPositionX(mHScrollOffset + left);
    } else if (left > visible || right > visible) {
        // Scrolls just far enough to show the right edge: with offset 0, a right edge at 299 and
        // 251 visible, the new offset is 0 + 299 - 251 = 48.
        SetScrollPositionX(mHScrollOffset + right - visible);
    }
}

void RuntimeListbox::MakeSureCellVisible(long row, long column)
{
    // A row or column of -1 names no single cell, so nothing scrolls.
    if (row == -1 || column == -1) return;
    MakeSureRowVisible(row);
    MakeSureColumnVisible(column);
}

// ---------------------------------------------------------------------------
// Listeners and the heading font

void RuntimeListbox::addLSNR(RuntimeObject* listener)
{
    // The lock is held until removeLSNR, Close or the destructor releases it. A null listener is
    // appended too, and skipped when listeners are told.
    if (listener) RuntimeLockObject(listener);
    mListeners.AppendItem(listener);
}

void RuntimeListbox::removeLSNR(RuntimeObject* listener)
{
    for (long i = 0; i < mListeners.GetCount(); ++i) {
        if (mListeners.GetElement(i) != listener) continue;
        // Taken off the list before the unlock, which may destroy the listener. Only the first
        // match goes, so a listener added twice has to be removed twice, matching its two locks.
        mListeners.RemoveElement(i);
        if (listener) RuntimeUnlockObject(listener);
        return;
    }
}

void RuntimeListbox::setHeadingFont(const FontStructure& font)
{
    // Only header buttons that exist already take the font here; without any, just the stale mark
    // is set.
    for (CommonListboxHeader* node = mHeaders; node; node = node->mNext) node->mButton->setFont(font);
    mHeadersStale = 1;
}
