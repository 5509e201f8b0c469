// The pane of the language Listbox (and OldListbox): a row engine that is
// its own provider and delegate. It keeps the rows and cells of an unbound
// list, fires the list's events straight into the compiled handlers it
// looked up once when it was made, and tells its selection listeners of
// every change.
#pragma once

#include <stdint.h>

#include "Common/controls/DataAwareClass.h"
#include "Common/controls/EditControl.h"
#include "Common/controls/ListboxRowStore.h"
#include "Common/controls/NuListbox.h"
#include "Common/controls/RoutedEditDelegate.h"
#include "Universal/Array.h"

struct ListboxControl;
struct ObjectHookTemplate;
class RuntimeEditRouter;
class DragItemObject;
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

class RuntimeListbox : public NuListbox,
                       public NuListboxDelegate,
                       public NuListboxProvider,
                       public RoutedEditDelegate,
                       public DataAwareClass {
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
    // Recalculates the column widths for the new size.
    void MovePane(const QZ::Rect& bounds, unsigned char redraw) override;
    // Children other than the list's own parts find another embedder.
    void OrphanChildren() override;

    // The mouse (window coordinates; HandleMouseMove pane coordinates):
    // MouseDown/MouseDrag/MouseUp, the header row, cells, then the engine.
    bool HandleClick(int x, int y, int modifiers) override;
    void HandleMouseDrag(int x, int y) override;
    void HandleMouseUp(int x, int y) override;
    void HandleMouseMove(int x, int y) override;
    void HandleMouseExit() override;
    bool ChangeCursor(int x, int y) override;
    // Left and right arrows close and open the selected folder.
    bool HandleCmdKeyPress(unsigned char key, unsigned char keyCode, short modifiers) override;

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
    // The expand context is raised around ExpandRow, so that rows the
    // handler adds go under the folder.
    void ListboxExpand(NuListbox*, long row);
    void ListboxCollapse(NuListbox*, long row);

    // Sorting: HeaderPressed, then (unless it took the press) a sort by
    // the column in its direction; every level of a hierarchy is sorted
    // apart, children staying under their folder.
    void ListboxHeaderPress(long column) override;
    void ListboxResort(long column) override;

    // Folders; the Boolean has no effect.
    bool ExpandItem(long row, bool = false);
    bool CollapseItem(long row, bool = false);
    void DeleteChildren(long row);

    // In-place editing of one cell through a single-line editor.
    void EditCell(long row, long column);
    void CommitEdit() { CommitCancelEdit(true); }
    void CancelEdit() { CommitCancelEdit(false); }
    void HideEditInstance();
    EditControl* EditInstance() { return mEditor; }

    // The editor's delegate; what is not here goes to the hidden EditField's
    // router (clipboard commands, menu enabling).
    void EditControlTextChange(EditControl*) override;
    void EditControlGainedFocus(EditControl*) override;
    void EditControlLostFocus(EditControl*) override;
    bool EditControlHandleKeyPress(EditControl* pane, unsigned char character, unsigned char keyCode,
                                   short modifiers) override;
    bool EditControlHandleKeyPress(EditControl* pane, string key, unsigned char keyCode, short modifiers) override;
    bool EditControlHandleCmdKeyPress(EditControl* pane, unsigned char character, unsigned char keyCode,
                                      short modifiers) override;

    // Initial content: InitialValue's lines are rows, its tabs separate
    // cells; with a heading its first line names the columns.
    void ResetInitialContent();
    // Binds to the DataControl of the window named by mDataControlName.
    void InitializeBinding() override;
    void RemoveBinding() override;
    // The cell a row draws: the row's own, or for a bound list one made
    // from the provider's tuple (the caller deletes that one).
    CellEntry* GetCellData(RowEntry* entry, RuntimeObject* tuple, void* getIndString, long fieldCount, long column);

    // Drag and drop of rows.
    bool HandleRowDrag(long row);
    bool PerformDragOperation(long row);
    bool BuildDragEntry(DragItemObject* item, long row);
    bool HandleDragOver(int x, int y, DragItemObject* item) override;
    void HandleDragLeave(DragItemObject* item) override;
    SubPane* FindDropRecipient(int x, int y, DragItemObject* item) override;
    void DropObject(int x, int y) override;
    // The reorder drop itself, at the drop row: DragReorderRows, then the
    // dragged rows moved there unless the handler took the drop.
    // False: the drop fell inside the dragged block and is dropped.
    bool CompleteDragReorder();
    void DrawDragReorderWidget(Graphics* g);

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
    uint8_t mSavedCellType;    // the edited cell's own type
    uint8_t mEditGuard;        // set while an edit is being ended
    EditControl* mEditor;      // the in-place editor, a child pane
    uint8_t mMouseDown;
    uint8_t mMouseDownKept;    // MouseDown answered True
    uint8_t mHeaderDrag;       // the header row holds the mouse
    uint8_t mDragReorder;      // a reorder drag runs
    int32_t mDropRow;          // insert before this row; -1 none
    SimpleVector<long>* mDraggedRows;  // ascending; during a reorder drag
    void* mPaintContext;       // the paint event running, if any
    uint8_t mWholeRedrawDue;  // set by every invalidation, for tests and the redraw

    void Redraw(Graphics* g) override;
    void DrawFocusRow(Graphics* g) override;
    void DrawListBorder(Graphics* g);
    // The cell's rectangle as drawn.
    QZ::Rect GetCellBounds(long row, long column);

private:
    void NotifyListeners(const char* method);
    void MakeEditor();
    void ReleaseEditor();
    void CommitCancelEdit(bool commit);
    void StartEdit(long row, long column);
    bool HandleCellClick(long row, long column, int x, int y, const QZ::Rect& cellRect);
    bool HandleCheckboxCellClick(long row, long column, int x, int y, const QZ::Rect& cellRect);
    bool HandleHierarchicalRowClick(RowEntry* entry, long row, int x, int y);
    void SortRange(long first, long count, long direction);
    // A paint event with a Graphics drawing into `cellArea` only.
    bool FirePaintEvent(ListboxEvent event, Graphics* g, const QZ::Rect& cellArea, long row, long column, long x,
                        long y);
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
};
