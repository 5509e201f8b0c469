// The members of the language class Database, as compiled code binds them by
// entry name, and the services the rest of the framework uses. No member
// raises: a missing engine operation gives the member's empty value, and
// errors reach the application through Error, ErrorCode and ErrorMessage.
#pragma once

#include <stdint.h>

#include "Common/database/DatabaseObject.h"

// Connects the Database now unless it is connected: through its engine type
// name and connection data, taking over the handle and table of the
// Database that connectDatabase makes. False when it cannot.
bool demandConnectDatabase(DatabaseObject* database);
// The Database's engine table when it is connected, else null.
ZIRUzaEngineDefinition* ConnectedEngine(const DatabaseObject* database);
// Where a member that needs the database begins: the Database's own error
// cleared, so that it reads as this member's, then its engine table, once
// connected on demand (`onDemand`; else only when it is connected). A
// Database that is not connected gets kNotConnectedError, "The database is
// not connected", and null: the member then does nothing else.
ZIRUzaEngineDefinition* EngineForMember(DatabaseObject* database, bool onDemand);
// When the engine reports an error, makes it the Database's own (code and
// message), so that it stays the error of the statement running whatever
// the engine is asked next; true then. The runtime's SQL layer calls it
// where an engine's rows end, so that rows cut short by a failure (a
// damaged file) are never a success.
bool TakeEngineError(DatabaseObject* database);

extern "C" {
int32_t databaseErrorGetter(DatabaseObject* database, int32_t parameter);
int32_t databaseErrorCodeGetter(DatabaseObject* database, int32_t parameter);
stringStorage* databaseErrorStringGetter(DatabaseObject* database, int32_t parameter);
RuntimeObject* databaseTableSchema(DatabaseObject* database);
RuntimeObject* databaseFieldSchema(DatabaseObject* database, stringStorage* table);
void databaseCommit(DatabaseObject* database);
void databaseRollback(DatabaseObject* database);
stringStorage* getDatabaseProperty(DatabaseObject* database, stringStorage* name);
// Closes the RecordSets the Database owns, forgets it in the shutdown
// context, lets the engine close its handle and marks the Database not
// connected. Handle and table stay stored.
void databaseClose(DatabaseObject* database);
int32_t DatabaseConnect(DatabaseObject* database);
// SQL text to the engine, or to the runtime's own SQL layer for an engine
// that takes none; both clear the Database's own error first.
RuntimeObject* databaseSQLSelect(DatabaseObject* database, stringStorage* text);
void databaseSQLExecute(DatabaseObject* database, stringStorage* text);
// Adds the record's row to the table through the engine or as an INSERT.
void databaseInsertRecord(DatabaseObject* database, stringStorage* table, RuntimeObject* record);
}
