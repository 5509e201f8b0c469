// A small read-only table for expression and binding tests: named, typed
// columns after the row ID column "_rowid" (column 0, as in stored tables),
// and rows with row IDs of the test's choosing.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "dbengine/ValueMaking.h"
#include "dbengine/storage/RowMap.h"
#include "dbengine/storage/TovikTable.h"
#include "dbengine/storage/TovikTempTable.h"

// The row ID is kept beside a row's values, not among them, so column n is found at index n - 1 of
// the values. Lookups scan the rows in the order added.
class RowsTable : public TovikTable {
public:
    RowsTable(const char* name,
              std::initializer_list<std::pair<const char*, TovikDataType>> columns)
    {
        SetName(string(name));
        // This must be the first column added, because GetValue answers column 0 from the row ID.
        AddColumn("_rowid", kTypeInteger);
        for (const auto& column : columns)
            AddColumn(column.first, column.second);
    }
    ~RowsTable() override
    {
        for (TovikColumnInfo* column : mColumns)
            delete column;
    }

    // One value per column after "_rowid".
    void Add(unsigned long rowID, std::initializer_list<TovikValue> values)
    {
        mRows.push_back(std::make_pair(rowID, std::vector<TovikValue>(values)));
        // The last row ID is that of the latest Add, not the highest: adding 7 and then 3 leaves
        // 3.
        mLastRowID = rowID;
    }

    long QtyColumns() const override { return (long)mColumns.size(); }
    const TovikColumnInfo* Column(long number) const override
    {
        return number >= 0 && number < QtyColumns() ? mColumns[number] : nullptr;
    }
    long QtyRows() const override { return (long)mRows.size(); }
    void GetRowIDs(SimpleVector<unsigned long>& rowIDs) const override
    {
        // IDs are appended and the list is not cleared, so pass an empty list to get this table's
        // rows alone.
        for (const auto& row : mRows)
            rowIDs.push_back(row.first);
    }
    bool GetValue(unsigned long rowID, long columnNumber, TovikValue& value) const override
    {
        for (const auto& row : mRows) {
            if (row.first != rowID)
                continue;
            if (columnNumber == 0) {
                value.SetInteger((long)rowID);
                return true;
            }
            // A row with three values answers columns 1 to 3. Column 4 is refused and the value
            // stays as it was, even if the table has such a column.
            if (columnNumber < 1 || (unsigned long)columnNumber > row.second.size())
                return false;
            value = row.second[columnNumber - 1];
            return true;
        }
        return false;
    }
    void DeleteRow(unsigned long) override {}

private:
    void AddColumn(const char* name, TovikDataType type)
    {
        TovikColumnInfo* column = new TovikColumnInfo;
        column->name = string(name);
        column->defaultValue.SetNull(type);
        // The ID is taken before the column is appended, which makes it equal to the column's
        // position.
        column->columnID = (uint32_t)mColumns.size();
        mColumns.push_back(column);
    }

    // Owned here and deleted by the destructor.
    std::vector<TovikColumnInfo*> mColumns;
    std::vector<std::pair<unsigned long, std::vector<TovikValue>>> mRows;
};

// A record set holding the given row IDs (-1: the table is not yet bound).
inline TovikRecSet* NewRecSet(std::initializer_list<long> rowIDs)
{
    // At least one slot is allocated, so an empty list still gives the record set an array.
    unsigned long* ids = new unsigned long[rowIDs.size() ? rowIDs.size() : 1];
    unsigned long i = 0;
    for (long rowID : rowIDs)
        ids[i++] = rowID < 0 ? kInvalidRowID : (unsigned long)rowID;
    return new TovikRecSet(ids);
}
