// The runtime-wide list of open databases, closed when the application
// ends: engines may hold files open and changes not yet written. It is a
// shutdown task made on first use, after the plug-in libraries were loaded,
// so it runs before they are unloaded.
#pragma once

#include "Common/database/DatabaseObject.h"
#include "Common/kernel/ShutdownTask.h"

struct DatabaseListNode {
    DatabaseListNode* next;
    DatabaseObject* database;
};

class dbShutdownContext : public runShutdownTask {
public:
    dbShutdownContext();
    // Closes every database still recorded.
    ~dbShutdownContext() override;

    dbShutdownContext* next;        // the list of contexts
    DatabaseListNode* databases;    // newest first; no references held
};

// The context, created on first use.
dbShutdownContext* getDBShutdownContext();
// Records an open Database.
void addDBShutdownContextDatabase(dbShutdownContext* context, DatabaseObject* database);
// Forgets the first record of the Database in any context; one not
// recorded is ignored.
void removeDBShutdownContextDatabase(DatabaseObject* database);
// Closes everything recorded in the context, taking the list's front
// afresh after each close.
void closeDBShutdownContextConnections(dbShutdownContext* context);

// Database.Close: forgets the Database in the shutdown context, lets the
// engine close its handle, and marks the Database not connected. The handle
// and engine table stay stored.
void databaseClose(DatabaseObject* database);
