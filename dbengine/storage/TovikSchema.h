// The schema table "_schema": one row per column of every table of the
// database (TableName, ColumnID, ColumnName, TypeCode, Length, NotNull,
// DefaultValue); the tables' own files keep no description of their
// columns. It is a stored table that also builds the other tables from its
// rows. A new schema describes itself with seven rows, pending until the
// first commit.
#pragma once

#include "dbengine/storage/TovikTrans.h"

// "_schema"
extern const char kSchemaTableName[];

class TovikSchema : public TovikTrans {
public:
    explicit TovikSchema(TovikFileAccess* fileAccess);
    ~TovikSchema() override;

    void PopulateInitialSchema();
    // Adds one column row (handing the values over); the new row ID or -1.
    long AddSchemaRow(const string& tableName,
                      unsigned long columnID,
                      const string& columnName,
                      long typeCode,
                      long length,
                      bool notNull,
                      const string& defaultText);
    // The table of that name with the columns its rows describe, owned by
    // the caller; null when no row describes it. `newTable` is for a table
    // created in the open transaction: files an earlier table of the name
    // left are not its own (TovikTrans).
    TovikTrans* LoadTable(const string& name, bool newTable = false);
    // Replaces the table in the place by a freshly loaded one of its name,
    // never handing out its row or column IDs again.
    void ReloadTable(TovikTrans** place);
    // Appends every table the schema describes, in the order of each one's
    // first row.
    void LoadAllTables(SimpleVector<TovikTable*>& tables);

    // The schema's own column numbers (equal to their IDs).
    enum {
        kTableNameColumn = 1,
        kColumnIDColumn,
        kColumnNameColumn,
        kTypeCodeColumn,
        kLengthColumn,
        kNotNullColumn,
        kDefaultValueColumn
    };
};
