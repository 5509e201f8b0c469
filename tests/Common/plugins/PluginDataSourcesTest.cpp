// Data sources that plug-ins register and the services through which an
// engine plug-in binds its engine to Database objects.
#include "Common/plugins/PluginDataSources.h"
#include "Common/plugins/PluginDatabaseServices.h"
#include "Common/plugins/PluginLoading.h"

#include <gtest/gtest.h>

#include "Common/database/DatabaseMembers.h"
#include "Common/database/DatabaseShutdownContext.h"
#include "Common/plugins/PluginValueServices.h"

namespace {

// Only the addresses matter: they tell which connect function answered.
RuntimeObject gFirst, gSecond;
// What the latest connect function was given, to show that the data pointer and length pass
// through unchanged.
const void* gData;
int32_t gLength;

RuntimeObject* ConnectFirst(const void* data, int32_t length)
{
    gData = data;
    gLength = length;
    return &gFirst;
}

RuntimeObject* ConnectSecond(const void* data, int32_t length)
{
    gData = data;
    gLength = length;
    return &gSecond;
}

// Is registered and gets called, but refuses the connection; the caller must see nullptr.
RuntimeObject* ConnectNone(const void*, int32_t)
{
    return nullptr;
}

// The list of data sources is global, so each case has to empty it or its entries would be found
// by the next one.
class DataSources : public ::testing::Test {
protected:
    void TearDown() override { ForgetDataSources(); }
};

TEST_F(DataSources, TheNewestRegistrationOfANameWinsWhateverItsCase)
{
    EXPECT_EQ(nullptr, pluginConnectDatabase(string("Tovik"), nullptr, 0));
    LoadedPlugin plugin = {nullptr, nullptr, 0, 1, string(), nullptr};
    // An entry records the plug-in that is loading when it is registered. Only the first
    // registration happens with one set.
    loadingPlugin = &plugin;
    RegisterDataSource("tovik", ConnectFirst);
    loadingPlugin = nullptr;
    RegisterDataSource("TOVIK", ConnectSecond);
    RegisterDataSource("Refuser", ConnectNone);
    RegisterDataSource("Nobody", nullptr);
    RegisterDataSource(nullptr, ConnectFirst);
    // New entries go to the front: Nobody, Refuser, TOVIK, tovik. Three steps from the head reach
    // the first registration. The one with a null name added no entry, or the count would be off
    // by one.
    EXPECT_EQ(&plugin, gLoadedDataSources->next->next->next->plugin);

    const char data[] = "connection data";
    // Both spellings match, and the search meets the newer TOVIK first. The length 7 is passed on
    // as given, although the array is longer.
    EXPECT_EQ(&gSecond, pluginConnectDatabase(string("Tovik"), data, 7));
    EXPECT_EQ(data, gData);
    EXPECT_EQ(7, gLength);
    EXPECT_EQ(nullptr, pluginConnectDatabase(string("refuser"), data, 1));
    EXPECT_EQ(nullptr, pluginConnectDatabase(string("nobody"), data, 1));
    EXPECT_EQ(&gFirst, pluginConnectDatabase(string(""), data, 3));
    // A name that is just the beginning of a registered one does not match.
    EXPECT_EQ(nullptr, pluginConnectDatabase(string("Tovi"), data, 1));

    // The design-time entries leave the list as it is.
    LoadedDataSource* head = gLoadedDataSources;
    RegisterDataSourceInterface("Other", (void*)ConnectFirst);
    DesignAddDataSource("Other", "x", data, 1);
    EXPECT_EQ(head, gLoadedDataSources);

    // Unloading forgets them all: no later connect reaches unmapped code.
    ForgetDataSources();
    EXPECT_EQ(nullptr, gLoadedDataSources);
    EXPECT_EQ(nullptr, pluginConnectDatabase(string("Tovik"), data, 7));
}

TEST_F(DataSources, ConnectionDialogsAreInert)
{
    EXPECT_EQ(nullptr, ZIRUZAConnectionDialogCreate());
    ZIRUZAConnectionDialogAddField(nullptr, nullptr, nullptr, 1);
    // 0x1234 is no valid address, so this call and the next would crash if the handle were ever
    // dereferenced.
    EXPECT_EQ(0, ZIRUZAConnectionDialogShow((void*)0x1234, nullptr));
    ZIRUZAConnectionDialogDelete((void*)0x1234);
}

TEST(DatabaseServices, SettingsHandleAndConnectedFlag)
{
    DatabaseObject database = {};
    string host("db.example");
    database.host = host.GetStringStorage();
    string empty("");
    database.userName = empty.GetStringStorage();

    stringStorage* got = ZEFAGetDBHost(&database);
    ASSERT_EQ(host.GetStringStorage(), got);
    stringStorage::RemoveReference(got);  // the plug-in's reference
    EXPECT_EQ(nullptr, ZEFAGetDBPassword(&database));
    EXPECT_EQ(nullptr, ZEFAGetDBUserName(&database));
    EXPECT_EQ(nullptr, ZEFAGetDBDatabaseName(&database));
    EXPECT_EQ(nullptr, ZEFAGetDBFromZIRUzaDatabase(&database));

    // Only the low byte of the value counts: 0x100 has low byte 0 and leaves the flag clear, 0x101
    // has low byte 1 and sets it to exactly 1.
    ZEFASetDBIsConnected(&database, 0x100);
    EXPECT_EQ(0, database.connected);
    ZEFASetDBIsConnected(&database, 0x101);
    EXPECT_EQ(1, database.connected);
    ZEFASetDBIsConnected(&database, 0);
    EXPECT_EQ(0, database.connected);

    int handle = 0;
    // Static because a lambda passed as a plain function pointer cannot capture a local variable;
    // it is set to 0 separately so that a repeated run starts afresh.
    static int closes;
    closes = 0;
    ZIRUzaEngineDefinition engine = {};
    engine.closeOp = [](void*) { ++closes; };
    // One call stores the handle and the engine, marks the database connected and enters it in the
    // shutdown context's list.
    ZEFAConstructDBDatabase(&database, &handle, &engine);
    EXPECT_EQ(&handle, ZEFAGetDBFromZIRUzaDatabase(&database));
    EXPECT_EQ(&engine, database.engine);
    EXPECT_EQ(1, database.connected);
    ASSERT_NE(nullptr, getDBShutdownContext()->databases);
    EXPECT_EQ(&database, getDBShutdownContext()->databases->database);
    // Closing calls the engine's closeOp once and takes the database off the shutdown list. That
    // matters here because the object is a local and must not stay listed after the test.
    databaseClose(&database);
    EXPECT_EQ(1, closes);
    EXPECT_EQ(0, database.connected);
    EXPECT_EQ(nullptr, getDBShutdownContext()->databases);

    DatabaseCursorObject cursor = {};
    EXPECT_EQ(nullptr, ZEFAGetCursorFromZIRUzaCursor(&cursor));
    cursor.dbCursor = &handle;
    EXPECT_EQ(&handle, ZEFAGetCursorFromZIRUzaCursor(&cursor));

    // Nil is refused.
    EXPECT_EQ(nullptr, ZEFAGetDBHost(nullptr));
    EXPECT_EQ(nullptr, ZEFAGetDBFromZIRUzaDatabase(nullptr));
    EXPECT_EQ(nullptr, ZEFAGetCursorFromZIRUzaCursor(nullptr));
    ZEFAConstructDBDatabase(nullptr, &handle, &engine);
    ZEFASetDBIsConnected(nullptr, 1);
    // The refused null database must not have been entered in the shutdown list either.
    EXPECT_EQ(nullptr, getDBShutdownContext()->databases);
    // Locals are destroyed in reverse order, the strings before the database, so its fields are
    // cleared while the storage still exists.
    database.host = nullptr;
    database.userName = nullptr;
}

TEST(ValueServices, StringsForPlugins)
{
    // The length is given apart from the text, so the NUL in the middle does not end the string.
    stringStorage* built = ZEFABuildString("a\0b", 3);
    ASSERT_NE(nullptr, built);
    EXPECT_EQ(3, built->length);
    EXPECT_EQ(0, memcmp(stringStorage::CString(built), "a\0b", 3)) << "NUL bytes are kept";
    EXPECT_EQ(0xFFFF, ZEFAGetStringEncoding(built));
    string shared(built);
    ZEFASetStringEncoding(built, (int32_t)kEncodingUTF8);
    EXPECT_EQ((unsigned long)kEncodingUTF8, shared.GetEncoding()) << "every sharer sees the new code";
    ZEFALockString(built);
    // One reference from building, one held by shared and one from the lock make 3. The two
    // unlocks below leave the last to shared, whose destructor drops it.
    EXPECT_EQ(3, built->refCount);
    ZEFAUnlockString(built);
    ZEFAUnlockString(built);
    // Length 0 gives no storage at all, even though the text pointer is valid.
    EXPECT_EQ(nullptr, ZEFABuildString("x", 0));
    EXPECT_EQ((int32_t)kEncodingASCII, ZEFAGetStringEncoding(nullptr));
    ZEFASetStringEncoding(nullptr, 0);
    EXPECT_EQ(5.5, ZEFAGetQZVersion());
}

}  // namespace
