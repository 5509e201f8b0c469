// The engine interface's entry points (see EngineInterface.h).
#include "Common/database/EngineInterface.h"

#include "Common/database/DatabaseClasses.h"
#include "Common/database/DatabaseShutdownContext.h"
#include "Common/database/RecordSetMembers.h"
#include "Common/database/RuntimeSQL.h"
#include "Common/files/ResourceManager.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/plugins/PluginDataSources.h"
#include "Universal/ByteStrings.h"

namespace {

// The marker of the plug-in being loaded; this runtime has only one kind.
const int32_t kLoadingPluginMarker = 0;

// A null object answers false before the class is looked up, so callers can pass an engine's or
// plug-in's answer straight in. The definition goes through LookupObjectDefinition first, and the
// test runs against what that gives back.
bool IsA(RuntimeObject* object, ObjectDefinition* definition)
{
    return object && RuntimeObjectIsa(object, LookupObjectDefinition(definition)) != 0;
}

}  // namespace

bool IsDatabaseObject(RuntimeObject* object)
{
    return IsA(object, DatabaseClass());
}

bool IsCursorObject(RuntimeObject* object)
{
    return IsA(object, DatabaseCursorDeprecatedClass());
}

RuntimeObject* connectDatabase(const string& typeName, const void* data, int32_t length)
{
    static const char kBuiltIn[] = "ziruza";
    RuntimeObject* result;
    // sizeof counts the terminating zero, so the minus 1 leaves the 6 characters of the name to
    // compare.
    if (ustrcmpi(typeName.CString(), typeName.Length(), kBuiltIn, sizeof kBuiltIn - 1) == 0)
        result = connectZEFADatabase(data, length);
    else
        result = pluginConnectDatabase(typeName, data, length);
    if (!result) return nullptr;
    // A data source that answers with something other than a Database is
    // refused rather than written into.
    if (!IsDatabaseObject(result)) {
        RuntimeUnlockObject(result);
        return nullptr;
    }
    // Set for both branches, so a data source that built its Database without
    // ZIRUzaDatabaseFromDBDatabase still comes out marked connected.
    reinterpret_cast<DatabaseObject*>(result)->connected = 1;
    return result;
}

extern "C" {

ZIRUzaEngineDefinition* PluginRegisterDBEngine(ZIRUzaEngineDefinition* engine)
{
    QZ_ENTRY_FRAME();
    // Engine tables keep the upper three bytes of this word: 0x12345678 becomes 0x12345600. The
    // cursor table's word is overwritten whole.
    if (engine) engine->hostMark = (engine->hostMark & ~0xFF) | (kLoadingPluginMarker & 0xFF);
    return engine;
}

ZIRUzaCursorDefinition* PluginRegisterDBCursor(ZIRUzaCursorDefinition* cursor)
{
    QZ_ENTRY_FRAME();
    if (cursor) cursor->hostMark = kLoadingPluginMarker;
    return cursor;
}

RuntimeObject* ZIRUzaDatabaseFromDBDatabase(void* handle, ZIRUzaEngineDefinition* engine)
{
    QZ_ENTRY_FRAME();
    if (!handle) return nullptr;
    RuntimeObject* object = CreateInstance(DatabaseClass());
    if (!object) return nullptr;
    DatabaseObject* database = reinterpret_cast<DatabaseObject*>(object);
    database->dbDatabase = handle;
    database->engine = engine;
    database->connected = 1;
    addDBShutdownContextDatabase(getDBShutdownContext(), database);
    return object;
}

RuntimeObject* ZIRUzaCursorFromDBCursor(void* handle, ZIRUzaCursorDefinition* table)
{
    QZ_ENTRY_FRAME();
    if (!handle) return nullptr;
    RuntimeObject* object = CreateInstance(DatabaseRecordSetClass());
    if (!object) return nullptr;
    DatabaseCursorObject* cursor = reinterpret_cast<DatabaseCursorObject*>(object);
    cursor->dbCursor = handle;
    cursor->cursorTable = table;
    // The handle and table must be in place before this call, which steps onto the first row.
    // Copying eof afterwards makes an empty result read as both bof and eof, while a result with
    // rows starts with both false.
    cursorMoveNext(cursor);
    cursor->bof = cursor->eof;
    addDBShutdownContextCursor(getDBShutdownContext(), cursor);
    return object;
}

void ZEFADatabaseSetError(DatabaseObject* database, int32_t code, const char* message)
{
    QZ_ENTRY_FRAME();
    if (!database) return;
    database->errorCode = code;
    // The old text is released before the new one is built, so message must not point into the
    // Database's present errorMessage. A null message leaves the code set with no text.
    stringStorage::RemoveReference(database->errorMessage);
    database->errorMessage = nullptr;
    if (message) {
        string text(message);
        text.SetEncoding(kEncodingASCII);
        database->errorMessage = text.ExtractStringStorage();
    }
}

RuntimeObject* RuntimeGetDatabaseFromResource(int32_t id)
{
    QZ_ENTRY_FRAME();
    // Only the low 16 bits select the resource: 65537 asks for id 1, and -1 for id 65535.
    return gResourceManager.GetDatabase((uint16_t)(id & 0xFFFF));
}

}  // extern "C"

void RefuseChangeWithoutRow(DatabaseObject* database, const char* change)
{
    // Without a Database there is nowhere to record the error, so the refusal is silent. The
    // joined text is a temporary that lives until the call ends, long enough for
    // ZEFADatabaseSetError to copy it.
    if (database)
        ZEFADatabaseSetError(database, kNoCurrentRow,
                             (string(change) + string(" failed: there is no current row")).CString());
}
