/*
 * Answers the table interface from constants: one column description and one row, with no file
 * behind them. Both the description and the table are built on first use and never deleted, so
 * pointers to them stay valid until the program ends.
 */
#include "dbengine/storage/TovikTablesTable.h"

const char kTablesTableName[] = "_TABLES";

namespace {

const unsigned long kTheRowID = 1;

// Shared by every call, like the table itself.
const TovikColumnInfo& TableNameColumn()
{
    static const TovikColumnInfo* column = [] {
        TovikColumnInfo* made = new TovikColumnInfo;
        made->name = string("TableName");
        made->defaultValue.SetText(string(""), kTypeString);
        made->columnID = 0;
        return made;
    }();
    return *column;
}

}  // namespace

TovikTablesTable::TovikTablesTable()
{
    mName = string(kTablesTableName);
}

const TovikColumnInfo* TovikTablesTable::Column(long number) const
{
    return number == 0 ? &TableNameColumn() : nullptr;
}

void TovikTablesTable::GetRowIDs(SimpleVector<unsigned long>& rowIDs) const
{
    // Drops whatever the caller's list held, so the result is exactly one ID.
    rowIDs.count = 0;
    rowIDs.push_back(kTheRowID);
}

bool TovikTablesTable::GetValue(unsigned long rowID, long columnNumber, TovikValue& value) const
{
    if (rowID != kTheRowID || columnNumber != 0)
        return false;
    value.SetText(string(kTablesTableName), kTypeString);
    return true;
}

// Does nothing, which keeps the fixed row in place.
void TovikTablesTable::DeleteRow(unsigned long) {}

TovikTablesTable* GetTablesTable()
{
    static TovikTablesTable* table = new TovikTablesTable;
    return table;
}
