// The pane of the language Listbox (and OldListbox): a row engine that is
// its own provider and delegate. It keeps the rows and cells of an unbound
// list, fires the list's events straight into the compiled handlers it
// looked up once when it was made, and tells its selection listeners of
// every change.
#pragma once

#include <stdint.h>

#include "Common/controls/ListboxRowStore.h"
#include "Common/controls/NuListbox.h"
#include "Universal/Array.h"

struct ListboxControl;
struct ObjectHookTemplate;
struct PictureObject;
class FontStructure;

// The list's events, by hook index.
enum ListboxEvent {
    kListChange,
    kListDoubleClick,
    kListKeyDown,
    kListEnableMenuItems,
    kListExpandRow,
    kListCollapseRow,
    kListDragRow,
    kListSortColumn,
    kListCellAction,
    kListGotFocus,
    kListLostFocus,
    kListCellBackgroundPaint,
    kListCellTextPaint,
    kListCellClick,
    kListCellKeyDown,
    kListCellTextChange,
    kListCellGotFocus,
    kListCellLostFocus,
    kListMouseDown,
    kListMouseDrag,
    kListMouseUp,
    kListCompareRows,
    kListDragReorderRows,
    kListHeaderPressed,
    kListEventCount
};
extern ObjectHookTemplate ListboxHooks[kListEventCount];

class RuntimeListbox : public NuListbox, public NuListboxDelegate, public NuListboxProvider {
public:
    // Multiple selection from the owner's SelectionType; the handlers of
    // `hooks` (the owner's class's event table) looked up once.
    RuntimeListbox(ListboxControl* owner, SubPane* parent, int id, QZ::Rect bounds,
                   const ObjectHookTemplate* hooks = ListboxHooks);
    ~RuntimeListbox() override;

    void Close() override;
    void Activate() override;
    void Deactivate() override;
    void GainedFocus() override;
    void LostFocus() override;
    bool HandleKeyPress(unsigned char key, unsigned char keyCode, short modifiers) override;
    void EnableMenuOptions() override;
    bool HandleRuntimeMenuCommand(RunMenuItem*) override { return false; }

    // Invalidation: every one asks for a complete redraw.
    void InvalidateCell(long row, long column) override;
    void InvalidateRow(long row) override { InvalidateCell(row, -1); }
    void InvalidateColumn(long column) override { InvalidateCell(-1, column); }
    void InvalidateRowAndAllAfter(long row) override;
    void InvalidateColumnAndAllAfter(long column) override;
    long GetTotalContentWidth() override { return ScrollingListbox::GetTotalContentWidth(); }
    // Uniform: DefaultRowHeight when 0 or more, else the font's (at least
    // 18 in a hierarchical list).
    long GetRowHeight(long row) override;
    void InvalidateRowHeight() override;
    void ScrollContentHorizontally(long x) override;
    void SetScrollPositionX(long x) override;
    void RemoveRows(long first, long count) override;

    // NuListboxDelegate.
    void ListboxDoubleClick(NuListbox*) override;
    void ListboxSelChanging(NuListbox*) override;
    void ListboxSelChange(NuListbox*) override;
    void ListboxScrolled(NuListbox*, long) override {}
    bool ListboxDragReorderRows(NuListbox*, long newPosition) override;

    // NuListboxProvider; the drawing lives with the rest of the drawing.
    void HandleDrawEnvironment(Graphics* g, const QZ::Rect& rect) override;
    void HandleDrawRow(Graphics* g, long row, const QZ::Rect& rect, bool selected) override;
    void HandleHighlightRow(Graphics*, long, const QZ::Rect&, bool) override {}
    void HandleExternalClick(int x, int y, int modifiers) override;
    bool HandleRowClick(long row, int x, int y, int modifiers) override;

    // Rows; each returns or takes 0-based rows.
    long AddItem(CellEntry* firstCell, int indent, int state);
    void InsertItem(long index, CellEntry* firstCell, int indent, int state);
    void RemoveItem(long row);
    void ResetContent();
    RowEntry* GetItemRow(long row);
    CellEntry* GetItemData(long row);
    long GetItemIndent(long row);
    long ParentInsertRow(long row);
    bool GetItemExpanded(long row);
    void SwapRows(long a, long countA, long b, long countB);

    // Cells.
    CellEntry* GetItemCell(long row, long column, bool create);
    int GetCellType(long row, long column) { return mStore.CellType(row, column); }
    int GetCellAlignment(long row, long column) { return mStore.CellAlignment(row, column); }
    int GetCellAlignmentOffset(long row, long column) { return mStore.CellAlignmentOffset(row, column); }
    int GetCellFontSize(long row, long column) { return mStore.CellFontSize(row, column, mFontSize); }
    PictureObject* GetCellImage(long row, long column);
    void SetCellImage(long row, long column, PictureObject* picture);
    int32_t GetCellBorderStyle(ListBorderLocation side, long row, long column, bool resolve)
    {
        return mStore.CellBorderStyle(side, row, column, resolve);
    }
    void SetCellBorderStyle(ListBorderLocation side, long row, long column, int32_t style);
    int GetCellBorderThickness(ListBorderLocation side, long row, long column)
    {
        return mStore.CellBorderThickness(side, row, column);
    }

    // Scrolling as little as needed.
    void MakeSureRowVisible(long row);
    void MakeSureColumnVisible(long column);
    void MakeSureCellVisible(long row, long column);

    // Selection listeners (listSelectionNotificationReceiver), counted.
    void addLSNR(RuntimeObject* listener);
    void removeLSNR(RuntimeObject* listener);
    void setHeadingFont(const FontStructure& font);

    // Whether the owner has a bound data provider: no rows of its own then.
    bool IsBound();
    // The compiled handler of an event, or none.
    void* Handler(ListboxEvent event) { return mHandlers[event]; }

    ListboxControl* mOwner;  // counted
    ListboxRowStore mStore;
    Array mListeners;        // counted
    void* mHandlers[kListEventCount];
    uint8_t mHierarchical;
    int32_t mCachedRowHeight;  // valid while mRowHeightCached
    uint8_t mRowHeightCached;
    uint8_t mExpandDepth;
    int32_t mExpandingRow;
    int32_t mEditRow;
    int32_t mEditColumn;
    uint8_t mWholeRedrawDue;  // set by every invalidation, for tests and the redraw

    void Redraw(Graphics* g) override;
    void DrawFocusRow(Graphics* g) override;
    void DrawListBorder(Graphics* g);

private:
    void NotifyListeners(const char* method);
    // Drawing.
    void DrawHighlight(Graphics* g, const QZ::Rect& rect, bool selected);
    void DrawCell(Graphics* g, const QZ::Rect& cellRect, RowEntry* entry, CellEntry* cell, long row, long column,
                  bool selected);
    void DrawDisclosureTriangle(Graphics* g, const QZ::Rect& area, int state);
    void DrawCheckBox(Graphics* g, const QZ::Rect& area, bool checked);
    void DrawCellText(Graphics* g, const QZ::Rect& area, CellEntry* cell, long row, long column, bool selected);
    long CalculateCellTextXOffset(Graphics* g, const QZ::Rect& area, const string& text, long row, long column,
                                  string& ellipsis);
    void DrawCellBorder(Graphics* g, const QZ::Rect& cellRect, long row, long column);
    void CommitEdit() {}
    void CancelEdit() {}
};
