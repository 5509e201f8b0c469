#include "dbengine/storage/TovikPlugin.h"

#include <memory>
#include <string>

#include "Universal/FileIO/RandomAccessMechanism.h"
#include "Universal/FolderItemImp/FolderItemImp.h"
#include "Universal/VirtualVolumes/VHFS.h"
#include "dbengine/sql/TovikSQL.h"
#include "dbengine/storage/TovikCoreFolderItem.h"
#include "dbengine/storage/TovikCursorOperations.h"
#include "dbengine/storage/TovikDatabase.h"
#include "dbengine/storage/TovikFileAccess.h"
#include "dbengine/storage/TovikSchema.h"
#include "dbengine/storage/UnixFolderItemImpVirtual.h"

namespace {

// The plug-in interface version it is written against, and the oldest
// runtime it registers with.
const int32_t kPluginVersion = 6;
const double kOldestRuntimeVersion = 5.5;

// The Integer type code as the static initialisation leaves it: 0 while the
// plug-in's static data has not been set up, when nothing may register.
TovikDataType IntegerTypeCode()
{
    return kTypeInteger;
}
const TovikDataType gIntegerTypeCode = IntegerTypeCode();

TovikDatabaseData* InstanceData(RuntimeObject* object)
{
    return static_cast<TovikDatabaseData*>(ZEFAGetClassData(object, &TovikDatabaseClass));
}

// The open database of the handle the runtime keeps in the Database, for
// a member that needs it: the Database's own error is cleared first, and a
// Database with none open gets the error every engine's Database reports
// when it is not connected, and null.
TovikDatabase* DatabaseForMember(RuntimeObject* object)
{
    ZEFADatabaseSetError(object, 0, nullptr);
    const dbDatabase* handle = static_cast<dbDatabase*>(ZEFAGetDBFromZIRUzaDatabase(object));
    TovikDatabase* database = handle ? handle->database : nullptr;
    if (!database) ZEFADatabaseSetError(object, kNotConnectedError, kNotConnectedMessage);
    return database;
}

// A runtime string of the text's bytes and encoding tag (one reference).
stringStorage* RuntimeText(const string& text)
{
    stringStorage* built = ZEFABuildString(text.CString(), (int32_t)text.Length());
    ZEFASetStringEncoding(built, text.GetEncoding());
    return built;
}

// ---- The class ZEFADatabase ----

void TovikDatabaseConstructor(RuntimeObject* object)
{
    ZEFAConstructDBDatabase(object, &InstanceData(object)->handle, &TovikEngine);
    // Bound to the engine, but with no database open until Connect or
    // CreateDatabaseFile opens one: not connected, so that what needs a
    // database is refused as on every Database that is not connected.
    ZEFASetDBIsConnected(object, 0);
}

// The runtime closes a Database after its subclasses let go of it; the
// handle is this object's own data, so the database is closed here, while
// the handle can still take the close's status, and the status's message
// is released with the object.
void TovikDatabaseDestructor(RuntimeObject* object)
{
    TovikDatabaseData* data = InstanceData(object);
    TovikDatabaseClose(&data->handle);
    data->handle.status = TovikStatus(nullptr);
    if (data->databaseFile) ZEFAUnlockObject(data->databaseFile);
    data->databaseFile = nullptr;
}

int32_t TovikDatabaseConnect(RuntimeObject* object)
{
    return TovikDatabaseCreateOrConnect(object, false) ? 1 : 0;
}

int32_t TovikDatabaseCreateDatabaseFile(RuntimeObject* object)
{
    return TovikDatabaseCreateOrConnect(object, true) ? 1 : 0;
}

int32_t TovikDatabaseLastRowID(RuntimeObject* object, stringStorage* tableName)
{
    TovikDatabase* database = DatabaseForMember(object);
    const TovikTable* table = database ? FindTable(*database, string(tableName)) : nullptr;
    return table ? (int32_t)table->LastRowID() : 0;
}

stringStorage* TovikDatabaseGetSchemaData(RuntimeObject* object)
{
    TovikDatabase* database = DatabaseForMember(object);
    if (!database) return nullptr;
    dbDatabase* handle = static_cast<dbDatabase*>(ZEFAGetDBFromZIRUzaDatabase(object));
    return RuntimeText(database->GetSchemaData(&handle->status));
}

void TovikDatabaseReplaceSchemaData(RuntimeObject* object, stringStorage* schema)
{
    TovikDatabase* database = DatabaseForMember(object);
    if (!database) return;
    dbDatabase* handle = static_cast<dbDatabase*>(ZEFAGetDBFromZIRUzaDatabase(object));
    database->ReplaceSchemaData(string(schema), &handle->status);
}

ZEFAproperty TovikDatabaseProperties[] = {
    {"", "DatabaseFile", "FolderItem", 0, kZEFAnoImplementation, kZEFAnoImplementation,
     (int32_t)offsetof(TovikDatabaseData, databaseFile), {0, 0, 0}},
};

ZEFAmethodDefinition TovikDatabaseMethods[] = {
    {(void*)TovikDatabaseConnect, nullptr, "Connect() As Boolean"},
    {(void*)TovikDatabaseCreateDatabaseFile, nullptr, "CreateDatabaseFile() As Boolean"},
    {(void*)TovikDatabaseLastRowID, nullptr, "LastRowID(tableName as String) As Integer"},
    {(void*)TovikDatabaseGetSchemaData, nullptr, "GetSchemaData() As String"},
    {(void*)TovikDatabaseReplaceSchemaData, nullptr, "ReplaceSchemaData(newSchema As String)"},
};

// ---- The data source ----

// The FolderItem (one reference) that the SaveInfo text names relative to
// the application's folder, or nil.
RuntimeObject* FolderItemFromSaveInfo(const string& saveInfo)
{
    typedef RuntimeObject* (*GetFolderItemProc)(stringStorage* saveInfo, int32_t mode);
    typedef RuntimeObject* (*GetRelativeProc)(RuntimeObject* base, stringStorage* saveInfo);
    GetFolderItemProc getFolderItem = reinterpret_cast<GetFolderItemProc>(
        ZEFALoadGlobalMethod(nullptr, "GetFolderItem(saveInfo as String, mode as integer) as FolderItem"));
    if (!getFolderItem) return nullptr;
    RuntimeObject* base = getFolderItem(nullptr, 0);
    if (!base) return nullptr;
    RuntimeObject* item = nullptr;
    GetRelativeProc getRelative =
        reinterpret_cast<GetRelativeProc>(ZEFALoadObjectMethod(base, "GetRelative(saveInfo as String) as FolderItem"));
    if (getRelative) item = getRelative(base, saveInfo.GetStringStorage());
    ZEFAUnlockObject(base);
    return item;
}

// A stream over a volume file: big-endian, doubles too.
RandomAccessMechanism* VolumeStream(RandomAccessMechanism* stream)
{
    if (stream) {
        stream->SetBigEndian();
        stream->swapDoubles = 1;
    }
    return stream;
}

// The root of a volume the plug-in opened itself. The database locks what
// its root is in the host's file system: here the volume file, so that the
// volume is not opened twice.
class VolumeRootItem : public TovikCoreFolderItem {
public:
    VolumeRootItem(VHFSVolume* volume, const string& volumeFile)
        : TovikCoreFolderItem(new UnixFolderItemImpVirtual(volume, volume->GetRoot())), mVolumeFile(volumeFile)
    {
    }
    string HostPath() override { return mVolumeFile; }

private:
    string mVolumeFile;
};

// The root of the database the item names (new, for the caller): an
// existing folder itself, the root of the volume an existing file holds,
// or the root of a new volume made in a new file; null when the file holds
// no volume or none can be made. The volume goes with its root.
TovikCoreFolderItem* DatabaseRoot(FolderItemImp* item)
{
    if (item->Exists() && item->IsDirectory()) {
        FolderItemImp* folder = item->Clone();
        return folder ? new TovikCoreFolderItem(folder) : nullptr;
    }
    // The volume file's flush waits for the disk, as the container's own.
    FolderItemImp* clone = item->Clone();
    if (!clone) return nullptr;
    TovikCoreFolderItem file(clone);
    VHFSVolume* volume;
    const bool made = !item->Exists();
    if (!made) {
        RandomAccessMechanism* stream = VolumeStream(file.OpenVolumeStream());
        if (!stream) return nullptr;
        volume = new VHFSVolume(stream, true);
    } else {
        RandomAccessMechanism* stream = VolumeStream(file.CreateVolumeStream(string("????" "/????")));
        if (!stream) return nullptr;
        volume = VHFSVolume::Create(stream, true);
    }
    if (!volume || !volume->IsValid()) {
        delete volume;
        return nullptr;
    }
    // A new volume file's name reaches the disk with its folder.
    std::unique_ptr<TovikFolderItem> above(made ? file.GetParent() : nullptr);
    if (above && !above->SyncFolder()) {
        delete volume;
        return nullptr;
    }
    return new VolumeRootItem(volume, item->GetAbsolutePath());
}

// Opens (or makes) the database at the root, which it takes; nil when its
// schema does not open, for example when the database is already open.
TovikDatabase* OpenRoot(TovikCoreFolderItem* rootItem)
{
    std::unique_ptr<TovikCoreFolderItem> root(rootItem);
    // The volume the plug-in opened goes to the container with its root.
    VHFSVolume* volume = root->PluginVolume();
    TovikFileAccess* access = new TovikFileAccess(root.get(), false);
    if (access->GetVolume() == volume) volume = nullptr;
    // The container works on a clone; the volume outlives every item on it.
    root.reset();
    std::unique_ptr<TovikDatabase> database(new TovikDatabase(access));
    if (database->IsValid()) return database.release();
    database.reset();
    delete volume;
    return nullptr;
}

// Opens (or, with `create`, makes) the database at the place the
// DatabaseFile names; null with the reason in `status`.
TovikDatabase* OpenPlace(TovikCoreFolderItem& place, bool create, TovikStatus* status)
{
    const string placeName = DatabasePlaceName(place.HostPath());
    // Connecting makes nothing: a missing place is no database.
    if (!create && !place.Exists()) {
        *status = TovikStatus(kTEInvalidParameter, placeName + string(" does not exist."));
        return nullptr;
    }
    TovikFileAccess* access = new TovikFileAccess(&place, create);
    TovikStatus problem = ContainerProblem(*access);
    // A folder or volume without a schema is not a database to connect to;
    // one whose volume hides its files is damaged, and says so.
    if (problem.State() == kTEStateSuccess && !create && !access->ContainsFile(string("_schema.dat")))
        problem = access->VolumeDamaged() ? DamagedVolumeStatus()
                                          : TovikStatus(kTEInvalidParameter, placeName + string(" holds no database."));
    if (problem.State() != kTEStateSuccess) {
        *status = problem;
        delete access;
        return nullptr;
    }
    TovikDatabase* database = new TovikDatabase(access);
    if (!database->IsValid()) {
        // Why, where the opening knows (damage met while it read).
        *status = database->OpenStatus().State() != kTEStateSuccess
                      ? database->OpenStatus()
                      : TovikStatus(kTEInternalSQLError, string("Unable to open the database ") + placeName + string("."));
        delete database;
        return nullptr;
    }
    return database;
}

}  // namespace

ZIRUzaEngineDefinition TovikEngine = {
    6,       // tableVersion
    0x1C00,  // hostMark
    TovikDatabaseClose,
    TovikGetTableSchema,
    TovikGetFieldSchema,
    TovikDatabaseDirectSQLSelect,
    TovikDatabaseDirectSQLExecute,
    nullptr,  // createTableOp
    nullptr,  // insertRowOp
    nullptr,  // tableCursorOp
    nullptr,  // updateRowsOp
    nullptr,  // addColumnOp
    TovikGetIndexSchema,
    TovikLastErrorCode,
    TovikLastErrorString,
    nullptr,  // commitOp
    nullptr,  // rollbackOp
    nullptr,  // propertyOp
    TovikColumnTypeList,
};

ZIRUzaCursorDefinition TovikCursor = {
    6,  // tableVersion
    0,  // hostMark
    TovikCursorClose,
    TovikCursorColumnCount,
    TovikCursorColumnName,
    TovikCursorRowCount,
    TovikCursorColumnValue,
    nullptr,  // releaseValueOp
    TovikCursorNext,
    TovikCursorDelete,
    nullptr,  // reservedOp
    nullptr,  // rowKeyOp
    TovikCursorUpdate,
    nullptr,  // editOp
    TovikCursorPrevious,
    TovikCursorFirst,
    TovikCursorLast,
    TovikCursorColumnType,
};

ZEFAclassDefinition TovikDatabaseClass = {
    kPluginVersion,
    "ZEFADatabase",
    "Database",
    (int32_t)sizeof(TovikDatabaseData),
    0,  // dataOffset, written by the runtime
    TovikDatabaseConstructor,
    TovikDatabaseDestructor,
    TovikDatabaseProperties,
    (int32_t)(sizeof TovikDatabaseProperties / sizeof TovikDatabaseProperties[0]),
    TovikDatabaseMethods,
    (int32_t)(sizeof TovikDatabaseMethods / sizeof TovikDatabaseMethods[0]),
    nullptr,
    0,
    nullptr,
    0,
    nullptr,
    {0, 0, 0, 0},
};

bool TovikDatabaseCreateOrConnect(RuntimeObject* object, bool create)
{
    dbDatabase* handle = static_cast<dbDatabase*>(ZEFAGetDBFromZIRUzaDatabase(object));
    if (!handle) return false;
    // Each attempt says why it failed; one that succeeds leaves no error of
    // an earlier one behind.
    ZEFADatabaseSetError(object, 0, nullptr);
    handle->status = TovikStatus(nullptr);
    RuntimeObject* file = InstanceData(object)->databaseFile;
    FolderItemImp* item = file ? GetFolderItemImp(file) : nullptr;
    FolderItemImp* clone = item ? item->Clone() : nullptr;
    if (!clone) {
        handle->status = TovikStatus(kTEInvalidParameter, string("A Database file was not specified"));
        return false;
    }
    TovikCoreFolderItem place(clone);
    // The database it holds already stays open as it is.
    if (handle->database && handle->database->FileAccess()->IsPlace(&place)) return true;
    TovikDatabase* database = OpenPlace(place, create, &handle->status);
    if (!database) return false;
    // Another place: the database held so far is closed as Close closes
    // it, committing what is pending. Should that commit fail, it stays
    // open (without the changes, as after any failed commit) and the new
    // one is not taken.
    if (handle->database) {
        if (!handle->database->Commit(&handle->status)) {
            delete database;
            return false;
        }
        TovikDatabaseClose(handle);
        handle->status = TovikStatus(nullptr);
    }
    handle->database = database;
    database->Schema()->LoadAllTables(database->tables);
    // Connected, and recorded for closing when the application ends (also
    // after a Close, which let go of that record).
    ZEFAConstructDBDatabase(object, handle, &TovikEngine);
    return true;
}

RuntimeObject* GetTovikDatabase(const void* data, int32_t length)
{
    // The SaveInfo text's byte count, big-endian, then that many bytes.
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    if (!bytes || length < 4) return nullptr;
    const uint32_t count = (uint32_t)bytes[0] << 24 | (uint32_t)bytes[1] << 16 | (uint32_t)bytes[2] << 8 | bytes[3];
    if (count > (uint32_t)length - 4) return nullptr;
    string saveInfo;
    saveInfo.ConstructFromBuffer(bytes + 4, (long)count);

    RuntimeObject* itemObject = FolderItemFromSaveInfo(saveInfo);
    if (!itemObject) return nullptr;
    FolderItemImp* item = GetFolderItemImp(itemObject);
    TovikCoreFolderItem* root = item ? DatabaseRoot(item) : nullptr;
    ZEFAUnlockObject(itemObject);
    if (!root) return nullptr;

    TovikDatabase* database = OpenRoot(root);
    if (!database) return nullptr;
    dbDatabase* handle = new dbDatabase{nullptr, TovikStatus()};
    handle->database = database;
    database->FillSampleDatabase();
    RuntimeObject* object = ZIRUzaDatabaseFromDBDatabase(handle, &TovikEngine);
    if (!object) {
        TovikDatabaseClose(handle);
        delete handle;
    }
    return object;
}

// ---- Design-time data sources ----

static void ChooseDatabaseFile(bool isNew)
{
    typedef RuntimeObject* (*SaveDialogProc)(stringStorage* filter, stringStorage* defaultName);
    typedef RuntimeObject* (*OpenDialogProc)(stringStorage* filter);
    typedef RuntimeObject* (*GetFolderItemProc)(stringStorage* saveInfo, int32_t mode);
    typedef stringStorage* (*GetSaveInfoProc)(RuntimeObject* item, RuntimeObject* base, int32_t mode);
    const string filter("????");
    RuntimeObject* item = nullptr;
    if (isNew) {
        SaveDialogProc dialog = reinterpret_cast<SaveDialogProc>(ZEFALoadGlobalMethod(
            nullptr, "GetSaveFolderItem(filter as String, defName as String) as FolderItem"));
        if (dialog) item = dialog(filter.GetStringStorage(), string("ZiruZA.qzd").GetStringStorage());
    } else {
        OpenDialogProc dialog = reinterpret_cast<OpenDialogProc>(
            ZEFALoadGlobalMethod(nullptr, "GetOpenFolderItem(filter as String) as FolderItem"));
        if (dialog) item = dialog(filter.GetStringStorage());
    }
    if (!item) return;
    GetSaveInfoProc getSaveInfo = reinterpret_cast<GetSaveInfoProc>(
        ZEFALoadObjectMethod(item, "GetSaveInfo(base as FolderItem, mode as Integer=0) as String"));
    GetFolderItemProc getFolderItem = reinterpret_cast<GetFolderItemProc>(
        ZEFALoadGlobalMethod(nullptr, "GetFolderItem(saveInfo as String, mode as integer) as FolderItem"));
    if (!getSaveInfo || !getFolderItem) {
        ZEFAUnlockObject(item);
        return;
    }
    RuntimeObject* base = getFolderItem(nullptr, 0);
    const string info(getSaveInfo(item, base, 0));
    // The reference the call handed over is now the string's.
    ZEFAUnlockString(info.GetStringStorage());
    const long n = info.Length();
    std::string block;
    block += (char)((n >> 24) & 0xFF);
    block += (char)((n >> 16) & 0xFF);
    block += (char)((n >> 8) & 0xFF);
    block += (char)(n & 0xFF);
    block.append(info.CString(), (size_t)n);
    stringStorage* name = nullptr;
    ZEFAGetPropValue(item, "Name", &name);
    ZEFADesignAddDataSource(stringStorage::CString(name), "tovikdb", block.data(), (int32_t)block.size());
    ZEFAUnlockObject(item);
    if (base) ZEFAUnlockObject(base);
    ZEFAUnlockString(name);
}

void NewTovikDatabase()
{
    ChooseDatabaseFile(true);
}

void SelectTovikDatabase()
{
    ChooseDatabaseFile(false);
}

// ---- The entry ----

extern "C" void ZEFAPluginMain(TovikResolverProc resolver)
{
    SetTovikResolver(resolver);
    RegisterPluginVersion(kPluginVersion);
    PluginEntry();
}

extern "C" void PluginEntry()
{
    if (gIntegerTypeCode != kTypeInteger || ZEFAGetQZVersion() < kOldestRuntimeVersion) return;
    ZEFARegisterDBEngine(&TovikEngine);
    ZEFARegisterDBCursor(&TovikCursor);
    ZEFARegisterClass(&TovikDatabaseClass);
    ZEFARegisterDataSourceInterface("#566", NewTovikDatabase);
    ZEFARegisterDataSourceInterface("#567", SelectTovikDatabase);
    ZEFARegisterDataSource("tovikdb", GetTovikDatabase);
}
