// The instance records of Database and RecordSet, and the operation table of
// a database engine, as the runtime, compiled code and engine plug-ins all
// see them: the layouts are a contract.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/StringStorage.h"

// The operations of a database engine, one word each; an empty slot means
// the engine does not offer the operation. The engine owns the table.
struct ZIRUzaEngineDefinition {
    int32_t tableVersion;
    int32_t hostMark;
    void (*closeOp)(void* dbDatabase);
    void* tableListOp;
    void* columnListOp;
    void* sqlSelectOp;
    void* sqlExecuteOp;
    void* createTableOp;
    void* insertRowOp;
    void* tableCursorOp;
    void* updateRowsOp;
    void* addColumnOp;
    void* indexListOp;
    void* errorCodeOp;
    void* errorTextOp;
    void* commitOp;
    void* rollbackOp;
    void* propertyOp;
    void* typeListOp;
};
static_assert(sizeof(ZIRUzaEngineDefinition) == 76, "an engine table is 19 words");
static_assert(offsetof(ZIRUzaEngineDefinition, closeOp) == 8 && offsetof(ZIRUzaEngineDefinition, sqlSelectOp) == 20 &&
                  offsetof(ZIRUzaEngineDefinition, errorCodeOp) == 52 &&
                  offsetof(ZIRUzaEngineDefinition, propertyOp) == 68 &&
                  offsetof(ZIRUzaEngineDefinition, typeListOp) == 72,
              "engine table slot offsets");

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

// A RecordSet object: the engine cursor is its first field.
struct DatabaseCursorObject {
    RuntimeObject header;
    void* dbCursor;  // the engine's cursor; null once closed
};
static_assert(offsetof(DatabaseCursorObject, dbCursor) == 24, "the engine cursor follows the object header");
