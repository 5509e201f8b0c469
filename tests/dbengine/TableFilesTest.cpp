// Every table keeps to files of its own: names the store cannot hold are
// refused when a table or index is created, a table never takes another
// table's files for its own, and a table whose files cannot be opened or
// written says so instead of passing for empty or committed.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "dbengine/SQLTesting.h"
#include "support/FileSizeLimit.h"

namespace {

class TableFiles : public ::testing::TestWithParam<DatabasePlace> {};

// The longest file name the place holds: a volume's names have 223 bytes, a
// folder's what its file system allows.
long LongestFileName(const SQLDatabase& sql, bool inVolume)
{
    if (inVolume)
        return 223;
    const long longest = pathconf(sql.Folder().c_str(), _PC_NAME_MAX);
    return longest > 0 ? longest : 255;
}

TEST_P(TableFiles, NamesTheStoreCannotHoldAreRefusedWhenCreated)
{
    SQLDatabase sql(GetParam());
    const long longest = LongestFileName(sql, GetParam().inVolume);
    // A table's own files add ".dat.new" to its name, an index's file
    // "." and ".idx.new" to the table's and its own.
    const std::string table(longest - 8, 't');
    const std::string tooLong = table + "t";
    EXPECT_EQ("22023", sql.Exec(("CREATE TABLE " + tooLong + " (a integer)").c_str()).substr(0, 5));
    EXPECT_EQ("22023", sql.Exec("CREATE TABLE n.x (a integer)").substr(0, 5)) << "one table's name and file";
    ASSERT_EQ(kSuccess, sql.Exec(("CREATE TABLE " + table + " (a integer)").c_str()));
    ASSERT_EQ(kSuccess, sql.Exec("CREATE TABLE t (a integer)"));
    const std::string index(longest - 10, 'i');
    EXPECT_EQ("22023", sql.Exec(("CREATE INDEX " + index + "i ON t (a)").c_str()).substr(0, 5));
    ASSERT_EQ(kSuccess, sql.Exec(("CREATE INDEX " + index + " ON t (a)").c_str()));
    ASSERT_EQ(kSuccess, sql.Exec(("INSERT INTO " + table + " VALUES (7)").c_str()));
    ASSERT_EQ(kSuccess, sql.Exec("INSERT INTO t VALUES (8)"));
    ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
    sql.Reopen();
    std::string names;
    for (unsigned long i = 0; i < sql.db->tables.count; ++i)
        names += Str(sql.db->tables.items[i]->Name()).substr(0, 3) + " ";
    EXPECT_EQ("_sc ttt t ", names);
    EXPECT_EQ("7", sql.Query(("SELECT a FROM " + table).c_str()));
    EXPECT_EQ("8", sql.Query("SELECT a FROM t WHERE a = 8"));
    SimpleVector<string> indexes;
    sql.Table("t")->GetIndexNames(indexes);
    ASSERT_EQ(1u, indexes.count);
    EXPECT_EQ(index, Str(indexes.items[0]));
}

// A table named with a period (which engines once accepted) keeps its files
// when a table of the name before the period comes and goes.
TEST_P(TableFiles, ATableNeverTakesAnotherTablesFiles)
{
    SQLDatabase sql(GetParam());
    TovikSchema* schema = sql.db->Schema();
    schema->AddSchemaRow(string("n.x"), 1, string("a"), kTypeInteger, 0, true, string());
    sql.db->tables.push_back(schema->LoadTable(string("n.x"), true));
    ASSERT_EQ(kSuccess, sql.Exec("CREATE INDEX byA ON n.x (a)"));
    ASSERT_EQ(kSuccess, sql.Exec("INSERT INTO n.x VALUES (1)"));
    ASSERT_EQ(kSuccess, sql.Exec("INSERT INTO n.x VALUES (2)"));
    ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
    ASSERT_EQ(kSuccess, sql.Exec("CREATE TABLE n (b integer)"));
    ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
    ASSERT_EQ(kSuccess, sql.Exec("INSERT INTO n VALUES (5)"));
    ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
    for (int round = 0; round < 2; ++round) {
        sql.Reopen();
        EXPECT_EQ("1;2", sql.Query("SELECT a FROM n.x ORDER BY a")) << round;
        EXPECT_EQ("5", sql.Query("SELECT b FROM n")) << round;
        SimpleVector<string> indexes;
        sql.Table("n")->GetIndexNames(indexes);
        EXPECT_EQ(0u, indexes.count) << round;
        sql.Table("n.x")->GetIndexNames(indexes);
        EXPECT_EQ(1u, indexes.count) << round;
        ASSERT_EQ(kSuccess, sql.Exec("DROP TABLE n"));
        ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
        ASSERT_EQ(kSuccess, sql.Exec("CREATE TABLE n (b integer)"));
        ASSERT_EQ(kSuccess, sql.Exec("INSERT INTO n VALUES (5)"));
        ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
    }
}

INSTANTIATE_TEST_SUITE_P(Places, TableFiles, ::testing::ValuesIn(kDatabasePlaces),
                         [](const ::testing::TestParamInfo<DatabasePlace>& info) { return info.param.name; });

TEST(TableFileFaults, ATableWhoseRecordFileWillNotOpenSaysSo)
{
    SQLDatabase sql;
    ASSERT_EQ(kSuccess, sql.Exec("CREATE TABLE t (a integer)"));
    ASSERT_EQ(kSuccess, sql.Exec("INSERT INTO t VALUES (1)"));
    ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
    sql.db.reset();
    const std::string records = sql.Folder() + "/db/t.dat";
    ASSERT_EQ(0, unlink(records.c_str()));
    ASSERT_EQ(0, mkdir(records.c_str(), 0700));
    sql.Reopen();
    std::string status;
    EXPECT_EQ("none", sql.Query("SELECT a FROM t", &status));
    EXPECT_EQ("72000", status.substr(0, 5)) << status;
    EXPECT_EQ("72000", sql.Exec("INSERT INTO t VALUES (2)").substr(0, 5));
    EXPECT_EQ("72000", sql.Exec("DELETE FROM t").substr(0, 5));
    EXPECT_EQ(kSuccess, sql.Exec("COMMIT")) << "nothing was taken to write";
    struct stat info;
    EXPECT_EQ(0, stat(records.c_str(), &info));
    EXPECT_TRUE(S_ISDIR(info.st_mode)) << "the folder is left as it was";
}

// After a commit that could not write (the file size limit here, in a child
// process that the limit cannot outlive), the database is as the last
// commit left it: the table shows its committed rows, never an empty
// success.
TEST(TableFileFaults, AFailedCommitLeavesCommittedRowsOrAnError)
{
    SQLDatabase sql;
    ASSERT_EQ(kSuccess, sql.Exec("CREATE TABLE t (a integer, s varchar)"));
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(kSuccess, sql.Exec("INSERT INTO t VALUES (1, 'committed')"));
    ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
    pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        FileSizeLimit limit(8192, FileSizeLimit::kThisProcess);
        for (int i = 0; i < 300; ++i)
            sql.Exec("INSERT INTO t VALUES (2, 'a text long enough to fill the file quickly')");
        const bool failed = sql.Exec("COMMIT").substr(0, 5) == "72000";
        std::string status;
        const std::string count = sql.Query("SELECT COUNT(*) FROM t", &status);
        const bool honest = status == kSuccess && count == "3";
        fprintf(stderr, "commit %s; then %s gives %s\n", failed ? "failed" : "passed", count.c_str(), status.c_str());
        _exit(!failed ? 1 : honest ? 0 : 2);
    }
    int code = -1;
    ASSERT_EQ(child, waitpid(child, &code, 0));
    ASSERT_TRUE(WIFEXITED(code));
    EXPECT_EQ(0, WEXITSTATUS(code)) << "1: the commit passed, 2: not the committed rows";
    sql.Reopen();
    EXPECT_EQ("3", sql.Query("SELECT COUNT(*) FROM t"));
}

}  // namespace
