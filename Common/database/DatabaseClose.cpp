// Closing a Database's connection.
#include "Common/database/DatabaseShutdownContext.h"

// Takes the Database off the shutdown list before its engine closes it, then marks it unconnected.
void databaseClose(DatabaseObject* database)
{
    if (!database) return;
    removeDBShutdownContextDatabase(database);
    if (database->engine && database->engine->closeOp) database->engine->closeOp(database->dbDatabase);
    database->connected = 0;
}
