/*
 * Holds rows and columns in memory, owning the column descriptions, the row values and the record
 * set each row may carry as its source. Rows are appended and addressed by their position, so a
 * row ID is an index into the row list. Sorting moves whole rows, each with its source, and
 * therefore changes which row an ID names. Columns can be cut from the end, which trims every row
 * to match.
 */
#include "dbengine/storage/TovikTempTable.h"

#include <algorithm>

TovikTempRow::~TovikTempRow()
{
    DeleteRowValues(values);
    delete source;
}

// Replaces the row's old values. With ownership the pointers themselves move over and the caller's
// list is emptied, so each value has one owner; without it every value is cloned and the caller's
// list stays intact.
void TovikTempRow::AddValues(TovikRow& given, bool takeOwnership)
{
    DeleteRowValues(values);
    for (unsigned long i = 0; i < given.count; ++i)
        values.push_back(takeOwnership ? given.items[i] : new TovikValueWithID(*given.items[i]));
    if (takeOwnership)
        given.count = 0;
}

// Goes through the keys in order and lets the first difference decide; 0 means equal on every key.
int TempRowSorter::Compare(const TovikTempRow& lhs, const TovikTempRow& rhs) const
{
    for (unsigned long i = 0; i < keyColumns.count; ++i) {
        const long column = keyColumns.items[i];
        // A key with no matching direction sorts ascending.
        const long direction = i < directions.count ? directions.items[i] : 1;
        // A row without a value at the key position sorts as NULL.
        static const TovikValue kMissing;
        const TovikValue& left = column >= 0 && (unsigned long)column < lhs.values.count
                                     ? *lhs.values.items[column]
                                     : kMissing;
        const TovikValue& right = column >= 0 && (unsigned long)column < rhs.values.count
                                      ? *rhs.values.items[column]
                                      : kMissing;
        int order;
        if (left.GetType() == kTypeInteger) {
            const long a = left.GetInteger(), b = right.GetInteger();
            order = a < b ? -1 : a > b ? 1 : 0;
        } else if (left.GetType() == kTypeDouble) {
            const double a = left.GetDouble(), b = right.GetDouble();
            order = a < b ? -1 : a > b ? 1 : 0;
        } else {
            const int c = left.GetString().CompareWithCase(right.GetString());
            order = c < 0 ? -1 : c > 0 ? 1 : 0;
        }
        // The direction multiplies the result: for 3 against 5 the order is -1, which a direction
        // of -1 turns into 1, so 5 comes first.
        if (order != 0)
            return order < 0 ? (int)-direction : (int)direction;
    }
    return 0;
}

TovikTempTable::~TovikTempTable()
{
    for (unsigned long i = 0; i < mRows.count; ++i)
        delete mRows.items[i];
    for (unsigned long i = 0; i < mColumns.count; ++i)
        delete mColumns.items[i];
}

// Returns the new number of columns, not the new column's number: the first call adds column 0 and
// returns 1.
long TovikTempTable::AddColumn(const string& name, TovikDataType type)
{
    TovikColumnInfo* column = new TovikColumnInfo;
    column->name = name;
    column->defaultValue.SetNull(type);
    column->columnID = (uint32_t)mColumns.count;
    mColumns.push_back(column);
    return (long)mColumns.count;
}

// The row takes over `recSet` and deletes it with itself, so the caller must not free it. The
// returned ID is the row's index, 0 for the first row.
long TovikTempTable::AddRow(TovikRow& values, bool takeOwnership, TovikRecSet* recSet)
{
    TovikTempRow* row = new TovikTempRow;
    row->AddValues(values, takeOwnership);
    row->source = recSet;
    mRows.push_back(row);
    mLastRowID = (uint32_t)(mRows.count - 1);
    return (long)mLastRowID;
}

long TovikTempTable::AddRow(TovikRow& values, bool takeOwnership)
{
    return AddRow(values, takeOwnership, nullptr);
}

void TovikTempTable::GetRowIDs(SimpleVector<unsigned long>& rowIDs) const
{
    rowIDs.count = 0;
    for (unsigned long i = 0; i < mRows.count; ++i)
        rowIDs.push_back(i);
}

bool TovikTempTable::GetValue(unsigned long rowID, long columnNumber, TovikValue& value) const
{
    const TovikValue* found = ValueAt(rowID, columnNumber);
    if (!found)
        return false;
    value = *found;
    return true;
}

// Leaves the stored row unchanged; the base only deletes the values when they were handed over.
void TovikTempTable::UpdateRow(unsigned long rowID, TovikRow& values, bool takeOwnership)
{
    TovikTable::UpdateRow(rowID, values, takeOwnership);
}

void TovikTempTable::DeleteRow(unsigned long) {}

TovikRecSet* TovikTempTable::GetSourceRecSet(unsigned long rowID) const
{
    return rowID < mRows.count ? mRows.items[rowID]->source : nullptr;
}

void TovikTempTable::DropSourceRecSet(unsigned long rowID)
{
    if (rowID >= mRows.count)
        return;
    delete mRows.items[rowID]->source;
    // Cleared so that the row's destructor does not delete the record set a second time.
    mRows.items[rowID]->source = nullptr;
}

void TovikTempTable::Sort(const SimpleVector<long>& keyColumns, const SimpleVector<long>& directions)
{
    if (mRows.count <= 1 || keyColumns.count == 0)
        return;
    TempRowSorter sorter(keyColumns, directions);
    // The comparison lambda captures nothing and reaches the sorter through the row, so every row
    // needs the pointer before sorting starts.
    for (unsigned long i = 0; i < mRows.count; ++i)
        mRows.items[i]->sorter = &sorter;
    // Stable, so that rows with equal keys come out in the order they went
    // in, the same on every run.
    std::stable_sort(mRows.items, mRows.items + mRows.count,
                     [](const TovikTempRow* a, const TovikTempRow* b) { return a->sorter->Compare(*a, *b) < 0; });
    // The sorter is local to this call, so no row may keep pointing to it.
    for (unsigned long i = 0; i < mRows.count; ++i)
        mRows.items[i]->sorter = nullptr;
}

// With five columns and `first` 2, columns 2, 3 and 4 go and two remain. A `first` outside the
// existing columns changes nothing.
void TovikTempTable::DropColumnsFrom(long first)
{
    if (first < 0 || (unsigned long)first >= mColumns.count)
        return;
    for (unsigned long i = (unsigned long)first; i < mColumns.count; ++i)
        delete mColumns.items[i];
    mColumns.count = (unsigned long)first;
    for (unsigned long r = 0; r < mRows.count; ++r) {
        TovikRow& values = mRows.items[r]->values;
        for (unsigned long i = (unsigned long)first; i < values.count; ++i)
            delete values.items[i];
        // A row already shorter than `first` keeps its count; raising it would expose slots that
        // hold no value.
        if (values.count > (unsigned long)first)
            values.count = (unsigned long)first;
    }
}
