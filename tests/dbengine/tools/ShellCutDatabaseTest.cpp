// The engine shell on a database cut short from outside, as measured: a
// volume file made by the shell (table t of three rows with an index,
// committed) and cut with truncate, and a database folder missing a file.
// A cut volume is refused at opening as damaged, by a run that only reads
// and by one that would write alike, and stays byte for byte as it was; a
// table or schema whose record file is missing reports it by name, and
// nothing is made in its place. Such a volume was once made into a new
// database by a run that only read it (cut at 1,536 bytes), or kept its
// schema and lost the rows of t, which an INSERT then began again at row 1
// (cut at 6,656).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/ProgramRun.h"

namespace {

const char kMake[] =
    "CREATE TABLE t (a integer, b varchar);\nCREATE INDEX ti ON t (a);\nINSERT INTO t VALUES (1, 'x');\n"
    "INSERT INTO t VALUES (2, 'y');\nINSERT INTO t VALUES (3, 'z');\nCOMMIT;\n";
const char kRead[] = "SELECT a, b FROM t;\n";
const char kWrite[] = "INSERT INTO t VALUES (4, 'w');\nCOMMIT;\n";

class ShellCutDatabase : public ::testing::Test {
protected:
    ProgramResult Shell(const std::vector<std::string>& arguments, const std::string& sql)
    {
        const std::string input = mScratch / "input.sql";
        EXPECT_TRUE(WriteTestFile(input, sql));
        return RunProgram(DBSHELL, "dbshell", arguments, mScratch.path(), input);
    }
    ScratchFolder mScratch;
};

TEST_F(ShellCutDatabase, ACutVolumeIsReportedDamagedAndLeftAsItWas)
{
    const std::string db = mScratch / "db.vol";
    ASSERT_EQ(0, Shell({db}, kMake).status);
    const std::string whole = ReadTestFile(db);
    ASSERT_EQ(0, Shell({db}, kRead).status);
    EXPECT_TRUE(whole == ReadTestFile(db)) << "reading the whole volume changed it";
    // In the root folder, in the schema's first block, and in the first
    // block of t's record file.
    for (const size_t cut : {512, 1536, 6656}) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        ASSERT_LT(cut, whole.size());
        ASSERT_TRUE(WriteTestFile(db, whole.substr(0, cut)));
        for (const char* sql : {kRead, kWrite}) {
            const ProgramResult run = Shell({db}, sql);
            EXPECT_EQ(2, run.status);
            EXPECT_EQ("", run.out) << "no statement ran";
            EXPECT_EQ(0u, run.err.find("dbshell: Error: The database volume is damaged: ")) << run.err;
            EXPECT_EQ(cut, ReadTestFile(db).size());
            EXPECT_TRUE(whole.substr(0, cut) == ReadTestFile(db)) << "the volume changed";
        }
    }
}

TEST_F(ShellCutDatabase, AMissingRecordFileIsNamedAndNothingIsMadeInItsPlace)
{
    const std::string db = mScratch / "db";
    ASSERT_EQ(0, Shell({"--new-folder", db}, kMake).status);
    const std::string records = ReadTestFile(db + "/t.dat");
    ASSERT_EQ(0, unlink((db + "/t.dat").c_str()));
    const ProgramResult table = Shell({db}, std::string(kRead) + kWrite);
    EXPECT_EQ(1, table.status) << table.err;
    EXPECT_EQ((std::vector<std::string>{"! 72000 Error: The file t.dat of table t is missing.",
                                        "! 72000 Error: The file t.dat of table t is missing.", "! 00000 Success"}),
              SplitLines(table.out));
    struct stat info;
    EXPECT_NE(0, stat((db + "/t.dat").c_str(), &info)) << "made anew";
    ASSERT_TRUE(WriteTestFile(db + "/t.dat", records));

    const std::string schema = ReadTestFile(db + "/_schema.dat");
    ASSERT_EQ(0, unlink((db + "/_schema.dat").c_str()));
    const ProgramResult database = Shell({db}, kRead);
    EXPECT_EQ(2, database.status);
    EXPECT_EQ("dbshell: Error: The file _schema.dat of table _schema is missing.\n", database.err);
    EXPECT_NE(0, stat((db + "/_schema.dat").c_str(), &info)) << "made anew";
    ASSERT_TRUE(WriteTestFile(db + "/_schema.dat", schema));

    const ProgramResult again = Shell({db}, kRead);
    EXPECT_EQ(0, again.status) << again.err;
    EXPECT_EQ("a | b\n1 | x\n2 | y\n3 | z\n! 00000 Success\n", again.out);
}

}  // namespace
