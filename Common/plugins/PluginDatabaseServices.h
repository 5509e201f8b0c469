// The services through which an engine plug-in binds its engine to Database
// objects and reads a Database's connection settings. A null object is
// refused: getters give null, the others do nothing.
#pragma once

#include <stdint.h>

#include "Common/database/DatabaseObject.h"

extern "C" {
// The text with one more reference for the plug-in, or null when empty.
stringStorage* ZEFAGetDBHost(DatabaseObject* database);
stringStorage* ZEFAGetDBDatabaseName(DatabaseObject* database);
stringStorage* ZEFAGetDBPassword(DatabaseObject* database);
stringStorage* ZEFAGetDBUserName(DatabaseObject* database);
void* ZEFAGetDBFromZIRUzaDatabase(DatabaseObject* database);
void* ZEFAGetCursorFromZIRUzaCursor(DatabaseCursorObject* cursor);
// Binds the Database to the engine: handle, table, connected, and recorded
// (once) for closing at shutdown. No reference is taken.
void ZEFAConstructDBDatabase(DatabaseObject* database, void* handle, ZIRUzaEngineDefinition* engine);
// Only the low byte of the flag counts.
void ZEFASetDBIsConnected(DatabaseObject* database, int32_t flag);
}
