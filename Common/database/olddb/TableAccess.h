// The table-level functions that the engine's operations call: table
// cursors, column values of the current row, reading the rows with a given
// key, adding a row and changing the current one.
#pragma once

#include <stdint.h>

#include "Common/database/olddb/RecordEncoding.h"
#include "Universal/QZString.h"

class qzdbDatabase;
class qzdbCursor;
struct keyConstraint;

// The error an engine keeps for its caller: a code (0 for none) and its
// message. Adding a row sets 2005 and 2006 here.
struct qzdbEngineError {
    long code;
    string message;
};

enum : long {
    kOldErrorPrimaryKeyViolation = 2005,
    kOldErrorDataTooLong = 2006,
};

// A cursor on the table stream `name`; nil when there is no such stream.
qzdbCursor* getTableCursor(qzdbDatabase* database, const string& name, keyConstraint* constraint,
                           const uint8_t* keyColumns, long keyCount);
// On to the next live row that passes the cursor's key constraint.
bool tableCursorNextRow(qzdbCursor* cursor);
// The value of column `columnId` in the current row as FindRecordColumn
// gives it (type 0: no row, or no entry). The row stays locked until
// releaseTableCursorColumnValue.
void tableCursorColumnValue(qzdbCursor* cursor, int columnId, const void** value, int* type, long* length);
void releaseTableCursorColumnValue(qzdbCursor* cursor);

// Called for each row read by key, with the value area filled.
typedef void (*qzdbRowCallback)(void* valueArea, const tuple* tuples, long count);
// Hands every live row of the table whose key (under `keyColumns`, which
// begins the table's own key column list) equals `key` to the callback, in
// stream order. Smallint and integer slots take a
// smallint or an integer (else 0), text and binary slots the bytes as a new
// string (else the empty string); other slots are left alone. False when
// the table is not there or its stream cannot be read.
bool iterateTableRecordsByKey(qzdbDatabase* database, const string& name, const uint8_t* key,
                              long keyLength, void* valueArea, const tuple* tuples, long count,
                              qzdbRowCallback callback, const uint8_t* keyColumns, long keyCount);
// Gives the row record (built by BuildDatabaseRecord) its state and a new
// row id and inserts it at its key. With `unique`, a live row with the same
// key refuses it (2005); a record longer than a block, or a key longer than
// kMaxRecordKeyLength, is refused (2006).
// False as well when the table is not there or the change cannot be stored.
bool lowAddTableRecord(qzdbEngineError* error, qzdbDatabase* database, const string& name,
                       uint8_t* record, long length, const uint8_t* keyColumns, long keyCount,
                       bool unique);
// The same through a table cursor the caller keeps from one row to the
// next, with the key column list it was opened with; the cursor must stand
// at the stream's root (new, or reset since it was last used).
bool addTableRecordAtRoot(qzdbEngineError* error, qzdbCursor* cursor, uint8_t* record, long length,
                          const uint8_t* keyColumns, long keyCount, bool unique);
// Replaces the cursor's current live row by `record` (with a new row id,
// or in a table without key columns with the row's own, which is its key):
// at once when `key` is the row's key (the cursor stays on the old row, the
// new one lies before it), otherwise when the cursor is destroyed or the
// transaction commits. A record longer than a block, or a key longer than
// kMaxRecordKeyLength, is refused before anything changes.
bool updateTableCursorRecord(qzdbCursor* cursor, uint8_t* record, long length, const uint8_t* key,
                             long keyLength);
