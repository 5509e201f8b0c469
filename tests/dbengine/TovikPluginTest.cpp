// The plug-in's entry as the runtime calls it, with a fake runtime behind
// the resolver that logs what the plug-in registers, and the records it
// registers: the engine and cursor tables, the class ZEFADatabase and the
// data source "tovikdb".
#include "dbengine/storage/TovikPlugin.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "dbengine/FakeRuntime.h"

namespace {

// The recorders stand in for the runtime's registration services: each appends one line of text to
// the current FakeRuntime's log, and the tests compare that log with an expected list. They are
// plain functions because the plug-in calls them through pointers found by name, so they reach the
// log through FakeRuntime::Current() rather than a captured object. The fixture puts them under
// their service names, and the entry tests then run the plug-in's entry against them. The record
// tests at the end need no runtime and read the static tables directly.
void RecordVersion(int32_t version)
{
    FakeRuntime::Current()->calls.push_back("RegisterPluginVersion " + std::to_string(version));
}
// Identity is checked by address, so registering a copy of TovikEngine would log "another engine"
// and fail the comparison. The record is handed back unchanged.
ZIRUzaEngineDefinition* RecordEngine(ZIRUzaEngineDefinition* engine)
{
    FakeRuntime::Current()->calls.push_back(engine == &TovikEngine ? "engine" : "another engine");
    return engine;
}
ZIRUzaCursorDefinition* RecordCursor(ZIRUzaCursorDefinition* cursor)
{
    FakeRuntime::Current()->calls.push_back(cursor == &TovikCursor ? "cursor" : "another cursor");
    return cursor;
}
void RecordClass(ZEFAclassDefinition* record)
{
    FakeRuntime::Current()->calls.push_back(std::string("class ") + record->name);
}
// A null callback changes the logged text, so a match with the expected list also proves that a
// callback was given.
void RecordInterface(const char* name, void (*callback)())
{
    FakeRuntime::Current()->calls.push_back(std::string("interface ") + name + (callback ? "" : " without callback"));
}
void RecordDataSource(const char* name, TovikConnectProc connect)
{
    FakeRuntime::Current()->calls.push_back(std::string("data source ") + name +
                                            (connect == GetTovikDatabase ? "" : " elsewhere"));
}
// Answering null makes the lookup fail after it has been logged, which lets a test see that the
// data source got this far without a real method to call.
void* RecordGlobalMethodLookup(const char*, const char* prototype)
{
    FakeRuntime::Current()->calls.push_back(std::string("global method ") + prototype);
    return nullptr;
}

// GoogleTest builds a new fixture for each test, so entries erased or versions changed in one test
// do not reach the next.
class TovikPluginEntry : public ::testing::Test {
protected:
    TovikPluginEntry() : scope(runtime)
    {
        // The casts to void* drop the signatures, so the compiler cannot notice a recorder whose
        // parameters differ from what the plug-in passes; keep the two in step by hand.
        runtime.extra = {
            {"RegisterPluginVersion", (void*)RecordVersion},
            {"PluginRegisterDBEngine", (void*)RecordEngine},
            {"PluginRegisterDBCursor", (void*)RecordCursor},
            {"PluginRegisterClass", (void*)RecordClass},
            {"RegisterDataSourceInterface", (void*)RecordInterface},
            {"RegisterDataSource", (void*)RecordDataSource},
            {"ZEFALoadGlobalMethod", (void*)RecordGlobalMethodLookup},
        };
    }

    FakeRuntime runtime;
    // Must stay declared after runtime: members are built in declaration order and destroyed in
    // reverse, so the scope begins after the runtime exists and ends before it is gone.
    FakeRuntimeScope scope;
};

// Vectors compare element by element, so this fixes the order and the number of registrations as
// well as their names. The version line is left out because not every test expects it.
const std::vector<std::string> kRegistrations = {
    "engine", "cursor", "class ZEFADatabase", "interface #566", "interface #567", "data source tovikdb",
};

TEST_F(TovikPluginEntry, TheEntryRegistersEverythingInItsOrder)
{
    ZEFAPluginMain(FakeRuntime::Resolve);
    std::vector<std::string> expected = {"RegisterPluginVersion 6"};
    expected.insert(expected.end(), kRegistrations.begin(), kRegistrations.end());
    EXPECT_EQ(expected, runtime.calls);
}

TEST_F(TovikPluginEntry, ARuntimeWithoutTheVersionServiceStillGetsEverything)
{
    runtime.extra.erase("RegisterPluginVersion");
    ZEFAPluginMain(FakeRuntime::Resolve);
    EXPECT_EQ(kRegistrations, runtime.calls);
}

TEST_F(TovikPluginEntry, ARuntimeOlderThanFiveAndAHalfGetsNothing)
{
    // 5.4 lies just below the limit and 5.5 exactly on it. The version is still announced to the
    // older runtime, so the log holds that one line and no registrations.
    runtime.version = 5.4;
    ZEFAPluginMain(FakeRuntime::Resolve);
    EXPECT_EQ(std::vector<std::string>{"RegisterPluginVersion 6"}, runtime.calls);
    runtime.calls.clear();
    runtime.version = 5.5;
    // Called directly, PluginEntry logs the registrations without a version line; the announcement
    // comes from ZEFAPluginMain.
    PluginEntry();
    EXPECT_EQ(kRegistrations, runtime.calls);
}

TEST_F(TovikPluginEntry, DataSourceDataThatIsShortOrGarbledOpensNothing)
{
    struct Case {
        // The data starts with a four-byte count, high byte first. The strings are built with
        // explicit lengths because a zero byte would otherwise end them, and "\x05" is split from
        // "abcd" because the hex escape would swallow the letters. In that case the count is 5,
        // but only 8 - 4 = 4 bytes follow.
        std::string data;
        const char* why;
    } cases[] = {
        {"", "no count"},
        {std::string("\0\0\0", 3), "a count cut short"},
        {std::string("\0\0\0\x05" "abcd", 8), "fewer bytes than counted"},
        {std::string("\xff\xff\xff\xff" "abcd", 8), "a count beyond any length"},
        {std::string("\x80\0\0\0", 4), "a count that is negative as a signed number"},
    };
    for (const Case& c : cases) {
        // Exactly the bytes given, so that a read past them is caught.
        void* data = malloc(c.data.size() + 1);
        memcpy(data, c.data.data(), c.data.size());
        EXPECT_EQ(nullptr, GetTovikDatabase(c.data.empty() ? nullptr : data, (int32_t)c.data.size())) << c.why;
        free(data);
    }
    // A null pointer is refused even with a plausible length, and a negative length even though
    // the bytes themselves hold a readable count of 0.
    EXPECT_EQ(nullptr, GetTovikDatabase(nullptr, 8));
    EXPECT_EQ(nullptr, GetTovikDatabase("\0\0\0\0", -4));
    EXPECT_TRUE(runtime.calls.empty()) << "nothing was looked up for them";
    // Well-formed data goes on to look the items up.
    EXPECT_EQ(nullptr, GetTovikDatabase("\0\0\0\x02" "ab", 6));
    // Here the count 2 matches the bytes after it, 4 + 2 = 6. The result is null as in the refused
    // cases, because the fake lookup finds nothing, so only the log shows that the data was
    // accepted.
    EXPECT_EQ(std::vector<std::string>{"global method GetFolderItem(saveInfo as String, mode as integer) as FolderItem"},
              runtime.calls);
}

TEST(TovikPluginRecords, TheTablesHoldTheEngineOperations)
{
    EXPECT_EQ(6, TovikEngine.tableVersion);
    // Masking off the low byte accepts any mark from 0x1C00 to 0x1CFF.
    EXPECT_EQ(0x1C00, TovikEngine.hostMark & ~0xFF);
    // This list and engineOperations are paired by index, so an entry added to one needs its
    // partner at the same place in the other. The loop takes its bound from this list alone.
    const void* engineSlots[] = {(void*)TovikEngine.closeOp,     (void*)TovikEngine.tableListOp,
                                 (void*)TovikEngine.columnListOp, (void*)TovikEngine.sqlSelectOp,
                                 (void*)TovikEngine.sqlExecuteOp, (void*)TovikEngine.indexListOp,
                                 (void*)TovikEngine.errorCodeOp,  (void*)TovikEngine.errorTextOp,
                                 (void*)TovikEngine.typeListOp};
    const void* engineOperations[] = {(void*)TovikDatabaseClose,          (void*)TovikGetTableSchema,
                                      (void*)TovikGetFieldSchema,         (void*)TovikDatabaseDirectSQLSelect,
                                      (void*)TovikDatabaseDirectSQLExecute, (void*)TovikGetIndexSchema,
                                      (void*)TovikLastErrorCode,          (void*)TovikLastErrorString,
                                      (void*)TovikColumnTypeList};
    for (size_t i = 0; i < sizeof engineSlots / sizeof engineSlots[0]; ++i)
        EXPECT_EQ(engineOperations[i], engineSlots[i]) << i;
    // The runtime sends commit, rollback and records as SQL, and never uses
    // its own SQL layer with this engine.
    for (const void* empty : {(void*)TovikEngine.createTableOp, (void*)TovikEngine.insertRowOp,
                              (void*)TovikEngine.tableCursorOp, (void*)TovikEngine.updateRowsOp,
                              (void*)TovikEngine.addColumnOp, (void*)TovikEngine.commitOp,
                              (void*)TovikEngine.rollbackOp, (void*)TovikEngine.propertyOp})
        EXPECT_EQ(nullptr, empty);

    EXPECT_EQ(6, TovikCursor.tableVersion);
    EXPECT_EQ(0, TovikCursor.hostMark);
    EXPECT_NE(nullptr, (void*)TovikCursor.valueOp);
    EXPECT_NE(nullptr, (void*)TovikCursor.updateOp);
    EXPECT_NE(nullptr, (void*)TovikCursor.deleteOp);
    for (const void* empty : {(void*)TovikCursor.releaseValueOp, TovikCursor.reservedOp,
                              (void*)TovikCursor.rowKeyOp, (void*)TovikCursor.editOp})
        EXPECT_EQ(nullptr, empty);
}

TEST(TovikPluginRecords, TheClassIsADatabaseWithItsFileAndFiveMethods)
{
    EXPECT_STREQ("ZEFADatabase", TovikDatabaseClass.name);
    EXPECT_STREQ("Database", TovikDatabaseClass.superName);
    EXPECT_EQ(16, TovikDatabaseClass.dataSize);
    // ASSERT rather than EXPECT, because properties[0] is read next and a wrong count must end the
    // test first.
    ASSERT_EQ(1, TovikDatabaseClass.propertyCount);
    const ZEFAproperty& file = TovikDatabaseClass.properties[0];
    EXPECT_STREQ("DatabaseFile", file.name);
    EXPECT_STREQ("FolderItem", file.type);
    EXPECT_EQ(kZEFAnoImplementation, file.getter);
    EXPECT_EQ(kZEFAnoImplementation, file.setter);
    EXPECT_EQ(12, file.parameter);
    const char* declarations[] = {"Connect() As Boolean", "CreateDatabaseFile() As Boolean",
                                  "LastRowID(tableName as String) As Integer", "GetSchemaData() As String",
                                  "ReplaceSchemaData(newSchema As String)"};
    // Stops the test before the loop indexes methods 0 to 4 of a table with a different count.
    ASSERT_EQ(5, TovikDatabaseClass.methodCount);
    for (int i = 0; i < 5; ++i) {
        // The whole declaration text is compared, so even a changed parameter name or letter case
        // fails here.
        EXPECT_STREQ(declarations[i], TovikDatabaseClass.methods[i].declaration);
        EXPECT_NE(nullptr, TovikDatabaseClass.methods[i].function);
        EXPECT_EQ(nullptr, TovikDatabaseClass.methods[i].setter);
    }
    EXPECT_EQ(0, TovikDatabaseClass.eventCount);
    EXPECT_EQ(nullptr, TovikDatabaseClass.interfaces);
}

}  // namespace
