/*
 * Keeps the rows as pointers in an array and works out what a cell reads as. The reading methods
 * look the cell up without creating it, let its own nonzero setting win, and otherwise fall back
 * to the owner's column setting or a value for the whole list. Borders are also compared with the
 * neighbouring cell before the fallback. Insert hands a row to the store, Take hands it back, and
 * Clear deletes what is left.
 */
#include "Common/controls/ListboxRowStore.h"

#include "Common/controls/ListboxControl.h"

ListboxRowStore::ListboxRowStore(ListboxControl* owner)
    : mOwner(owner),
      mDefaultHorizontalBorder(owner ? owner->gridLinesHorizontal : 0),
      mDefaultVerticalBorder(owner ? owner->gridLinesVertical : 0)
{
}

ListboxRowStore::~ListboxRowStore()
{
    // The array holds bare pointers and would not delete the rows itself.
    Clear();
}

RowEntry* ListboxRowStore::Row(long row) const
{
    return static_cast<RowEntry*>(mRows.GetElement(row));
}

void ListboxRowStore::Insert(long index, RowEntry* row)
{
    mRows.InsertItem(index, row);
}

RowEntry* ListboxRowStore::Take(long index)
{
    RowEntry* row = Row(index);
    // An index outside the rows has already raised the array's alert in Row, and nothing is
    // removed.
    if (row) mRows.RemoveElement(index);
    return row;
}

void ListboxRowStore::Clear()
{
    // Delete before SetCount drops the pointers, or the rows would leak.
    for (long i = 0; i < mRows.GetCount(); ++i) delete static_cast<RowEntry*>(mRows.GetElement(i));
    mRows.SetCount(0);
}

CellEntry* ListboxRowStore::Cell(long row, long column, bool create)
{
    RowEntry* entry = Row(row);
    return entry ? entry->Cell(column, create) : nullptr;
}

CellEntry* ListboxRowStore::ExistingCell(long row, long column)
{
    // Checked before Row is called, because border lookups ask for row -1 or Count() at the edges
    // and must not raise the array's alert.
    if (row < 0 || row >= Count() || column < 0 || column >= kListboxColumnSettings) return nullptr;
    return Row(row)->Cell(column, false);
}

int ListboxRowStore::CellType(long row, long column)
{
    if (column < 0 || column >= kListboxColumnSettings) return 0;
    CellEntry* cell = ExistingCell(row, column);
    if (cell && cell->type != 0) return cell->type;
    return mOwner ? mOwner->columnType[column] : 0;
}

int ListboxRowStore::CellAlignment(long row, long column)
{
    if (column < 0 || column >= kListboxColumnSettings) return 0;
    CellEntry* cell = ExistingCell(row, column);
    if (cell && cell->alignment != 0) return cell->alignment;
    return mOwner ? mOwner->columnAlignment[column] : 0;
}

int ListboxRowStore::CellAlignmentOffset(long row, long column)
{
    if (column < 0 || column >= kListboxColumnSettings) return 0;
    // A cell aligned on its own keeps its own offset, even 0.
    CellEntry* cell = ExistingCell(row, column);
    if (cell && (cell->alignment != 0 || cell->alignmentOffset != 0)) return cell->alignmentOffset;
    return mOwner ? mOwner->columnAlignmentOffset[column] : 0;
}

int ListboxRowStore::CellFontSize(long row, long column, int listTextSize)
{
    // A column beyond 63 gives 0, not the list's text size.
    if (column < 0 || column >= kListboxColumnSettings) return 0;
    CellEntry* cell = ExistingCell(row, column);
    if (cell && cell->fontSize != 0) return cell->fontSize;
    return listTextSize;
}

int32_t ListboxRowStore::CellBorderStyle(ListBorderLocation side, long row, long column, bool resolve)
{
    CellEntry* cell = ExistingCell(row, column);
    const int32_t own = cell ? cell->border[side] : 0;
    if (!resolve) return own;
    // A cell never written still shares its sides: cells are made on
    // demand, so whether one exists must not change what is drawn.
    int32_t neighbour = 0;
    if (row >= 0 && row < Count() && column >= 0 && column < kListboxColumnSettings) {
        long r = row, c = column;
        switch (side) {
        case kBorderTop: --r; break;
        case kBorderLeft: --c; break;
        case kBorderBottom: ++r; break;
        case kBorderRight: ++c; break;
        }
        // Passing false stops the recursion after one step; otherwise the two cells would keep
        // asking each other. For the right side of cell (2, 1) this reads the left side of cell
        // (2, 2): with styles 1 and 3 the result is 3.
        neighbour = CellBorderStyle(FacingSide(side), r, c, false);
    }
    const int32_t style = own > neighbour ? own : neighbour;
    if (style != 0) return style;
    return side == kBorderLeft || side == kBorderRight ? mDefaultVerticalBorder : mDefaultHorizontalBorder;
}

int ListboxRowStore::CellBorderThickness(ListBorderLocation side, long row, long column)
{
    return ListBorderThickness(CellBorderStyle(side, row, column, true));
}

long ListboxRowStore::ParentInsertRow(long row)
{
    RowEntry* parent = Row(row);
    if (!parent) return Count();
    // With indents 0, 1, 2, 0 and row 0 as parent, rows 1 and 2 are passed over and 3 is returned.
    for (long r = row + 1; r < Count(); ++r)
        if (Row(r)->indent <= parent->indent) return r;
    return Count();
}

bool ListboxRowStore::Expanded(long row)
{
    RowEntry* entry = Row(row);
    return entry && entry->state == RowEntry::kExpandedFolder;
}
