// The list box pane's mouse and keys: the MouseDown/MouseDrag/MouseUp
// events, the header row, clicks in cells (CellClick, check boxes,
// editable cells) and the in-place editor through which cells are edited.
#include "Common/controls/ControlClasses.h"
#include "Common/controls/EditFieldControl.h"
#include "Common/controls/ListboxControl.h"
#include "Common/controls/RuntimeListbox.h"
#include "Common/Linux/GTKHelper.h"
#include "Common/graphics/GraphicsGlobals.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RuntimeMain.h"
#include "Universal/TextEncodingConversion.h"
#include "Universal/TextEncodings.h"

namespace {

// These signatures must match how the event handlers are called, since mHandlers holds untyped
// pointers and the casts check nothing. The first argument is the owning control. Callers test
// just the low byte of a uint8_t result.
typedef uint8_t (*PointHandler)(RuntimeObject* owner, int32_t x, int32_t y);
typedef void (*PointEvent)(RuntimeObject* owner, int32_t x, int32_t y);
typedef void (*CellEvent)(RuntimeObject* owner, int32_t row, int32_t column);
typedef uint8_t (*CellClickHandler)(RuntimeObject* owner, int32_t row, int32_t column, int32_t x, int32_t y);
typedef uint8_t (*CellKeyHandler)(RuntimeObject* owner, int32_t row, int32_t column, stringStorage* key);

// Left and top belong to the rectangle, right and bottom do not: for 0 to 10, 9 is inside and 10
// is outside.
bool Inside(const QZ::Rect& r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// A rectangle without any size, above and to the left of the origin, where the idle editor is
// parked.
const QZ::Rect kHiddenEditor = {-10, -10, -10, -10};

}  // namespace

// ---------------------------------------------------------------------------
// The editor's life

void RuntimeListbox::MakeEditor()
{
    const FontStructure font = mOwner ? mOwner->font.getFont() : gSmallDialogFont;
    // The one editor is made hidden and then reused for each cell. The list is also its delegate,
    // which is how focus, text and key events reach the EditControl methods below.
    mEditor = newEditControl(this, this, 0, kHiddenEditor, true, font);
    // The editor is a pane of the window too: when the window closes it may
    // be torn down before the list. Holding it keeps it valid until the list
    // lets it go.
    mEditor->Lock();
    mEditor->mUseFocusRing = 1;
    mEditor->ShowPane(false);
    AttachHiddenField(mEditor);
}

void RuntimeListbox::ReleaseEditor()
{
    ReleaseHiddenField(mEditor);
}

void RuntimeListbox::HideEditInstance()
{
    if (!mEditor) return;
    mEditor->ShowPane(false);
    mEditor->MovePane(kHiddenEditor, false);
}

// An edit in progress has to end first, because StartEdit overwrites the saved cell type and the
// position needed to restore the old cell.
void RuntimeListbox::EditCell(long row, long column)
{
    if (mEditRow >= 0 && mEditColumn >= 0) InvalidateFocus();
    StartEdit(row, column);
}

void RuntimeListbox::StartEdit(long row, long column)
{
    if (!mEditor) return;
    MakeSureCellVisible(row, column);
    SetSelection(row, true);
    CellEntry* cell = GetItemCell(row, column, true);
    if (cell) {
        // The type is replaced by the editable one during the edit, and CommitCancelEdit puts this
        // saved value back.
        mSavedCellType = cell->type;
        FontStructure font = mOwner ? mOwner->font.getFont() : gSmallDialogFont;
        font.SetMacStyle(cell->style);
        const int size = GetCellFontSize(row, column);
        // A cell size of 0 stands for no size of its own, and the list's font size is used.
        font.size = (int16_t)(size ? size : mFontSize);
        mEditor->setFont(font);
        cell->type = kCellTypeEditable;
        // The text is filled in while mEditRow is still -1, so a change reported by the editor at
        // this point fires no CellTextChange event.
        mEditor->SetText(cell->text);
    }
    mEditor->ShowPane(true);
    // The position must be set before the focus moves, since EditControlGainedFocus ignores the
    // event while mEditRow is negative.
    mEditRow = (int32_t)row;
    mEditColumn = (int32_t)column;
    mEditor->SetFocus();
    InvalidateCell(row, column);
}

// Ends the edit. A commit stores the text before CellAction fires, so the handler reads the new
// value; a cancel leaves the old text and skips that event. CellLostFocus fires in both cases.
void RuntimeListbox::CommitCancelEdit(bool commit)
{
    // Hiding the editor or running a handler can lead back here through a loss of focus. The guard
    // makes such a nested call return at once, so the events are not fired twice.
    if (mEditGuard || mEditRow < 0 || mEditColumn < 0) return;
    mEditGuard = 1;
    const long row = mEditRow, column = mEditColumn;
    if (CellEntry* cell = GetItemCell(row, column, true)) {
        if (commit && mEditor) cell->text = mEditor->GetText(kEncodingUTF8);
        cell->type = mSavedCellType;
    }
    if (commit)
        if (auto handler = reinterpret_cast<CellEvent>(mHandlers[kListCellAction]))
            handler(&mOwner->control.header, (int32_t)row, (int32_t)column);
    HideEditInstance();
    InvalidateCell(-1, -1);
    if (auto handler = reinterpret_cast<CellEvent>(mHandlers[kListCellLostFocus]))
        handler(&mOwner->control.header, (int32_t)row, (int32_t)column);
    // The row is selected again quietly: no Change, no redraw, no reveal.
    // A handler may have removed it meanwhile.
    if (row < mRowCount) {
        ++mChangeDepth;
        // The previous value is put back afterwards instead of 0, so that an outer caller's
        // suppression survives.
        const uint8_t suppressed = mSuppressRowInvalidation;
        mSuppressRowInvalidation = 1;
        SetSelection(row, false);
        mSuppressRowInvalidation = suppressed;
        --mChangeDepth;
    }
    mEditRow = mEditColumn = -1;
    mEditGuard = 0;
}

// ---------------------------------------------------------------------------
// The editor's delegate

void RuntimeListbox::EditControlGainedFocus(EditControl*)
{
    if (mEditRow < 0) return;
    if (auto handler = reinterpret_cast<CellEvent>(mHandlers[kListCellGotFocus]))
        handler(&mOwner->control.header, mEditRow, mEditColumn);
}

// Losing the focus keeps the typed text. Discarding it takes Escape or the command-stop key.
void RuntimeListbox::EditControlLostFocus(EditControl*)
{
    CommitEdit();
}

void RuntimeListbox::EditControlTextChange(EditControl*)
{
    if (mEditRow < 0) return;
    if (auto handler = reinterpret_cast<CellEvent>(mHandlers[kListCellTextChange]))
        handler(&mOwner->control.header, mEditRow, mEditColumn);
}

bool RuntimeListbox::EditControlHandleKeyPress(EditControl* pane, unsigned char character, unsigned char keyCode,
                                               short modifiers)
{
    const char text[2] = {(char)character, 0};
    string key;
    key.ConstructFromBuffer(text, 1);
    // Bytes from 128 up are taken as Mac Roman, so that the later conversion to UTF-8 yields the
    // right character.
    key.SetEncoding(character < 128 ? kEncodingASCII : kEncodingMacRoman);
    return EditControlHandleKeyPress(pane, key, keyCode, modifiers);
}

bool RuntimeListbox::EditControlHandleKeyPress(EditControl*, string key, unsigned char, short)
{
    if (mEditRow < 0 || mEditColumn < 0) return false;
    // The row is kept in a local because ending the edit sets mEditRow to -1 before the row is
    // selected again.
    const long row = mEditRow;
    MakeSureCellVisible(mEditRow, mEditColumn);
    // The CellKeyDown handler comes before the test for Escape and Return, so by returning true it
    // can keep even these from ending the edit.
    if (auto handler = reinterpret_cast<CellKeyHandler>(mHandlers[kListCellKeyDown]))
        if (handler(&mOwner->control.header, mEditRow, mEditColumn, key.GetStringStorage()) & 0xFF) return true;
    const string utf8 = ConvertEncoding(key, kEncodingUTF8);
    // An empty string counts as 0 and is not handled here. Code 27 is Escape and cancels; 13 is
    // Return and commits.
    const unsigned char first = utf8.Length() ? (unsigned char)utf8.CString()[0] : 0;
    if (first != 27 && first != 13) return false;
    if (first == 27)
        CancelEdit();
    else
        CommitEdit();
    SetFocusPane(this);
    // Handlers run while the edit ended may have removed rows, so the row is checked against the
    // current count.
    if (row < mRowCount) SetSelection(row, true);
    return true;
}

bool RuntimeListbox::EditControlHandleCmdKeyPress(EditControl*, unsigned char character, unsigned char keyCode,
                                                  short modifiers)
{
    if (!IsCommandStop(character, keyCode, modifiers)) return false;
    CancelEdit();
    return true;
}

// ---------------------------------------------------------------------------
// The mouse

bool RuntimeListbox::HandleClick(int x, int y, int modifiers)
{
    mMouseDown = 1;
    if (auto handler = reinterpret_cast<PointHandler>(mHandlers[kListMouseDown])) {
        // The handler may drop the last other hold on the list. When Unlock reports true, the
        // method leaves without reading another member.
        Lock();
        mMouseDownKept = (handler(&mOwner->control.header, x - mBounds.left, y - mBounds.top) & 0xFF) != 0;
        if (Unlock()) return true;
        if (mMouseDownKept) {
            // A press kept by the handler captures the mouse, and the drag and release then go to
            // the MouseDrag and MouseUp handlers in place of the base class.
            CaptureMouse(this);
            return true;
        }
    }
    // A click within the open editor goes to it directly, so it places the caret instead of ending
    // the edit.
    if (mEditRow >= 0 && mEditor && Inside(mEditor->mBounds, x, y)) return mEditor->HandleClick(x, y, modifiers);
    return NuListbox::HandleClick(x, y, modifiers);
}

// Follows the route chosen at the press: a kept press goes to the MouseDrag handler, a header
// press to the headers, and the rest to the base class.
void RuntimeListbox::HandleMouseDrag(int x, int y)
{
    if (mMouseDownKept) {
        if (auto handler = reinterpret_cast<PointEvent>(mHandlers[kListMouseDrag])) {
            Lock();
            handler(&mOwner->control.header, x - mBounds.left, y - mBounds.top);
            Unlock();
        }
    } else if (mHeaderDrag) {
        if (mHeaders) mHeaders->HandleMouseDrag(x, y);
    } else {
        NuListbox::HandleMouseDrag(x, y);
    }
}

void RuntimeListbox::HandleMouseUp(int x, int y)
{
    mMouseDown = 0;
    if (mMouseDownKept) {
        if (auto handler = reinterpret_cast<PointEvent>(mHandlers[kListMouseUp]))
            handler(&mOwner->control.header, x - mBounds.left, y - mBounds.top);
    } else if (!mHeaderDrag) {
        NuListbox::HandleMouseUp(x, y);
    } else {
        mHeaderTracking = 0;
        if (mHeaders) mHeaders->mTracked = nullptr;
    }
    // Both flags are cleared last, as they select the route above; the next press starts without
    // them.
    mHeaderDrag = 0;
    mMouseDownKept = 0;
}

void RuntimeListbox::HandleMouseMove(int x, int y)
{
    if (!mHeaders) return;
    // Here x and y are relative to the pane, so the bounds are added for the headers. Below the
    // heading, the headers are told that the mouse has left.
    if (y > HeadingHeight())
        mHeaders->HandleMouseExit();
    else
        mHeaders->HandleMouseMove(x + mBounds.left, y + mBounds.top);
}

void RuntimeListbox::HandleMouseExit()
{
    if (mHeaders) mHeaders->HandleMouseExit();
}

bool RuntimeListbox::ChangeCursor(int x, int y)
{
    // The headers choose the cursor over their own area while no pane holds the mouse, and
    // anywhere during a header drag.
    if (mHeaders && ((y < GetContentRect().top && !GetCaptureMouse()) || mHeaderDrag)) {
        mHeaders->ChangeCursor(x, y);
        return true;
    }
    return SubPane::ChangeCursor(x, y);
}

void RuntimeListbox::HandleExternalClick(int x, int y, int modifiers)
{
    if (mHeaders) {
        mHeaders->HandleClick(x, y, modifiers);
        // The headers' click handling captures the mouse for the list when a drag may follow. That
        // sets mHeaderDrag, which HandleMouseDrag and HandleMouseUp read.
        if (GetCaptureMouse() == this) {
            mHeaderDrag = 1;
            mHeaderTracking = mHeaders->mTracked != nullptr;
        }
    } else {
        mHeaderDrag = 0;
        SubPane::HandleClick(x, y, modifiers);
    }
}

bool RuntimeListbox::HandleRowClick(long row, int x, int y, int modifiers)
{
    if (mEditRow >= 0) InvalidateFocus();
    QZ::Rect span;
    bool visible = false;
    if (GetVisibleSpanBounds(row, 1, span, visible) && visible) {
        long cx = x + mHScrollOffset;
        long column = 0;
        long left = span.left - mHScrollOffset;
        const long count = mColumnCount < kListMaxColumns ? mColumnCount : kListMaxColumns;
        // Takes off column widths until the click falls within one. With widths 50 and 80 and a
        // click at 70, the result is column 1 with cx 20 and left moved by 50. Beyond the last
        // column, column equals count and the cell has no width.
        while (column < count && cx >= mColumns[column].width) {
            cx -= mColumns[column].width;
            left += mColumns[column].width;
            ++column;
        }
        QZ::Rect cellRect = span;
        cellRect.left = (int16_t)left;
        cellRect.right = (int16_t)(left + (column < count ? mColumns[column].width : 0));
        if (HandleCellClick(row, column, (int)cx, y, cellRect)) return true;
    }
    if (IsBound()) return false;
    RowEntry* entry = GetItemRow(row);
    // The unscrolled x is passed rather than cx, because HandleHierarchicalRowClick takes the
    // scroll offset into account itself.
    if (mHierarchical && entry && entry->state >= 0 && HandleHierarchicalRowClick(entry, row, x, y)) return true;
    // With Shift or Control held, no drag is started.
    if ((mDragEnabled || mDragReorderEnabled) && !(modifiers & (kModifierShift | kModifierControl)))
        return HandleRowDrag(row);
    return false;
}

bool RuntimeListbox::HandleCellClick(long row, long column, int x, int y, const QZ::Rect& cellRect)
{
    if (auto handler = reinterpret_cast<CellClickHandler>(mHandlers[kListCellClick]))
        if (handler(&mOwner->control.header, (int32_t)row, (int32_t)column, x, y) & 0xFF) return true;
    // The CellClick handler may have removed the row. Returning true then stops HandleRowClick
    // from touching it.
    if (row >= mRowCount) return true;
    if (column >= mColumnCount || column >= kListMaxColumns) return false;
    switch (GetCellType(row, column)) {
    case kCellTypeEditable: {
        CellEntry* cell = GetItemCell(row, column, false);
        const long length = cell ? cell->text.Length() : 0;
        StartEdit(row, column);
        // The whole text is selected, so typing replaces it.
        if (mEditor) mEditor->SetSelection(0, (int)length);
        return true;
    }
    case kCellTypeCheckbox: return HandleCheckboxCellClick(row, column, x, y, cellRect);
    default: return false;
    }
}

bool RuntimeListbox::HandleCheckboxCellClick(long row, long column, int x, int y, const QZ::Rect& cellRect)
{
    CellEntry* cell = GetItemCell(row, column, true);
    if (!cell) return false;  // a bound list has no cells to toggle
    long left = cellRect.left;
    if (column == 0) left += mHierarchical ? 20 + 12 * GetItemIndent(row) : 4;
    // The target spans the cell's full height and 16 pixels across, more than the 13 pixel box
    // that is drawn.
    const QZ::Rect box = {cellRect.top, (int16_t)left, cellRect.bottom, (int16_t)(left + 16)};
    // The point arrives relative to the cell, so the cell's origin is added before testing.
    if (!Inside(box, cellRect.left + x, cellRect.top + y)) return false;
    // This toggle needs check to be 0 or 1. CellAction fires after it, so the handler sees the new
    // state.
    cell->check = (uint8_t)(1 - cell->check);
    InvalidateCell(row, column);
    if (auto handler = reinterpret_cast<CellEvent>(mHandlers[kListCellAction]))
        handler(&mOwner->control.header, (int32_t)row, (int32_t)column);
    return true;
}
