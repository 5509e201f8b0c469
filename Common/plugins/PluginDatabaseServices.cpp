// Database services for engine plug-ins (see PluginDatabaseServices.h).
#include "Common/plugins/PluginDatabaseServices.h"

#include "Common/database/DatabaseShutdownContext.h"
#include "Common/kernel/RelocEntry.h"

namespace {

// Lets an engine plug-in tie its own handle and engine definition to a Database and read back the
// connection texts. The text getters each pass a member pointer to this helper, which picks the
// field, gives null for an empty text and otherwise adds a reference that the receiver has to
// release. Binding also marks the Database connected and records it for shutdown; the connected
// flag can change afterwards without touching that record.
stringStorage* SettingText(const DatabaseObject* database, stringStorage* DatabaseObject::*field)
{
    if (!database) return nullptr;
    stringStorage* text = database->*field;
    if (!text || text->length == 0) return nullptr;
    stringStorage::AddReference(text);
    return text;
}

}  // namespace

extern "C" {

stringStorage* ZEFAGetDBHost(DatabaseObject* database)
{
    QZ_ENTRY_FRAME();
    return SettingText(database, &DatabaseObject::host);
}

stringStorage* ZEFAGetDBDatabaseName(DatabaseObject* database)
{
    QZ_ENTRY_FRAME();
    return SettingText(database, &DatabaseObject::databaseName);
}

stringStorage* ZEFAGetDBPassword(DatabaseObject* database)
{
    QZ_ENTRY_FRAME();
    return SettingText(database, &DatabaseObject::password);
}

stringStorage* ZEFAGetDBUserName(DatabaseObject* database)
{
    QZ_ENTRY_FRAME();
    return SettingText(database, &DatabaseObject::userName);
}

void* ZEFAGetDBFromZIRUzaDatabase(DatabaseObject* database)
{
    QZ_ENTRY_FRAME();
    // The handle comes back just as it was stored, with no test of the connected flag.
    return database ? database->dbDatabase : nullptr;
}

void* ZEFAGetCursorFromZIRUzaCursor(DatabaseCursorObject* cursor)
{
    QZ_ENTRY_FRAME();
    return cursor ? cursor->dbCursor : nullptr;
}

void ZEFAConstructDBDatabase(DatabaseObject* database, void* handle, ZIRUzaEngineDefinition* engine)
{
    QZ_ENTRY_FRAME();
    if (!database) return;
    database->dbDatabase = handle;
    database->engine = engine;
    database->connected = 1;
    // Recorded once, however often the plug-in binds it (a Database that
    // connects again after Close is bound again).
    removeDBShutdownContextDatabase(database);
    addDBShutdownContextDatabase(getDBShutdownContext(), database);
}

void ZEFASetDBIsConnected(DatabaseObject* database, int32_t flag)
{
    QZ_ENTRY_FRAME();
    // A flag of 0x100 has a low byte of 0 and stores 0, while 0x101 stores 1.
    if (database) database->connected = (flag & 0xFF) != 0;
}

}  // extern "C"
