// The engine's handle and the operations of its engine table: closing,
// running SQL, the table, field and index schema cursors, the last error
// and the list of column types. All SQL goes to the engine's own executor;
// query results become cursors handed to the runtime as RecordSets.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Universal/QZString.h"
#include "Universal/StringStorage.h"
#include "dbengine/storage/TovikStatus.h"

class TovikDatabase;
struct RuntimeObject;

// What the runtime keeps in a Database of this engine and hands to every
// operation. A ZEFADatabase object's instance data begins with one; the
// runtime clears it, so the status there starts with no state at all,
// which the error operations read as success.
struct dbDatabase {
    TovikDatabase* database;  // owned; null before connecting and after closing
    TovikStatus status;       // the result of the last statement
};
static_assert(sizeof(TovikStatus) == 8, "a status is its state and its message");
static_assert(sizeof(dbDatabase) == 12 && offsetof(dbDatabase, status) == 4,
              "the handle: database, status state, status message");

void TovikDatabaseClose(void* handle);
void TovikDatabaseDirectSQLExecute(void* handle, stringStorage* sql);
RuntimeObject* TovikDatabaseDirectSQLSelect(void* handle, stringStorage* sql);
RuntimeObject* TovikGetTableSchema(void* handle);
RuntimeObject* TovikGetFieldSchema(void* handle, stringStorage* table);
RuntimeObject* TovikGetIndexSchema(void* handle, stringStorage* table);
int32_t TovikLastErrorCode(void* handle);
// One reference for the caller; nil when the status has no description.
stringStorage* TovikLastErrorString(void* handle);
void TovikColumnTypeList(const int32_t** codes, const char** names, int32_t* count);

// The SELECT that lists a table's columns: name, type code, primary flag,
// not-null flag and length, for the rows of the schema whose table name
// equals `table` (written as a string literal with the database's escape
// character).
string FieldSchemaQuery(const string& table, unsigned char escape);
