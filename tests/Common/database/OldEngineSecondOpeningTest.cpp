// A file of the older built-in database is open once at a time: a second
// opening, by another ZEFADatabaseOldFormat object of the same application
// here (another application: images/OldDatabaseSecondOpeningTest.cpp), is
// refused with a clear error while the first holds the file, and its
// statements report that nothing runs. Two openings once kept a cache and a
// transaction each, and the later COMMIT wrote over the earlier one's rows.
#include "OldEngineFixture.h"

#include "Common/database/DatabaseClasses.h"

extern "C" {
int32_t ZEFADatabaseConnect(RuntimeObject* object);
int32_t ZEFADatabaseCreateDatabaseFile(RuntimeObject* object);
void ZEFADatabaseFolderItemSetter(RuntimeObject* object, int32_t, RuntimeObject* item);
}

namespace {

const char kHeldElsewhere[] = "1 The database file is already open: it can be open once at a time";
const char kNotConnected[] = "1 The database is not connected";

class OldEngineSecondOpening : public OldEngine {
protected:
    // A second ZEFADatabaseOldFormat object whose DatabaseFile is the file.
    RuntimeObject* Second()
    {
        RuntimeObject* object = CreateInstance(ZEFADatabaseOldFormatClass());
        Held item(FolderItemFromPath(path.c_str()));
        ZEFADatabaseFolderItemSetter(object, 0, item.object);
        return object;
    }
    static std::string Run(RuntimeObject* database, const std::string& sql)
    {
        DatabaseObject* db = reinterpret_cast<DatabaseObject*>(database);
        databaseSQLExecute(db, S(sql.c_str()));
        return DatabaseError(db);
    }
    static Rows Select(RuntimeObject* database, const std::string& sql)
    {
        Held rs(databaseSQLSelect(reinterpret_cast<DatabaseObject*>(database), S(sql.c_str())));
        return rs.object ? CursorRows(rs.rs()) : Rows{"none: " + DatabaseError(reinterpret_cast<DatabaseObject*>(database))};
    }
};

TEST_F(OldEngineSecondOpening, IsRefusedWhileTheFirstHoldsTheFileAndNoCommitIsLost)
{
    ASSERT_EQ("0 ", Exec("CREATE TABLE t (id integer, PRIMARY KEY (id))"));
    ASSERT_EQ("0 ", Exec("COMMIT"));
    ASSERT_EQ("0 ", Exec("INSERT INTO t (id) VALUES (1)"));
    const long length = FileLength(path);

    Held second(Second());
    EXPECT_FALSE(ZEFADatabaseConnect(second.object));
    EXPECT_EQ(kHeldElsewhere, DatabaseError(second.db()));
    // What the second runs regardless reports that nothing ran.
    EXPECT_EQ(kNotConnected, Run(second.object, "INSERT INTO t (id) VALUES (20)"));
    EXPECT_EQ(kNotConnected, Run(second.object, "COMMIT"));
    EXPECT_EQ((Rows{"none: " + std::string(kNotConnected)}), Select(second.object, "SELECT id FROM t"));
    // Nor is the file made anew under the first, nor opened by the global
    // functions.
    EXPECT_FALSE(ZEFADatabaseCreateDatabaseFile(second.object));
    EXPECT_EQ(kHeldElsewhere, DatabaseError(second.db()));
    Held item(FolderItemFromPath(path.c_str()));
    EXPECT_EQ(nullptr, openZEFADatabase(item.object));
    EXPECT_EQ(nullptr, newZEFADatabase(item.object));
    EXPECT_EQ(length, FileLength(path));

    EXPECT_EQ("0 ", Exec("COMMIT"));
    EXPECT_EQ(Rows{"1"}, Query("SELECT id FROM t"));
    databaseClose(db());

    // Once the first lets go, the second opens, and its commit is kept.
    EXPECT_TRUE(ZEFADatabaseConnect(second.object));
    EXPECT_EQ("0 ", Run(second.object, "INSERT INTO t (id) VALUES (20)"));
    EXPECT_EQ("0 ", Run(second.object, "COMMIT"));
    // Connecting again to the file it holds is no second opening.
    EXPECT_TRUE(ZEFADatabaseConnect(second.object));
    EXPECT_EQ((Rows{"1", "20"}), Select(second.object, "SELECT id FROM t"));
    EXPECT_FALSE(Reopen()) << "the second holds the file now";
    databaseClose(second.db());
    ASSERT_TRUE(Reopen());
    EXPECT_EQ((Rows{"1", "20"}), Query("SELECT id FROM t"));
}

}  // namespace
