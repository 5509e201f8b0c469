// The engine shell on a FIFO no program writes to where the database is, or
// where one of a database folder's files is: it is refused at once with the
// opening's status, and the FIFO left as it is. Should the shell wait on it
// all the same, the test rescues it after a deadline (FifoRescue.h), so
// that it ends, failed. `mkfifo f; dbshell f` once waited for ever in the
// open of the lock, and a FIFO as an index file of a folder in the first
// SELECT.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/FifoRescue.h"
#include "support/ProgramRun.h"

namespace {

TEST(ShellNonRegularFiles, AFifoAsTheDatabaseOrOneOfItsFilesIsRefusedAtOnce)
{
    ScratchFolder scratch;
    const std::string input = scratch / "input.sql";
    ASSERT_TRUE(WriteTestFile(input, "SELECT a FROM t WHERE a = 1;\n"));
    const std::string folder = scratch / "db";
    const std::string make = scratch / "make.sql";
    ASSERT_TRUE(WriteTestFile(make, "CREATE TABLE t (a integer);\nCREATE INDEX ia ON t (a);\n"
                                    "INSERT INTO t VALUES (1);\nCOMMIT;\n"));
    ASSERT_EQ(0, RunProgram(DBSHELL, "dbshell", {"--new-folder", folder, make}, scratch.path()).status);
    const struct {
        const char* fifo;  // in the scratch folder
        const char* error;
    } cases[] = {
        {"f", "dbshell: PATH is neither a database folder nor a volume file\n"},
        {"db/t.ia.idx", "dbshell: The database file PATH is not a regular file.\n"},
        {"db/_schema.dat", "dbshell: The database file PATH is not a regular file.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fifo);
        const std::string path = scratch / c.fifo;
        const std::string saved = ReadTestFile(path);
        unlink(path.c_str());
        ASSERT_EQ(0, mkfifo(path.c_str(), 0600));
        ProgramResult result;
        const std::string database = c.fifo[0] == 'f' ? path : folder;
        EXPECT_FALSE(CallNeededFifoRescue(path, [&] {
            result = RunProgram(DBSHELL, "dbshell", {database}, scratch.path(), input);
        })) << "the shell waited for a writer";
        EXPECT_EQ(2, result.status);
        EXPECT_EQ("", result.out);
        std::string error = c.error;
        error.replace(error.find("PATH"), 4, path);
        EXPECT_EQ(error, result.err);
        struct stat info;
        EXPECT_TRUE(lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) << "left as it was";
        unlink(path.c_str());
        if (!saved.empty()) {
            ASSERT_TRUE(WriteTestFile(path, saved));
        }
    }
    const ProgramResult whole = RunProgram(DBSHELL, "dbshell", {folder}, scratch.path(), input);
    EXPECT_EQ(0, whole.status) << whole.err;
    EXPECT_EQ("a\n1\n! 00000 Success\n", whole.out);
}

}  // namespace
