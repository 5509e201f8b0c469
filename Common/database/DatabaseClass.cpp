// The language class Database: one open database of any engine, reached
// through the engine's operation table, with its own error and the four
// connection texts.
#include "Common/database/DatabaseClasses.h"
#include "Common/database/DatabaseMembers.h"
#include "Common/database/DatabaseShutdownContext.h"
#include "Common/database/EngineInterface.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/RelocEntry.h"

namespace {

// Commit and Rollback of an engine without those operations go as SQL text.
// Neither connects on demand: a Database not connected has nothing to end.
void CommitOrRollback(DatabaseObject* database, void (*ZIRUzaEngineDefinition::*operation)(void*),
                      const char* statement)
{
    ZIRUzaEngineDefinition* engine = EngineForMember(database, false);
    if (!engine) return;
    // The slot is picked by a pointer to member, so one body serves both Commit and Rollback. An
    // engine with neither this slot nor sqlExecuteOp does nothing, and the error stays at the 0
    // that EngineForMember set.
    if (engine->*operation) {
        (engine->*operation)(database->dbDatabase);
    } else if (engine->sqlExecuteOp) {
        string text(statement);
        text.SetEncoding(kEncodingASCII);
        engine->sqlExecuteOp(database->dbDatabase, text.GetStringStorage());
    }
}

// The engine's error slots answer also for a closed handle, never for none.
int32_t EngineErrorCode(const DatabaseObject* database)
{
    // A result of 0 means no error and also covers an engine without this slot. The connected flag
    // is not tested, so an error raised while closing can still be read after databaseClose.
    if (!database->engine || !database->engine->errorCodeOp || !database->dbDatabase) return 0;
    return database->engine->errorCodeOp(database->dbDatabase);
}

// The engine's error message (one reference for the caller), or none.
stringStorage* EngineErrorText(const DatabaseObject* database)
{
    if (!database->engine || !database->engine->errorTextOp || !database->dbDatabase) return nullptr;
    return database->engine->errorTextOp(database->dbDatabase);
}

// Closes the connection while engine and handle are still in place, then drops the one reference
// held on each of the five texts.
void DatabaseDestructor(RuntimeObject* object)
{
    DatabaseObject* database = reinterpret_cast<DatabaseObject*>(object);
    // This has to come before the texts go: closing may still reset the error, and with it
    // errorMessage.
    databaseClose(database);
    stringStorage** texts[] = {&database->databaseName, &database->host, &database->password, &database->userName,
                               &database->errorMessage};
    for (stringStorage** text : texts) {
        stringStorage::RemoveReference(*text);
        *text = nullptr;
    }
}

}  // namespace

// The flag decides, not the pointers: databaseClose clears connected but leaves engine and
// dbDatabase set, so testing those alone would take a closed Database for an open one.
ZIRUzaEngineDefinition* ConnectedEngine(const DatabaseObject* database)
{
    return database && database->connected ? database->engine : nullptr;
}

// The common entry of the members that need an engine. It clears the Database's own error, finds
// the engine and records the not-connected error if there is none. With onDemand, a Database that
// carries connection data is opened first. A caller that gets null just returns, as the error is
// already set; only a null Database leaves no trace.
ZIRUzaEngineDefinition* EngineForMember(DatabaseObject* database, bool onDemand)
{
    if (!database) return nullptr;
    // Cleared before the connection is tried, so that whatever error stands afterwards belongs to
    // this call and not to an earlier one.
    ZEFADatabaseSetError(database, 0, nullptr);
    ZIRUzaEngineDefinition* engine =
        onDemand ? (demandConnectDatabase(database) ? database->engine : nullptr) : ConnectedEngine(database);
    if (!engine) ZEFADatabaseSetError(database, kNotConnectedError, kNotConnectedMessage);
    return engine;
}

// Copies the engine's current error into the Database's own fields, where it stays until the next
// member clears it, even if the engine has moved on. Returns false, leaving the fields untouched,
// when the engine reports 0.
bool TakeEngineError(DatabaseObject* database)
{
    const int32_t code = database ? EngineErrorCode(database) : 0;
    if (code == 0) return false;
    // EngineErrorText returns a counted reference, which errorMessage takes over; that is why none
    // is added here and the old one is released.
    stringStorage* message = EngineErrorText(database);
    stringStorage::RemoveReference(database->errorMessage);
    database->errorCode = code;
    database->errorMessage = message;
    return true;
}

// Opens the Database from its stored engine name and connection data, unless it is already open.
// connectDatabase builds a second, temporary Database; its handle and engine are moved into this
// one, so references that callers already hold to this Database stay good.
bool demandConnectDatabase(DatabaseObject* database)
{
    if (!database) return false;
    // All three are needed. After a Close, connected is 0 while the other two are still set, so a
    // Database with connection data opens anew here.
    if (database->dbDatabase && database->connected && database->engine) return true;
    if (database->connectionDataLength <= 0) return false;
    RuntimeObject* object =
        connectDatabase(string(database->engineTypeName), database->connectionData, database->connectionDataLength);
    if (!object) return false;
    DatabaseObject* connected = reinterpret_cast<DatabaseObject*>(object);
    // The new Database hands its engine over and goes without closing it:
    // the engine sees one close, this Database's.
    removeDBShutdownContextDatabase(connected);
    // The move must be finished before the unlock below: if that runs the temporary's destructor,
    // databaseClose finds a null engine there and skips closeOp, leaving the handle now owned here
    // open.
    database->dbDatabase = connected->dbDatabase;
    database->engine = connected->engine;
    connected->dbDatabase = nullptr;
    connected->engine = nullptr;
    connected->connected = 0;
    RuntimeUnlockObject(object);
    database->connected = 1;
    // Taken out before it is added, so that a Database still registered is not entered twice.
    removeDBShutdownContextDatabase(database);
    addDBShutdownContextDatabase(getDBShutdownContext(), database);
    return true;
}

extern "C" {

int32_t databaseErrorGetter(DatabaseObject* database, int32_t)
{
    QZ_ENTRY_FRAME();
    if (!database) return 0;
    return database->errorCode != 0 || EngineErrorCode(database) != 0;
}

int32_t databaseErrorCodeGetter(DatabaseObject* database, int32_t)
{
    QZ_ENTRY_FRAME();
    if (!database) return 0;
    // The Database's own error wins and the engine is asked only when that is 0. With an own code
    // of 0 and an engine code of 5 the result is 5; with an own code of 3 it is 3, whatever the
    // engine says.
    return database->errorCode != 0 ? database->errorCode : EngineErrorCode(database);
}

stringStorage* databaseErrorStringGetter(DatabaseObject* database, int32_t)
{
    QZ_ENTRY_FRAME();
    if (!database) return nullptr;
    if (database->errorCode != 0) {
        // The caller receives a reference of its own, as it does from EngineErrorText below;
        // without this one its release would free the text the Database still holds.
        stringStorage::AddReference(database->errorMessage);
        return database->errorMessage;
    }
    return EngineErrorText(database);
}

RuntimeObject* databaseTableSchema(DatabaseObject* database)
{
    QZ_ENTRY_FRAME();
    ZIRUzaEngineDefinition* engine = EngineForMember(database, true);
    // Null has two causes that the error code tells apart: not connected leaves
    // kNotConnectedError, while an engine without this operation leaves 0.
    if (!engine || !engine->tableListOp) return nullptr;
    return engine->tableListOp(database->dbDatabase);
}

RuntimeObject* databaseFieldSchema(DatabaseObject* database, stringStorage* table)
{
    QZ_ENTRY_FRAME();
    ZIRUzaEngineDefinition* engine = EngineForMember(database, true);
    if (!engine || !engine->columnListOp) return nullptr;
    return engine->columnListOp(database->dbDatabase, table);
}

void databaseCommit(DatabaseObject* database)
{
    QZ_ENTRY_FRAME();
    CommitOrRollback(database, &ZIRUzaEngineDefinition::commitOp, "commit");
}

void databaseRollback(DatabaseObject* database)
{
    QZ_ENTRY_FRAME();
    CommitOrRollback(database, &ZIRUzaEngineDefinition::rollbackOp, "rollback");
}

stringStorage* getDatabaseProperty(DatabaseObject* database, stringStorage* name)
{
    QZ_ENTRY_FRAME();
    ZIRUzaEngineDefinition* engine = EngineForMember(database, true);
    if (!engine || !engine->propertyOp) return nullptr;
    return engine->propertyOp(database->dbDatabase, name);
}

void databaseClose(DatabaseObject* database)
{
    QZ_ENTRY_FRAME();
    if (!database) return;
    // The RecordSets opened on this Database go first, while the connection they read from still
    // exists.
    closeDBShutdownContextCursorsForDatabase(database);
    removeDBShutdownContextDatabase(database);
    if (database->engine && database->engine->closeOp) {
        // Closing commits what is pending: whether that failed is the
        // engine's to tell, which the Database's own error would hide.
        if (database->dbDatabase) ZEFADatabaseSetError(database, 0, nullptr);
        database->engine->closeOp(database->dbDatabase);
    }
    // Only the flag is cleared. Engine and dbDatabase stay, because the error getters still ask
    // the engine how the close went.
    database->connected = 0;
}

int32_t DatabaseConnect(DatabaseObject*)
{
    QZ_ENTRY_FRAME();
    return 0;
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The class description.

ObjectDefinition* DatabaseClass()
{
    static ObjectDefinition definition;
    // The class name is assigned last, so a name that is set means the description is complete,
    // and later calls return the same one.
    if (!definition.className.IsEmpty()) return &definition;
    // The four connection texts share one getter and setter pair, which find their field by the
    // offset given in the entry; the three error properties have no setter and are read-only.
    static ObjectInstanceTemplate properties[7] = {
        {0, "Error", &booleanType, (void*)databaseErrorGetter, "databaseErrorGetter", nullptr, nullptr, 0, 0},
        {0, "ErrorCode", &integerType, (void*)databaseErrorCodeGetter, "databaseErrorCodeGetter", nullptr, nullptr, 0,
         0},
        {0, "ErrorMessage", &stringType, (void*)databaseErrorStringGetter, "databaseErrorStringGetter", nullptr,
         nullptr, 0, 0},
        {0, "DatabaseName", &stringType, (void*)stringGetter, "stringGetter", (void*)stringSetter, "stringSetter",
         offsetof(DatabaseObject, databaseName), 0},
        {0, "Host", &stringType, (void*)stringGetter, "stringGetter", (void*)stringSetter, "stringSetter",
         offsetof(DatabaseObject, host), 0},
        {0, "Password", &stringType, (void*)stringGetter, "stringGetter", (void*)stringSetter, "stringSetter",
         offsetof(DatabaseObject, password), 0},
        {0, "UserName", &stringType, (void*)stringGetter, "stringGetter", (void*)stringSetter, "stringSetter",
         offsetof(DatabaseObject, userName), 0},
    };
    static ObjectParameterTemplate sqlParameters[1] = {{"sqlString", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    static ObjectParameterTemplate insertParameters[2] = {
        {"tableName", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"dbRecord", nullptr, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    // Filled in here because this type comes from another builder function, unlike stringType,
    // whose address can stand in the table.
    insertParameters[1].parameterType = DatabaseRecordClass();
    static ObjectParameterTemplate nameParameters[1] = {{"v", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    ObjectDefinition* recordSet = DatabaseRecordSetClass();
    // The array size, the indices below and the count given to FillMethods must change together
    // when a method is added.
    static PropertyMethod methods[10];
    SetUpMethod(methods[0], "SQLExecute", sqlParameters, 1, nullptr, (void*)databaseSQLExecute, "databaseSQLExecute");
    SetUpMethod(methods[1], "SQLSelect", sqlParameters, 1, recordSet, (void*)databaseSQLSelect, "databaseSQLSelect");
    SetUpMethod(methods[2], "InsertRecord", insertParameters, 2, nullptr, (void*)databaseInsertRecord,
                "databaseInsertRecord");
    SetUpMethod(methods[3], "TableSchema", nullptr, 0, recordSet, (void*)databaseTableSchema, "databaseTableSchema");
    SetUpMethod(methods[4], "FieldSchema", nameParameters, 1, recordSet, (void*)databaseFieldSchema,
                "databaseFieldSchema");
    SetUpMethod(methods[5], "Commit", nullptr, 0, nullptr, (void*)databaseCommit, "databaseCommit");
    SetUpMethod(methods[6], "Rollback", nullptr, 0, nullptr, (void*)databaseRollback, "databaseRollback");
    SetUpMethod(methods[7], "Property", nameParameters, 1, &stringType, (void*)getDatabaseProperty,
                "getDatabaseProperty");
    SetUpMethod(methods[8], "Close", nullptr, 0, nullptr, (void*)databaseClose, "databaseClose");
    SetUpMethod(methods[9], "Connect", nullptr, 0, &booleanType, (void*)DatabaseConnect, "DatabaseConnect");

    definition.nonGUI = 1;
    definition.creatable = 1;
    definition.staticRecords = 1;
    definition.objectSize = sizeof(DatabaseObject);
    definition.destructor = DatabaseDestructor;
    definition.SetPropertyListHead(FillInstances(properties, 7));
    definition.methods = FillMethods(methods, 10);
    definition.className = string("Database");
    return &definition;
}
