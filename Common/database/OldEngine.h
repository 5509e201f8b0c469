// The older built-in database as an engine of the runtime's database
// framework: an in-memory catalogue of the tables of one open file, the
// table operations the runtime's own SQL layer calls (CREATE TABLE, ADD
// COLUMN, INSERT, table cursors), the column listings, commit, rollback and
// the engine's error. The engine takes no SQL text.
//
// A user table's rows are a stream named by the decimal text of its table
// id; its name lives in the catalog table "sys$tables", its columns in
// "sys$fields" (in collation order of their names, which is the order of
// every listing and of SELECT *). A column's position is the column id of
// its entries in a row.
#pragma once

#include <stdint.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Common/database/ConditionValues.h"
#include "Common/database/EngineDefinitions.h"
#include "Common/database/SQLParseRecords.h"
#include "Common/database/olddb/StreamCursor.h"
#include "Common/database/olddb/TableAccess.h"
#include "Universal/Handles.h"
#include "Universal/QZString.h"

class qzdbDatabase;

// Error codes of the older built-in engine.
enum : int32_t {
    kOldErrorTableExists = 2000,
    kOldErrorInternal = 2001,
    kOldErrorUnsupportedType = 2002,
    kOldErrorUnknown = 2003,
    kOldErrorWritingBlob = 2004,
    // 2005 and 2006 (TableAccess.h): primary key violation, data too long.
    // The file holds what this engine could not have written: an operation
    // that meets it fails with this, never with fewer rows or values.
    kOldErrorDamaged = 2009,
};

// The message of a number a column cannot hold (2003).
extern const char kOldNumberOutOfRange[];
// The message of a NOT NULL column left without a value (2003).
extern const char kOldNotNullViolation[];

// A row holds at most this many columns: a column id is one byte.
enum : int32_t { kOldMaxColumns = 256 };

struct dbColumnInfo {
    dbColumnInfo* next;
    int16_t position;
    string name;
    uint8_t nullAllowed;  // 1, or 0 for NOT NULL
    int16_t type;
};

// The names of the pairs of an INSERT, in order, and the column each
// matched (its position and type; -1 for none): an INSERT into the same
// table whose pairs carry the same texts matches the same columns.
struct OldInsertNames {
    std::vector<string> names;
    std::vector<tuple> columns;
    std::vector<uint8_t> nullAllowed;  // of the column each matched
    bool violation = false;  // a NOT NULL column matched no pair
    string twice;            // a column two pairs matched: none when empty
};

struct dbTableInfo {
    dbTableInfo* next;
    int32_t useCount;  // raised while an operation holds the entry
    string name;
    int32_t id;
    dbColumnInfo* columns;
    uint8_t primaryKey[kOldMaxColumns];  // column positions in key order
    int32_t keyCount;
    // The columns the last INSERT into the table named, and what they
    // matched; it goes with the column list.
    OldInsertNames* lastInsert = nullptr;
    // The type of the column of each position, 0 where there is none: what
    // a row's entries must be (see RecordEntriesSound).
    uint8_t columnTypes[kOldMaxColumns] = {};
};

struct OldCursorHandle;
struct OldJoinRows;

// The engine handle a Database keeps.
struct OldEngineHandle {
    qzdbDatabase* database;  // owned; none once closed
    dbTableInfo* tables;
    qzdbEngineError error;   // code 0 for none
    OldCursorHandle* cursors;  // open cursor handles, closed with the database
    // The table cursor the last INSERT went through, kept for the next one
    // into the same table: rows mostly come one table at a time, and opening
    // a table's cursor means finding its name among the contents records.
    dbTableInfo* insertTable = nullptr;
    qzdbCursor* insertCursor = nullptr;
    string insertStream;  // the name of its table's stream
};

// One column of a cursor: the name as asked, its position and type.
struct OldCursorColumn {
    string name;
    int16_t id;
    int16_t type;
};

// The engine's copy of one node of a column-constraint tree.
struct qzDatabaseConstraint {
    qzDatabaseConstraint* left;
    qzDatabaseConstraint* right;
    int32_t op;
    int32_t function;
    string column;
    int16_t columnId;  // -1 until resolved
    int16_t columnType;
    string value;
    ConditionOperand operand;  // the value, read once
    ~qzDatabaseConstraint()
    {
        delete left;
        delete right;
    }
};

// The engine cursor handle of a RecordSet of this engine.
struct OldCursorHandle {
    string tableName;
    dbTableInfo* table;  // use count raised; none for the table listing
    QZ::Handle blob;     // the long value last handed out
    qzdbCursor* cursor;  // none once the rows are exhausted
    int32_t columnCount;
    OldCursorColumn* columns;
    keyConstraint* key;  // the key prefix every row has, or none
    qzDatabaseConstraint* constraint;
    string rowKeyTable;
    string rowKeyCondition;

    OldEngineHandle* engine;
    OldCursorHandle* nextOpen;  // the engine's list of open handles
    bool started;               // the first row has been asked for
    bool valueLocked;           // a value's record is held until releaseValueOp
    bool exhausted;
    uint8_t* keyPrefix;         // rows before the prefix are skipped, past it none remain
    long keyPrefixLength;
    // Keys of rows this cursor's updates moved, still waiting to be placed.
    std::set<std::string> movedKeys;
    // The row the last update wrote, which the stream does not stand on
    // yet (it stays on the deleted old copy, or the row waits to be placed):
    // its key, and whether that changed. Its values are read from `row`
    // until the stream is needed, and then put on it (FollowRow).
    bool rowMoved = false;
    bool movedKeyChanged = false;
    std::string movedKey;
    // Where the walk was when the stream went to a row an update wrote:
    // the key and row id of the row the walk had reached; with
    // `walkPlaced`, the next step goes on from there.
    std::string walkKey;
    uint8_t walkId[4] = {0, 0, 0, 0};
    bool walkPlaced = false;
    // The rows of a join's inner table read once (OpenOldJoinCursor); none
    // for a cursor that reads the table as it goes.
    OldJoinRows* joinRows;
    bool resumeHere;  // the stream stands on the next record to consider
    // A copy of the current row's record, taken when the row was reached,
    // from which its values are read while the database has not changed
    // since (`rowChanges`, its change count then): no block is looked up
    // and locked for each value.
    std::string row;
    bool rowCopied = false;
    unsigned long rowChanges = 0;
    // The values the column listing hands out.
    int16_t schemaSmall;
    uint8_t schemaBoolean;
    int32_t schemaInteger;
};

// --- The engine handle and the catalogue ------------------------------------

// The engine handle an engine slot is handed.
inline OldEngineHandle* OldEngineOf(void* handle)
{
    return static_cast<OldEngineHandle*>(handle);
}

// A new file (replacing any of that name) with the three catalog tables, or
// an existing one with its catalogue read; none when it cannot be made,
// cannot be opened, another opening holds it (`error`, when given, is then
// EWOULDBLOCK; see qzdbDiskFile), or its catalog is damaged.
OldEngineHandle* OldEngineCreate(const char* path, int* error = nullptr);
OldEngineHandle* OldEngineOpen(const char* path, int* error = nullptr);
// Takes an opened database and reads its catalogue; none (the database
// destroyed) when the catalog is missing or damaged.
OldEngineHandle* OldEngineFromDatabase(qzdbDatabase* database);
// Takes a database just made (qzdbDatabase::Create) and writes and commits
// its empty catalog; none (the database destroyed) when that fails.
OldEngineHandle* OldEngineFromNewDatabase(qzdbDatabase* database);
// As OldDatabaseClose, then frees the handle.
void OldEngineDispose(OldEngineHandle* handle);

int32_t FindTableId(OldEngineHandle* handle, const string& name);
dbTableInfo* RetainTable(OldEngineHandle* handle, int32_t id);
void ReleaseTable(dbTableInfo* table);
bool RememberTable(OldEngineHandle* handle, int32_t id, const string& name);
bool RefreshTable(OldEngineHandle* handle, dbTableInfo* table);
// One column's value in value-area form (the slots of RecordEncoding.h).
struct OldValueSlot {
    union {
        int16_t smallInt;
        int32_t integer;
        float single;
        double number;
        int16_t fields[3];
        uint8_t boolean;
        uint32_t blob;
    };
    string text;  // text and binary; the bytes of a long value to be written
};
// An INSERT's or an edit's text in the column's type, stored as given or
// refused (false, with the message; every refusal is 2003):
// - smallint and integer: a whole number written in decimal, blanks around
//   it, a sign, a point and an exponent allowed ("7", " -7 ", "7.0",
//   "7e2"); a text that is no number is refused, and so are a number with
//   a fraction (not cut to its whole part) and one the column cannot hold
//   (not cut to its bits);
// - float and double: a number written so, or an infinity or NaN as the
//   runtime prints them ("inf", "nan"); a finite number the column cannot
//   hold is refused;
// - date and time: "Y-M-D" and "H:M[:S]" whose fields are digits that fit
//   16 bits (see ParseSQLDate); the calendar is not checked;
// - boolean: "true" or "false" in any case, or "1" or "0", blanks around;
// - text and binary: the bytes, the empty text included.
bool ConvertOldValue(int32_t type, const string& text, OldValueSlot& slot, string* failure);
// A value handed to the engine for a column (INSERT, an edit): no text is
// NULL, which leaves the column without an entry (`*null` true) and which a
// NOT NULL column refuses; a text, even one of no bytes, is converted as
// ConvertOldValue says.
bool ConvertOldColumnValue(int32_t type, bool nullAllowed, stringStorage* value, OldValueSlot& slot, bool* null,
                           string* failure);
// Long text and long binary: the row holds a BLOB id.
bool IsOldBlobType(int32_t type);
// Writes the text of each of the `count` slots that `chosen` picks as a new
// BLOB, its id kept in the slot; false, with the error set (2004), when one
// cannot be written, the ones written before it deleted again.
bool WriteOldBlobs(OldEngineHandle* handle, OldValueSlot* slots, long count,
                   const std::function<bool(long)>& chosen);
// Deletes the BLOBs that WriteOldBlobs wrote for the same slots.
void DeleteOldBlobs(OldEngineHandle* handle, const OldValueSlot* slots, long count,
                    const std::function<bool(long)>& chosen);

// The decimal text naming a table's stream.
string TableStreamName(int32_t id);
// A cursor on the rows of a stream the catalogue names (a table's, or a
// catalog table's); none when they cannot be reached. A stream the catalogue
// names was made with its entry, so one that is not in the file is damage,
// and is noted as such (see qzdbDatabase::noteDamage). A table's cursor
// leaves the check of its rows to the engine's row filter, which takes a row
// whose entries are not the table's columns of their types for damage.
qzdbCursor* OpenStreamRows(qzdbDatabase* database, const string& stream, const uint8_t* keyColumns, long keyCount);
qzdbCursor* OpenTableRows(qzdbDatabase* database, const dbTableInfo* table);
void SetOldError(OldEngineHandle* handle, int32_t code, const string& message);
// What the file showed unreadable since the database's readFaults() was
// `faultsBefore` becomes the engine's error: 2009 "The database file is
// damaged", or 2001 when a block could not be read from the disk. False
// when nothing was; an operation calls it where it ends, so that damage
// it met is never a success with fewer rows.
bool ReportReadFaults(OldEngineHandle* handle, unsigned long faultsBefore);

// Closes the cursor handles still open on the engine: their rows are gone.
void DetachOldCursors(OldEngineHandle* handle);
// The cursor handles on a table that is gone (its creation rolled back)
// lose their rows and their hold on its entry.
void EndOldCursorsOf(OldEngineHandle* handle, dbTableInfo* table);
// No cursor handle keeps a record held (before a rollback).
void ReleaseOldCursorValues(OldEngineHandle* handle);
// False, with the error set, once a failed rollback broke the database off:
// nothing is read or changed until the file is opened again.
bool OldEngineUsable(OldEngineHandle* handle);
// Reads the list of tables and their columns again from the file, after a
// rollback; false when the catalog cannot be read.
bool ReloadCatalogue(OldEngineHandle* handle);
// Drops the table cursor kept for the next INSERT (insertCursor).
void DropInsertCursor(OldEngineHandle* handle);
// False with the error set to 2001 unless a more telling one is set.
bool AddedOrInternalError(OldEngineHandle* handle, bool added);

// The engine slots.
void OldDatabaseClose(void* handle);
int32_t OldDatabaseErrorCode(void* handle);
stringStorage* OldDatabaseErrorText(void* handle);
void OldDatabaseCommit(void* handle);
void OldDatabaseRollback(void* handle);
void OldDatabaseCreateTable(void* handle, stringStorage* table, columnDefinition* columns, const uint8_t* keys,
                            int32_t keyCount);
void OldDatabaseAddColumn(void* handle, stringStorage* table, columnDefinition* column, int32_t nullable);
void OldDatabaseInsert(void* handle, stringStorage* table, DatabaseRecordColumn* columns);
RuntimeObject* OldDatabaseTableSchema(void* handle);
RuntimeObject* OldDatabaseFieldSchema(void* handle, stringStorage* table);
RuntimeObject* OldDatabaseSelect(void* handle, stringStorage* table, const void* wantedColumns,
                                 ZEFAcolumnConstraints* constraints);

// The engine's operation table.
extern ZIRUzaEngineDefinition gOldEngineDefinition;

// --- Cursors -----------------------------------------------------------------

// The handle OldDatabaseSelect wraps: the rows of the table that pass the
// constraints, with the wanted columns (a list whose nodes begin with the
// next node and a name; "*" for every column). None for an unknown table
// or column.
OldCursorHandle* OpenOldTableCursor(OldEngineHandle* handle, const string& table, const void* wantedColumns,
                                    const ZEFAcolumnConstraints* constraints);
// The handles of the listings: every table, and the columns of one table.
OldCursorHandle* OpenOldTableList(OldEngineHandle* handle);
OldCursorHandle* OpenOldColumnList(OldEngineHandle* handle, const string& table);

// A join's inner table read once: the rows that pass `constraints` but for
// `equality` (one of its comparisons, reached from the top through AND
// nodes only: column = text, no function), kept with a lookup by the value
// of the equality's column. SetOldJoinText then serves, through the
// returned handle, exactly the rows a cursor opened with `constraints` and
// that text would give, in its order, while the database stays unchanged;
// after a change the handle goes on as such a cursor, from its current row.
// None when the rows cannot be served that way (a column type the lookup
// does not follow, more than `budget` bytes): the caller opens a cursor for
// each text.
OldCursorHandle* OpenOldJoinCursor(OldEngineHandle* handle, const string& table, const void* wantedColumns,
                                   const ZEFAcolumnConstraints* constraints, const ZEFAcolumnConstraints* equality,
                                   long budget);
// Puts the handle before the first row that also passes the equality with
// `text`; false (the handle unchanged) once the database changed since the
// rows were read, or was closed.
bool SetOldJoinText(OldCursorHandle* cursor, const string& text);

qzDatabaseConstraint* CopyColumnConstraints(const ZEFAcolumnConstraints* tree);
bool ResolveConstraintColumns(qzDatabaseConstraint* node, const dbTableInfo* table);

// The cursor slots.
void OldCursorClose(void* cursor);
int32_t OldCursorColumnCount(void* cursor);
stringStorage* OldCursorColumnName(void* cursor, int32_t index);
void OldCursorValue(void* cursor, int32_t index, const void** data, uint8_t* type, int32_t* length);
void OldCursorReleaseValue(void* cursor);
void OldSchemaCursorValue(void* cursor, int32_t index, const void** data, uint8_t* type, int32_t* length);
uint8_t OldCursorNext(void* cursor);
void OldCursorDelete(void* cursor);
uint8_t OldCursorRowKey(void* cursor, int32_t index, const char** name, int32_t* nameLength, const char** condition,
                        int32_t* conditionLength);
void OldCursorUpdate(void* cursor, editedField* edits);
int32_t OldCursorColumnType(void* cursor, int32_t index);

// A row found again after its cursor has gone on (the rows of a sorted
// result are read to their end before one is served): by its place, the
// key of its record in the table's stream. A live row's key is its own
// (its primary key, or its row id where the table has no key columns),
// and an Update of the row gives the key it is then stored under.
// The current row's place; false without one.
bool OldCursorRowPlace(OldCursorHandle* cursor, std::string& place);
// Writes the edits (each a column of the table by name, and its text) to
// the live row at `place`, as OldCursorUpdate writes a cursor's current
// row, and puts in `place` where the row is now stored. False, with the
// engine's error set, when it is not written: a row no longer there is
// refused with 2003 "Update failed: the row is no longer in the table".
bool OldUpdateRowAt(OldEngineHandle* handle, const string& table, std::string& place,
                    const std::vector<std::pair<string, stringStorage*>>& edits);
// Deletes the live row at `place`, as OldCursorDelete deletes a cursor's
// current row. False, with the engine's error set, when it is not deleted:
// a row no longer there is refused with 2003 "Delete failed: the row is no
// longer in the table".
bool OldDeleteRowAt(OldEngineHandle* handle, const string& table, const std::string& place);

// The two cursor operation tables: table rows (and the table listing), and
// the column listing.
extern ZIRUzaCursorDefinition gOldTableCursorDefinition;
extern ZIRUzaCursorDefinition gOldSchemaCursorDefinition;
