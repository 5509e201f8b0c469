// The instance records of Database, RecordSet and DatabaseField as the
// runtime, compiled code and engine plug-ins all see them: the layouts are a
// contract.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/database/EngineDefinitions.h"
#include "Common/kernel/RuntimeObject.h"
#include "Universal/StringStorage.h"

// A Database object; engine plug-ins know it as ZIRUzaDatabaseStruct.
// Subclasses of engines append their own data after it.
struct DatabaseObject {
    RuntimeObject header;
    void* dbDatabase;  // the engine's handle; stays after Close
    ZIRUzaEngineDefinition* engine;
    stringStorage* engineTypeName;  // for connecting on first use
    uint8_t* connectionData;
    int32_t connectionDataLength;  // 0: cannot connect on first use
    int32_t errorCode;             // the Database's own error
    stringStorage* errorMessage;
    stringStorage* databaseName;
    stringStorage* host;
    stringStorage* password;
    stringStorage* userName;
    uint8_t connected;  // non-zero while the engine handle may be used
};
static_assert(offsetof(DatabaseObject, dbDatabase) == 24 && offsetof(DatabaseObject, engine) == 28 &&
                  offsetof(DatabaseObject, engineTypeName) == 32 && offsetof(DatabaseObject, connectionData) == 36 &&
                  offsetof(DatabaseObject, connectionDataLength) == 40 && offsetof(DatabaseObject, errorCode) == 44 &&
                  offsetof(DatabaseObject, errorMessage) == 48 && offsetof(DatabaseObject, databaseName) == 52 &&
                  offsetof(DatabaseObject, host) == 56 && offsetof(DatabaseObject, password) == 60 &&
                  offsetof(DatabaseObject, userName) == 64 && offsetof(DatabaseObject, connected) == 68,
              "Database field offsets");
static_assert(sizeof(DatabaseObject) == 72, "a Database instance is 72 bytes");

// A RecordSet (and DatabaseCursor) object over one engine cursor.
struct DatabaseCursorObject {
    RuntimeObject header;
    void* dbCursor;  // the engine's cursor; null once closed
    int32_t rowCounter;  // MoveNext calls so far, the first one included
    DatabaseObject* owningDatabase;  // counted; set by Database.SQLSelect
    ZIRUzaCursorDefinition* cursorTable;
    uint8_t eof;
    uint8_t bof;      // the cursor had no row when it was made
    uint8_t editing;  // between Edit and Update
    editedField* edits;  // each holds one reference to its value
    stringStorage* sqlText;  // the statement that made the cursor, counted
};
static_assert(offsetof(DatabaseCursorObject, dbCursor) == 24 && offsetof(DatabaseCursorObject, rowCounter) == 28 &&
                  offsetof(DatabaseCursorObject, owningDatabase) == 32 &&
                  offsetof(DatabaseCursorObject, cursorTable) == 36 && offsetof(DatabaseCursorObject, eof) == 40 &&
                  offsetof(DatabaseCursorObject, bof) == 41 && offsetof(DatabaseCursorObject, editing) == 42 &&
                  offsetof(DatabaseCursorObject, edits) == 44 && offsetof(DatabaseCursorObject, sqlText) == 48,
              "RecordSet field offsets");
static_assert(sizeof(DatabaseCursorObject) == 52, "a RecordSet instance is 52 bytes");

// A DatabaseField (and DatabaseCursorField): one column of whatever row its
// RecordSet is on.
struct DatabaseFieldObject {
    RuntimeObject header;
    DatabaseCursorObject* cursor;  // counted
    int32_t column;                // 0-based
};
static_assert(offsetof(DatabaseFieldObject, cursor) == 24 && offsetof(DatabaseFieldObject, column) == 28 &&
                  sizeof(DatabaseFieldObject) == 32,
              "DatabaseField layout");

// A DatabaseRecord: the head of its column list, newest column first.
struct DatabaseRecordObject {
    RuntimeObject header;
    DatabaseRecordColumn* columns;  // owned
};
static_assert(offsetof(DatabaseRecordObject, columns) == 24 && sizeof(DatabaseRecordObject) == 28,
              "DatabaseRecord layout");
