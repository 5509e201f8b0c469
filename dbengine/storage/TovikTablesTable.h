// "_TABLES": a read-only catalogue table with the one column "TableName" and
// the one row 1, whose value is its own name. Made once and shared.
#pragma once

#include "dbengine/storage/TovikTable.h"

// "_TABLES", a name the engine keeps for this table: no stored table takes it.
extern const char kTablesTableName[];

class TovikTablesTable : public TovikTable {
public:
    TovikTablesTable();

    long QtyColumns() const override { return 1; }
    // Column 0 only; null otherwise.
    const TovikColumnInfo* Column(long number) const override;
    long QtyRows() const override { return 1; }
    void GetRowIDs(SimpleVector<unsigned long>& rowIDs) const override;
    // Row 1, column 0 only; anything else leaves the value alone.
    bool GetValue(unsigned long rowID, long columnNumber, TovikValue& value) const override;
    void DeleteRow(unsigned long rowID) override;
};

// The single instance, made on the first call, kept for the program's life.
TovikTablesTable* GetTablesTable();
