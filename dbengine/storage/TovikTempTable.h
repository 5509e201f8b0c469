// A query result: an in-memory table of rows, each remembering the record
// set (one row ID per FROM table) it was computed from, so that a cursor
// over the result can change the source rows. A row's ID is its position, a
// column's ID its position; results are read-only through the table
// interface.
#pragma once

#include <stdint.h>

#include "Universal/SimpleVector.h"
#include "dbengine/storage/TovikTable.h"

// The row IDs a result row was computed from: one per table of the query's
// FROM list, in FROM order; kInvalidRowID marks a table not yet bound.
struct TovikRecSet {
    // Takes the array (allocated with new[]).
    explicit TovikRecSet(unsigned long* rowIDs = nullptr) : rowIDs(rowIDs) {}
    ~TovikRecSet() { delete[] rowIDs; }
    TovikRecSet(const TovikRecSet&) = delete;
    TovikRecSet& operator=(const TovikRecSet&) = delete;

    unsigned long* rowIDs;  // owned
};

class TovikTempRow;

// Orders result rows by key columns, each ascending (+1) or descending (-1).
// Both lists are the caller's of Sort.
class TempRowSorter {
public:
    TempRowSorter(const SimpleVector<long>& keyColumns, const SimpleVector<long>& directions)
        : keyColumns(keyColumns), directions(directions)
    {
    }
    // Negative, 0 or positive as `lhs` goes before, with or after `rhs`.
    // The left row's value type decides each key: Integers compare as signed
    // numbers, Doubles as numbers, everything else (NULLs too) by its text,
    // case-sensitively.
    int Compare(const TovikTempRow& lhs, const TovikTempRow& rhs) const;

    const SimpleVector<long>& keyColumns;
    const SimpleVector<long>& directions;
};

class TovikTempRow {
public:
    TovikTempRow() : source(nullptr), sorter(nullptr) {}
    ~TovikTempRow();
    TovikTempRow(const TovikTempRow&) = delete;
    TovikTempRow& operator=(const TovikTempRow&) = delete;

    // The row's values become the given ones, moved (the caller's list is
    // emptied) or copied.
    void AddValues(TovikRow& given, bool takeOwnership);

    TovikRow values;             // owned, one per result column in column order
    TovikRecSet* source;         // owned, or null
    const TempRowSorter* sorter;  // meaningful only while the table sorts
};

class TovikTempTable : public TovikTable {
public:
    TovikTempTable() {}
    ~TovikTempTable() override;

    // Appends a column with a NULL default of `type`; its ID is its
    // position. Returns the new number of columns.
    long AddColumn(const string& name, TovikDataType type);
    // Appends a row owning `recSet` (may be null); its position becomes the
    // last row ID added and is returned.
    long AddRow(TovikRow& values, bool takeOwnership, TovikRecSet* recSet);

    long QtyColumns() const override { return (long)mColumns.count; }
    // Valid numbers only.
    const TovikColumnInfo* Column(long number) const override { return mColumns.items[number]; }
    long QtyRows() const override { return (long)mRows.count; }
    void GetRowIDs(SimpleVector<unsigned long>& rowIDs) const override;
    // Values are found by position, not by column ID.
    bool GetValue(unsigned long rowID, long columnNumber, TovikValue& value) const override;
    // The value GetValue copies, or nil where it finds none.
    const TovikValue* ValueAt(unsigned long rowID, long columnNumber) const
    {
        if (rowID >= mRows.count || columnNumber < 0)
            return nullptr;
        const TovikTempRow* row = mRows.items[rowID];
        return (unsigned long)columnNumber < row->values.count ? row->values.items[columnNumber] : nullptr;
    }
    long AddRow(TovikRow& values, bool takeOwnership) override;
    // Results are read-only: nothing changes.
    void UpdateRow(unsigned long rowID, TovikRow& values, bool takeOwnership) override;
    void DeleteRow(unsigned long rowID) override;

    // The row's record set, or null for a position outside the rows.
    TovikRecSet* GetSourceRecSet(unsigned long rowID) const;
    // Deletes the row's record set: the row was computed from several.
    void DropSourceRecSet(unsigned long rowID);
    // Orders the rows by the key column positions and directions (+1
    // ascending, -1 descending). Rows whose keys are all equal keep the
    // order they had.
    void Sort(const SimpleVector<long>& keyColumns, const SimpleVector<long>& directions);
    // Removes the columns from number `first` on, and their values from
    // every row.
    void DropColumnsFrom(long first);

private:
    SimpleVector<TovikColumnInfo*> mColumns;  // owned
    SimpleVector<TovikTempRow*> mRows;        // owned
};
