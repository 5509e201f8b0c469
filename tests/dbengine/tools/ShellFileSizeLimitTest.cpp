// dbshell under a file size limit (a shell's `ulimit -f`), with SIGXFSZ at
// its default action as a shell leaves it: a write past the limit fails as
// on a full disk, and the statement or the output it was for says so, in
// what the shell prints and in its exit status. The signal once ended the
// shell in the middle, with nothing said.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "dbengine/DatabasePlaces.h"
#include "support/FileSizeLimit.h"
#include "support/ProgramRun.h"

namespace {

// Past what a new database of one table holds, in every place.
const rlim_t kLimit = 64 * 1024;
const char kSuccess[] = "! 00000 Success";

class ShellFileSizeLimit : public ::testing::TestWithParam<DatabasePlace> {
protected:
    // Writes the statements to a file of their own (this test writes nothing
    // while the limit holds), then runs the shell on them, under the limit
    // or not.
    ProgramResult Run(const std::string& sql, bool limited)
    {
        const std::string input = mScratch / ("input" + std::to_string(++mRuns) + ".sql");
        EXPECT_TRUE(WriteTestFile(input, sql));
        std::vector<std::string> arguments;
        if (!GetParam().inVolume) arguments.push_back("--new-folder");
        arguments.push_back(Database());
        if (!limited) return RunProgram(DBSHELL, "dbshell", arguments, mScratch.path(), input);
        FileSizeLimit limit(kLimit, FileSizeLimit::kStartedPrograms);
        return RunProgram(DBSHELL, "dbshell", arguments, mScratch.path(), input);
    }
    std::string Database() const { return mScratch / "db"; }

    ScratchFolder mScratch;
    int mRuns = 0;
};

std::string RowOf(int id, size_t length)
{
    return "INSERT INTO t VALUES (" + std::to_string(id) + ", '" + std::string(length, 'x') + "');\n";
}

TEST_P(ShellFileSizeLimit, ACommitPastTheLimitFailsAndTheShellGoesOn)
{
    const ProgramResult made = Run("CREATE TABLE t (a integer, b varchar);\nCOMMIT;\n", false);
    ASSERT_EQ(0, made.status) << made.err;
    const ProgramResult limited = Run(RowOf(1, 200000) + "COMMIT;\nSELECT COUNT(*) AS n FROM t;\n", true);
    ASSERT_TRUE(limited.exited) << "ended by signal " << limited.status;
    EXPECT_EQ(1, limited.status) << "a statement failed";
    const std::vector<std::string> lines = SplitLines(limited.out);
    ASSERT_EQ(5u, lines.size()) << limited.out;
    EXPECT_EQ(kSuccess, lines[0]);
    EXPECT_EQ("! 72000 Unable to write a row of table t.", lines[1]) << "the COMMIT";
    EXPECT_EQ((std::vector<std::string>{"n", "0", kSuccess}), std::vector<std::string>(lines.begin() + 2, lines.end()));

    // Without the limit the database is as its last commit left it, and
    // takes the row.
    const ProgramResult after = Run(RowOf(1, 200000) + "COMMIT;\nSELECT COUNT(*) AS n FROM t;\n", false);
    EXPECT_EQ(0, after.status) << after.err;
    EXPECT_EQ((std::vector<std::string>{kSuccess, kSuccess, "n", "1", kSuccess}), SplitLines(after.out));
}

TEST_P(ShellFileSizeLimit, OutputPastTheLimitFailsTheShell)
{
    const ProgramResult made = Run("CREATE TABLE t (a integer, b varchar);\n" + RowOf(1, 100000) + "COMMIT;\n", false);
    ASSERT_EQ(0, made.status) << made.err;
    // Its standard output is a file, which the limit stops short of the row.
    const ProgramResult limited = Run("SELECT b FROM t;\n", true);
    ASSERT_TRUE(limited.exited) << "ended by signal " << limited.status;
    EXPECT_EQ(1, limited.status);
    EXPECT_EQ(kLimit, limited.out.size());
    EXPECT_EQ("dbshell: the output could not be written\n", limited.err);
}

INSTANTIATE_TEST_SUITE_P(Places, ShellFileSizeLimit, ::testing::ValuesIn(kDatabasePlaces),
                         [](const ::testing::TestParamInfo<DatabasePlace>& info) { return info.param.name; });

}  // namespace
