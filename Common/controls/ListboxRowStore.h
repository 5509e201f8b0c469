// The rows of an unbound list box in display order, and what a cell reads
// as once the defaults of its column (the owner's column settings, 0-63
// only) and of the list (grid lines, text size) are applied. The pane keeps
// its row count equal to the store's.
#pragma once

#include <stdint.h>

#include "Common/controls/ListboxCells.h"
#include "Universal/Array.h"

struct ListboxControl;

class ListboxRowStore {
public:
    // The owner may be none: every column setting then reads 0.
    explicit ListboxRowStore(ListboxControl* owner);
    // Destroys every row.
    ~ListboxRowStore();
    ListboxRowStore(const ListboxRowStore&) = delete;
    ListboxRowStore& operator=(const ListboxRowStore&) = delete;

    long Count() const { return mRows.GetCount(); }
    // The row; an index outside the rows gives the array's alert and none.
    RowEntry* Row(long row) const;
    // At 0 to Count(); the store owns the row from then on.
    void Insert(long index, RowEntry* row);
    // Out of the store, for the caller to destroy.
    RowEntry* Take(long index);
    // Destroys every row.
    void Clear();

    // The row's cell of the column, made on demand with `create`.
    CellEntry* Cell(long row, long column, bool create);
    // The cell's own setting when it has one, else its column's; 0 for a
    // column beyond 63.
    int CellType(long row, long column);
    int CellAlignment(long row, long column);
    int CellAlignmentOffset(long row, long column);
    // The cell's size, else the list's text size.
    int CellFontSize(long row, long column, int listTextSize);
    // One side's style: its own, or with `resolve` the heavier of its own
    // and its neighbour's facing side, a default (the grid lines) standing
    // for no style at all.
    int32_t CellBorderStyle(ListBorderLocation side, long row, long column, bool resolve);
    int CellBorderThickness(ListBorderLocation side, long row, long column);

    // Just after the row's last descendant.
    long ParentInsertRow(long row);
    bool Expanded(long row);

    Array mRows;
    ListboxControl* mOwner;
    int32_t mDefaultHorizontalBorder;  // GridLinesHorizontal
    int32_t mDefaultVerticalBorder;    // GridLinesVertical

private:
    // The cell when the row and column are in range and it exists.
    CellEntry* ExistingCell(long row, long column);
};
