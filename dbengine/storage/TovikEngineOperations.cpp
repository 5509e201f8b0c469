/*
 * Carries out the runtime's calls on an open database. Each call starts from an untyped pointer to
 * a handle holding the database and the status of the last statement. Statement calls refresh the
 * clock, clear that status and pass the SQL to the executor, which records the outcome there for
 * the error calls to read later. Table and field listings are SELECTs on _schema that take the
 * same path, while the index listing builds its rows by hand. Once closed, the handle stays but
 * its database is null, and the calls that need one then do nothing or return null.
 */
#include "dbengine/storage/TovikEngineOperations.h"

#include <memory>

#include "Universal/ByteStrings.h"
#include "dbengine/sql/TovikSQL.h"
#include "dbengine/storage/TovikCursorOperations.h"
#include "dbengine/storage/TovikDatabase.h"
#include "dbengine/storage/TovikPlugin.h"
#include "dbengine/storage/TovikServices.h"
#include "dbengine/storage/TovikTempTable.h"

namespace {

dbDatabase* AsHandle(void* handle)
{
    return static_cast<dbDatabase*>(handle);
}

// The open database of the handle, its clock refreshed for a statement.
TovikDatabase* ReadyDatabase(dbDatabase* handle)
{
    if (!handle || !handle->database) return nullptr;
    handle->database->UpdateClock();
    return handle->database;
}

// Runs a statement that is not a SELECT; its status replaces the last one.
void Execute(dbDatabase* handle, TovikDatabase& database, const string& sql)
{
    // Cleared first, so that an error left by an earlier statement is not read as this one's.
    handle->status = TovikStatus();
    TovikSQLExecute(sql, database, &handle->status);
}

// Hands the cursor to the runtime as a RecordSet; a cursor the runtime
// does not take is deleted.
RuntimeObject* CursorObject(dbCursor* cursor)
{
    cursor->result->GetRowIDs(cursor->rowIDs);
    RuntimeObject* object = ZIRUzaCursorFromDBCursor(cursor, &TovikCursor);
    if (!object) delete cursor;
    return object;
}

// True when the text begins with "select " in any letter case.
bool StartsWithSelect(const string& sql)
{
    // sizeof counts the closing zero, so n is 7; the bare word "select", 6 characters long, fails
    // the length test before 7 bytes are compared.
    static const char kSelect[] = "select ";
    const long n = sizeof kSelect - 1;
    return sql.Length() >= n && ustrcmpi(sql.CString(), n, kSelect, n) == 0;
}

}  // namespace

void TovikDatabaseClose(void* h)
{
    dbDatabase* handle = AsHandle(h);
    if (!handle || !handle->database) return;
    // What was not committed is kept; a commit that fails says so.
    handle->database->Commit(&handle->status);
    // The commit's result lies in the handle, not in the database, so it can still be read after
    // this delete.
    delete handle->database;
    handle->database = nullptr;
    DetachTovikCursors(handle);
}

void TovikDatabaseDirectSQLExecute(void* h, stringStorage* sql)
{
    dbDatabase* handle = AsHandle(h);
    if (TovikDatabase* database = ReadyDatabase(handle)) Execute(handle, *database, string(sql));
}

RuntimeObject* TovikDatabaseDirectSQLSelect(void* h, stringStorage* sqlText)
{
    dbDatabase* handle = AsHandle(h);
    TovikDatabase* database = ReadyDatabase(handle);
    if (!database) return nullptr;
    const string sql(sqlText);
    // Null is also the answer for a statement that ran well; only the handle's status tells that
    // from a failure.
    if (!StartsWithSelect(sql)) {
        Execute(handle, *database, sql);
        return nullptr;
    }
    // Held here so that a query without a result frees the cursor; release() then passes it to
    // CursorObject, which deletes it if the runtime refuses it.
    std::unique_ptr<dbCursor> cursor(new dbCursor);
    cursor->handle = handle;
    handle->status = TovikStatus();
    cursor->result =
        TovikSQLQuery(sql, *database, &handle->status, &cursor->tableNames, &cursor->columnNames, &cursor->columnTables);
    if (!cursor->result) return nullptr;
    return CursorObject(cursor.release());
}

// The schema cursors are queries like any other.
static RuntimeObject* RunSchemaQuery(void* handle, const string& sql)
{
    string text = sql;
    return TovikDatabaseDirectSQLSelect(handle, text.GetStringStorage());
}

RuntimeObject* TovikGetTableSchema(void* handle)
{
    // _schema has a row for each column, so without "unique" a table of three columns would be
    // listed three times.
    return RunSchemaQuery(handle, string("select unique TableName from _schema where TableName <> '_schema'"));
}

string FieldSchemaQuery(const string& table, unsigned char escape)
{
    // IsPrimary is a constant: every column is reported as not primary.
    return string("select ColumnName, TypeCode as FieldType, false as IsPrimary, NotNull, Length from _schema "
                     "where TableName = ") +
           SQLStringLiteral(table, escape);
}

RuntimeObject* TovikGetFieldSchema(void* h, stringStorage* table)
{
    dbDatabase* handle = AsHandle(h);
    // Tested before the query is built, because the escape character is read from the database.
    if (!handle || !handle->database) return nullptr;
    return RunSchemaQuery(handle, FieldSchemaQuery(string(table), handle->database->EscapeCharacter()));
}

// Runs no SQL, so the status of the last statement stays as it was, also when null is returned for
// an unknown table or one without indexes.
RuntimeObject* TovikGetIndexSchema(void* h, stringStorage* name)
{
    dbDatabase* handle = AsHandle(h);
    if (!handle || !handle->database) return nullptr;
    const TovikTable* table = FindTable(*handle->database, string(name));
    if (!table) return nullptr;
    SimpleVector<string> names;
    table->GetIndexNames(names);
    if (names.count == 0) return nullptr;
    dbCursor* cursor = new dbCursor;
    cursor->handle = handle;
    TovikTempTable* result = new TovikTempTable;
    cursor->result = result;
    result->AddColumn(string("IndexName"), kTypeString);
    for (unsigned long i = 0; i < names.count; ++i) {
        TovikRow row;
        TovikValueWithID* value = new TovikValueWithID;
        value->SetText(names.items[i], kTypeString);
        row.push_back(value);
        result->AddRow(row, true, nullptr);
    }
    return CursorObject(cursor);
}

int32_t TovikLastErrorCode(void* h)
{
    const dbDatabase* handle = AsHandle(h);
    return handle ? (int32_t)TovikErrorCode(handle->status) : 0;
}

stringStorage* TovikLastErrorString(void* h)
{
    const dbDatabase* handle = AsHandle(h);
    if (!handle) return nullptr;
    const string description = handle->status.Description();
    if (description.IsEmpty()) return nullptr;
    // State 25000, for example, gives "The database is already open elsewhere. [25000]".
    string text = description + string(" [") + string(handle->status.State()) + string("]");
    text.SetEncoding(description.GetEncoding());
    stringStorage* built = ZEFABuildString(text.CString(), (int32_t)text.Length());
    ZEFASetStringEncoding(built, text.GetEncoding());
    return built;
}

void TovikColumnTypeList(const int32_t** codes, const char** names, int32_t* count)
{
    // Codes and names pair by position (3 with Integer, 14 with Binary), so a new type must go at
    // the same place in both, and the two 8s must grow. Both are static: the caller must not free
    // them.
    static const int32_t kCodes[8] = {3, 5, 12, 8, 9, 10, 7, 14};
    static const char kNames[] = "Integer,VarChar,Boolean,Date,Time,Timestamp,Double,Binary";
    if (codes) *codes = kCodes;
    if (names) *names = kNames;
    if (count) *count = 8;
}
