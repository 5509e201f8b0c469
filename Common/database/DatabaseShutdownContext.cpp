// The database shutdown context (see DatabaseShutdownContext.h).
#include "Common/database/DatabaseShutdownContext.h"

#include "Common/database/DatabaseMembers.h"
#include "Common/database/RecordSetMembers.h"

namespace {

// Only one context is ever made; the searches walk the list all the same.
dbShutdownContext* sContexts;
dbShutdownContext* sCurrentContext;

// Unlinks and frees the first node of a context's list that holds the
// object, searching every context.
template <class Node, class Object>
void RemoveFirst(Node* dbShutdownContext::*list, Object* Node::*field, Object* object)
{
    for (dbShutdownContext* context = sContexts; context; context = context->next) {
        for (Node** link = &(context->*list); *link; link = &(*link)->next) {
            if ((*link)->*field != object) continue;
            Node* node = *link;
            *link = node->next;
            delete node;
            return;
        }
    }
}

}  // namespace

dbShutdownContext::dbShutdownContext()
    : runShutdownTask("dbShutdownContext"), next(sContexts), cursors(nullptr), databases(nullptr)
{
    sContexts = this;
}

dbShutdownContext::~dbShutdownContext()
{
    closeDBShutdownContextConnections(this);
    if (sCurrentContext == this) sCurrentContext = nullptr;
    for (dbShutdownContext** link = &sContexts; *link; link = &(*link)->next) {
        if (*link == this) {
            *link = next;
            break;
        }
    }
}

dbShutdownContext* getDBShutdownContext()
{
    if (!sCurrentContext) sCurrentContext = new dbShutdownContext;
    return sCurrentContext;
}

void addDBShutdownContextCursor(dbShutdownContext* context, DatabaseCursorObject* cursor)
{
    if (!context || !cursor) return;
    context->cursors = new CursorListNode{context->cursors, cursor};
}

void addDBShutdownContextDatabase(dbShutdownContext* context, DatabaseObject* database)
{
    if (!context || !database) return;
    context->databases = new DatabaseListNode{context->databases, database};
}

void removeDBShutdownContextCursor(DatabaseCursorObject* cursor)
{
    RemoveFirst(&dbShutdownContext::cursors, &CursorListNode::cursor, cursor);
}

void removeDBShutdownContextDatabase(DatabaseObject* database)
{
    RemoveFirst(&dbShutdownContext::databases, &DatabaseListNode::database, database);
}

void closeDBShutdownContextCursorsForDatabase(DatabaseObject* database)
{
    if (!database) return;
    for (dbShutdownContext* context = sContexts; context; context = context->next) {
        // Closing one RecordSet may close or release others: every close
        // starts the walk again from the front.
        for (;;) {
            CursorListNode* node = context->cursors;
            while (node && node->cursor->owningDatabase != database) node = node->next;
            if (!node) break;
            DatabaseCursorObject* cursor = node->cursor;
            cursorClose(cursor);
            // Closing unlists the RecordSet; should it not have, it goes
            // here, so the walk ends.
            removeDBShutdownContextCursor(cursor);
        }
    }
}

void closeDBShutdownContextConnections(dbShutdownContext* context)
{
    if (!context) return;
    while (context->cursors) {
        DatabaseCursorObject* cursor = context->cursors->cursor;
        cursorClose(cursor);
        removeDBShutdownContextCursor(cursor);  // should the close not have unlisted it
    }
    while (context->databases) {
        DatabaseObject* database = context->databases->database;
        databaseClose(database);
        removeDBShutdownContextDatabase(database);
    }
}
