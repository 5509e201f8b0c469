// The runtime-wide list of open Databases and RecordSets, closed when the
// application ends (RecordSets first): engines may hold files open and
// changes not yet written. It is a shutdown task made on first use, after
// the plug-in libraries were loaded, so it runs before they are unloaded.
// The lists hold no references: an object is listed from when it is made
// open until it is closed.
#pragma once

#include "Common/database/DatabaseObject.h"
#include "Common/kernel/ShutdownTask.h"

struct DatabaseListNode {
    DatabaseListNode* next;
    DatabaseObject* database;
};

struct CursorListNode {
    CursorListNode* next;
    DatabaseCursorObject* cursor;
};

class dbShutdownContext : public runShutdownTask {
public:
    dbShutdownContext();
    // Closes everything still recorded and forgets the context.
    ~dbShutdownContext() override;

    dbShutdownContext* next;      // the list of contexts
    CursorListNode* cursors;      // newest first
    DatabaseListNode* databases;  // newest first
};

// The context, created on first use.
dbShutdownContext* getDBShutdownContext();
void addDBShutdownContextCursor(dbShutdownContext* context, DatabaseCursorObject* cursor);
void addDBShutdownContextDatabase(dbShutdownContext* context, DatabaseObject* database);
// Forget the first record of the object in any context; one not recorded
// is ignored.
void removeDBShutdownContextCursor(DatabaseCursorObject* cursor);
void removeDBShutdownContextDatabase(DatabaseObject* database);
// Closes every recorded RecordSet whose owning Database is this one.
void closeDBShutdownContextCursorsForDatabase(DatabaseObject* database);
// Closes everything recorded in the context: RecordSets, then Databases,
// taking the list's front afresh after each close (a close may close others).
void closeDBShutdownContextConnections(dbShutdownContext* context);
