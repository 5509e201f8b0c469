// The class ZEFADatabase as the runtime drives it: constructed, given a
// DatabaseFile (a runtime folder item on a scratch folder or volume file),
// connected or created, asked for row IDs and schema data, and destroyed.
// The runtime's side is a fake behind the resolver: a Database object is a
// block with the handle's place where the runtime keeps it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "Common/Linux/FolderItemImpUnix.h"
#include "dbengine/DatabasePlaces.h"
#include "dbengine/FakeRuntime.h"
#include "dbengine/storage/TovikCursorOperations.h"
#include "dbengine/storage/TovikEngineOperations.h"
#include "dbengine/storage/TovikDatabase.h"
#include "dbengine/storage/TovikPlugin.h"
#include "support/BoundedTime.h"
#include "support/ProgramRun.h"

namespace {

// Where the runtime keeps a Database's engine handle, and where a
// subclass's plug-in data starts (after the Database's 72 bytes).
const int kHandleOffset = 24;
const int kDataOffset = 72;

struct FakeFolderItem {
    RuntimeObject header;
    FolderItemImp* item;
};

void ConstructDatabase(RuntimeObject* object, void* handle, ZIRUzaEngineDefinition* engine)
{
    *reinterpret_cast<void**>(reinterpret_cast<char*>(object) + kHandleOffset) = handle;
    FakeRuntime::Current()->calls.push_back(engine == &TovikEngine ? "construct" : "construct elsewhere");
}
void* HandleOf(RuntimeObject* object)
{
    return *reinterpret_cast<void**>(reinterpret_cast<char*>(object) + kHandleOffset);
}
void SetConnected(RuntimeObject*, int32_t flag)
{
    FakeRuntime::Current()->calls.push_back("connected " + std::to_string(flag));
}
FolderItemImp* ItemOf(RuntimeObject* object)
{
    return object ? reinterpret_cast<FakeFolderItem*>(object)->item : nullptr;
}
void Release(RuntimeObject*)
{
    FakeRuntime::Current()->calls.push_back("release");
}
void SetError(RuntimeObject*, int32_t code, const char* message)
{
    FakeRuntime::Current()->calls.push_back("error " + std::to_string(code) + (message ? " " + std::string(message) : ""));
}

std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') names.insert(entry->d_name);
        closedir(dir);
    }
    return names;
}

class ZEFADatabaseClass : public ::testing::Test {
protected:
    ZEFADatabaseClass() : scope(runtime)
    {
        runtime.extra = {{"ZEFAConstructDBDatabase", (void*)ConstructDatabase},
                         {"ZEFAGetDBFromZIRUzaDatabase", (void*)HandleOf},
                         {"ZEFASetDBIsConnected", (void*)SetConnected},
                         {"FolderItemGetImp", (void*)ItemOf},
                         {"ZEFAUnlockObject", (void*)Release}};
        TovikDatabaseClass.dataOffset = kDataOffset;
    }
    ~ZEFADatabaseClass() override
    {
        for (Object* object : objects) {
            Destroy(object);
            delete object;
        }
        TovikDatabaseClass.dataOffset = 0;
    }

    // A ZEFADatabase whose DatabaseFile names `path` (none when empty).
    struct Object {
        alignas(8) char bytes[kDataOffset + sizeof(TovikDatabaseData)] = {};
        FakeFolderItem file{};
        RuntimeObject* self() { return reinterpret_cast<RuntimeObject*>(bytes); }
        TovikDatabaseData* data() { return reinterpret_cast<TovikDatabaseData*>(bytes + kDataOffset); }
        bool destroyed = false;
    };
    Object* NewObject(const std::string& path)
    {
        Object* object = new Object;
        objects.push_back(object);
        TovikDatabaseClass.constructor(object->self());
        if (!path.empty()) {
            object->file.item = new FolderItemImpUnix(string(path.c_str()), nullptr);
            object->data()->databaseFile = &object->file.header;
        }
        return object;
    }
    // The object's DatabaseFile, named anew.
    void SetFile(Object* object, const std::string& path)
    {
        delete object->file.item;
        object->file.item = path.empty() ? nullptr : new FolderItemImpUnix(string(path.c_str()), nullptr);
        object->data()->databaseFile = path.empty() ? nullptr : &object->file.header;
    }
    void Destroy(Object* object)
    {
        if (!object->destroyed) TovikDatabaseClass.destructor(object->self());
        object->destroyed = true;
        delete object->file.item;
        object->file.item = nullptr;
    }
    // The methods as compiled code calls them, by their place in the record.
    int32_t Connect(Object* object) { return Method<int32_t (*)(RuntimeObject*)>(0)(object->self()); }
    int32_t Create(Object* object) { return Method<int32_t (*)(RuntimeObject*)>(1)(object->self()); }
    int32_t LastRowID(Object* object, const char* table)
    {
        return Method<int32_t (*)(RuntimeObject*, stringStorage*)>(2)(object->self(),
                                                                     string(table).GetStringStorage());
    }
    std::string SchemaData(Object* object)
    {
        return TakeText(Method<stringStorage* (*)(RuntimeObject*)>(3)(object->self()));
    }
    void ReplaceSchemaData(Object* object, const std::string& data)
    {
        Method<void (*)(RuntimeObject*, stringStorage*)>(4)(object->self(), string(data.c_str()).GetStringStorage());
    }
    template <typename Function>
    static Function Method(int index)
    {
        return reinterpret_cast<Function>(TovikDatabaseClass.methods[index].function);
    }
    void Exec(Object* object, const char* sql)
    {
        TovikDatabaseDirectSQLExecute(&object->data()->handle, string(sql).GetStringStorage());
        ASSERT_EQ(0, TovikLastErrorCode(&object->data()->handle)) << sql;
    }
    // An object on a database made at `path` with a table a, committed,
    // whose row 1 is not committed yet.
    Object* WithRowPending(const std::string& path)
    {
        Object* object = NewObject(path);
        EXPECT_EQ(1, Create(object));
        Exec(object, "create table a (x integer)");
        Exec(object, "commit");
        Exec(object, "insert into a values (1)");
        return object;
    }

    FakeRuntime runtime;
    FakeRuntimeScope scope;
    ScratchFolder folder;
    std::vector<Object*> objects;
};

TEST_F(ZEFADatabaseClass, ConnectNeedsADatabaseWhereCreateMakesOne)
{
    const std::string empty = folder / "empty";
    ASSERT_EQ(0, mkdir(empty.c_str(), 0700));
    Object* database = NewObject(empty);
    EXPECT_EQ((std::vector<std::string>{"construct", "connected 0"}), runtime.calls)
        << "not connected until it opens a database";
    EXPECT_EQ(&database->data()->handle, HandleOf(database->self())) << "its handle is its own data";
    EXPECT_EQ(0, Connect(database));
    EXPECT_TRUE(Names(empty).empty()) << "connecting made nothing";
    EXPECT_EQ(1, Create(database));
    EXPECT_EQ((std::set<std::string>{"_schema.dat", "_schema.map"}), Names(empty));
    TovikDatabase* opened = database->data()->handle.database;
    ASSERT_NE(nullptr, opened);
    EXPECT_EQ(1, Connect(database));
    EXPECT_EQ(opened, database->data()->handle.database) << "a second Connect keeps the database";
    EXPECT_EQ((std::vector<std::string>{"construct", "connected 0", "construct"}), runtime.calls)
        << "bound again, connected, once it opened its database";

    // Without a DatabaseFile, or a file, there is nothing to open.
    EXPECT_EQ(0, Connect(NewObject("")));
    EXPECT_EQ(0, Create(NewObject("")));
    EXPECT_EQ(0, Connect(NewObject(folder / "missing.qzd")));
    EXPECT_FALSE(Names(folder.path()).count("missing.qzd"));
}

TEST_F(ZEFADatabaseClass, AVolumeFileKeepsItsTablesForTheNextConnect)
{
    const std::string path = folder / "people.qzd";
    Object* first = NewObject(path);
    ASSERT_EQ(1, Create(first));
    Exec(first, "create table people (name varchar)");
    Exec(first, "insert into people values ('Ann')");
    EXPECT_EQ(1, LastRowID(first, "PEOPLE"));
    Exec(first, "insert into people values ('Bob')");
    EXPECT_EQ(2, LastRowID(first, "people"));
    EXPECT_EQ(0, LastRowID(first, "nosuch"));
    // The schema data is the committed schema: none while changes wait.
    EXPECT_EQ("", SchemaData(first));
    EXPECT_EQ(25, TovikLastErrorCode(&first->data()->handle));
    Exec(first, "commit");
    EXPECT_EQ("SCHEMADA", SchemaData(first).substr(0, 8));
    // Destroying the object closes its database, committing, and lets go of
    // its DatabaseFile.
    runtime.calls.clear();
    Destroy(first);
    EXPECT_EQ(nullptr, first->data()->handle.database);
    EXPECT_EQ(std::vector<std::string>{"release"}, runtime.calls);
    struct stat info;
    ASSERT_EQ(0, stat(path.c_str(), &info));
    EXPECT_TRUE(S_ISREG(info.st_mode));

    Object* second = NewObject(path);
    EXPECT_EQ(0, LastRowID(second, "people")) << "no database before Connect";
    EXPECT_EQ("", SchemaData(second));
    ASSERT_EQ(1, Connect(second));
    EXPECT_EQ(2, LastRowID(second, "people"));
    // The database is open once at a time.
    EXPECT_EQ(0, Connect(NewObject(path)));
}

// What an application hands over through SQLSelect and SQLExecute is done as
// it says or refused, its error code set: a refused SELECT gives no
// RecordSet (none of the columns that could be bound), a refused change
// changes nothing.
TEST_F(ZEFADatabaseClass, AnApplicationsStatementIsDoneOrRefusedWhole)
{
    Object* database = NewObject(folder / "shop.qzd");
    ASSERT_EQ(1, Create(database));
    Exec(database, "create table t (k integer, v integer, s varchar)");
    Exec(database, "insert into t values (2, 1, 'a'), (1, 2, 'b'), (2, 3, 'c'), (2, 4, 'd'), (1, 5, 'e')");
    Exec(database, "create table f (lower integer, count integer)");
    Exec(database, "insert into f values (7, 8)");
    void* handle = &database->data()->handle;
    const struct {
        const char* sql;
        int32_t rows;   // of a SELECT; -1 for no RecordSet
        int32_t error;  // TovikLastErrorCode
    } cases[] = {
        // Grouping without an aggregate, HAVING with and without GROUP BY.
        {"select k from t group by k", 2, 0},
        {"select k from t group by k having count(*) > 2", 1, 0},
        {"select count(*) from t having count(*) > 100", 0, 0},
        {"select k, v from t group by k", -1, 7},
        // A select item that cannot be bound, an ambiguous name, a keyword
        // where a name stands.
        {"select k, nosuch from t", -1, 42},
        {"select k, x.y from t", -1, 42},
        {"select k from t, t x", -1, 7},
        {"select * id from t", -1, 7},
        {"select k from t and", -1, 7},
        // A bare function name is the column of that name.
        {"select lower, count from f where lower = 7 and count = 8", 1, 0},
        // A column named twice, a value that cannot be computed.
        {"update t set v = 1, v = 2", -1, 7},
        {"insert into t (k, k) values (1, 2)", -1, 7},
        {"insert into t values (1 / 0, 1, 'x')", -1, 22},
        {"update t set s = 'x', v = 5 / 0", -1, 22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        RuntimeObject* cursor = TovikDatabaseDirectSQLSelect(handle, string(c.sql).GetStringStorage());
        EXPECT_EQ(c.error, TovikLastErrorCode(handle));
        EXPECT_EQ(c.rows >= 0, cursor != nullptr);
        if (cursor) {
            EXPECT_EQ(c.rows, TovikCursorRowCount(cursor));
            TovikCursorClose(cursor);
        }
    }
    RuntimeObject* all = TovikDatabaseDirectSQLSelect(handle, string("select * from t where s <> 'NULL' and v > 0").GetStringStorage());
    ASSERT_NE(nullptr, all);
    EXPECT_EQ(5, TovikCursorRowCount(all)) << "no change was made";
    TovikCursorClose(all);
}

// The class's own members that need the database, on an object with none
// open (never connected, or its Connect refused), do nothing and give the
// Database the error of one that is not connected; once it is connected,
// each clears the Database's own error first.
TEST_F(ZEFADatabaseClass, ItsMembersSayWhenItIsNotConnected)
{
    runtime.extra["ZEFADatabaseSetError"] = (void*)SetError;
    const std::string path = folder / "kept.qzd";
    Object* keeper = NewObject(path);
    ASSERT_EQ(1, Create(keeper));
    Exec(keeper, "create table t (a integer)");
    Exec(keeper, "insert into t values (1)");
    Exec(keeper, "commit");
    const std::string schema = SchemaData(keeper);
    Destroy(keeper);

    Object* database = NewObject(folder / "missing.qzd");
    const std::vector<std::string> refused = {"error 0", "error 1 The database is not connected"};
    for (const char* state : {"never connected", "refused"}) {
        SCOPED_TRACE(state);
        if (std::string(state) == "refused") {
            EXPECT_EQ(0, Connect(database));
        }
        runtime.calls.clear();
        EXPECT_EQ(0, LastRowID(database, "t"));
        EXPECT_EQ(refused, runtime.calls);
        runtime.calls.clear();
        EXPECT_EQ("", SchemaData(database));
        EXPECT_EQ(refused, runtime.calls);
        runtime.calls.clear();
        ReplaceSchemaData(database, schema);
        EXPECT_EQ(refused, runtime.calls);
    }
    SetFile(database, path);
    ASSERT_EQ(1, Connect(database));
    runtime.calls.clear();
    EXPECT_EQ(1, LastRowID(database, "t"));
    EXPECT_EQ("SCHEMADA", SchemaData(database).substr(0, 8));
    EXPECT_EQ((std::vector<std::string>{"error 0", "error 0"}), runtime.calls);
}

// A connected object given another DatabaseFile: the same place, by
// whatever path, keeps its database; another place, once it opens, takes
// the first's place, which is closed and committed; a place that does not
// open leaves the first as it was. A place is what the database holds, not
// its path: a volume file moved away and another made at its path is
// another place.
TEST_F(ZEFADatabaseClass, ConnectElsewhereOpensTheOtherPlaceAndClosesTheFirst)
{
    const std::string first = folder / "first.qzd", second = folder / "second";
    ASSERT_EQ(0, mkdir(second.c_str(), 0700));
    Object* database = WithRowPending(first);
    TovikDatabase* opened = database->data()->handle.database;
    void* handle = &database->data()->handle;

    // The same volume file through a link: kept, nothing pending lost.
    ASSERT_EQ(0, symlink(first.c_str(), (folder / "link.qzd").c_str()));
    SetFile(database, folder / "link.qzd");
    EXPECT_EQ(1, Connect(database));
    EXPECT_EQ(opened, database->data()->handle.database);
    EXPECT_EQ(1, LastRowID(database, "a"));

    // Places that do not open: the first stays, its change still pending.
    const struct {
        std::string path;
        bool create;
        int32_t error;
    } refused[] = {
        {folder / "missing.qzd", false, 22},
        {std::string(), false, 22},
        {std::string(), true, 22},
        {folder / "none/new.qzd", true, 72},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path);
        SetFile(database, c.path);
        EXPECT_EQ(0, c.create ? Create(database) : Connect(database));
        EXPECT_EQ(c.error, TovikLastErrorCode(handle));
        EXPECT_EQ(opened, database->data()->handle.database);
    }
    EXPECT_EQ(1, LastRowID(database, "a"));
    struct stat info;
    EXPECT_NE(0, stat((folder / "missing.qzd").c_str(), &info));

    // Another place: the folder, made a database; the first is closed.
    runtime.calls.clear();
    SetFile(database, second);
    EXPECT_EQ(1, Create(database));
    EXPECT_NE(opened, database->data()->handle.database);
    EXPECT_EQ(std::vector<std::string>{"construct"}, runtime.calls) << "bound again";
    EXPECT_EQ(0, TovikLastErrorCode(handle));
    EXPECT_EQ((std::set<std::string>{"_schema.dat", "_schema.map"}), Names(second));
    Exec(database, "create table b (y integer)");
    Object* other = NewObject(first);
    ASSERT_EQ(1, Connect(other)) << "the first was let go";
    EXPECT_EQ(1, LastRowID(other, "a")) << "its pending row committed";
    Destroy(other);

    // The first moved away and a new database made at its path: the path
    // names another place than the one first held.
    SetFile(database, first);
    ASSERT_EQ(1, Connect(database));
    TovikDatabase* reopened = database->data()->handle.database;
    ASSERT_EQ(0, rename(first.c_str(), (folder / "moved.qzd").c_str()));
    Object* maker = NewObject(first);
    ASSERT_EQ(1, Create(maker));
    Destroy(maker);
    EXPECT_EQ(1, Connect(database));
    EXPECT_NE(reopened, database->data()->handle.database);
    EXPECT_EQ(0, LastRowID(database, "a")) << "the new database has no table a";
}

// Where the first database's commit fails (its folder moved away, so its
// files are no longer reached by name), the call fails with that commit's
// error, the first stays, and the place opened for the switch is let go.
TEST_F(ZEFADatabaseClass, ConnectElsewhereFailsWhereTheFirstCannotCommit)
{
    const std::string first = folder / "first", other = folder / "other.qzd";
    ASSERT_EQ(0, mkdir(first.c_str(), 0700));
    Object* database = WithRowPending(first);
    TovikDatabase* opened = database->data()->handle.database;
    ASSERT_EQ(0, rename(first.c_str(), (folder / "moved").c_str()));

    SetFile(database, other);
    EXPECT_EQ(0, Create(database));
    EXPECT_NE(0, TovikLastErrorCode(&database->data()->handle));
    EXPECT_EQ(opened, database->data()->handle.database);
    Object* next = NewObject(other);
    EXPECT_EQ(1, Connect(next)) << "the place opened for the switch was let go";
}

// A volume file whose folder cannot be listed (its length read as negative)
// is a damaged database: Connect fails and says so, with no alert, rather
// than finding no database there.
TEST_F(ZEFADatabaseClass, ConnectToADamagedVolumeReportsTheDamage)
{
    const std::string path = folder / "damaged.qzd";
    Object* first = NewObject(path);
    ASSERT_EQ(1, Create(first));
    Exec(first, "create table t (a integer)");
    Exec(first, "commit");
    Destroy(first);
    ASSERT_TRUE(FlipVolumeRootFolderSign(path));

    Object* second = NewObject(path);
    EXPECT_EQ(0, Connect(second));
    EXPECT_EQ(72, TovikLastErrorCode(&second->data()->handle));
    EXPECT_EQ("Error: The database volume is damaged. [72000]", TakeText(TovikLastErrorString(&second->data()->handle)));
}

// Connect opens as dbshell does: a volume file cut short is damage, never
// an empty volume to make a database in, and is left as it is; a FIFO no
// program writes to, as the database or as a file of a database folder, is
// refused at once, and one put in an index file's place after Connect is
// not waited on by the statement that reads the index. The steps run in a
// child the test waits for a bounded time.
TEST_F(ZEFADatabaseClass, ConnectRefusesACutVolumeAndWhatIsNoRegularFileAtOnce)
{
    const std::string volume = folder / "cut.qzd", shop = folder / "shop";
    ASSERT_EQ(0, mkdir(shop.c_str(), 0700));
    for (const std::string& place : {volume, shop}) {
        Object* made = NewObject(place);
        ASSERT_EQ(1, Create(made));
        Exec(made, "create table t (a integer)");
        Exec(made, "create index ta on t (a)");
        Exec(made, "insert into t values (1), (2)");
        Exec(made, "commit");
        Destroy(made);
    }
    const std::string cut = ReadTestFile(volume).substr(0, 1536);
    ASSERT_TRUE(WriteTestFile(volume, cut));
    const std::string fifo = folder / "fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const std::string index = shop + "/t.ta.idx";
    const std::string indexBytes = ReadTestFile(index);
    ASSERT_EQ(0, unlink(index.c_str()));
    ASSERT_EQ(0, mkfifo(index.c_str(), 0600));
    const struct {
        std::string place;
        int32_t code;
        std::string message;
    } cases[] = {
        {volume, 72, "Error: The database volume is damaged: "},
        {fifo, 22, fifo + " is neither a database folder nor a volume file [22023]"},
        {shop, 72, "The database file " + index + " is not a regular file. [72000]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        Object* database = NewObject(c.place);
        EndsWithin(60, [&] {
            EXPECT_EQ(0, Connect(database));
            EXPECT_EQ(c.code, TovikLastErrorCode(&database->data()->handle));
            EXPECT_EQ(0u, TakeText(TovikLastErrorString(&database->data()->handle)).find(c.message));
        });
    }
    EXPECT_TRUE(cut == ReadTestFile(volume)) << "the cut volume changed";
    struct stat info;
    EXPECT_TRUE(stat(fifo.c_str(), &info) == 0 && S_ISFIFO(info.st_mode));

    ASSERT_EQ(0, unlink(index.c_str()));
    ASSERT_TRUE(WriteTestFile(index, indexBytes));
    Object* database = NewObject(shop);
    ASSERT_EQ(1, Connect(database));
    ASSERT_EQ(0, unlink(index.c_str()));
    ASSERT_EQ(0, mkfifo(index.c_str(), 0600));
    void* handle = &database->data()->handle;
    EndsWithin(60, [&] {
        RuntimeObject* rows = TovikDatabaseDirectSQLSelect(handle, string("select a from t where a = 2").GetStringStorage());
        EXPECT_EQ(0, TovikLastErrorCode(handle));
        ASSERT_NE(nullptr, rows);
        EXPECT_EQ(1, TovikCursorRowCount(rows));
        TovikCursorClose(rows);
    });
}

}  // namespace
