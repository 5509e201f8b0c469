// Runs statements through the runtime's own SQL layer over a small file of
// the older built-in database, as an application hands them to SQLExecute
// and SQLSelect: the tokenizer, the parsers of every statement and of WHERE,
// name resolution, the row tests the layer decides itself, joins, ordering
// and aggregates, and the engine's operations behind them. A RecordSet a
// SELECT gives is read to its end, moved on past it, started over and
// edited. Nothing may crash, loop or put up the failed-assertion alert, and
// no statement may leave a table that then reads as damaged: the file was
// sound, and only statements change it.
//
// Input: statements, one per line (at most 16, of at most 512 bytes each),
// run on the same database in turn; a line beginning with SELECT (blanks
// before it allowed, in any case) goes to SQLSelect, any other to
// SQLExecute. Every input starts from the same file: tables t and u with a
// few rows of every type, NULLs among them (see kSetUp).
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "Common/database/DatabaseMembers.h"
#include "Common/database/DatabaseShutdownContext.h"
#include "Common/database/EngineInterface.h"
#include "Common/database/OldEngine.h"
#include "Common/database/RecordSetMembers.h"
#include "Common/database/RuntimeSQLCursors.h"
#include "Common/database/olddb/OldDatabase.h"
#include "tests/fuzz/MemoryDatabaseFile.h"
#include "Universal/FailedAssertion.h"

namespace {

void AbortOnAlert(short, const char*, long, const char*, const char*)
{
    abort();
}

[[noreturn]] void Finding(const char* what, const string& detail)
{
    fprintf(stderr, "old SQL: %s: %s\n", what, detail.CString());
    abort();
}

const char* const kSetUp[] = {
    "CREATE TABLE t (id integer NOT NULL, a integer, s varchar(20), d date, tm time, b boolean, f double, "
    "n smallint, memo long varchar, PRIMARY KEY (id))",
    "CREATE TABLE u (tid integer, c integer, w varchar)",
    "INSERT INTO t (id, a, s, d, tm, b, f, n, memo) VALUES (1, 7, 'pear', '2004-03-01', '12:30', true, 1.5, 3, "
    "'long one')",
    "INSERT INTO t (id, a, s, d, b, f) VALUES (2, NULL, 'apple', '1999-12-31', false, -0.25)",
    "INSERT INTO t (id, a, s, tm, n) VALUES (3, -1, '10', '00:00:01', -7)",
    "INSERT INTO t (id, a, s, f) VALUES (4, 10, '', '1e300')",
    "INSERT INTO t (id, s, b, memo) VALUES (5, 'Zed', 1, '')",
    "INSERT INTO t (id, a) VALUES (6, 0)",
    "INSERT INTO u (tid, c, w) VALUES (1, 7, 'x')",
    "INSERT INTO u (tid, c, w) VALUES (3, 10, '05')",
    "INSERT INTO u (tid, c, w) VALUES (9, NULL, 'pear')",
    "INSERT INTO u (tid, c) VALUES (NULL, 0)",
    "COMMIT",
};

// The file every input starts from, written once.
uint8_t gFileBytes[kMemoryStoreBytes];
uint8_t gJournalBytes[kMemoryStoreBytes];
uint8_t gSetUpBytes[kMemoryStoreBytes];
size_t gSetUpSize = 0;

enum : int32_t { kDamaged = 2009 };

void Execute(DatabaseObject* database, const char* text)
{
    string statement(text);
    databaseSQLExecute(database, statement.GetStringStorage());
}

int32_t ErrorCode(DatabaseObject* database)
{
    return databaseErrorCodeGetter(database, 0);
}

// Reads the RecordSet's rows (a bounded number), then moves on past its
// end, starts it over and edits its first row.
void ReadAndMove(DatabaseCursorObject* rows, const string& edit)
{
    for (int row = 0; row < 200 && !cursorEOFGetter(rows, 0); ++row) {
        for (int32_t i = 0; i < cursorFieldCount(rows, 0); ++i) {
            volatile long length = CursorValueText(rows, i).Length();
            (void)length;
            CursorColumnName(rows, i);
        }
        cursorMoveNext(rows);
    }
    cursorMoveNext(rows);
    CursorMovePrev(rows);
    CursorMoveFirst(rows);
    if (cursorFieldCount(rows, 0) > 0) {
        cursorEdit(rows);
        RuntimeObject* field = cursorGetFieldByIndex(rows, 1);
        cursorFieldStringValueSetter(reinterpret_cast<DatabaseFieldObject*>(field), 0, edit.GetStringStorage());
        if (field) RuntimeUnlockObject(field);
        cursorUpdate(rows);
    }
    CursorMoveLast(rows);
}

bool IsSelect(const char* line, size_t length)
{
    size_t at = 0;
    while (at < length && (line[at] == ' ' || line[at] == '\t')) ++at;
    return length - at >= 6 && strncasecmp(line + at, "select", 6) == 0;
}

// Every table the file lists reads whole without damage.
void CheckTablesRead(DatabaseObject* database)
{
    RuntimeObject* listing = databaseTableSchema(database);
    if (!listing) return;
    DatabaseCursorObject* tables = reinterpret_cast<DatabaseCursorObject*>(listing);
    for (int t = 0; t < 16 && !cursorEOFGetter(tables, 0); ++t, cursorMoveNext(tables)) {
        const string select = string("SELECT * FROM [") + CursorValueText(tables, 0) + string("]");
        RuntimeObject* rows = databaseSQLSelect(database, select.GetStringStorage());
        if (rows) {
            DatabaseCursorObject* cursor = reinterpret_cast<DatabaseCursorObject*>(rows);
            for (int row = 0; row < 1000 && !cursorEOFGetter(cursor, 0); ++row) cursorMoveNext(cursor);
            RuntimeUnlockObject(rows);
        }
        if (ErrorCode(database) == kDamaged) Finding("a statement left a table that reads as damaged", select);
    }
    RuntimeUnlockObject(listing);
}

// A Database over the file in the stores; none when it cannot be opened.
DatabaseObject* OpenDatabase(MemoryStore* store, MemoryStore* journal, OldEngineHandle** handle, bool make)
{
    qzdbDatabase* file = new qzdbDatabase;
    MemoryDatabaseFile* disk = new MemoryDatabaseFile(store, journal);
    if (make ? !file->Create(disk) : !file->Open(disk)) {
        delete file;
        return nullptr;
    }
    *handle = make ? OldEngineFromNewDatabase(file) : OldEngineFromDatabase(file);
    if (!*handle) return nullptr;
    RuntimeObject* object = ZIRUzaDatabaseFromDBDatabase(*handle, &gOldEngineDefinition);
    if (!object) OldEngineDispose(*handle);
    return reinterpret_cast<DatabaseObject*>(object);
}

void CloseDatabase(DatabaseObject* database, OldEngineHandle* handle)
{
    databaseClose(database);
    RuntimeUnlockObject(&database->header);
    OldEngineDispose(handle);
    delete getDBShutdownContext();
}

void WriteSetUp()
{
    MemoryStore store(gFileBytes), journal(gJournalBytes);
    OldEngineHandle* handle = nullptr;
    DatabaseObject* database = OpenDatabase(&store, &journal, &handle, true);
    if (!database) Finding("the file could not be made", string());
    for (const char* statement : kSetUp) {
        Execute(database, statement);
        if (ErrorCode(database) != 0) Finding("a statement of the file failed", string(statement));
    }
    CloseDatabase(database, handle);
    memcpy(gSetUpBytes, store.bytes, store.size);
    gSetUpSize = store.size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gFailedAssertionSeam = AbortOnAlert;
    if (gSetUpSize == 0) WriteSetUp();
    MemoryStore store(gFileBytes), journal(gJournalBytes);
    store.Resize(gSetUpSize);
    memcpy(store.bytes, gSetUpBytes, gSetUpSize);
    OldEngineHandle* handle = nullptr;
    DatabaseObject* database = OpenDatabase(&store, &journal, &handle, false);
    if (!database) Finding("the file could not be opened again", string());

    const char* text = reinterpret_cast<const char*>(data);
    size_t at = 0;
    for (int count = 0; count < 16 && at < size; ++count) {
        const char* end = static_cast<const char*>(memchr(text + at, '\n', size - at));
        const size_t length = (end ? (size_t)(end - text) : size) - at;
        string line;
        line.ConstructFromBuffer(text + at, (long)(length < 512 ? length : 512));
        at += length + 1;
        if (IsSelect(line.CString(), (size_t)line.Length())) {
            RuntimeObject* rows = databaseSQLSelect(database, line.GetStringStorage());
            if (rows) {
                // The edit's text: the line's last bytes, whatever they are.
                ReadAndMove(reinterpret_cast<DatabaseCursorObject*>(rows), right(line, 3));
                RuntimeUnlockObject(rows);
            }
        } else {
            databaseSQLExecute(database, line.GetStringStorage());
        }
        if (ErrorCode(database) == kDamaged) Finding("a statement met damage in a sound file", line);
    }
    CheckTablesRead(database);
    CloseDatabase(database, handle);
    return 0;
}
