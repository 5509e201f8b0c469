// The language class ZEFADatabaseOldFormat (a Database whose DatabaseFile
// names a file of the older built-in engine) and the global functions
// NewZEFADatabaseOldFormat and OpenZEFADatabaseOldFormat.
#include <errno.h>

#include "Common/database/DatabaseClasses.h"
#include "Common/database/DatabaseMembers.h"
#include "Common/database/DatabaseShutdownContext.h"
#include "Common/database/EngineInterface.h"
#include "Common/database/OldEngine.h"
#include "Common/database/RuntimeSQL.h"
#include "Common/database/olddb/OldDatabase.h"
#include "Common/files/FileClasses.h"
#include "Common/files/FolderItemObject.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/FolderItemImp/FolderItemImp.h"

namespace {

struct ZEFADatabaseOldFormatObject {
    DatabaseObject database;
    RuntimeObject* databaseFile;  // a FolderItem, counted
};
static_assert(offsetof(ZEFADatabaseOldFormatObject, databaseFile) == 72, "DatabaseFile follows the Database");

ZEFADatabaseOldFormatObject* AsOldFormat(RuntimeObject* object)
{
    return reinterpret_cast<ZEFADatabaseOldFormatObject*>(object);
}

// The item's whole path; empty when it has none. The path is never cut: a
// shortened one would name another file.
string PathOf(RuntimeObject* folderItem)
{
    FolderItemImp* item = FolderItemGetImp(folderItem);
    return item ? item->GetAbsolutePath() : string();
}

RuntimeObject* WrapHandle(OldEngineHandle* handle)
{
    if (!handle) return nullptr;
    RuntimeObject* database = ZIRUzaDatabaseFromDBDatabase(handle, &gOldEngineDefinition);
    if (!database) OldEngineDispose(handle);
    return database;
}

// A Database over the file the FolderItem names, made new or opened; none
// with the reason in `error` (0 when the file is not of this engine).
RuntimeObject* OpenOldFormat(RuntimeObject* folderItem, bool create, int* error)
{
    *error = 0;
    const string path = PathOf(folderItem);
    if (path.IsEmpty()) return nullptr;
    return WrapHandle(create ? OldEngineCreate(path.CString(), error) : OldEngineOpen(path.CString(), error));
}

void ConstructOldFormat(RuntimeObject* object)
{
    AsOldFormat(object)->database.engine = &gOldEngineDefinition;
}

void DestroyOldFormat(RuntimeObject* object)
{
    ZEFADatabaseOldFormatObject* self = AsOldFormat(object);
    OldEngineDispose(static_cast<OldEngineHandle*>(self->database.dbDatabase));
    self->database.dbDatabase = nullptr;
    self->database.connected = 0;
    if (self->databaseFile) RuntimeUnlockObject(self->databaseFile);
    self->databaseFile = nullptr;
}

// The database held so far commits what is pending before it goes, as
// Close does. False when that commit failed: the handle is still held, its
// changes still pending, and its error tells why.
bool CommitHeld(OldEngineHandle* held)
{
    // A database a failed rollback broke off has nothing it could commit:
    // opening its file again is what mends it.
    if (!held || !held->database || held->database->brokenOff()) return true;
    OldDatabaseCommit(held);
    return held->error.code == 0;
}

// Connect and CreateDatabaseFile: the Database made from the DatabaseFile
// hands its engine handle over to this object.
int32_t TakeOver(RuntimeObject* object, bool create)
{
    if (!object) return 0;
    ZEFADatabaseOldFormatObject* self = AsOldFormat(object);
    DatabaseObject* database = &self->database;
    if (!self->databaseFile) {
        ZEFADatabaseSetError(database, 1, "A Database file was not specified");
        return 0;
    }
    ZEFADatabaseSetError(database, 0, nullptr);
    // The file is open once at a time: a handle this object holds on it
    // goes first, or it would refuse the new opening.
    OldEngineHandle* held = static_cast<OldEngineHandle*>(database->dbDatabase);
    const string path = PathOf(self->databaseFile);
    if (held && held->database && !path.IsEmpty() && held->database->isFileAt(path.CString())) {
        if (!CommitHeld(held)) return 0;
        OldEngineDispose(held);
        database->dbDatabase = nullptr;
        database->connected = 0;
    }
    int error;
    RuntimeObject* made = OpenOldFormat(self->databaseFile, create, &error);
    DatabaseObject* temporary = reinterpret_cast<DatabaseObject*>(made);
    if (!temporary || !temporary->dbDatabase) {
        if (made) RuntimeUnlockObject(made);
        ZEFADatabaseSetError(database, 1,
                             error == EWOULDBLOCK ? "The database file is already open: it can be open once at a time"
                             : create             ? "The database file could not be created"
                                                  : "The database file could not be opened");
        return 0;
    }
    if (!CommitHeld(static_cast<OldEngineHandle*>(database->dbDatabase))) {
        RuntimeUnlockObject(made);
        return 0;
    }
    OldEngineDispose(static_cast<OldEngineHandle*>(database->dbDatabase));
    database->dbDatabase = temporary->dbDatabase;
    database->engine = &gOldEngineDefinition;
    database->connected = 1;
    removeDBShutdownContextDatabase(temporary);
    removeDBShutdownContextDatabase(database);
    addDBShutdownContextDatabase(getDBShutdownContext(), database);
    temporary->dbDatabase = nullptr;
    temporary->engine = nullptr;
    temporary->connected = 0;
    RuntimeUnlockObject(made);
    return 1;
}

}  // namespace

extern "C" {

RuntimeObject* newZEFADatabase(RuntimeObject* folderItem)
{
    QZ_ENTRY_FRAME();
    int error;
    return OpenOldFormat(folderItem, true, &error);
}

RuntimeObject* openZEFADatabase(RuntimeObject* folderItem)
{
    QZ_ENTRY_FRAME();
    int error;
    return OpenOldFormat(folderItem, false, &error);
}

RuntimeObject* connectZEFADatabase(const void* data, int32_t length)
{
    QZ_ENTRY_FRAME();
    // Connection data of this engine begins with 'Z'; but a data source
    // never opens one of its files: they are reached only through the
    // class and the two global functions, so every connection gives none.
    (void)data;
    (void)length;
    return nullptr;
}

int32_t ZEFADatabaseConnect(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    return TakeOver(object, false);
}

int32_t ZEFADatabaseCreateDatabaseFile(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    return TakeOver(object, true);
}

RuntimeObject* ZEFADatabaseFolderItemGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    RuntimeObject* item = object ? AsOldFormat(object)->databaseFile : nullptr;
    if (item) RuntimeLockObject(item);
    return item;
}

void ZEFADatabaseFolderItemSetter(RuntimeObject* object, int32_t, RuntimeObject* item)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    ZEFADatabaseOldFormatObject* self = AsOldFormat(object);
    if (item) RuntimeLockObject(item);
    if (self->databaseFile) RuntimeUnlockObject(self->databaseFile);
    self->databaseFile = item;
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The class description.

ObjectDefinition* ZEFADatabaseOldFormatClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[1] = {
        {0, "DatabaseFile", nullptr, (void*)ZEFADatabaseFolderItemGetter, "ZEFADatabaseFolderItemGetter",
         (void*)ZEFADatabaseFolderItemSetter, "ZEFADatabaseFolderItemSetter", 0, 0},
    };
    properties[0].type = FolderItemType();
    static PropertyMethod methods[2];
    SetUpMethod(methods[0], "Connect", nullptr, 0, &booleanType, (void*)ZEFADatabaseConnect, "ZEFADatabaseConnect");
    SetUpMethod(methods[1], "CreateDatabaseFile", nullptr, 0, &booleanType, (void*)ZEFADatabaseCreateDatabaseFile,
                "ZEFADatabaseCreateDatabaseFile");

    definition.super = DatabaseClass();
    definition.nonGUI = 1;
    definition.creatable = 1;
    definition.staticRecords = 1;
    definition.objectSize = sizeof(ZEFADatabaseOldFormatObject);
    definition.constructor = ConstructOldFormat;
    definition.destructor = DestroyOldFormat;
    definition.SetPropertyListHead(FillInstances(properties, 1));
    definition.methods = FillMethods(methods, 2);
    definition.className = string("ZEFADatabaseOldFormat");
    return &definition;
}
