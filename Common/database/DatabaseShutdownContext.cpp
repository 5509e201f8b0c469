// The database shutdown context (see DatabaseShutdownContext.h).
#include "Common/database/DatabaseShutdownContext.h"

namespace {

// Only one context is ever made; the searches walk the list all the same.
dbShutdownContext* sContexts;
dbShutdownContext* sCurrentContext;

}  // namespace

dbShutdownContext::dbShutdownContext() : runShutdownTask("dbShutdownContext"), next(sContexts), databases(nullptr)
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

void addDBShutdownContextDatabase(dbShutdownContext* context, DatabaseObject* database)
{
    if (!context || !database) return;
    context->databases = new DatabaseListNode{context->databases, database};
}

void removeDBShutdownContextDatabase(DatabaseObject* database)
{
    for (dbShutdownContext* context = sContexts; context; context = context->next) {
        for (DatabaseListNode** link = &context->databases; *link; link = &(*link)->next) {
            if ((*link)->database == database) {
                DatabaseListNode* node = *link;
                *link = node->next;
                delete node;
                return;
            }
        }
    }
}

void closeDBShutdownContextConnections(dbShutdownContext* context)
{
    // Closing removes the Database from the list; a close may close others.
    while (context && context->databases) databaseClose(context->databases->database);
}
