// Entry points through which engines register their operation tables, wrap
// their handles in the runtime's Database and RecordSet objects and report
// errors, and the opening of a database by engine type name.
#pragma once

#include <stdint.h>

#include "Common/database/DatabaseObject.h"
#include "Universal/QZString.h"

// The Database (one reference) that the engine of that type name opens
// from the connection data, marked connected; null for an unknown name or
// when the engine opens nothing. "ziruza" names the older built-in engine,
// any other name a plug-in's data source.
RuntimeObject* connectDatabase(const string& typeName, const void* data, int32_t length);
// True when the object is a Database (or of a subclass).
bool IsDatabaseObject(RuntimeObject* object);
// True when the object is a RecordSet (or a DatabaseCursor).
bool IsCursorObject(RuntimeObject* object);
// The runtime's error for a change it will not make or build: a name the
// statement cannot carry, a row or column it cannot locate.
enum : int32_t { kRefusedStatement = 201 };
// The runtime's error for a change of no row: a deletion past the last
// row, which it refuses itself (an engine's delete operation is never
// called there, as engines written for this runtime may rely on), and a
// change its own cursors find no row for.
enum : int32_t { kNoCurrentRow = 2003 };
// Refuses a change ("Update", "Delete") of no row on the Database (when
// there is one): kNoCurrentRow, "CHANGE failed: there is no current row",
// the older engine's words for the same.
void RefuseChangeWithoutRow(DatabaseObject* database, const char* change);

extern "C" {
// Stamp the table with the loading plug-in's marker (always 0 here) and
// return it; the runtime keeps no list of engines.
ZIRUzaEngineDefinition* PluginRegisterDBEngine(ZIRUzaEngineDefinition* engine);
ZIRUzaCursorDefinition* PluginRegisterDBCursor(ZIRUzaCursorDefinition* cursor);
// A connected Database (one reference) over the handle, recorded for
// closing at shutdown; null for a null handle.
RuntimeObject* ZIRUzaDatabaseFromDBDatabase(void* handle, ZIRUzaEngineDefinition* engine);
// A RecordSet (one reference) over the cursor, moved to its first row and
// recorded for closing at shutdown; null for a null handle.
RuntimeObject* ZIRUzaCursorFromDBCursor(void* handle, ZIRUzaCursorDefinition* cursor);
// The Database's own error, which hides the engine's until set back to 0.
void ZEFADatabaseSetError(DatabaseObject* database, int32_t code, const char* message);
// The database the image's 'DBAS' resource of that id describes, or null.
RuntimeObject* RuntimeGetDatabaseFromResource(int32_t id);
}
