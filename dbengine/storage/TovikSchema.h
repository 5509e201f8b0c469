// The schema table "_schema": one row per column of every table of the
// database (TableName, ColumnID, ColumnName, TypeCode, Length, NotNull,
// DefaultValue); the tables' own files keep no description of their
// columns. It is a stored table that also builds the other tables from its
// rows. A new schema describes itself with seven rows, pending until the
// first commit.
//
// The files keep no checksums, so a row reads as what it now says; but
// rows the engine never writes show damage: a row the listing of the rows
// may have missed (damage stopped the walk of the records), two records
// that give one row ID, a record that cannot be read, a row that lacks a
// value, or holds a type code no column has, a column ID below 1 or one
// its table already gave another column, or a NotNull other than 0 and 1.
// Since the damage may lie in the name of the table a row describes, every
// table is then marked so (TovikTrans::MarkDescriptionDamaged) and takes no
// statement; so is the schema itself, whose report names the tables.
#pragma once

#include "dbengine/storage/TovikTrans.h"

// "_schema"
extern const char kSchemaTableName[];

class TovikSchema : public TovikTrans {
public:
    // The schema of the database in the container. Its files are made, and
    // it describes itself (pending), only where the container holds no
    // file of the schema (a new database), or nothing but the schema's
    // files without a row (a database whose making stopped before its
    // first commit). Elsewhere a record file that is missing, or one
    // without rows, is no new database: the schema then has no storage or
    // no row, which its opener reports as damage.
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
    // left are not its own (TovikTrans). While the schema's rows show
    // damage (judged by LoadAllTables) the table is marked so.
    TovikTrans* LoadTable(const string& name, bool newTable = false);
    // Replaces the table in the place by a freshly loaded one of its name,
    // never handing out its row or column IDs again.
    void ReloadTable(TovikTrans** place);
    // Appends every table the schema describes, in the order of each one's
    // first row. What the rows show of damage is judged afresh.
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

private:
    TovikSchema(TovikFileAccess* fileAccess, bool newDatabase);

    // True when the rows show damage (see above): one may be missing from
    // the listing, two records give one row ID, or a row is one the engine
    // never writes.
    bool RowsShowDamage() const;
    // Marks the schema's own rows damaged, naming the tables noted so far.
    void MarkRowsDamaged();

    // The tables whose descriptions show damage, as noted since the last
    // LoadAllTables.
    SimpleVector<string> mDamagedTables;
};
