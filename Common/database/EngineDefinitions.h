// The engine interface: the two operation tables through which the runtime
// drives every database engine and its cursors, the column type codes, and
// the lists handed to the operations. Engines built apart from the runtime
// (plug-ins written in C) fill and read these records, so every layout is a
// contract: plain words in a fixed order, Boolean results one byte wide.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/database/ColumnTypeCodes.h"
#include "Common/kernel/RuntimeObject.h"
#include "Universal/QZString.h"
#include "Universal/StringStorage.h"

// What a Database that is not connected (never connected, refused, or
// closed) reports for a member that needs its database, on every engine.
enum : int32_t { kNotConnectedError = 1 };
constexpr char kNotConnectedMessage[] = "The database is not connected";

// One value of a DatabaseRecord, and the row format of insertRowOp: the
// list runs from the newest column to the first. A value without a text
// record is NULL. The runtime's own SQL layer hands the empty text a
// statement writes ('') as a record of no bytes, so that an engine can keep
// it apart from NULL; the language's empty string has no record.
struct DatabaseRecordColumn {
    DatabaseRecordColumn* next;
    string name;
    string value;
    int32_t type;  // column type code
};
static_assert(sizeof(string) == sizeof(stringStorage*), "a string is its storage pointer");
static_assert(sizeof(DatabaseRecordColumn) == 16 && offsetof(DatabaseRecordColumn, name) == 4 &&
                  offsetof(DatabaseRecordColumn, value) == 8 && offsetof(DatabaseRecordColumn, type) == 12,
              "record column: next, name, value, type");

// The pending edits of a RecordSet's row, handed to updateOp: the column
// first edited most recently comes first. NULL is a null value; an empty
// text that is not NULL is a record of no bytes, as for DatabaseRecordColumn.
struct editedField {
    editedField* next;
    int32_t column;  // 0-based
    stringStorage* value;
};
static_assert(sizeof(editedField) == 12 && offsetof(editedField, column) == 4 && offsetof(editedField, value) == 8,
              "edited field: next, column, value");

// The edits handed to updateRowsOp, in the order their columns were first
// edited: where each value goes ("table!column") and the condition that
// selects its row, as the cursor's rowKeyOp gave them.
struct keyedEdit {
    keyedEdit* next;
    const char* name;
    int32_t nameLength;
    const char* condition;
    int32_t conditionLength;
    stringStorage* value;
};
static_assert(sizeof(keyedEdit) == 24 && offsetof(keyedEdit, name) == 4 && offsetof(keyedEdit, nameLength) == 8 &&
                  offsetof(keyedEdit, condition) == 12 && offsetof(keyedEdit, conditionLength) == 16 &&
                  offsetof(keyedEdit, value) == 20,
              "keyed edit: next, name, length, condition, length, value");

// Records of the runtime's own SQL layer that some operations receive.
struct columnDefinition;
struct ZEFAcolumnConstraints;

// The operations of a database engine, one word each. A null slot means
// the engine does not offer the operation; the runtime tests every slot
// before calling it. The engine owns the table (static data in practice).
struct ZIRUzaEngineDefinition {
    int32_t tableVersion;
    int32_t hostMark;  // its lowest byte is written at registration
    void (*closeOp)(void* db);
    RuntimeObject* (*tableListOp)(void* db);
    RuntimeObject* (*columnListOp)(void* db, stringStorage* table);
    RuntimeObject* (*sqlSelectOp)(void* db, stringStorage* sql);
    void (*sqlExecuteOp)(void* db, stringStorage* sql);
    void (*createTableOp)(void* db, stringStorage* table, columnDefinition* first, const uint8_t* keys,
                          int32_t keyCount);
    void (*insertRowOp)(void* db, stringStorage* table, DatabaseRecordColumn* first);
    // The wanted columns: a list whose nodes begin with the next node and a
    // column name (stringStorage*); "*" stands for every column.
    RuntimeObject* (*tableCursorOp)(void* db, stringStorage* table, const void* wantedColumns,
                                    ZEFAcolumnConstraints* constraints);
    void (*updateRowsOp)(void* db, keyedEdit* first);
    void (*addColumnOp)(void* db, stringStorage* table, columnDefinition* column, int32_t nullable);
    RuntimeObject* (*indexListOp)(void* db, stringStorage* table);
    int32_t (*errorCodeOp)(void* db);
    stringStorage* (*errorTextOp)(void* db);  // one reference for the caller
    void (*commitOp)(void* db);
    void (*rollbackOp)(void* db);
    stringStorage* (*propertyOp)(void* db, stringStorage* name);  // one reference for the caller
    void (*typeListOp)(const int32_t** codes, const char** names, int32_t* count);
};
static_assert(sizeof(ZIRUzaEngineDefinition) == 76, "an engine table is 19 words");
static_assert(offsetof(ZIRUzaEngineDefinition, closeOp) == 8 && offsetof(ZIRUzaEngineDefinition, tableListOp) == 12 &&
                  offsetof(ZIRUzaEngineDefinition, columnListOp) == 16 &&
                  offsetof(ZIRUzaEngineDefinition, sqlSelectOp) == 20 &&
                  offsetof(ZIRUzaEngineDefinition, sqlExecuteOp) == 24 &&
                  offsetof(ZIRUzaEngineDefinition, createTableOp) == 28 &&
                  offsetof(ZIRUzaEngineDefinition, insertRowOp) == 32 &&
                  offsetof(ZIRUzaEngineDefinition, tableCursorOp) == 36 &&
                  offsetof(ZIRUzaEngineDefinition, updateRowsOp) == 40 &&
                  offsetof(ZIRUzaEngineDefinition, addColumnOp) == 44 &&
                  offsetof(ZIRUzaEngineDefinition, indexListOp) == 48 &&
                  offsetof(ZIRUzaEngineDefinition, errorCodeOp) == 52 &&
                  offsetof(ZIRUzaEngineDefinition, errorTextOp) == 56 &&
                  offsetof(ZIRUzaEngineDefinition, commitOp) == 60 &&
                  offsetof(ZIRUzaEngineDefinition, rollbackOp) == 64 &&
                  offsetof(ZIRUzaEngineDefinition, propertyOp) == 68 &&
                  offsetof(ZIRUzaEngineDefinition, typeListOp) == 72,
              "engine table slot offsets");

// The operations of one kind of cursor; "the row" is the cursor's current
// row and column indexes count from 0.
struct ZIRUzaCursorDefinition {
    int32_t tableVersion;
    int32_t hostMark;  // written at registration
    void (*closeOp)(void* cursor);
    int32_t (*columnCountOp)(void* cursor);  // every cursor table fills it
    stringStorage* (*columnNameOp)(void* cursor, int32_t column);  // one reference for the caller
    int32_t (*rowCountOp)(void* cursor);
    // The value in the form its type code gives; the data stays the engine's.
    void (*valueOp)(void* cursor, int32_t column, const void** data, uint8_t* type, int32_t* length);
    void (*releaseValueOp)(void* cursor);
    uint8_t (*nextOp)(void* cursor);  // false: no further row
    void (*deleteOp)(void* cursor);
    void* reservedOp;
    // True with where the column's value of the row is stored ("table!column")
    // and a condition that selects exactly that row; the texts stay the
    // engine's until its next operation on the cursor.
    uint8_t (*rowKeyOp)(void* cursor, int32_t column, const char** name, int32_t* nameLength,
                        const char** condition, int32_t* conditionLength);
    void (*updateOp)(void* cursor, editedField* first);
    void (*editOp)(void* cursor);
    uint8_t (*previousOp)(void* cursor);  // the answers of these three are ignored
    uint8_t (*firstOp)(void* cursor);
    uint8_t (*lastOp)(void* cursor);
    int32_t (*columnTypeOp)(void* cursor, int32_t column);
};
static_assert(sizeof(ZIRUzaCursorDefinition) == 72, "a cursor table is 18 words");
static_assert(offsetof(ZIRUzaCursorDefinition, closeOp) == 8 &&
                  offsetof(ZIRUzaCursorDefinition, columnCountOp) == 12 &&
                  offsetof(ZIRUzaCursorDefinition, columnNameOp) == 16 &&
                  offsetof(ZIRUzaCursorDefinition, rowCountOp) == 20 &&
                  offsetof(ZIRUzaCursorDefinition, valueOp) == 24 &&
                  offsetof(ZIRUzaCursorDefinition, releaseValueOp) == 28 &&
                  offsetof(ZIRUzaCursorDefinition, nextOp) == 32 &&
                  offsetof(ZIRUzaCursorDefinition, deleteOp) == 36 &&
                  offsetof(ZIRUzaCursorDefinition, reservedOp) == 40 &&
                  offsetof(ZIRUzaCursorDefinition, rowKeyOp) == 44 &&
                  offsetof(ZIRUzaCursorDefinition, updateOp) == 48 &&
                  offsetof(ZIRUzaCursorDefinition, editOp) == 52 &&
                  offsetof(ZIRUzaCursorDefinition, previousOp) == 56 &&
                  offsetof(ZIRUzaCursorDefinition, firstOp) == 60 &&
                  offsetof(ZIRUzaCursorDefinition, lastOp) == 64 &&
                  offsetof(ZIRUzaCursorDefinition, columnTypeOp) == 68,
              "cursor table slot offsets");
