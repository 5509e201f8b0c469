#include "dbengine/sql/SchemaStatements.h"

#include "dbengine/sql/SQLSyntaxNodes.h"
#include "dbengine/sql/TovikSQL.h"
#include "dbengine/storage/RowMap.h"
#include "dbengine/storage/TovikDatabase.h"
#include "dbengine/storage/TovikSchema.h"
#include "dbengine/storage/TovikStatus.h"
#include "dbengine/storage/TovikTablesTable.h"
#include "dbengine/storage/TovikTrans.h"

namespace {

struct TypeWord {
    const char* word;
    TovikDataType type;
};

const TypeWord kTypeWords[] = {
    {"integer", kTypeInteger},     {"string", kTypeString}, {"text", kTypeString},
    {"varchar", kTypeString},      {"boolean", kTypeBoolean}, {"date", kTypeDate},
    {"time", kTypeTime},           {"timestamp", kTypeTimestamp}, {"double", kTypeDouble},
    {"float", kTypeDouble},        {"binary", kTypeBinary}, {"blob", kTypeBinary},
};

bool IsSchemaName(const string& name)
{
    return name.Compare(string(kSchemaTableName)) == 0;
}

// A name the engine keeps for a table of its own that is not in the table
// list (the listing of tables); the schema, which is, is found as a table.
// A stored table of such a name would hide the engine's own.
bool IsKeptTableName(const string& name)
{
    return name.Compare(string(kTablesTableName)) == 0;
}

// The schema, or nil with the status set: a database without files has no
// place for a table's description.
TovikSchema* SchemaOf(const TovikDatabase& database, TovikStatus* status)
{
    TovikSchema* schema = database.Schema();
    if (!schema)
        SetStatus(status, kTEInternalSQLError,
                  string("Internal Error: Couldn't find column data in schema."));
    return schema;
}

// A column row of a table, as CREATE TABLE and ALTER TABLE ADD write it:
// every column is NOT NULL, with no length and no default.
void AddColumnRow(TovikSchema& schema, const string& tableName, unsigned long columnID,
                  const string& columnName, TovikDataType type)
{
    schema.AddSchemaRow(tableName, columnID, columnName, type, 0, true, string(""));
}

// The table of that name and its place in the table list, or nil with
// "not found" reported.
TovikTrans* FindStoredTable(const TovikDatabase& database, const string& name, long* position,
                            TovikStatus* status)
{
    *position = FindTablePosition(database, name);
    TovikTrans* table =
        *position < 0 ? nullptr : dynamic_cast<TovikTrans*>(database.tables.items[*position]);
    if (!table)
        ReportTableNotFound(status, name);
    return table;
}

bool RefuseIfChanged(const TovikTrans& table, const string& name, TovikStatus* status)
{
    if (!table.HasChangesToCommit())
        return false;
    SetStatus(status, kTEInvalidTransactionState,
              string("Error: Table ") + name + string(" has a transaction in progress."));
    return true;
}

// The first schema row, in row-ID order, whose texts in the two columns
// equal the two given ones without regard to case; kInvalidRowID for none.
unsigned long FindSchemaRow(const TovikSchema& schema, long tableColumn, const string& tableName,
                            long columnColumn, const string& columnName)
{
    SimpleVector<unsigned long> rowIDs;
    schema.GetRowIDs(rowIDs);
    for (unsigned long i = 0; i < rowIDs.count; ++i) {
        TovikValue table, column;
        if (schema.GetValue(rowIDs.items[i], tableColumn, table) &&
            table.GetString().Compare(tableName) == 0 &&
            schema.GetValue(rowIDs.items[i], columnColumn, column) &&
            column.GetString().Compare(columnName) == 0)
            return rowIDs.items[i];
    }
    return kInvalidRowID;
}

// False, with the status set, when the database cannot keep the files of
// the table (or of its index, when `index` is not empty) under names of
// their own: a table name holding a period, or names too long for the
// container.
bool CanHoldFiles(const TovikDatabase& database, const string& table, const string& index,
                  TovikStatus* status)
{
    if (database.FileAccess() && TovikTrans::CanHoldFiles(*database.FileAccess(), table, index))
        return true;
    SetStatus(status, kTEInvalidParameter,
              index.IsEmpty() ? string("Error: The database cannot hold a table named ") + table + string(".")
                              : string("Error: The database cannot hold an index named ") + index +
                                    string(" on table ") + table + string("."));
    return false;
}

// Reports a new column whose name a column of its table has already.
void ReportColumnExists(const string& name, TovikStatus* status)
{
    SetStatus(status, kTEColumnAlreadyExists, string("Error: Column ") + name + string(" already exists."));
}

// False, with the status set, for a new column's name that statements
// could not name it by: one holding a period reads as a range name and a
// column (b.c is column c of table b). Keywords never reach here: the
// parser takes none as a name.
bool ColumnNameCanBeRead(const string& name, TovikStatus* status)
{
    string before, after;
    if (!SplitAtDot(name, &before, &after))
        return true;
    SetStatus(status, kTEInvalidParameter,
              string("Error: A column cannot be named ") + name + string(": a name with a period names a table's column."));
    return false;
}

// False, with the status set, when a new table's column of that name could
// not be told from another of its columns: the row ID's, or one of
// `others` (the columns listed before it), names compared as the engine
// compares them.
bool ColumnNameIsFree(const string& name, const SimpleVector<string>& others, TovikStatus* status)
{
    bool taken = name.Compare(string(kRowIDColumnName)) == 0;
    for (unsigned long i = 0; i < others.count && !taken; ++i)
        taken = others.items[i].Compare(name) == 0;
    if (taken)
        ReportColumnExists(name, status);
    return !taken;
}

}  // namespace

bool ParseTypeName(const string& name, TovikDataType* type, TovikStatus* status)
{
    for (const TypeWord& entry : kTypeWords) {
        if (name.Compare(string(entry.word)) == 0) {
            *type = entry.type;
            return true;
        }
    }
    SetStatus(status, kTEInvalidParameter,
              string("Error: Invalid type \"") + name + string("\"."));
    return false;
}

void ExecuteCreateTable(const SQLCreateTableNode& create, TovikDatabase& database,
                        TovikStatus* status)
{
    TovikSchema* schema = SchemaOf(database, status);
    if (!schema)
        return;
    if (FindTable(database, create.tableName)) {
        SetStatus(status, kTETableAlreadyExists,
                  string("Error: Table ") + create.tableName + string(" already exists."));
        return;
    }
    if (IsKeptTableName(create.tableName)) {
        SetStatus(status, kTEInvalidParameter,
                  string("Error: The name ") + create.tableName + string(" is kept for the engine's own table."));
        return;
    }
    if (!CanHoldFiles(database, create.tableName, string(), status))
        return;
    SimpleVector<TovikDataType> types;
    SimpleVector<string> names;
    for (unsigned long i = 0; i < create.columns.count; ++i) {
        TovikDataType type = kTypeNone;
        if (!ColumnNameCanBeRead(create.columns.items[i]->columnName, status) ||
            !ColumnNameIsFree(create.columns.items[i]->columnName, names, status) ||
            !ParseTypeName(create.columns.items[i]->typeName, &type, status))
            return;
        types.push_back(type);
        names.push_back(create.columns.items[i]->columnName);
    }
    for (unsigned long i = 0; i < create.columns.count; ++i)
        AddColumnRow(*schema, create.tableName, i + 1, create.columns.items[i]->columnName,
                     types.items[i]);
    // A new table: files that a table of this name dropped earlier left
    // behind are not its own, and must not bring its rows back.
    if (TovikTrans* table = schema->LoadTable(create.tableName, true))
        database.tables.push_back(table);
}

void ExecuteAlterTable(const SQLAlterTableNode& alter, TovikDatabase& database,
                       TovikStatus* status)
{
    if (!alter.column)
        return;
    long position = -1;
    TovikTrans* table = FindStoredTable(database, alter.tableName, &position, status);
    if (!table)
        return;
    // Reloading the schema as an ordinary table would leave the database
    // without its schema.
    if (position == 0 || IsSchemaName(table->Name())) {
        SetStatus(status, kTEDynamicSQLError, string("Error: Can't alter the schema table."));
        return;
    }
    if (RefuseIfChanged(*table, alter.tableName, status))
        return;
    TovikSchema* schema = database.Schema();
    long tableColumn = -1, nameColumn = -1, idColumn = -1;
    if (!schema || FindColumnIDByName(*schema, string("TableName"), &tableColumn) < 0 ||
        FindColumnIDByName(*schema, string("ColumnName"), &nameColumn) < 0 ||
        FindColumnIDByName(*schema, string("ColumnID"), &idColumn) < 0) {
        SetStatus(status, kTEInternalSQLError,
                  string("Internal Error: Couldn't find column data in schema."));
        return;
    }
    const string& columnName = alter.column->columnName;
    const unsigned long found =
        FindSchemaRow(*schema, tableColumn, alter.tableName, nameColumn, columnName);
    switch (alter.action) {
    case kAlterAddColumn: {
        // The table's columns (the row ID's among them), and the schema row
        // they were made from.
        if (!ColumnNameCanBeRead(columnName, status))
            return;
        if (found != kInvalidRowID || FindColumnIDByName(*table, columnName) >= 0) {
            ReportColumnExists(columnName, status);
            return;
        }
        TovikDataType type = kTypeNone;
        if (!ParseTypeName(alter.column->typeName, &type, status))
            return;
        AddColumnRow(*schema, alter.tableName, table->NextUnusedColumnID(), columnName, type);
        break;
    }
    case kAlterDropColumn:
        if (found == kInvalidRowID) {
            ReportColumnNotFound(status, columnName);
            return;
        }
        if (table->QtyColumns() <= 2) {
            SetStatus(status, kTEDynamicSQLError,
                      string("Error: Can't drop the only column in a table."));
            return;
        }
        // The rows keep their values of the column; nothing reads them.
        schema->DeleteRow(found);
        break;
    default:
        SetStatus(status, kTEFeatureNotSupported);
        return;
    }
    schema->ReloadTable(&table);
    if (table)
        database.tables.items[position] = table;
    else
        database.tables.deleteIdx((unsigned long)position);
}

void ExecuteDropTable(const SQLDropTableNode& drop, TovikDatabase& database, TovikStatus* status)
{
    if (IsSchemaName(drop.tableName)) {
        SetStatus(status, kTEDynamicSQLError,
                  string("Error: Can't drop the schema table (nice try!)."));
        return;
    }
    long position = -1;
    TovikTrans* table = FindStoredTable(database, drop.tableName, &position, status);
    if (!table || RefuseIfChanged(*table, drop.tableName, status))
        return;
    TovikSchema* schema = SchemaOf(database, status);
    if (!schema)
        return;
    // A schema whose files show damage takes no change: it would go on
    // describing the table whose files the commit deletes.
    const TovikStatus schemaProblem = schema->FilesProblem();
    if (schemaProblem.State() != kTEStateSuccess) {
        if (status)
            *status = schemaProblem;
        return;
    }
    // Every row that describes the table goes, whatever letter case its
    // statement wrote the name in: tables load without regard to case, so
    // a row left behind would bring the table back at the next load. The
    // rows are found by value, never by building SQL from the name.
    SimpleVector<unsigned long> rowIDs;
    schema->GetRowIDs(rowIDs);
    for (unsigned long i = 0; i < rowIDs.count; ++i) {
        TovikValue name;
        if (schema->GetValue(rowIDs.items[i], TovikSchema::kTableNameColumn, name) &&
            name.GetString().Compare(table->Name()) == 0)
            schema->DeleteRow(rowIDs.items[i]);
    }
    database.tables.deleteIdx((unsigned long)position);
    database.dropped.push_back(table);
}

void ExecuteCreateIndex(const SQLCreateIndexNode& create, TovikDatabase& database,
                        TovikStatus* status)
{
    TovikTable* table = FindTable(database, create.tableName);
    if (!table) {
        ReportTableNotFound(status, create.tableName);
        return;
    }
    SimpleVector<string> names;
    table->GetIndexNames(names);
    for (unsigned long i = 0; i < names.count; ++i) {
        if (names.items[i].Compare(create.indexName) == 0) {
            SetStatus(status, kTEIndexAlreadyExists,
                      string("Error: Index '") + create.indexName + string(" already exists."));
            return;
        }
    }
    if (dynamic_cast<TovikTrans*>(table) && !CanHoldFiles(database, table->Name(), create.indexName, status))
        return;
    SimpleVector<unsigned long> columnIDs;
    for (unsigned long i = 0; i < create.columnNames.count; ++i) {
        const long id = FindColumnIDByName(*table, create.columnNames.items[i]);
        if (id < 0) {
            ReportColumnNotFound(status, create.columnNames.items[i]);
            return;
        }
        columnIDs.push_back((unsigned long)id);
    }
    table->AddIndex(create.indexName, columnIDs);
}

void ExecuteDropIndex(const SQLDropIndexNode& drop, TovikDatabase& database, TovikStatus* status)
{
    string tableName, indexName;
    if (!SplitAtDot(drop.specifier, &tableName, &indexName) || tableName.IsEmpty() ||
        indexName.IsEmpty()) {
        SetStatus(status, kTEDynamicSQLError,
                  string("Error: Invalid index specifier (should be TABLE.INDEX)."));
        return;
    }
    if (IsSchemaName(tableName)) {
        SetStatus(status, kTEDynamicSQLError, string("Error: Can't drop schema indexes."));
        return;
    }
    TovikTable* found = FindTable(database, tableName);
    if (!found) {
        ReportTableNotFound(status, tableName);
        return;
    }
    TovikTrans* table = dynamic_cast<TovikTrans*>(found);
    if (!table || !table->DropIndex(indexName))
        SetStatus(status, kTEIndexNotFound,
                  string("Error: Index ") + indexName + string(" not found."));
}
