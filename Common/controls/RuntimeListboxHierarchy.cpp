// The list box pane's operations that move rows as groups: folders opened
// by the ExpandRow handler adding children and closed by deleting them, and
// sorting by a column, which orders every level of the hierarchy on its own
// so that each folder's children stay under it.
#include "Common/controls/ListboxControl.h"
#include "Common/controls/RuntimeListbox.h"
#include "Universal/Sorting.h"
#include "Universal/StringCompareKeys.h"
#include "Universal/StringEntryPoints.h"

namespace {

typedef void (*RowEvent)(RuntimeObject* owner, int32_t row);
typedef uint8_t (*ColumnHandler)(RuntimeObject* owner, int32_t column);
typedef uint8_t (*CompareRowsHandler)(RuntimeObject* owner, int32_t row1, int32_t row2, int32_t column,
                                      int32_t* result);

enum : unsigned char { kKeyLeft = 28, kKeyRight = 29 };

// A sibling with everything below it: rows first to first + count - 1.
struct SortGroup {
    long first;
    long count;
};

// The one sort in progress: the comparison and exchange callbacks of the
// sorter reach the list and its group table here. With no CompareRows
// handler no code of the application runs while a level is sorted, so its
// texts are prepared for comparing once, in `sKeys`, by group number.
RuntimeListbox* sSortedList;
SortGroup* sGroups;
long sSortColumn;
StringCompareKeys* sKeys;

stringStorage* SortText(RowEntry* entry, long column)
{
    // The last cell of the column in the chain, as the chain may hold more
    // than one when cells were appended directly.
    stringStorage* text = nullptr;
    for (CellEntry* cell = entry ? entry->firstCell : nullptr; cell; cell = cell->next)
        if (cell->column == column) text = cell->text.GetStringStorage();
    return text;
}

int CompareGroups(int i, int j, ::sortDirection direction)
{
    RuntimeListbox* list = sSortedList;
    const long row1 = sGroups[i].first, row2 = sGroups[j].first;
    if (auto handler = reinterpret_cast<CompareRowsHandler>(list->Handler(kListCompareRows))) {
        int32_t result = 0;
        if (handler(&list->mOwner->control.header, (int32_t)row1, (int32_t)row2, (int32_t)sSortColumn, &result) &
            0xFF) {
            if (direction == 1) return result;
            if (result != 0) return result < 0 ? 1 : -1;
        }
    }
    const int c = sKeys ? sKeys->Compare(i, j)
                        : RuntimeStringCompare(SortText(list->mStore.Row(row1), sSortColumn),
                                               SortText(list->mStore.Row(row2), sSortColumn));
    const int sign = c < 0 ? -1 : c > 0 ? 1 : 0;
    return direction == 1 ? sign : -sign;
}

}  // namespace

// ---------------------------------------------------------------------------
// Folders

void RuntimeListbox::ListboxExpand(NuListbox*, long row)
{
    const uint8_t depth = mExpandDepth;
    const int32_t expanding = mExpandingRow;
    mExpandDepth = (uint8_t)(depth + 1);
    mExpandingRow = (int32_t)row;
    if (auto handler = reinterpret_cast<RowEvent>(mHandlers[kListExpandRow]))
        handler(&mOwner->control.header, (int32_t)row);
    mExpandDepth = depth;
    mExpandingRow = expanding;
}

void RuntimeListbox::ListboxCollapse(NuListbox*, long row)
{
    if (auto handler = reinterpret_cast<RowEvent>(mHandlers[kListCollapseRow]))
        handler(&mOwner->control.header, (int32_t)row);
}

bool RuntimeListbox::ExpandItem(long row, bool)
{
    if (IsBound() || row < 0 || row >= mStore.Count()) return false;
    RowEntry* entry = mStore.Row(row);
    if (entry->state != RowEntry::kCollapsedFolder) return false;
    entry->state = RowEntry::kExpandedFolder;
    ListboxExpand(this, row);
    InvalidateRowAndAllAfter(row);
    return true;
}

bool RuntimeListbox::CollapseItem(long row, bool)
{
    if (IsBound() || row < 0 || row >= mStore.Count()) return false;
    if (mStore.Row(row)->state != RowEntry::kExpandedFolder) return false;
    ListboxCollapse(this, row);
    // The handler may have removed rows, the folder among them.
    if (row >= mStore.Count()) {
        InvalidateCell(-1, -1);
        return true;
    }
    mStore.Row(row)->state = RowEntry::kCollapsedFolder;
    DeleteChildren(row);
    InvalidateRowAndAllAfter(row);
    return true;
}

void RuntimeListbox::DeleteChildren(long row)
{
    if (IsBound() || !mHierarchical || row < 0 || row >= mStore.Count()) return;
    const long indent = mStore.Row(row)->indent;
    while (row + 1 < mStore.Count() && mStore.Row(row + 1)->indent > indent) RemoveItem(row + 1);
}

bool RuntimeListbox::HandleHierarchicalRowClick(RowEntry* entry, long row, int x, int y)
{
    QZ::Rect span;
    bool visible = false;
    if (!GetVisibleSpanBounds(row, 1, span, visible) || !visible) return false;
    // The triangle's box in column 0's content, x and y as the row gives.
    const long height = span.bottom - span.top;
    const long boxLeft = 4 - mHScrollOffset, boxTop = (height - 12) / 2;
    if (x < boxLeft || x >= boxLeft + 12 || y < boxTop || y >= boxTop + 12) return false;
    if (entry->state == RowEntry::kExpandedFolder) {
        CollapseItem(row);
    } else {
        entry->state = RowEntry::kExpandedFolder;
        ListboxExpand(this, row);
        InvalidateRowAndAllAfter(row);
    }
    Pane::AboutToYield();
    return true;
}

bool RuntimeListbox::HandleCmdKeyPress(unsigned char key, unsigned char keyCode, short modifiers)
{
    if (mHierarchical && getSelCount() > 0 && (key == kKeyLeft || key == kKeyRight)) {
        const long row = Selection();
        if (key == kKeyLeft ? CollapseItem(row) : ExpandItem(row)) return true;
    }
    return NuListbox::HandleCmdKeyPress(key, keyCode, modifiers);
}

// ---------------------------------------------------------------------------
// Sorting

void RuntimeListbox::ListboxHeaderPress(long column)
{
    if (auto handler = reinterpret_cast<ColumnHandler>(mHandlers[kListHeaderPressed]))
        if (handler(&mOwner->control.header, (int32_t)column) & 0xFF) return;
    ListboxResort(column);
}

void RuntimeListbox::ListboxResort(long column)
{
    if (column < 0 || column >= kListMaxColumns || sortDirection[column] == 0 || IsBound()) {
        if (column >= 0) InvalidateColumn(column);
        return;
    }
    RowEntry* selected = getSelCount() == 1 ? mStore.Row(Selection()) : nullptr;
    CommitEdit();
    mSortColumn = (int32_t)column;
    if (mStore.Count() == 0) return;
    bool handled = false;
    if (auto handler = reinterpret_cast<ColumnHandler>(mHandlers[kListSortColumn]))
        handled = (handler(&mOwner->control.header, (int32_t)column) & 0xFF) != 0;
    const long direction = sortDirection[column];
    if (direction != 0) {
        if (!handled && !sSortedList) {
            SortGroup* groups = new SortGroup[mStore.Count()];
            sSortedList = this;
            sGroups = groups;
            sSortColumn = column;
            SortRange(0, mStore.Count(), direction == 1 ? 1 : -1);
            sSortedList = nullptr;
            sGroups = nullptr;
            delete[] groups;
        }
        if (selected) {
            long index = mStore.Count() - 1;
            while (index >= 0 && mStore.Row(index) != selected) --index;
            SetSelection(index, true);
        }
    }
    InvalidateCell(-1, -1);
}

void RuntimeListbox::SortRange(long first, long count, long direction)
{
    if (count <= 0) return;
    const long base = mStore.Row(first)->indent;
    SimpleVector<SortGroup> local;
    for (long r = first; r < first + count;) {
        long size = 1;
        while (r + size < first + count && mStore.Row(r + size)->indent > base) ++size;
        local.push_back(SortGroup{r, size});
        if (size > 1) SortRange(r + 1, size - 1, direction);
        r += size;
    }
    const long n = (long)local.count;
    for (long i = 0; i < n; ++i) sGroups[i] = local[i];
    // The sort orders the group numbers; the rows are laid out once, in the
    // final order, afterwards. Moving row blocks at every step of the
    // sorter's partition would cost time growing with the square of the rows.
    int* order = new int[n];
    if (Handler(kListCompareRows)) {
        orderSorterOfNumbers(order, (int)n, CompareGroups, (::sortDirection)direction);
    } else {
        StringCompareKeys keys(n);
        for (long i = 0; i < n; ++i) keys.Add(SortText(mStore.Row(local[i].first), sSortColumn));
        sKeys = &keys;
        orderSorterOfNumbers(order, (int)n, CompareGroups, (::sortDirection)direction);
        sKeys = nullptr;
    }
    SimpleVector<RowEntry*> rows;
    for (long r = first; r < first + count; ++r) rows.push_back(mStore.Row(r));
    long at = first;
    for (long k = 0; k < n; ++k) {
        const SortGroup& group = local[order[k]];
        for (long r = 0; r < group.count; ++r)
            mStore.mRows.SetElement(at++, rows[group.first - first + r]);
    }
    delete[] order;
}
