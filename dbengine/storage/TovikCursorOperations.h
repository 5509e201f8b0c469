// The engine's cursor: what a RecordSet of this engine holds. It walks the
// rows of a query's in-memory result, hands each value to the runtime in
// the value form of its column type, and writes edits and deletions back to
// the stored tables as UPDATE and DELETE statements keyed by each source
// row's "_rowid". The result never changes after the cursor is made: the
// cursor keeps showing the values it was built with.
#pragma once

#include <stdint.h>

#include "Common/database/EngineDefinitions.h"
#include "Universal/QZString.h"
#include "Universal/SimpleVector.h"

class TovikTempTable;
struct dbDatabase;

struct dbCursor {
    dbCursor();
    ~dbCursor();
    dbCursor(const dbCursor&) = delete;
    dbCursor& operator=(const dbCursor&) = delete;

    TovikTempTable* result;  // owned; null only while the cursor is made
    int32_t position;        // index into rowIDs; -1 before the first row
    SimpleVector<unsigned long> rowIDs;
    // The database whose status receives what updates and deletions report;
    // not owned, and cleared when that database closes.
    dbDatabase* handle;
    SimpleVector<string> tableNames;    // the FROM tables' stored names, in FROM order
    SimpleVector<string> columnNames;   // per result column: its stored column, or empty
    SimpleVector<long> columnTables;    // per result column: index into tableNames, or -1

    // Every live cursor, so that closing a database can let go of it.
    dbCursor* newer;
    dbCursor* older;
};

// Clears the handle of every live cursor of that database: the handle may
// be freed with its Database object while RecordSets remain.
void DetachTovikCursors(const dbDatabase* handle);

// Every statement a cursor sends for an update or a deletion passes here
// first when a test sets it.
extern void (*gTovikCursorStatementSeam)(const string& sql);

// The cursor operations of the table TovikCursor.
void TovikCursorClose(void* cursor);
int32_t TovikCursorColumnCount(void* cursor);
stringStorage* TovikCursorColumnName(void* cursor, int32_t column);
int32_t TovikCursorRowCount(void* cursor);
int32_t TovikCursorColumnType(void* cursor, int32_t column);
// Value forms: Integer a 32-bit integer; String (handed out as type 18) the
// address of a place holding a runtime string; Double a double; Date, Time
// and Timestamp big-endian 16-bit fields; Boolean one byte; Binary the
// bytes. Each kind of value has one place shared by every cursor, valid
// until the next value of that kind is fetched.
void TovikCursorColumnValue(void* cursor, int32_t column, const void** data, uint8_t* type, int32_t* length);
uint8_t TovikCursorNext(void* cursor);
uint8_t TovikCursorPrevious(void* cursor);
uint8_t TovikCursorFirst(void* cursor);
uint8_t TovikCursorLast(void* cursor);
// One UPDATE per source table the edits touch, in the order the edit list
// first names them. A cursor past its last row, or one of whose source rows
// a statement has deleted since, changes nothing and sets the status to
// 24000 ("Error: There is no current row to update.", "Error: The row to
// update is no longer in table t."); so does one whose row is no one row
// of the tables (a group's, a DISTINCT row standing for several, a row of
// computed values only) or whose edits name a computed column ("Error:
// Cannot locate the row or column to update.").
void TovikCursorUpdate(void* cursor, editedField* edits);
// Deletes the row's source row in every FROM table; refused as an update
// is ("... to delete ...", "Error: Cannot locate the row to delete.") when
// there is no such row.
void TovikCursorDelete(void* cursor);

// The text with `e` inserted before every `c`; the text itself when no `c`
// occurs.
string DoubleCharInText(const string& text, unsigned char c, unsigned char e);
// The text as an SQL string literal: quotes doubled and, when there is an
// escape character (not 0), the escape character doubled too.
string SQLStringLiteral(const string& text, unsigned char escape);
// The literal for an edited value: exactly one NUL byte (and nil) is the
// empty literal.
string SQLValueText(const editedField& edit, unsigned char escape);
